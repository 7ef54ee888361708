// Fuzzes the reply decoding with everything taken from the input: the request kind, the read
// index, the start register text and the reply bytes. Reply and start text are handed over as
// views of exact-size heap copies (no storage when empty), so reading one byte too far is an
// AddressSanitizer report.
//
// Input: kind (int16, little endian), read index (int16), start text length (low six bits of
// one byte), the start text, then the reply bytes. Missing header bytes count as 0.
//
// Checked for every input: each change names an existing field; no field gets two texts or two
// colours; colours go to txtValue(0..3) only; each kind writes only its own fields, with number
// texts of the right form; the values shown are the register values of the reply, worked out
// here from the reply bytes on their own (the start text read by the model of model.h); and an
// address-read reply changes the address fields exactly when a bitwise CRC written here says
// it arrived whole (or, read at the threshold of 6, that its sixth byte is the CRC's first).
#include "model.h"
#include "transactions/replydecoder.h"
#include "transactions/requests.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace {

[[noreturn]] void fail(const char* why, const std::string& detail = {})
{
    std::fprintf(stderr, "fuzz_replydecoder: %s %s\n", why, detail.c_str());
    std::abort();
}

void check(bool ok, const char* why, const std::string& detail = {})
{
    if (!ok)
        fail(why, detail);
}

struct Reader
{
    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos = 0;

    std::uint8_t byte() { return pos < size ? data[pos++] : 0; }
    std::int16_t int16()
    {
        const unsigned lo = byte();
        const unsigned hi = byte();
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | hi << 8));
    }
    std::size_t remaining() const { return size - pos; }
};

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A decoded number text: optional '-', at least minDigits integer digits with no leading zero
// beyond those, then (when decimals > 0) '.' and exactly that many digits. Gives the value in
// units of the last digit, or nothing when the text has another form.
std::optional<std::int64_t> readNumberText(const std::string& t, std::size_t minDigits,
                                           std::size_t decimals)
{
    std::size_t i = 0;
    const bool negative = !t.empty() && t[0] == '-';
    if (negative)
        ++i;
    const std::size_t intStart = i;
    while (i < t.size() && isDigit(t[i]))
        ++i;
    const std::size_t intDigits = i - intStart;
    if (intDigits < minDigits || intDigits > 12)
        return std::nullopt;
    if (intDigits > minDigits && t[intStart] == '0')
        return std::nullopt;
    if (decimals > 0) {
        if (i >= t.size() || t[i] != '.')
            return std::nullopt;
        ++i;
        for (std::size_t k = 0; k < decimals; ++k, ++i)
            if (i >= t.size() || !isDigit(t[i]))
                return std::nullopt;
    }
    if (i != t.size())
        return std::nullopt;
    std::int64_t units = 0;
    for (char c : t)
        if (isDigit(c))
            units = units * 10 + (c - '0');
    if (negative && units == 0)
        return std::nullopt; // no "-00.00"
    return negative ? -units : units;
}

void expectNumber(const FieldChange& change, std::size_t minDigits, std::size_t decimals,
                  std::int64_t expected)
{
    const auto value = readNumberText(change.text, minDigits, decimals);
    check(value.has_value(), "malformed number text", change.text);
    check(*value == expected, "wrong value",
          change.text + " expected units " + std::to_string(expected));
}

// The last byte at positions first, first + 2, ... up to last that the reply holds; 0 when none
// does. A pair beyond the received bytes repeats the part of the pair before it.
std::int32_t lastPresent(std::span<const std::uint8_t> reply, std::size_t first, std::size_t last)
{
    std::int32_t value = 0;
    for (std::size_t p = first; p <= last && p < reply.size(); p += 2)
        value = reply[p];
    return value;
}

int fieldIndex(Field f)
{
    return static_cast<int>(f);
}

void checkMeasurement(std::span<const std::uint8_t> reply, std::string_view start,
                      const FieldChanges& changes)
{
    for (const FieldChange& ch : changes) {
        const int box = fieldIndex(ch.field) - fieldIndex(Field::txtValue0);
        check(box >= 0 && box < kValueBoxes, "measurement wrote a field other than txtValue");
    }
    if (reply.size() < 3)
        return; // which box shows what for such a stub is ours to choose; no over-read is all

    double base = 0;
    if (const auto s = model::number(start)) {
        const double whole = std::floor(*s);
        base = whole == 0 ? 0 : (whole - 1) * 2;
    }
    const int pairs = reply[2] / 2;
    bool texted[kValueBoxes] = {};
    bool coloured[kValueBoxes] = {};
    for (const FieldChange& ch : changes) {
        const int box = fieldIndex(ch.field) - fieldIndex(Field::txtValue0);
        if (ch.colourBlack) {
            check(box < pairs, "coloured a box beyond the pairs of the reply");
            coloured[box] = true;
            continue;
        }
        texted[box] = true;
        // Which pair landed here: box = pair + base.
        const double pairAt = box - base;
        check(pairAt >= 0 && pairAt < pairs && pairAt == std::floor(pairAt),
              "value text in a box no pair maps to", std::to_string(box));
        const auto c = static_cast<std::size_t>(pairAt);
        const std::int32_t high = lastPresent(reply, 3, 3 + 2 * c);
        const std::int32_t low = lastPresent(reply, 4, 4 + 2 * c);
        std::int32_t v = high * 256 + low;
        if (box != 0 && v > 30000)
            v -= 65536;
        expectNumber(ch, box == 3 ? 1 : 2, 2, v);
    }
    for (int box = 0; box < kValueBoxes; ++box) {
        check(coloured[box] == (box < pairs), "colour missing on a box of a pair",
              std::to_string(box));
        const double pairAt = box - base;
        const bool mapped = pairAt >= 0 && pairAt < pairs;
        check(texted[box] == mapped, "value text missing for a pair", std::to_string(box));
    }
}

