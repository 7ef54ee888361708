#include "transactions/replydecoder.h"

#include "codec/crc16.h"
#include "codec/number.h"
#include "codec/numbertext.h"
#include "transactions/requests.h"

namespace {

void decodeMeasurement(std::span<const std::uint8_t> reply, std::string_view startText,
                       FieldChanges& out)
{
    // The start field is read now, not when the request went out, so editing it between the
    // two moves where the values land.
    double base = 0;
    if (const auto start = parseNumber(startText)) {
        const double s = integerPart(*start);
        base = s == 0 ? 0 : (s - 1) * 2;
    }
    // A reply too short to hold its byte count (only possible while the threshold is 1) decodes
    // no pair: nothing beyond the received bytes is read, no field changes.
    if (reply.size() < 3)
        return;
    const int n = reply[2];
    std::uint8_t high = 0;
    std::uint8_t low = 0;
    int c = 0;
    // The stated byte count alone decides the number of pairs; a pair past the received bytes
    // keeps the parts of the pair before it.
    for (std::size_t i = 3; static_cast<int>(i) <= n + 1; i += 2) {
        if (i < reply.size())
            high = reply[i];
        if (i + 1 < reply.size())
            low = reply[i + 1];
        std::int32_t v = high * 256 + low;
        const double d = c + base;
        if (d == 0) {
            out.setText(txtValue(0), hundredthsTwoDigits(v));
            out.moisture = v;
        } else {
            if (v > 30000)
                v -= 65536; // the sensor's signed registers stop at 30000, not 32767
            if (d == 1)
                out.temperature = v;
            if (d == 1 || d == 2)
                out.setText(txtValue(static_cast<int>(d)), hundredthsTwoDigits(v));
            else if (d == 3)
                out.setText(txtValue(3), hundredthsOneDigit(v));
        }
        if (c < kValueBoxes)
            out.colourBlack(txtValue(c));
        ++c;
    }
}

void decodeSingle(std::span<const std::uint8_t> reply, std::int16_t paramIndex, FieldChanges& out)
{
    // A missing byte counts as 0 and the value is still shown.
    const std::int32_t high = reply.size() > 3 ? reply[3] : 0;
    const std::int32_t low = reply.size() > 4 ? reply[4] : 0;
    const std::int32_t v = high * 256 + low;
    if (paramIndex == 0)
        out.setText(txtsetValue(0), tenThousandths(v));
    else if (paramIndex >= 1 && paramIndex <= 5)
        out.setText(txtsetValue(paramIndex), integerText(v));
    else if (paramIndex == kHighPointIndex)
        out.setText(Field::txtRA, hundredthsTwoDigits(v));
    else if (paramIndex == kLowPointIndex)
        out.setText(Field::txtRB, hundredthsTwoDigits(v));
}

void decodeAddress(std::span<const std::uint8_t> reply, std::size_t position, FieldChanges& out)
{
    if (position >= reply.size())
        return; // the fields keep their texts
    const std::string address = integerText(reply[position]);
    out.setText(txtSetID(0), address);
    out.setText(Field::txtStationID, address);
}

// The address read's answer becomes the station of every later request, so a byte the line
// corrupted must not land there: a corrupted station 0 turns the next write into a broadcast.
// Whole, the answer ends in the CRC of the bytes before it. Read at the threshold of 6, before
// its seventh byte, it ends in the CRC's first byte.
bool addressReplyIntact(std::span<const std::uint8_t> reply)
{
    if (reply.size() < 3)
        return false;
    const std::uint16_t whole = crc16Register(reply.first(reply.size() - 2));
    if (reply[reply.size() - 2] == (whole & 0xFF) && reply[reply.size() - 1] == (whole >> 8))
        return true;
    constexpr std::size_t kThreshold = 6;
    return reply.size() == kThreshold &&
           reply[kThreshold - 1] == (crc16Register(reply.first(kThreshold - 1)) & 0xFF);
}

} // namespace

FieldChanges decodeReply(std::span<const std::uint8_t> reply, Kind cmdType, std::int16_t paramIndex,
                         std::string_view startText)
{
    FieldChanges out;
    switch (cmdType) {
    case Kind::Measurement:
        decodeMeasurement(reply, startText, out);
        break;
    case Kind::SingleRead:
        decodeSingle(reply, paramIndex, out);
        break;
    case Kind::AddressChange:
        decodeAddress(reply, 3, out);
        break;
    case Kind::AddressRead:
        if (addressReplyIntact(reply))
            decodeAddress(reply, 0, out);
        break;
    default:
        break; // writes and unknown kinds are only shown as text
    }
    return out;
}
