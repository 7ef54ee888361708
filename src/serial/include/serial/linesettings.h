// The line settings text of the serial control, "rate,P,D,S": the rate as a positive decimal
// integer, parity N, E or O, 5 to 8 data bits and 1 or 2 stop bits, with no blanks. Anything
// else is refused, so a bad text never reaches the port.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

enum class Parity
{
    None,
    Even,
    Odd,
};

struct LineSettings
{
    std::int32_t baudRate = 9600;
    Parity parity = Parity::None;
    int dataBits = 8;
    int stopBits = 1;

    friend bool operator==(const LineSettings&, const LineSettings&) = default;
};

std::optional<LineSettings> parseLineSettings(std::string_view text) noexcept;