void checkSingle(std::span<const std::uint8_t> reply, std::int16_t paramIndex,
                 const FieldChanges& changes)
{
    const std::int32_t v =
        (reply.size() > 3 ? reply[3] : 0) * 256 + (reply.size() > 4 ? reply[4] : 0);
    const bool hasField = (paramIndex >= 0 && paramIndex <= 5) || paramIndex == kHighPointIndex ||
                          paramIndex == kLowPointIndex;
    check(changes.count == (hasField ? 1u : 0u), "single read: wrong number of changes",
          std::to_string(paramIndex));
    if (!hasField)
        return;
    const FieldChange& ch = *changes.begin();
    check(!ch.colourBlack, "single read coloured a field");
    if (paramIndex == 0) {
        check(ch.field == txtsetValue(0), "parameter 0 in the wrong field");
        expectNumber(ch, 1, 4, v);
    } else if (paramIndex <= 5) {
        check(ch.field == txtsetValue(paramIndex), "parameter in the wrong field");
        expectNumber(ch, 1, 0, v);
    } else {
        check(ch.field == (paramIndex == kHighPointIndex ? Field::txtRA : Field::txtRB),
              "resistance in the wrong field");
        expectNumber(ch, 2, 2, v);
    }
}

// CRC-16/MODBUS bit by bit over bytes [0, n).
std::uint16_t bitwiseCrc(std::span<const std::uint8_t> bytes)
{
    std::uint16_t reg = 0xFFFF;
    for (const std::uint8_t b : bytes) {
        reg ^= b;
        for (int bit = 0; bit < 8; ++bit)
            reg = (reg & 1) ? static_cast<std::uint16_t>((reg >> 1) ^ 0xA001)
                            : static_cast<std::uint16_t>(reg >> 1);
    }
    return reg;
}

// The reply ends in the CRC of what comes before it, low byte first; or it is the first six
// bytes of such a reply, its sixth byte the CRC's low byte over the five before.
bool arrivedWhole(std::span<const std::uint8_t> reply)
{
    const std::size_t n = reply.size();
    if (n < 3)
        return false;
    const std::uint16_t whole = bitwiseCrc(reply.first(n - 2));
    if (reply[n - 2] == (whole & 0xFF) && reply[n - 1] == (whole >> 8))
        return true;
    return n == 6 && reply[5] == (bitwiseCrc(reply.first(5)) & 0xFF);
}

void checkAddress(std::span<const std::uint8_t> reply, std::size_t position,
                  const FieldChanges& changes, bool needsCrc)
{
    if (needsCrc && !arrivedWhole(reply)) {
        check(changes.count == 0, "an address read changed a field without a right CRC");
        return;
    }
    if (position >= reply.size()) {
        check(changes.count == 0, "address from a byte the reply does not hold");
        return;
    }
    check(changes.count == 2, "address reply must set exactly two fields");
    bool setId = false;
    bool station = false;
    for (const FieldChange& ch : changes) {
        check(!ch.colourBlack, "address reply coloured a field");
        setId |= ch.field == txtSetID(0);
        station |= ch.field == Field::txtStationID;
        expectNumber(ch, 1, 0, reply[position]);
    }
    check(setId && station, "address reply must set txtSetID(0) and txtStationID");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Reader in{data, size};
    const auto cmdType = static_cast<Kind>(in.int16());
    const std::int16_t paramIndex = in.int16();
    const std::size_t startLength = std::min<std::size_t>(in.byte() & 0x3F, in.remaining());

    // Exact-size copies: one byte past either is outside its allocation.
    std::unique_ptr<char[]> start(new char[startLength]);
    std::memcpy(start.get(), data + in.pos, startLength);
    in.pos += startLength;
    const std::size_t replyLength = in.remaining();
    std::unique_ptr<std::uint8_t[]> reply(new std::uint8_t[replyLength]);
    std::memcpy(reply.get(), data + in.pos, replyLength);

    // An empty view has no storage at all: ASan does not guard a zero-size allocation, a read
    // through a null pointer faults.
    const std::span<const std::uint8_t> bytes =
        replyLength ? std::span<const std::uint8_t>(reply.get(), replyLength)
                    : std::span<const std::uint8_t>();
    const std::string_view startText =
        startLength ? std::string_view(start.get(), startLength) : std::string_view();
    const FieldChanges changes = decodeReply(bytes, cmdType, paramIndex, startText);

    check(changes.count <= FieldChanges::kCapacity, "change count beyond capacity");
    int texts[kFieldCount] = {};
    int colours[kFieldCount] = {};
    for (const FieldChange& ch : changes) {
        const int f = fieldIndex(ch.field);
        check(f >= 0 && f < kFieldCount, "change to a field that does not exist");
        if (ch.colourBlack) {
            const int box = f - fieldIndex(Field::txtValue0);
            check(box >= 0 && box < kValueBoxes, "colour on a field other than txtValue(0..3)");
            check(ch.text.empty(), "colour change carries a text");
            check(++colours[f] == 1, "field coloured twice");
        } else {
            check(++texts[f] == 1, "field written twice");
        }
    }

    switch (cmdType) {
    case Kind::Measurement:
        checkMeasurement(bytes, startText, changes);
        break;
    case Kind::SingleRead:
        checkSingle(bytes, paramIndex, changes);
        break;
    case Kind::AddressChange:
        checkAddress(bytes, 3, changes, false);
        break;
    case Kind::AddressRead:
        checkAddress(bytes, 0, changes, true);
        break;
    default:
        check(changes.count == 0, "a kind that is only shown as text changed a field");
    }
    return 0;
}
