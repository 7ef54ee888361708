#include "codec/numbertext.h"

#include <charconv>
#include <cstdlib>

namespace {

// Every text is at most a sign, 19 digits, the point and four decimals.
constexpr std::size_t kMaxText = 32;

// value's decimal digits, at least minDigits of them (leading zeros), written at p.
char* putPadded(char* p, std::uint64_t value, int minDigits)
{
    char digits[20];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
    (void)ec; // 20 characters hold any 64-bit value
    for (auto len = static_cast<int>(end - digits); len < minDigits; ++len)
        *p++ = '0';
    for (const char* d = digits; d != end; ++d)
        *p++ = *d;
    return p;
}

std::string scaled(std::int32_t v, std::uint64_t divisor, int intDigits, int fracDigits)
{
    // Written into a buffer and made a string once: these run for every reply.
    char text[kMaxText];
    char* p = text;
    const std::uint64_t a = static_cast<std::uint64_t>(std::llabs(static_cast<std::int64_t>(v)));
    if (v < 0)
        *p++ = '-';
    p = putPadded(p, a / divisor, intDigits);
    *p++ = '.';
    p = putPadded(p, a % divisor, fracDigits);
    return std::string(text, p);
}

} // namespace

std::string hundredthsTwoDigits(std::int32_t v)
{
    return scaled(v, 100, 2, 2);
}

std::string hundredthsOneDigit(std::int32_t v)
{
    return scaled(v, 100, 1, 2);
}

std::string tenThousandths(std::int32_t v)
{
    return scaled(v, 10000, 1, 4);
}

std::string integerText(std::int64_t v)
{
    char text[kMaxText];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, v);
    (void)ec; // 32 characters hold any 64-bit value with its sign
    return std::string(text, end);
}
