// Fuzzes every input-to-frame rule. The input is split at line feeds into texts; text k (empty
// when the input has fewer) goes to the k-th input of every builder, so one input drives the
// measurement read, the polling interval, the six parameter reads and writes, the address
// change, the resistance read and the calibration at once.
//
// Each builder's whole answer is compared with a model of the rules written in model.h and here
// (the grammar, floor, ties-to-even and single precision by the C library, the messages typed
// out again): the refusal and its message, or every byte of the frame, the value bytes of a
// write included, and the calibration's LA and OF themselves. No oracle calls the code under
// test. Every eight-byte frame completed with Crc16 must also pass a bitwise Modbus CRC check
// written here (the CRC over all eight bytes is 0).
#include "codec/crc16.h"
#include "model.h"
#include "transactions/requests.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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

// What the model says a builder must answer: a refusal with its message, or this frame.
struct Expected
{
    std::string_view message; // empty: accepted
    FrameBytes frame{};
};

Expected refused(std::string_view message)
{
    return {message, {}};
}

std::string describe(const Checked<FrameBytes>& got)
{
    if (const auto* r = std::get_if<Refusal>(&got))
        return "refused: " + std::string(r->message);
    std::string out = "frame:";
    char buf[4];
    for (const std::uint8_t b : std::get<FrameBytes>(got)) {
        std::snprintf(buf, sizeof buf, " %02X", b);
        out += buf;
    }
    return out;
}

void compare(const Checked<FrameBytes>& got, const Expected& want, const char* where)
{
    bool same = false;
    if (const auto* r = std::get_if<Refusal>(&got))
        same = !want.message.empty() && r->message == want.message;
    else
        same = want.message.empty() && std::get<FrameBytes>(got) == want.frame;
    if (!same) {
        std::fprintf(stderr, "fuzz_requests: %s: got %s, model says %s\n", where,
                     describe(got).c_str(),
                     want.message.empty() ? describe(want.frame).c_str()
                                          : std::string(want.message).c_str());
        std::abort();
    }
    if (want.message.empty())
        checkCrc(want.frame, where);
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
    if (const auto v = model::number(t)) {
        sides<-65536, -65535, -1, 0, 1, 2, 7, 8, 35, 36, 50, 255, 256, 60000, 60001, 65535, 65536>(
            *v);
        sides<65535, 65536>(*v * 10000); // parameter 0 is scaled before its last test
    }
}

std::uint8_t byteOr0(std::optional<std::uint8_t> b)
{
    return b ? *b : 0;
}

void measurement(std::string_view station, std::string_view function, std::string_view start,
                 std::string_view length)
{
    // The tests in their order, the first that fails names the message; then the frame, where
    // a station, function or start that is no byte goes out as 0.
    Expected want;
    if (!model::number(station))
        want = refused(model::kBadStation);
    else if (!model::number(function))
        want = refused(model::kBadFunction);
    else if (!model::number(length))
        want = refused(model::kBadLength);
    else if (!model::number(start))
        want = refused(model::kBadStart);
    else if (const double count = std::floor(*model::number(length)); count < 1 || count > 7)
        want = refused(model::kLengthRange);
    else
        want.frame = {byteOr0(model::floorByte(station)),
                      byteOr0(model::roundedByte(function)),
                      0,
                      byteOr0(model::floorByte(start)),
                      0,
                      static_cast<std::uint8_t>(count)};
    compare(measurementRequest({station, function, start, length}), want, "measurementRequest");
}

void polling(std::string_view text)
{
    const char* where = "pollingInterval";
    const auto got = pollingInterval(text);
    const auto v = model::number(text);
    std::string_view message;
    if (!v)
        message = model::kIntervalNotNumeric;
    else if (std::floor(*v) < 50 || std::floor(*v) > 60000)
        message = model::kIntervalRange;
    if (const auto* r = std::get_if<Refusal>(&got)) {
        check(!message.empty() && r->message == message, where, "refusal differs from the model");
        return;
    }
    check(message.empty(), where, "accepted an interval the model refuses");
    check(std::get<int>(got) == std::nearbyint(*v), where, "interval is not the rounded value");
}

// The reads have no input tests: bytes that cannot be formed are 0, the rest is fixed.
void singleRead(const FrameBytes& got, std::string_view station, std::string_view function,
                std::string_view start, int offset, const char* where)
{
    std::uint8_t reg = 0;
    if (const auto s = model::number(start))
        reg = byteOr0(model::byteOf(std::floor(*s + offset)));
    Expected want;
    want.frame = {
        byteOr0(model::floorByte(station)), byteOr0(model::roundedByte(function)), 0, reg, 0, 1};
    compare(got, want, where);
}

