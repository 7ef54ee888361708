// An independent model of the input rules, written from the rules as the user sees them, for the
// fuzz properties to compare the tool's functions with. Nothing here calls the code under test:
// the grammar is recognised by hand and read by the C library, the bytes are formed with floor
// and the C library's ties-to-even rounding, the messages are typed out again.
//
// A text is numeric when, without blanks (space, tab) around it, it is an optional sign, digits
// with an optional "." and fraction (at least one digit in all), and an optional exponent e/E
// with optional sign and at least one digit; and when its value fits a double.
#pragma once

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace model {

// The texts of the message boxes.
inline constexpr std::string_view kBadStation = "你输入的设备地址格式有误!";
inline constexpr std::string_view kBadFunction = "你输入的功能码格式有误!";
inline constexpr std::string_view kBadLength = "你输入的数据长度格式有误!";
inline constexpr std::string_view kBadStart = "你输入的起始地址格式有误!";
inline constexpr std::string_view kLengthRange = "你输入的数据长度格式有误,正确的值应该为1-7!";
inline constexpr std::string_view kIntervalNotNumeric =
    "你输入的定时时长格式有误，应该为数字，值范围为100-60000!";
inline constexpr std::string_view kIntervalRange =
    "你输入的定时时长格式有误，应该为数字，值范围为50-60000!";
inline constexpr std::string_view kBadValue = "你输入的值有误!";
inline constexpr std::string_view kBadOldAddress = "你输入的原设备地址格式有误!";
inline constexpr std::string_view kBadNewAddress = "你输入的目标设备地址格式有误!";
inline constexpr std::string_view kAddressZero = "请指定正确的设备地址，正确值范围为1-35";
inline constexpr std::string_view kAddressAbove = "请指定正确的设备地址，正确值范围为1-35!";
inline constexpr std::string_view kDivisorZero = "除数不能为零";
inline constexpr std::string_view kCalibrationNotNumeric =
    "请输入正确的电阻值：RL、RH、RA、RB 都必须是数字!";
inline constexpr std::string_view kCalibrationOutOfRange =
    "计算结果超出范围，请检查RL、RH、RA、RB的电阻值!";

inline bool digit(char c)
{
    return c >= '0' && c <= '9';
}

inline bool blank(char c)
{
    return c == ' ' || c == '\t';
}

// The grammar as a plain left-to-right recogniser. On success `core` is the text without its
// blanks.
inline bool recognise(std::string_view t, std::string& core)
{
    std::size_t b = 0;
    std::size_t e = t.size();
    while (b < e && blank(t[b]))
        ++b;
    while (e > b && blank(t[e - 1]))
        --e;
    core.assign(t.substr(b, e - b));
    std::size_t i = 0;
    const std::size_t n = core.size();
    if (i < n && (core[i] == '+' || core[i] == '-'))
        ++i;
    std::size_t mantissa = 0;
    for (; i < n && digit(core[i]); ++i)
        ++mantissa;
    if (i < n && core[i] == '.')
        for (++i; i < n && digit(core[i]); ++i)
            ++mantissa;
    if (mantissa == 0)
        return false;
    if (i < n && (core[i] == 'e' || core[i] == 'E')) {
        ++i;
        if (i < n && (core[i] == '+' || core[i] == '-'))
            ++i;
        std::size_t expDigits = 0;
        for (; i < n && digit(core[i]); ++i)
            ++expDigits;
        if (expDigits == 0)
            return false;
    }
    return i == n;
}

// The value of a numeric text as strtod reads it in the C locale, or nothing.
inline std::optional<double> number(std::string_view text)
{
    std::string core;
    if (!recognise(text, core))
        return std::nullopt;
    errno = 0;
    const double v = std::strtod(core.c_str(), nullptr);
    if (errno == ERANGE && std::isinf(v))
        return std::nullopt; // beyond a double: not a number the user can mean
    return v;
}

// The value in single precision, rounded once from the text as strtof does; nothing when the
// text is not numeric. Beyond single range it is an infinity.
inline std::optional<float> single(std::string_view text)
{
    if (!number(text))
        return std::nullopt;
    std::string core;
    recognise(text, core);
    return std::strtof(core.c_str(), nullptr);
}

// A double rounded to the nearest single. Past FLT_MAX by half its spacing (2^103) or more it
// rounds to infinity (the tie goes to the even side, and FLT_MAX is odd).
inline float toSingle(double x)
{
    const double limit = static_cast<double>(FLT_MAX) + std::ldexp(1.0, 103);
    if (std::isnan(x))
        return NAN;
    if (x >= limit)
        return INFINITY;
    if (x <= -limit)
        return -INFINITY;
    return static_cast<float>(x);
}

// A byte only from an integer within 0..255.
inline std::optional<std::uint8_t> byteOf(double whole)
{
    if (!(whole >= 0 && whole <= 255) || whole != std::floor(whole))
        return std::nullopt;
    return static_cast<std::uint8_t>(whole);
}

// The byte of a text's floor, or nothing.
inline std::optional<std::uint8_t> floorByte(std::string_view text)
{
    const auto v = number(text);
    return v ? byteOf(std::floor(*v)) : std::nullopt;
}

// The byte of a text rounded to the nearest integer, a half to the even one, or nothing.
// nearbyint rounds so in the default floating-point environment.
inline std::optional<std::uint8_t> roundedByte(std::string_view text)
{
    const auto v = number(text);
    return v ? byteOf(std::nearbyint(*v)) : std::nullopt;
}

} // namespace model
