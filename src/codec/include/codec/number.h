// The number conversions every input field goes through, independent of any locale.
// A text is numeric when it is one decimal number: blanks (space, tab) around it, an optional
// sign, digits with an optional "." and fraction (at least one digit in all), an optional
// exponent e/E with optional sign and at least one digit. Nothing else counts: no thousands
// separators, currency signs, hexadecimal prefixes, full-width digits, "inf" or "nan". A number
// beyond the range of a double is not numeric; one too small for it reads as zero.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// The value of a numeric text as a double, or nothing when the text is not numeric.
std::optional<double> parseNumber(std::string_view text) noexcept;

// The value as a single-precision number, rounded once from the decimal text (not through a
// double). Nothing when the text is not numeric; a numeric text beyond float range gives +-inf.
std::optional<float> parseSingle(std::string_view text) noexcept;

inline bool isNumeric(std::string_view text) noexcept
{
    return parseNumber(text).has_value();
}

// The integer part: rounded toward minus infinity.
double integerPart(double value) noexcept;

// Rounded to the nearest integer, a half going to the even neighbour.
double roundHalfEven(double value) noexcept;

// A byte only from an integer within 0..255.
std::optional<std::uint8_t> toByte(double value) noexcept;

// The byte of a text's integer part (floor), or nothing when the text is not numeric or the
// integer part does not fit.
std::optional<std::uint8_t> floorByte(std::string_view text) noexcept;

// The byte of a text's value rounded half to even, or nothing.
std::optional<std::uint8_t> roundedByte(std::string_view text) noexcept;
