// What becomes a point of the trend. A point is one measurement reply that the reply handler
// decoded into both value boxes, moisture into txtValue(0) and temperature into txtValue(1),
// and that is the whole, genuine answer to the read it followed: the requested station and
// function, a byte count of two per requested register, exactly that many bytes and a right
// CRC. Everything else (another request kind, a short, long, foreign or corrupt reply, values
// decoded into the hidden boxes of a later start register) adds no point.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace trend {

// The decoded reply as the reply handler handed it over.
struct MeasurementReply
{
    std::span<const std::uint8_t> reply;  // the bytes read in that event
    std::uint8_t requestStation = 0;      // byte 0 of the request it followed
    std::uint8_t requestFunction = 0;     // byte 1
    std::uint8_t requestCount = 0;        // byte 5: registers asked for
    std::optional<std::int32_t> moisture; // hundredths shown in txtValue(0), if this reply wrote it
    std::optional<std::int32_t>
        temperature; // hundredths shown in txtValue(1), if this reply wrote it
};

// One point: the wall-clock time it arrived and the two registers as they came. The values are
// functions of the registers by the rules the value boxes use, so nothing is stored twice.
struct TrendSample
{
    std::int64_t timeMs = 0; // milliseconds since 1970-01-01 UTC
    std::uint8_t station = 0;
    std::uint16_t moistureRegister = 0;
    std::uint16_t temperatureRegister = 0;

    std::int32_t moisture() const { return moistureRegister; } // unsigned, hundredths of %
    std::int32_t temperature() const                           // hundredths of a degree
    {
        // The sensor's signed registers stop at 30000, not 32767.
        return temperatureRegister > 30000 ? temperatureRegister - 65536 : temperatureRegister;
    }
    bool operator==(const TrendSample&) const = default;
};

// The point this reply makes at timeMs, or nothing.
std::optional<TrendSample> pointFromReply(const MeasurementReply& m, std::int64_t timeMs);

} // namespace trend
