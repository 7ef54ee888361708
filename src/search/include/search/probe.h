// One probe of a search: the frame sent at one rate, how long its answer may take, and what the
// bytes heard within that time mean. Times are in microseconds on the wire, 10 bits a character
// (start, 8 data, stop).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

using SearchMicros = std::int64_t;

enum class ProbeKind : std::uint8_t
{
    AddressRead, // the address read to station 250: every sensor answers it with its address
    Detail,      // a measurement read to a station the address read found, for its values
    StationScan, // a measurement read to one station of the range
};

struct SearchProbe
{
    ProbeKind kind = ProbeKind::AddressRead;
    std::int32_t rate = 9600;
    std::uint8_t station = 250;
    std::array<std::uint8_t, 8> frame{};
    int replyLength = 0; // bytes of the normal reply

    static SearchProbe addressRead(std::int32_t rate);
    static SearchProbe measurement(ProbeKind kind, std::int32_t rate, std::uint8_t station);
};

// Wire time of `chars` characters at `rate`, rounded up to the microsecond.
SearchMicros searchWireTime(int chars, std::int32_t rate);
// The wait of one probe: the request's and the normal reply's wire time plus the allowance.
SearchMicros probeWait(const SearchProbe& probe, int allowanceMs);
// The silence kept on the line before the next request: 3.5 characters.
SearchMicros interFrameSilence(std::int32_t rate);

enum class SearchVerdict : std::uint8_t
{
    Nothing,        // silence
    AddressReply,   // a whole address reply with a right CRC: the station is its first byte
    Measurement,    // a whole measurement reply from the station asked
    Exception,      // a whole exception reply: a device is there and refused the read
    CrcError,       // bytes with a wrong CRC: something answers, or several at once
    Unexpected,     // a right CRC on a frame that is not an answer to this request
    GatewayAbsence, // exception 0A or 0B: a gateway saying nobody answered behind it
};

// A verdict that means a device (or several) is on the line at the probe's rate.
constexpr bool isPresent(SearchVerdict v)
{
    return v != SearchVerdict::Nothing && v != SearchVerdict::GatewayAbsence;
}

struct ProbeJudgement
{
    SearchVerdict verdict = SearchVerdict::Nothing;
    std::optional<std::uint8_t> station; // unknown for a garbled address read
    std::uint8_t exceptionCode = 0;
    // Hundredths, as the value boxes show them: moisture unsigned, temperature signed.
    std::optional<std::int32_t> moisture;
    std::optional<std::int32_t> temperature;
};

// What the bytes heard after the probe mean. Reads nothing beyond `reply`.
ProbeJudgement judgeReply(std::span<const std::uint8_t> reply, const SearchProbe& probe);