// Parameter i's write: the value in single precision, tested against +-65535, scaled by 10000
// for parameter 0, the minimum codes for parameter 3 (on the text's own value), negative values
// as their 16-bit pattern, rounded half to even, then tested against 0..65535; a station that is
// no byte is refused after the value.
Expected parameterWriteModel(int i, std::string_view value, std::string_view station)
{
    const auto parsed = model::single(value);
    if (!parsed)
        return refused(model::kBadValue);
    float v = *parsed;
    if (v > 65535.0f || v < -65535.0f)
        return refused(model::kBadValue);
    if (i == 0)
        v = v * 10000.0f;
    if (i == 3) {
        const double exact = *model::number(value);
        if (exact == 1)
            v = 12;
        else if (exact == 2)
            v = 13;
        else if (exact == 4)
            v = 14;
        else if (exact == 8)
            v = 15;
    }
    if (v < 0)
        v = v + 65536.0f;
    const double n = std::nearbyint(static_cast<double>(v));
    if (!(n >= 0 && n <= 65535))
        return refused(model::kBadValue);
    const auto stationByte = model::floorByte(station);
    if (!stationByte)
        return refused(model::kBadStation);
    const auto word = static_cast<unsigned>(n);
    Expected want;
    want.frame = {*stationByte,
                  6,
                  0x0A,
                  static_cast<std::uint8_t>(2 * i),
                  static_cast<std::uint8_t>(word >> 8),
                  static_cast<std::uint8_t>(word & 0xFF)};
    return want;
}

void parameterWrite(int i, std::string_view value, std::string_view station)
{
    compare(parameterWriteRequest(i, value, station), parameterWriteModel(i, value, station),
            "parameterWriteRequest");
}

// The four tests in their order; addresses that pass them and still fit no byte are refused
// too: an old address below 0 or a new one below 0 with the zero message, an old one above 255
// with the message that ends in "!".
Expected addressChangeModel(std::string_view oldAddress, std::string_view newAddress)
{
    const auto oldValue = model::number(oldAddress);
    if (!oldValue)
        return refused(model::kBadOldAddress);
    const auto newValue = model::number(newAddress);
    if (!newValue)
        return refused(model::kBadNewAddress);
    const double oldWhole = std::floor(*oldValue);
    const double newWhole = std::floor(*newValue);
    if (oldWhole == 0 || newWhole == 0)
        return refused(model::kAddressZero);
    if (newWhole > 35)
        return refused(model::kAddressAbove);
    if (oldWhole < 0)
        return refused(model::kAddressZero);
    if (oldWhole > 255)
        return refused(model::kAddressAbove);
    if (newWhole < 0)
        return refused(model::kAddressZero);
    Expected want;
    want.frame = {static_cast<std::uint8_t>(oldWhole), 6, 0x0B, 0, 0,
                  static_cast<std::uint8_t>(newWhole)};
    return want;
}

void addressChange(std::string_view oldAddress, std::string_view newAddress)
{
    compare(addressChangeRequest(oldAddress, newAddress),
            addressChangeModel(oldAddress, newAddress), "addressChangeRequest");
}

// LA = floor(10000 * (RH - RL) / (RA - RB)) and OF = floor(100 * single(RL - RB)) + 5000, in
// doubles but for that one single-precision rounding; RA - RB must be above 0; a result that is
// no finite number is refused.
void calibration(std::string_view rl, std::string_view rh, std::string_view rb, std::string_view ra)
{
    const char* where = "calibrate";
    const auto got = calibrate(rl, rh, rb, ra);
    const auto RL = model::number(rl);
    const auto RH = model::number(rh);
    const auto RB = model::number(rb);
    const auto RA = model::number(ra);
    std::string_view message;
    double la = 0;
    double of = 0;
    if (!RL || !RH || !RB || !RA) {
        message = model::kCalibrationNotNumeric;
    } else if (!(*RA - *RB > 0)) {
        message = model::kDivisorZero;
    } else {
        la = std::floor(10000 * ((*RH - *RL) / (*RA - *RB)));
        of = std::floor(static_cast<double>(model::toSingle(*RL - *RB)) * 100) + 5000;
        if (!std::isfinite(la) || !std::isfinite(of))
            message = model::kCalibrationOutOfRange;
    }
    if (const auto* r = std::get_if<Refusal>(&got)) {
        check(!message.empty() && r->message == message, where, "refusal differs from the model");
        return;
    }
    check(message.empty(), where, "accepted a calibration the model refuses");
    const auto& result = std::get<CalibrationResult>(got);
    check(result.LA == la, where, "LA differs from the model");
    check(result.OF == of, where, "OF differs from the model");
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
