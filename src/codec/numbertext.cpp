#include "codec/numbertext.h"

#include <charconv>
#include <cstdlib>

namespace {

void appendPadded(std::string& out, std::int64_t value, int minDigits)
{
    char buf[24];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    (void)ec; // 24 characters hold any 64-bit value
    const auto len = static_cast<int>(end - buf);
    for (int i = len; i < minDigits; ++i)
        out.push_back('0');
    out.append(buf, end);
}

std::string scaled(std::int32_t v, std::int64_t divisor, int intDigits, int fracDigits)
{
    std::string out;
    const std::int64_t a = std::llabs(static_cast<std::int64_t>(v));
    if (v < 0)
        out.push_back('-');
    appendPadded(out, a / divisor, intDigits);
    out.push_back('.');
    appendPadded(out, a % divisor, fracDigits);
    return out;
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
    std::string out;
    appendPadded(out, v, 1);
    return out;
}
