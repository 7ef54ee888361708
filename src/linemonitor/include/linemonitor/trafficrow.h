// One row of the line monitor and the counts above the rows. A row is a request as written, a
// received frame (cut by silence), or the note that a request got no complete reply. The
// explanation is one line of Chinese text; it is empty when the row was only counted.
#pragma once

#include <cstdint>
#include <string>

enum class Direction : std::uint8_t
{
    Sent,     // 发
    Received, // 收
    NoReply,  // the request before got no complete reply
};

// What a row was judged to be; it decides which count it raises.
enum class Verdict : std::uint8_t
{
    Request,              // a request as written
    Good,                 // the complete reply the request asked for
    CrcError,             // a complete reply whose CRC-16 is wrong
    Exception,            // an exception reply with a right CRC
    WrongStationOrLength, // station, function, byte count, length or echoed value differ
    Partial,              // the start of a reply; the rest may follow
    Echo,                 // the request coming back from the line before any reply
    Stray,                // bytes while no request waits for a reply
    NoReply,              // nothing came back
};

struct TrafficRow
{
    std::int64_t wallMs = 0;          // local time shown, ms since the epoch
    std::int64_t sinceRequestUs = -1; // since the request left; -1: no request before
    Direction direction = Direction::Sent;
    Verdict verdict = Verdict::Request;
    std::int16_t station = -1;  // -1: none to show
    std::int16_t function = -1; // -1: none to show
    std::string bytes;          // the frame's bytes, raw (empty for NoReply)
    std::string explanation;
};

struct TrafficStats
{
    std::uint64_t requests = 0;
    std::uint64_t goodReplies = 0;
    std::uint64_t crcErrors = 0;
    std::uint64_t exceptions = 0;
    std::uint64_t wrongStationOrLength = 0;
    std::uint64_t noReply = 0;

    friend bool operator==(const TrafficStats&, const TrafficStats&) = default;
};
