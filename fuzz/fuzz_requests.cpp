// Fuzzes every input-to-frame rule. The input is split at line feeds into texts; text k (empty
// when the input has fewer) goes to the k-th input of every builder, so one input drives the
// measurement read, the polling interval, the six parameter reads and writes, the address
// change, the resistance read and the calibration at once.
//
// Checked: a refusal carries one of the messages of its own handler; an accepted request
// follows the input tests (numeric texts, ranges) in their order; its fixed bytes are right
// (function 6 and register 0A 2i for writes, 0B 00 for the address change, one register for
// single reads, 1..7 for the measurement); and the eight-byte frame completed with Crc16
// passes a bitwise Modbus CRC check written here (the CRC over all eight bytes is 0).
#include "codec/crc16.h"
#include "codec/number.h"
#include "transactions/messages.h"
#include "transactions/requests.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace {

[[noreturn]] void fail(const char* where, const char* why)
{
    std::fprintf(stderr, "fuzz_requests: %s: %s\n", where, why);
    std::abort();
}

void check(bool ok, const char* where, const char* why)
{
    if (!ok)
        fail(where, why);
}

// CRC-16/MODBUS bit by bit. Run over a frame together with its own CRC (low byte first) the
// register ends at 0.
std::uint16_t bitwiseCrc(const std::uint8_t* bytes, std::size_t n)
{
    std::uint16_t reg = 0xFFFF;
    for (std::size_t i = 0; i < n; ++i) {
        reg ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit)
            reg = (reg & 1) ? static_cast<std::uint16_t>((reg >> 1) ^ 0xA001)
                            : static_cast<std::uint16_t>(reg >> 1);
    }
    return reg;
}

void checkCrc(const FrameBytes& bytes, const char* where)
{
    std::array<std::uint8_t, 8> frame{};
    std::copy(bytes.begin(), bytes.end(), frame.begin());
    // Junk at 6 and 7 must not enter the CRC over 0..5.
    frame[6] = 0x5A;
    frame[7] = 0xA5;
    const CrcBytes crc = Crc16(frame, 5);
    frame[6] = crc.HiByte;
    frame[7] = crc.LoByte;
    check(bitwiseCrc(frame.data(), frame.size()) == 0, where, "frame fails the CRC check");
}

template <typename T>
const T* acceptedOrMessage(const Checked<T>& result,
                           std::initializer_list<std::string_view> allowed, const char* where)
{
    if (const auto* refusal = std::get_if<Refusal>(&result)) {
        check(std::find(allowed.begin(), allowed.end(), refusal->message) != allowed.end(), where,
              "refused with a message that is not its own");
        return nullptr;
    }
    return &std::get<T>(result);
}

// Edges that show the fuzzer where a value lies against each limit the rules use, so that
// texts close to a limit stay in its corpus: it traces integer comparisons, not ones of doubles.
volatile int g_side = 0;

template <int Limit> void side(double v)
{
    if (v < Limit)
        g_side = 1;
    else if (v == Limit)
        g_side = 2;
    else
        g_side = 3;
}

template <int... Limits> void sides(double v)
{
    (side<Limits>(v), ...);
}

void limitFeatures(std::string_view t)
{
    if (const auto v = parseNumber(t)) {
        sides<-65536, -65535, -1, 0, 1, 2, 7, 8, 35, 36, 50, 255, 256, 60000, 60001, 65535, 65536>(
            *v);
        sides<65535, 65536>(*v * 10000); // parameter 0 is scaled before its last test
    }
}

bool numeric(std::string_view t)
{
    return parseNumber(t).has_value();
}

// Floor of a numeric text.
double whole(std::string_view t)
{
    return std::floor(*parseNumber(t));
}

