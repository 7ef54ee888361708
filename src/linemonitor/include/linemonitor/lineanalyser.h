// Follows the line request by request and turns what the serial layer saw into monitor rows
// and counts. A request waits for its reply from the moment it is written until a complete
// reply, the next request or the time-out; the received frames are judged against it, pieces
// of a reply cut by silence are joined until it is complete, and a request that ends with no
// complete reply gets a 无应答 row. Frames that begin with the request just written are marked
// as its echo (回显) and the rest is taken as the reply. After a time-out, pieces that go on the
// reply it cut short are shown as such, without a station or function of their own. No clock is
// read and nothing waits: the caller passes the times and calls tick() at deadline().
#pragma once

#include "linemonitor/replyjudge.h"
#include "linemonitor/silenceframer.h"
#include "linemonitor/trafficrow.h"

#include <functional>
#include <optional>
#include <span>
#include <vector>

class LineAnalyser
{
public:
    static constexpr Micros kDefaultTimeout = 1'000'000;

    using Sink = std::function<void(TrafficRow&&)>;

    // Every row goes to the sink. Without explanations the rows carry none, which is all the
    // counting needs.
    void setSink(Sink sink) { m_sink = std::move(sink); }
    void setExplaining(bool on) { m_explaining = on; }
    bool explaining() const { return m_explaining; }

    void setTimeout(Micros timeout) { m_timeout = timeout > 0 ? timeout : kDefaultTimeout; }
    Micros timeout() const { return m_timeout; }

    // A write to the line, at `at`. The request before it ends here.
    void requestSent(std::span<const std::uint8_t> bytes, RequestContext context, Stamp at);
    // A frame cut by silence.
    void frameReceived(const ReceivedFrame& frame);
    // Ends a request whose time-out has passed at `now`.
    void tick(Stamp now);
    // When tick() has something to do, or nullopt while no request waits.
    std::optional<Micros> deadline() const;

    const TrafficStats& stats() const { return m_stats; }
    void resetStats() { m_stats = {}; }

private:
    struct Pending
    {
        std::vector<std::uint8_t> request;
        RequestContext context;
        Stamp sent;
        std::vector<std::uint8_t> reply; // pieces received so far
        int pieces = 0;
        bool echoSeen = false;
    };

    // A request the time-out ended, and what came for it since; until the next request.
    struct Late
    {
        std::vector<std::uint8_t> request;
        std::vector<std::uint8_t> reply;
    };

    void endPending(Stamp at, bool byTimeout);
    Stamp timeoutStamp() const;
    void count(Verdict verdict);
    void deliver(TrafficRow&& row);

    Sink m_sink;
    bool m_explaining = true;
    Micros m_timeout = kDefaultTimeout;
    std::optional<Pending> m_pending;
    std::optional<Late> m_late;
    std::optional<Stamp> m_lastRequest;
    TrafficStats m_stats;
};

// The framer and the analyser together, fed with what the serial layer hands its observer.
class LineMonitorCore
{
public:
    explicit LineMonitorCore(Micros silence = silenceOf(9600, 10)) : m_framer(silence) {}

    LineAnalyser& analyser() { return m_analyser; }
    const LineAnalyser& analyser() const { return m_analyser; }
    void setSilence(Micros silence) { m_framer.setSilence(silence); }

    void sent(std::span<const std::uint8_t> bytes, RequestContext context, Stamp at);
    void received(std::span<const std::uint8_t> bytes, Stamp at);
    // Ends a frame after its silence and a request after its time-out.
    void tick(Stamp now);
    std::optional<Micros> deadline() const;

private:
    SilenceFramer m_framer;
    LineAnalyser m_analyser;
};
