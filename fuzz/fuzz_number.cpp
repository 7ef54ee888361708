// Fuzzes the number grammar of the input fields. The input is the text of one field.
//
// Checked: a text is accepted exactly when the model's hand-written recogniser of the grammar
// accepts it and the C library reads it as a finite double; the accepted value is the one
// strtod gives in the C locale (up to values too small for a normal double, which may read as
// zero); blanks around the text change nothing; the single-precision reading is strtof's,
// rounded once from the text; and the byte rules are floor or round-half-to-even of that value
// within 0..255. The first eight bytes are also taken as a double to check the rounding and
// byte rules on values no text gives (infinities, NaN, huge and tiny numbers).
#include "codec/number.h"
#include "model.h"

#include <cerrno>
#include <cfenv>
#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

[[noreturn]] void fail(const char* why, std::string_view text)
{
    std::fprintf(stderr, "fuzz_number: %s [%.*s]\n", why, static_cast<int>(text.size()),
                 text.data());
    std::abort();
}

void check(bool ok, const char* why, std::string_view text)
{
    if (!ok)
        fail(why, text);
}

bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

void checkRounding(double v, std::string_view text)
{
    // The default floating-point environment rounds to nearest, ties to even.
    const double rounded = roundHalfEven(v);
    if (std::isnan(v))
        check(std::isnan(rounded), "roundHalfEven(NaN) is a number", text);
    else
        check(rounded == std::nearbyint(v), "roundHalfEven differs from ties-to-even", text);
    check(integerPart(v) == std::floor(v) || (std::isnan(v) && std::isnan(integerPart(v))),
          "integerPart is not the floor", text);

    const auto byte = toByte(v);
    const bool isByte = v >= 0 && v <= 255 && v == std::floor(v);
    check(byte.has_value() == isByte, "toByte accepts exactly the integers 0..255", text);
    if (byte)
        check(*byte == v, "toByte changed the value", text);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::setlocale(LC_ALL, "C");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    if (size >= sizeof(double)) {
        double raw;
        std::memcpy(&raw, data, sizeof raw);
        checkRounding(raw, text);
    }

    // strtod needs a terminated string; a text with a NUL inside is never numeric anyway.
    std::string core;
    const bool grammatical = model::recognise(text, core);
    errno = 0;
    char* end = nullptr;
    const double libc = std::strtod(core.c_str(), &end);
    const bool overflow = errno == ERANGE && std::isinf(libc);
    const bool expectNumeric = grammatical && !overflow;

    const auto parsed = parseNumber(text);
    check(parsed.has_value() == expectNumeric,
          parsed ? "accepted a text outside the grammar" : "refused a numeric text", text);
    check(isNumeric(text) == expectNumeric, "isNumeric disagrees with parseNumber", text);

    const auto single = parseSingle(text);
    check(single.has_value() == expectNumeric, "parseSingle disagrees on numeric", text);

    // Blanks around a text never change what it reads as.
    const std::string padded = " \t" + std::string(text) + "\t ";
    const auto paddedParsed = parseNumber(padded);
    check(paddedParsed.has_value() == parsed.has_value() &&
              (!parsed || sameBits(*paddedParsed, *parsed)),
          "blanks around the text changed its reading", text);

    const auto floorB = floorByte(text);
    const auto roundB = roundedByte(text);
    if (!parsed) {
        check(!floorB && !roundB, "a byte from a text that is not numeric", text);
        return 0;
    }

    check(end == core.c_str() + core.size(), "strtod stopped inside a grammatical text", text);
    const double v = *parsed;
    check(std::isfinite(v), "numeric value not finite", text);
    if (std::fabs(libc) >= DBL_MIN)
        check(sameBits(v, libc), "value differs from strtod", text);
    else
        check(sameBits(v, libc) || v == 0, "tiny value neither strtod's nor zero", text);
    check(std::signbit(v) == (core[0] == '-'), "sign lost", text);

    errno = 0;
    const float libcSingle = std::strtof(core.c_str(), nullptr);
    const float s = *single;
    if (std::fabs(libcSingle) >= FLT_MIN || std::isinf(libcSingle))
        check(s == libcSingle, "single differs from strtof", text);
    else
        check(s == libcSingle || s == 0, "tiny single neither strtof's nor zero", text);

    checkRounding(v, text);

    const double fl = std::floor(v);
    const bool floorFits = fl >= 0 && fl <= 255;
    check(floorB.has_value() == floorFits, "floorByte range", text);
    if (floorB)
        check(*floorB == fl, "floorByte is not the floor", text);

    const double rn = std::nearbyint(v);
    const bool roundFits = rn >= 0 && rn <= 255;
    check(roundB.has_value() == roundFits, "roundedByte range", text);
    if (roundB)
        check(*roundB == rn, "roundedByte is not the ties-to-even rounding", text);
    return 0;
}
