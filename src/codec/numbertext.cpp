#include "codec/numbertext.h"

#include <charconv>
#include <cstdlib>

namespace {

// Every text is at most a sign, 19 digits, the point and four decimals.
constexpr std::size_t kMaxText = 32;

// v / 10^fracDigits: at least intDigits integer digits, the point and fracDigits decimals.
std::string scaled(std::int32_t v, int intDigits, int fracDigits)
{
    // Written backwards into a buffer and made a string once: these run for every reply.
    char text[kMaxText];
    char* const end = text + kMaxText;
    char* p = end;
    std::uint64_t a = static_cast<std::uint64_t>(std::llabs(static_cast<std::int64_t>(v)));
    for (int i = 0; i < fracDigits; ++i, a /= 10)
        *--p = static_cast<char>('0' + a % 10);
    *--p = '.';
    for (int i = 0; i < intDigits || a > 0; ++i, a /= 10)
        *--p = static_cast<char>('0' + a % 10);
    if (v < 0)
        *--p = '-';
    return std::string(p, end);
}

} // namespace

std::string hundredthsTwoDigits(std::int32_t v)
{
    return scaled(v, 2, 2);
}

std::string hundredthsOneDigit(std::int32_t v)
{
    return scaled(v, 1, 2);
}

std::string tenThousandths(std::int32_t v)
{
    return scaled(v, 1, 4);
}

std::string integerText(std::int64_t v)
{
    char text[kMaxText];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, v);
    (void)ec; // 32 characters hold any 64-bit value with its sign
    return std::string(text, end);
}
