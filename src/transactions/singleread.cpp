#include "transactions/singleread.h"

#include "codec/number.h"

FrameBytes singleReadFrame(int offset, std::string_view station, std::string_view function,
                           std::string_view start)
{
    // The offset is added before the floor, so start 1.5 reads parameter 0 at register 3.
    std::uint8_t reg = 0;
    if (const auto s = parseNumber(start))
        reg = toByte(integerPart(*s + offset)).value_or(0);
    return FrameBytes{
        floorByte(station).value_or(0), roundedByte(function).value_or(0), 0, reg, 0, 1};
}
