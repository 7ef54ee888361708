/*
 * Builds the read requests of a search, works out how long each one waits, and sorts the bytes
 * that come back into a verdict. The two factories fill frame, station and replyLength together,
 * because probeWait sizes its wait from replyLength and judgeReply holds the answer against the
 * probe's kind and station. No state is kept between calls.
 */
#include "search/probe.h"

#include "codec/crc16.h"
#include "transactions/registermap.h"

namespace {

constexpr int kBitsPerChar = 10;
constexpr int kRequestLength = 8;
// The measurement read of a search asks for the two value registers at 0.
constexpr std::uint16_t kValueStart = 0;
constexpr int kValueCount = 2;
// Exception codes a gateway gives for a device behind it that does not answer.
constexpr std::uint8_t kGatewayPathUnavailable = 0x0A;
constexpr std::uint8_t kGatewayTargetFailed = 0x0B;

// The count fills only the low byte of its field, so it must stay within 255; the callers here
// pass 1 or 2.
std::array<std::uint8_t, 8> readFrame(std::uint8_t station, std::uint16_t start, int count)
{
    using namespace RegisterMap;
    std::array<std::uint8_t, 8> f{station,
                                  kReadHolding,
                                  highByte(start),
                                  lowByte(start),
                                  0,
                                  static_cast<std::uint8_t>(count),
                                  0,
                                  0};
    // Station, register and count must be in place before this call, as the CRC is taken from
    // them.
    const CrcBytes crc = Crc16(f, 5);
    f[6] = crc.HiByte;
    f[7] = crc.LoByte;
    return f;
}

bool crcRight(std::span<const std::uint8_t> bytes)
{
    // Besides keeping the subtraction below from wrapping, this guarantees judgeReply that bytes 0
    // to 2 exist.
    if (bytes.size() < 3)
        return false;
    const std::uint16_t reg = crc16Register(bytes.first(bytes.size() - 2));
    // The low byte comes first on the wire: a register of 0x1234 must end the reply as 34 12.
    return bytes[bytes.size() - 2] == (reg & 0xFF) && bytes[bytes.size() - 1] == (reg >> 8);
}

} // namespace

SearchProbe SearchProbe::addressRead(std::int32_t rate)
{
    SearchProbe p;
    p.kind = ProbeKind::AddressRead;
    p.rate = rate;
    p.station = RegisterMap::kAddressReadStation;
    p.frame = readFrame(p.station, RegisterMap::kAddressReadRegister, 1);
    p.replyLength = RegisterMap::readReplyLength(1);
    return p;
}

SearchProbe SearchProbe::measurement(ProbeKind kind, std::int32_t rate, std::uint8_t station)
{
    SearchProbe p;
    p.kind = kind;
    p.rate = rate;
    p.station = station;
    p.frame = readFrame(station, kValueStart, kValueCount);
    p.replyLength = RegisterMap::readReplyLength(kValueCount);
    return p;
}

SearchMicros searchWireTime(int chars, std::int32_t rate)
{
    // Widened before multiplying, since 215 characters would already overflow 32 bits.
    const SearchMicros bits = static_cast<SearchMicros>(chars) * kBitsPerChar * 1'000'000;
    // One character at 9600 is 1041.67, so 1042. The rate must be above zero.
    return (bits + rate - 1) / rate;
}

SearchMicros probeWait(const SearchProbe& probe, int allowanceMs)
{
    // With a replyLength of 9 at 9600 and 100 ms allowed: 17 characters take 17709, so the wait is
    // 117709.
    return searchWireTime(kRequestLength + probe.replyLength, probe.rate) +
           static_cast<SearchMicros>(allowanceMs) * 1000;
}

SearchMicros interFrameSilence(std::int32_t rate)
{
    // 3.5 characters = 35 bits.
    return (static_cast<SearchMicros>(35) * 1'000'000 + rate - 1) / rate;
}

ProbeJudgement judgeReply(std::span<const std::uint8_t> reply, const SearchProbe& probe)
{
    using namespace RegisterMap;
    ProbeJudgement j;
    if (reply.empty())
        return j;
    const bool scan = probe.kind != ProbeKind::AddressRead;
    if (!crcRight(reply)) {
        j.verdict = SearchVerdict::CrcError;
        // Whoever answers a scan probe answers to the station asked; an address read garbled by
        // several sensors at once names none of them.
        if (scan)
            j.station = probe.station;
        return j;
    }
    const std::uint8_t station = reply[0];
    const std::uint8_t function = reply[1];
    j.station = station;
    // An address read accepts any station, because the sensor replies with its own address and not
    // the one asked.
    const bool fromAsked = !scan || station == probe.station;
    if (function == (kReadHolding | kExceptionFlag) && reply.size() == kExceptionReplyLength &&
        fromAsked) {
        j.exceptionCode = reply[2];
        j.verdict =
            (j.exceptionCode == kGatewayPathUnavailable || j.exceptionCode == kGatewayTargetFailed)
                ? SearchVerdict::GatewayAbsence
                : SearchVerdict::Exception;
        return j;
    }
    // The byte count in the reply must account for its exact size; surplus or lacking bytes make
    // it Unexpected.
    const bool wholeRead = function == kReadHolding && reply.size() >= kReadReplyOverhead &&
                           reply.size() == static_cast<std::size_t>(reply[2]) + kReadReplyOverhead;
    if (!wholeRead || !fromAsked) {
        j.verdict = SearchVerdict::Unexpected;
        return j;
    }
    if (!scan) {
        j.verdict = SearchVerdict::AddressReply;
        return j;
    }
    j.verdict = SearchVerdict::Measurement;
    // A shorter reply remains a Measurement but leaves both values empty. The size test above
    // keeps index 6 in range.
    if (reply[2] >= 2 * kValueCount) {
        j.moisture = (reply[3] << 8) | reply[4];
        // The cast restores the sign: FF 38 becomes -200, while as moisture it would read 65336.
        j.temperature = static_cast<std::int16_t>((reply[5] << 8) | reply[6]);
    }
    return j;
}
