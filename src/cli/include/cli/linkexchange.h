// One request and its reply at a time, for qx7719k-cli: discard what waits, write the frame,
// then run the event loop until the reply is whole, the line has been quiet for a while after
// some bytes, or the time-out has passed. Whole means the length the request's reply has (the
// line monitor's rule), an exception reply, or for the address change its six-byte answer or
// the eight-byte echo. The caller judges what came.
#pragma once

#include "linemonitor/replyjudge.h"
#include "serial/serialcontrol.h"

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

// True once `reply` is all that can come for `request`.
bool replyWhole(std::span<const std::uint8_t> request, std::span<const std::uint8_t> reply);

struct Exchanged
{
    enum class Status
    {
        Replied,  // bytes came (whole or not: the judge says)
        NoReply,  // nothing came within the time-out
        PortLost, // the line went away
    };
    Status status = Status::NoReply;
    std::vector<std::uint8_t> reply;
    std::int64_t wallMs = 0; // when the last byte came (or the wait ended)
};

class LinkExchange
{
public:
    explicit LinkExchange(SerialControl& port, int timeoutMs);
    ~LinkExchange();
    LinkExchange(const LinkExchange&) = delete;
    LinkExchange& operator=(const LinkExchange&) = delete;

    // Told the kind of each request just before it is written (the traffic log judges by it).
    void setRequestContextSink(std::function<void(RequestContext)> sink)
    {
        m_contextSink = std::move(sink);
    }

    Exchanged transact(std::span<const std::uint8_t> frame, RequestContext context);

private:
    SerialControl& m_port;
    int m_timeoutMs = 1000;
    std::function<void(RequestContext)> m_contextSink;
};
