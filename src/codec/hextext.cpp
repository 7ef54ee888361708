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
    out.reserve(frame.size() * 3);
    for (std::uint8_t b : frame) {
        if (rule == HexRule::Pattern)
            appendPattern(out, b);
        else
            appendFormatHex(out, b);
        out.push_back(' ');
    }
    return out;
}

std::string replyText(std::span<const std::uint8_t> bytes)
{
    std::string out;
    out.reserve(bytes.size() * 3);
    for (std::uint8_t b : bytes) {
        out.push_back(' ');
        appendFormatHex(out, b);
    }
    return out;
}
