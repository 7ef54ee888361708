#include "codec/hextext.h"

namespace {

constexpr char kDigits[] = "0123456789ABCDEF";

void appendFormatHex(std::string& out, std::uint8_t bb)
{
    out.push_back(kDigits[bb >> 4]);
    out.push_back(kDigits[bb & 0x0F]);
}

void appendPattern(std::string& out, std::uint8_t bb)
{
    // "#00" pads a decimal-looking text to two digits but leaves a lone letter alone.
    if (bb >= 10 && bb <= 15)
        out.push_back(kDigits[bb]);
    else
        appendFormatHex(out, bb);
}

} // namespace

std::string FormatHex(std::uint8_t bb)
{
    std::string out;
    appendFormatHex(out, bb);
    return out;
}

std::string patternHex(std::uint8_t bb)
{
    std::string out;
    appendPattern(out, bb);
    return out;
}

std::string requestText(std::span<const std::uint8_t> frame, HexRule rule)
{
    std::string out;
    assignRequestText(out, frame, rule);
    return out;
}

std::string replyText(std::span<const std::uint8_t> bytes)
{
    std::string out;
    assignReplyText(out, bytes);
    return out;
}

void assignRequestText(std::string& out, std::span<const std::uint8_t> frame, HexRule rule)
{
    // Filled in place, as the reply text; a lone pattern letter makes the text one shorter.
    out.resize(frame.size() * 3);
    char* p = out.data();
    for (std::uint8_t b : frame) {
        if (rule == HexRule::Pattern && b >= 10 && b <= 15) {
            *p = kDigits[b];
            p += 2;
        } else {
            p[0] = kDigits[b >> 4];
            p[1] = kDigits[b & 0x0F];
            p += 3;
        }
        p[-1] = ' ';
    }
    out.resize(static_cast<std::size_t>(p - out.data()));
}

void assignReplyText(std::string& out, std::span<const std::uint8_t> bytes)
{
    // Sized once and filled in place, every character written once: this runs for every
    // reply, and push_back per character cost more than the rest of the text.
    out.resize(bytes.size() * 3);
    char* p = out.data();
    for (std::uint8_t b : bytes) {
        p[0] = ' ';
        p[1] = kDigits[b >> 4];
        p[2] = kDigits[b & 0x0F];
        p += 3;
    }
}
