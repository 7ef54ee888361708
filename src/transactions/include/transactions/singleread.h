// The frame of a one-register read at the start field plus an offset (registermap.h gives the
// offsets of the parameters and of the PT100 resistance). Bytes that cannot be formed are sent
// as 0.
#pragma once

#include "transactions/requests.h"

#include <string_view>

FrameBytes singleReadFrame(int offset, std::string_view station, std::string_view function,
                           std::string_view start);
