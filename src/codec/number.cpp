#include "codec/number.h"

#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The text without its leading and trailing blanks.
std::string_view trimmed(std::string_view text)
{
    std::size_t b = 0;
    std::size_t e = text.size();
    while (b < e && isBlank(text[b]))
        ++b;
    while (e > b && isBlank(text[e - 1]))
        --e;
    return text.substr(b, e - b);
}

// The text checked against the grammar and reduced to what from_chars reads (no '+', no
// blanks), together with a rough decimal exponent to tell overflow from underflow.
struct Scanned
{
    std::string body;
    bool allZero = true;
    long magnitude = 0; // position of the leading non-zero digit relative to the point
};

std::optional<Scanned> scan(std::string_view text)
{
    const std::string_view t = trimmed(text);

    Scanned out;
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
        if (t[i] == '-')
            out.body.push_back('-');
        ++i;
    }
    std::size_t digits = 0;
    long intDigits = 0; // significant digits before the point
    long leadingFractionZeros = 0;
    bool seenNonZero = false;
    while (i < t.size() && isDigit(t[i])) {
        if (t[i] != '0')
            seenNonZero = true;
        if (seenNonZero && intDigits < 100000)
            ++intDigits;
        out.body.push_back(t[i++]);
        ++digits;
    }
    if (i < t.size() && t[i] == '.') {
        out.body.push_back(t[i++]);
        while (i < t.size() && isDigit(t[i])) {
            if (t[i] != '0')
                seenNonZero = true;
            else if (!seenNonZero && leadingFractionZeros < 100000)
                ++leadingFractionZeros;
            out.body.push_back(t[i++]);
            ++digits;
        }
    }
    if (digits == 0)
        return std::nullopt;
    long exponent = 0;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        out.body.push_back('e');
        ++i;
        bool negative = false;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
            negative = t[i] == '-';
            if (negative)
                out.body.push_back('-');
            ++i;
        }
        std::size_t expDigits = 0;
        while (i < t.size() && isDigit(t[i])) {
            if (exponent < 1000000)
                exponent = exponent * 10 + (t[i] - '0');
            out.body.push_back(t[i++]);
            ++expDigits;
        }
        if (expDigits == 0)
            return std::nullopt;
        if (negative)
            exponent = -exponent;
    }
    if (i != t.size())
        return std::nullopt;
    out.allZero = !seenNonZero;
    out.magnitude = (intDigits > 0 ? intDigits : -leadingFractionZeros) + exponent;
    return out;
}

// A plain integer (blanks, an optional sign, up to 15 digits), which is what the fields hold
// nearly always: its value is exact in a double, so it is the one from_chars would give, and it
// needs neither the scanned copy nor from_chars. False: the text is anything else.
bool plainInteger(std::string_view whole, double& value)
{
    const std::string_view text = trimmed(whole);
    std::size_t b = 0;
    const std::size_t e = text.size();
    const bool negative = b < e && text[b] == '-';
    if (b < e && (text[b] == '+' || text[b] == '-'))
        ++b;
    constexpr std::size_t kExactDigits = 15; // below 2^53
    if (b == e || e - b > kExactDigits)
        return false;
    std::int64_t v = 0;
    for (; b < e; ++b) {
        if (!isDigit(text[b]))
            return false;
        v = v * 10 + (text[b] - '0');
    }
    value = negative ? -static_cast<double>(v) : static_cast<double>(v); // "-0" is -0.0 there too
    return true;
}

template <typename T> std::optional<T> convert(const Scanned& s, bool overflowIsInfinite)
{
    const bool negative = !s.body.empty() && s.body.front() == '-';
    if (s.allZero)
        return negative ? -T(0) : T(0);
    T value{};
    const char* first = s.body.data();
    const char* last = first + s.body.size();
    const auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::general);
    if (ec == std::errc() && ptr == last)
        return value;
    if (ec == std::errc::result_out_of_range) {
        if (s.magnitude <= 0)
            return negative ? -T(0) : T(0);
        if (overflowIsInfinite)
            return negative ? -HUGE_VALF : HUGE_VALF;
    }
    return std::nullopt;
}

} // namespace

std::optional<double> parseNumber(std::string_view text) noexcept
{
    if (double v = 0; plainInteger(text, v))
        return v;
    try {
        const auto s = scan(text);
        if (!s)
            return std::nullopt;
        return convert<double>(*s, false);
    } catch (...) {
        return std::nullopt; // only allocation can throw; a text we cannot hold is no number
    }
}

std::optional<float> parseSingle(std::string_view text) noexcept
{
    try {
        const auto s = scan(text);
        if (!s || !convert<double>(*s, false))
            return std::nullopt;
        return convert<float>(*s, true);
    } catch (...) {
        return std::nullopt;
    }
}

double integerPart(double value) noexcept
{
    return std::floor(value);
}

double roundHalfEven(double value) noexcept
{
    if (!std::isfinite(value))
        return value;
    const double fl = std::floor(value);
    const double diff = value - fl;
    if (diff < 0.5)
        return fl;
    if (diff > 0.5)
        return fl + 1.0;
    return std::fmod(fl, 2.0) == 0.0 ? fl : fl + 1.0;
}

std::optional<std::uint8_t> toByte(double value) noexcept
{
    if (!(value >= 0.0 && value <= 255.0) || value != std::floor(value))
        return std::nullopt;
    return static_cast<std::uint8_t>(value);
}

std::optional<std::uint8_t> floorByte(std::string_view text) noexcept
{
    const auto v = parseNumber(text);
    if (!v)
        return std::nullopt;
    return toByte(integerPart(*v));
}

std::optional<std::uint8_t> roundedByte(std::string_view text) noexcept
{
    const auto v = parseNumber(text);
    if (!v)
        return std::nullopt;
    return toByte(roundHalfEven(*v));
}
