#include "ui/monitorfeed.h"

#include "ui/commandline.h"

#include <QDateTime>

#include <cmath>

namespace {

// Without a log nobody sees a row before the view's next batch, so a frame's end waits this long
// beyond its silence: on a polled line the next write ends it first and the timer never wakes
// the loop. The rows and their times are the same; they come from the stamps, not the timer.
constexpr Micros kUnloggedSlackUs = Micros{TrafficModel::kPublishMs} * 1000 / 4;

int bitsPerCharacter(const LineSettings& s)
{
    return 1 + s.dataBits + (s.parity == Parity::None ? 0 : 1) + s.stopBits;
}

} // namespace

MonitorFeed::MonitorFeed(QtSerialControl& port, std::function<RequestContext()> context,
                         QObject* parent)
    : QObject(parent), m_port(port), m_context(std::move(context))
{
    m_clock.start();
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &MonitorFeed::onTimer);
    m_core.analyser().setSink([this](TrafficRow&& row) { onRow(std::move(row)); });
    updateExplaining();
    m_port.setLineObserver(this);
}

MonitorFeed::~MonitorFeed()
{
    m_port.setLineObserver(nullptr);
}

bool MonitorFeed::openLog(const QString& path, QString* error)
{
    const bool opened = m_log.open(argumentBytes(path));
    if (!opened && error)
        *error = QString::fromStdString(m_log.error());
    updateExplaining();
    arm();
    return opened;
}

void MonitorFeed::setKeepingRows(bool keep)
{
    m_keeping = keep;
    updateExplaining();
}

void MonitorFeed::resetStats()
{
    m_core.analyser().resetStats();
    emit statsChanged();
}

void MonitorFeed::setTimeoutMs(int ms)
{
    m_core.analyser().setTimeout(Micros{ms} * 1000);
    arm();
}

int MonitorFeed::timeoutMs() const
{
    return static_cast<int>(m_core.analyser().timeout() / 1000);
}

void MonitorFeed::bytesRead(std::span<const std::uint8_t> bytes)
{
    const Stamp at = now();
    m_core.setSilence(
        silenceOf(m_port.lineSettings().baudRate, bitsPerCharacter(m_port.lineSettings())));
    // What fell due before these bytes ends first, as if the timer had been on time.
    m_core.tick(at);
    m_core.received(bytes, at);
    arm(ArmFor::Read);
}

void MonitorFeed::bytesWritten(std::span<const std::uint8_t> bytes)
{
    const Stamp at = now();
    m_core.tick(at);
    m_core.sent(bytes, m_context ? m_context() : RequestContext{}, at);
    arm();
}

Stamp MonitorFeed::now() const
{
    return {m_clock.nsecsElapsed() / 1000, QDateTime::currentMSecsSinceEpoch()};
}

void MonitorFeed::onRow(TrafficRow&& row)
{
    if (m_log.isOpen() && !m_log.append(row))
        emit logFailed(QString::fromStdString(m_log.error()));
    if (m_keeping)
        m_model.append(std::move(row));
    emit statsChanged();
}

void MonitorFeed::onTimer()
{
    m_core.tick(now());
    arm();
}

void MonitorFeed::arm(ArmFor why)
{
    const std::optional<Micros> due = m_core.deadline();
    if (!due) {
        m_timer.stop();
        return;
    }
    const Micros slack = m_log.isOpen() ? 0 : kUnloggedSlackUs;
    const Micros nowUs = m_clock.nsecsElapsed() / 1000;
    const Micros latest = *due + slack;
    // A reply comes a character at a time, and each one moves the frame's end a little later.
    // Restarting the timer for each costs more than the byte itself, so a timer that fires at
    // most an eighth of the slack early, and so never before the silence after these bytes, is
    // kept: the frame has ended by then, and its row carries the reads' stamps either way. A
    // write and the timer itself always set it exactly, so the next poll still moves it on.
    if (why == ArmFor::Read && m_timer.isActive() && m_firesAtUs <= latest &&
        latest - m_firesAtUs < slack / 8)
        return;
    const Micros wait = std::max<Micros>(0, latest - nowUs);
    // Whole milliseconds, rounded up: a frame is never cut before its silence has passed.
    const Micros ms = std::min<Micros>((wait + 999) / 1000, 24 * 3600 * 1000);
    m_firesAtUs = nowUs + ms * 1000;
    m_timer.start(static_cast<int>(ms));
}

void MonitorFeed::updateExplaining()
{
    m_core.analyser().setExplaining(m_keeping || m_log.isOpen());
}
