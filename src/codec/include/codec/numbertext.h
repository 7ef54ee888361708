// The number texts of the decoded replies. No thousands separator; the decimal separator is
// always "." whatever the locale.
#pragma once

#include <cstdint>
#include <string>

// v / 100 with at least two integer digits and two decimals: 534 -> "05.34", -26 -> "-00.26".
std::string hundredthsTwoDigits(std::int32_t v);

// v / 100 with at least one integer digit: 534 -> "5.34", -26 -> "-0.26".
std::string hundredthsOneDigit(std::int32_t v);

// v / 10000 with four decimals: 65535 -> "6.5535".
std::string tenThousandths(std::int32_t v);

// Plain decimal, a minus sign only when negative.
std::string integerText(std::int64_t v);
