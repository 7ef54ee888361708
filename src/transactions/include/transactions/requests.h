// The requests a user can start, as pure functions of the texts in the window: either the
// frame bytes 0 to 5 to send, or the refusal to show. Nothing here touches a port or a form,
// so every input-to-frame rule is tested (and fuzzed) on its own.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <variant>

using FrameBytes = std::array<std::uint8_t, 6>;

struct Refusal
{
    std::string_view message;
    bool operator==(const Refusal&) const = default;
};

template <typename T> using Checked = std::variant<T, Refusal>;

// Request kinds, recorded as CmdType for the reply decoding; None until the first request.
enum class Kind : std::int16_t
{
    None = 0,
    Measurement = 1,
    SingleRead = 2, // parameter or resistance
    ParameterWrite = 3,
    AddressChange = 5,
    AddressRead = 6,
};

// Read indices for the single-value reads (ParamIndex).
inline constexpr std::int16_t kHighPointIndex = 7; // txtRA
inline constexpr std::int16_t kLowPointIndex = 8;  // txtRB

struct MeasurementTexts
{
    std::string_view station, function, start, length;
};

// The input tests of the single read, in their order, then its frame. A byte that cannot be
// formed (station 300, a negative start) is sent as 0.
Checked<FrameBytes> measurementRequest(const MeasurementTexts& texts);

// The polling interval in milliseconds: integer part within 50..60000, then rounded half to even.
Checked<int> pollingInterval(std::string_view text);

// Parameter i (0..5) read from register start + i + 2; unformable bytes are 0.
FrameBytes parameterReadFrame(int i, std::string_view station, std::string_view function,
                              std::string_view start);

// Parameter i written to register 0x0A00 + 2i with the value checks in single precision.
Checked<FrameBytes> parameterWriteRequest(int i, std::string_view value, std::string_view station);

// Always FA 03 00 00 00 01.
FrameBytes addressReadFrame();

// The address change from old to new, with its four tests; addresses that pass them but do not
// fit a byte are refused too, so nothing goes to a guessed station.
Checked<FrameBytes> addressChangeRequest(std::string_view oldAddress, std::string_view newAddress);

// The PT100 resistance read from register start + 8; unformable bytes are 0.
FrameBytes resistanceReadFrame(std::string_view station, std::string_view function,
                               std::string_view start);

struct CalibrationResult
{
    double LA = 0; // slope in ten-thousandths, already an integer value
    double OF = 0; // offset in hundredths from 5000, already an integer value
};

// LA and OF from the four resistances (texts of txtRL, TXTRH, txtRB, txtRA).
Checked<CalibrationResult> calibrate(std::string_view rl, std::string_view rh, std::string_view rb,
                                     std::string_view ra);
