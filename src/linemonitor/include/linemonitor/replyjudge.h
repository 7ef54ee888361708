// What a request asks for and whether the bytes that came back give it. The kind of a request
// comes from the transaction state at the moment it was written (CmdType and ParamIndex), since
// the bytes alone cannot tell a measurement read from a parameter read. The texts reuse the
// observation tooltips' explanations (transactions/lineexplain.h) for the CRC verdict and the
// exception meaning, and the reply decoder for the values a normal reply shows.
#pragma once

#include "linemonitor/trafficrow.h"
#include "transactions/requests.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

struct RequestContext
{
    Kind kind = Kind::None;      // CmdType when the request left; None: unknown
    std::int16_t paramIndex = 0; // ParamIndex when the request left
};

// One line: the request's kind (measurement read, parameter i read or write, resistance read,
// address read or change), station, register and count or value.
std::string explainRequest(std::span<const std::uint8_t> frame, RequestContext context);

struct ExpectedReply
{
    std::size_t length = 0;      // bytes of the normal reply; 0: unknown (any frame is complete)
    std::size_t otherLength = 0; // a second accepted length (the address change's echo), or 0
    bool anyStation = false;     // the address read: every sensor answers with its own address
};

ExpectedReply expectedReply(std::span<const std::uint8_t> request);

// True once `reply` holds as many bytes as the request's reply can have: its normal length,
// or the five of an exception reply.
bool replyComplete(std::span<const std::uint8_t> request, std::span<const std::uint8_t> reply);

struct Judgement
{
    Verdict verdict = Verdict::Good;
    std::string text; // empty unless asked for
};

// The verdict on a reply taken as complete: CRC first, then station, function, byte count,
// length and echoed value, then an exception, else good. With `withText` also the explanation,
// led by what the verdict found wrong: a wrong CRC first (received and computed bytes), then what
// differs; 与请求相符 only for a good reply, then the frame's description and its values.
// `shownAs` words the text for another verdict (a reply cut short is a length fault first).
Judgement judgeReply(std::span<const std::uint8_t> request, RequestContext context,
                     std::span<const std::uint8_t> reply, bool withText,
                     std::optional<Verdict> shownAs = std::nullopt);

// The explanation of bytes that no request waits for.
std::string explainStray(std::span<const std::uint8_t> bytes);