void measurement(std::string_view station, std::string_view function, std::string_view start,
                 std::string_view length)
{
    const char* where = "measurementRequest";
    const auto result = measurementRequest({station, function, start, length});
    // The tests in their order: the first that fails names the message.
    std::string_view expected;
    if (!numeric(station))
        expected = Msg::kBadStation;
    else if (!numeric(function))
        expected = Msg::kBadFunction;
    else if (!numeric(length))
        expected = Msg::kBadLength;
    else if (!numeric(start))
        expected = Msg::kBadStart;
    else if (whole(length) < 1 || whole(length) > 7)
        expected = Msg::kLengthRange;
    const auto* frame = acceptedOrMessage(
        result,
        {Msg::kBadStation, Msg::kBadFunction, Msg::kBadLength, Msg::kBadStart, Msg::kLengthRange},
        where);
    if (!frame) {
        check(std::get<Refusal>(result).message == expected, where, "not the first failed test");
        return;
    }
    check(expected.empty(), where, "accepted a request that fails a test");
    const FrameBytes& b = *frame;
    check(b[2] == 0 && b[4] == 0, where, "high bytes of start and count must be 0");
    check(b[5] >= 1 && b[5] <= 7 && b[5] == whole(length), where, "count is not 1..7");
    check(b[0] == floorByte(station).value_or(0), where, "station byte");
    check(b[1] == roundedByte(function).value_or(0), where, "function byte");
    check(b[3] == floorByte(start).value_or(0), where, "start byte");
    checkCrc(b, where);
}

void polling(std::string_view text)
{
    const char* where = "pollingInterval";
    const auto result = pollingInterval(text);
    const auto* ms =
        acceptedOrMessage(result, {Msg::kIntervalNotNumeric, Msg::kIntervalRange}, where);
    if (!numeric(text)) {
        check(!ms && std::get<Refusal>(result).message == Msg::kIntervalNotNumeric, where,
              "a text that is not numeric needs the not-numeric message");
        return;
    }
    const double w = whole(text);
    const bool inRange = w >= 50 && w <= 60000;
    check((ms != nullptr) == inRange, where, "the range test is on the integer part, 50..60000");
    if (ms)
        check(*ms == std::nearbyint(*parseNumber(text)), where, "interval is not rounded");
}

// The reads have no input tests: bytes that cannot be formed are 0, the rest is fixed.
void singleRead(const FrameBytes& b, std::string_view station, std::string_view function,
                std::string_view start, int offset, const char* where)
{
    check(b[2] == 0 && b[4] == 0 && b[5] == 1, where, "not a read of one register");
    check(b[0] == floorByte(station).value_or(0), where, "station byte");
    check(b[1] == roundedByte(function).value_or(0), where, "function byte");
    std::uint8_t reg = 0;
    if (const auto s = parseNumber(start)) {
        const double r = std::floor(*s + offset);
        if (r >= 0 && r <= 255)
            reg = static_cast<std::uint8_t>(r);
    }
    check(b[3] == reg, where, "register byte");
    checkCrc(b, where);
}

void parameterWrite(int i, std::string_view value, std::string_view station)
{
    const char* where = "parameterWriteRequest";
    const auto result = parameterWriteRequest(i, value, station);
    // The value is tested first; a station that is no byte is refused too, as a write to a
    // guessed device would reconfigure it.
    const auto* frame = acceptedOrMessage(result, {Msg::kBadValue, Msg::kBadStation}, where);
    if (!numeric(value)) {
        check(!frame && std::get<Refusal>(result).message == Msg::kBadValue, where,
              "a value that is not numeric needs the value message");
        return;
    }
    if (!frame) {
        if (std::get<Refusal>(result).message == Msg::kBadStation)
            check(!floorByte(station), where, "refused a station that fits a byte");
        return;
    }
    const FrameBytes& b = *frame;
    check(b[1] == 6 && b[2] == 0x0A && b[3] == 2 * i, where, "not a write of register 0A 2i");
    check(floorByte(station).has_value() && b[0] == *floorByte(station), where,
          "station byte of an accepted write");
    const float v = *parseSingle(value);
    check(v >= -65535.0f && v <= 65535.0f, where, "accepted a value outside -65535..65535");
    checkCrc(b, where);
}

