// The seam through which an observer (the trend) sees each reply the handler decoded as a
// measurement: the bytes read, the request they answer, and the hundredths that this reply
// wrote into txtValue(0) and txtValue(1), which are the values those boxes now show. It is
// called at the end of the reply handler, after every field was set, and must not change
// anything the transactions own. With no observer set the handler pays one pointer test.
#pragma once

#include "transactions/requests.h"

#include <cstdint>
#include <optional>
#include <span>

struct MeasurementSeen
{
    std::span<const std::uint8_t> reply;     // valid only during the call
    FrameBytes request{};                    // bytes 0 to 5 of the request sent last
    std::optional<std::int32_t> moisture;    // written into txtValue(0) by this reply
    std::optional<std::int32_t> temperature; // written into txtValue(1) by this reply
};

class MeasurementObserver
{
public:
    virtual ~MeasurementObserver() = default;
    virtual void measurementDecoded(const MeasurementSeen& seen) = 0;
};
