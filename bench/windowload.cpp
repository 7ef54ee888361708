/*
 * Makes synthetic readings and pushes them through the feeds' ordinary entry points. The trend is
 * filled under a substituted clock, so a day takes no real waiting; the monitor is filled in real
 * time and needs a running QCoreApplication.
 */
#include "windowload.h"

#include "toolwindow.h"

#include "codec/crc16.h"
#include "linemonitor/rowring.h"
#include "ui/monitorfeed.h"
#include "ui/trendfeed.h"

#include <QCoreApplication>
#include <QTimer>

#include <cmath>
#include <vector>

void MeasurementReply::set(std::uint16_t moisture, std::uint16_t temperature)
{
    bytes = {1,
             3,
             4,
             std::uint8_t(moisture >> 8),
             std::uint8_t(moisture),
             std::uint8_t(temperature >> 8),
             std::uint8_t(temperature),
             0,
             0};
    // The CRC covers the seven bytes before it and goes out low byte first.
    const std::uint16_t crc = crc16Register(std::span(bytes).first(7));
    bytes[7] = std::uint8_t(crc);
    bytes[8] = std::uint8_t(crc >> 8);
    seen.reply = bytes;
    seen.request = {1, 3, 0, 0, 0, 2};
    seen.moisture = moisture;
    // Large register values stand for negative temperatures: 65036 becomes -500, while 30000 stays
    // as it is.
    seen.temperature = temperature > 30000 ? temperature - 65536 : temperature;
}

std::uint16_t moistureAt(std::size_t i)
{
    // At 0.05 s a point the wave repeats every 240 s, or 4800 points, and stays within 2234 to
    // 2840.
    return std::uint16_t(2534 + 300 * std::sin(i * 0.05 / 240 * 6.2832) + i % 7);
}

std::uint16_t temperatureAt(std::size_t i)
{
    return std::uint16_t(2150 + 150 * std::sin(i * 0.05 / 600 * 6.2832) + i % 5);
}

void fillTrendDay(TrendFeed& feed, std::size_t n)
{
    std::int64_t t = systemNowMs() - std::int64_t(n) * 50;
    feed.setClock([&t] { return t; });
    MeasurementReply r;
    for (std::size_t i = 0; i < n; ++i, t += 50) {
        r.set(moistureAt(i), temperatureAt(i));
        feed.measurementDecoded(r.seen);
    }
    // The substituted clock refers to the local t, so it must be replaced before this function
    // returns.
    feed.setClock(systemNowMs);
}

void fillMonitorRing(MonitorFeed& feed)
{
    const std::vector<std::uint8_t> request{0x01, 0x03, 0x00, 0x00, 0x00, 0x02, 0xC4, 0x0B};
    const std::vector<std::uint8_t> reply{0x01, 0x03, 0x04, 0x09, 0xE6, 0x08, 0x66, 0x9F, 0xB2};
    // Each pass adds a request and a reply, so half the capacity fills the ring and the extra 16
    // passes push it past full.
    for (std::size_t i = 0; i < RowRing::kCapacity / 2 + 16; ++i) {
        feed.bytesWritten(request);
        feed.bytesRead(reply);
    }
    settleWindow();
    // The last reply's frame ends after its silence, well within this.
    QTimer wait;
    wait.setSingleShot(true);
    bool done = false;
    QObject::connect(&wait, &QTimer::timeout, [&done] { done = true; });
    wait.start(400);
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}
