// --traffic-log for qx7719k-cli: sees every chunk the serial control reads and writes, frames
// and judges it as the line monitor does (linemonitor/lineanalyser.h) and appends each row to
// the log at once. finish() ends what is still open (a frame waiting for its silence, a request
// waiting for its reply) so that the log is whole when the program ends.
#pragma once

#include "linemonitor/lineanalyser.h"
#include "linemonitor/trafficlog.h"
#include "serial/lineobserver.h"

#include <QElapsedTimer>
#include <QTimer>

#include <string>

class TrafficFeed final : public LineObserver
{
public:
    TrafficFeed(int baud, int timeoutMs);
    ~TrafficFeed() override;

    // False with the reason in error().
    bool open(const std::string& path);
    const std::string& error() const { return m_log.error(); }

    // The kind of the request about to be written.
    void setContext(RequestContext context) { m_context = context; }
    void setBaud(int baud);

    void bytesRead(std::span<const std::uint8_t> bytes) override;
    void bytesWritten(std::span<const std::uint8_t> bytes) override;

    void finish();

private:
    Stamp now() const;
    void arm();

    LineMonitorCore m_core;
    TrafficLog m_log;
    RequestContext m_context;
    QElapsedTimer m_clock;
    QTimer m_timer;
};