void addressChange(std::string_view oldAddress, std::string_view newAddress)
{
    const char* where = "addressChangeRequest";
    const auto result = addressChangeRequest(oldAddress, newAddress);
    const auto* frame = acceptedOrMessage(
        result, {Msg::kBadOldAddress, Msg::kBadNewAddress, Msg::kAddressZero, Msg::kAddressAbove},
        where);
    std::string_view expected;
    if (!numeric(oldAddress))
        expected = Msg::kBadOldAddress;
    else if (!numeric(newAddress))
        expected = Msg::kBadNewAddress;
    else if (whole(oldAddress) == 0 || whole(newAddress) == 0)
        expected = Msg::kAddressZero;
    else if (whole(newAddress) > 35)
        expected = Msg::kAddressAbove;
    if (!frame) {
        // Addresses that pass the four tests but fit no byte are refused with a message of
        // the last two tests.
        const auto message = std::get<Refusal>(result).message;
        check(message == expected || (expected.empty() && (message == Msg::kAddressZero ||
                                                           message == Msg::kAddressAbove)),
              where, "not the message of the first failed test");
        if (expected.empty())
            check(!floorByte(oldAddress) || !floorByte(newAddress), where,
                  "refused addresses that fit a byte");
        return;
    }
    check(expected.empty(), where, "accepted addresses that fail a test");
    const FrameBytes& b = *frame;
    check(b[1] == 6 && b[2] == 0x0B && b[3] == 0 && b[4] == 0, where,
          "not a write of register 0B 00");
    check(b[0] >= 1 && b[0] == whole(oldAddress), where, "station byte is not the old address");
    check(b[5] >= 1 && b[5] <= 35 && b[5] == whole(newAddress), where,
          "value byte is not the new address");
    checkCrc(b, where);
}

void calibration(std::string_view rl, std::string_view rh, std::string_view rb, std::string_view ra)
{
    const char* where = "calibrate";
    const auto result = calibrate(rl, rh, rb, ra);
    const auto* r = acceptedOrMessage(
        result, {Msg::kDivisorZero, Msg::kCalibrationNotNumeric, Msg::kCalibrationOutOfRange},
        where);
    const bool allNumeric = numeric(rl) && numeric(rh) && numeric(rb) && numeric(ra);
    if (!allNumeric) {
        check(!r && std::get<Refusal>(result).message == Msg::kCalibrationNotNumeric, where,
              "a text that is not numeric needs the not-numeric message");
        return;
    }
    const bool positive = *parseNumber(ra) - *parseNumber(rb) > 0;
    if (!positive) {
        check(!r && std::get<Refusal>(result).message == Msg::kDivisorZero, where,
              "RA - RB not above 0 needs the divisor message");
        return;
    }
    if (!r) {
        // Only a result with no number to show is refused once the divisor is positive.
        const double la = std::floor(10000 * ((*parseNumber(rh) - *parseNumber(rl)) /
                                              (*parseNumber(ra) - *parseNumber(rb))));
        const double d = *parseNumber(rl) - *parseNumber(rb);
        check(std::get<Refusal>(result).message == Msg::kCalibrationOutOfRange &&
                  (!std::isfinite(la) || std::fabs(d) >= 0x1.ffffffp+127),
              where, "refused a calibration that has finite results");
        return;
    }
    check(std::isfinite(r->LA) && std::isfinite(r->OF) && r->LA == std::floor(r->LA) &&
              r->OF == std::floor(r->OF),
          where, "results are not finite integers");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> texts;
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    std::size_t from = 0;
    while (texts.size() < 4) {
        const std::size_t nl = all.find('\n', from);
        texts.emplace_back(all.substr(from, nl == std::string_view::npos ? all.npos : nl - from));
        if (nl == std::string_view::npos)
            break;
        from = nl + 1;
    }
    texts.resize(4);
    const std::string_view t0 = texts[0], t1 = texts[1], t2 = texts[2], t3 = texts[3];
    for (const std::string_view t : {t0, t1, t2, t3})
        limitFeatures(t);

    measurement(t0, t1, t2, t3);
    polling(t0);
    for (int i = 0; i < 6; ++i) {
        singleRead(parameterReadFrame(i, t0, t1, t2), t0, t1, t2, i + 2, "parameterReadFrame");
        parameterWrite(i, t0, t1);
    }
    singleRead(resistanceReadFrame(t0, t1, t2), t0, t1, t2, 8, "resistanceReadFrame");
    addressChange(t0, t1);
    calibration(t0, t1, t2, t3);
    check(addressReadFrame() == FrameBytes{0xFA, 0x03, 0, 0, 0, 0x01}, "addressReadFrame",
          "not FA 03 00 00 00 01");
    return 0;
}
