// Expected request frames and texts worked out independently of the code under test: the
// Modbus CRC-16 bit by bit (polynomial A001 reflected, start FFFF, low byte sent first) and
// the two request-text rules written out by hand.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace reference {

using Bytes = std::vector<std::uint8_t>;

// Bytes 0 to 5 completed with their CRC.
inline Bytes withCrc(Bytes frame)
{
    std::uint16_t reg = 0xFFFF;
    for (const std::uint8_t b : frame) {
        reg ^= b;
        for (int bit = 0; bit < 8; ++bit)
            reg = (reg & 1) ? static_cast<std::uint16_t>((reg >> 1) ^ 0xA001)
                            : static_cast<std::uint16_t>(reg >> 1);
    }
    frame.push_back(static_cast<std::uint8_t>(reg & 0xFF));
    frame.push_back(static_cast<std::uint8_t>(reg >> 8));
    return frame;
}

// Two upper-case digits per byte, each followed by a blank.
inline std::string formatHexText(const Bytes& frame)
{
    std::string out;
    char buf[4];
    for (const std::uint8_t b : frame) {
        std::snprintf(buf, sizeof buf, "%02X ", b);
        out += buf;
    }
    return out;
}

// The "#00" pattern over the hex digits: 0A..0F lose their zero and show one letter.
inline std::string patternText(const Bytes& frame)
{
    std::string out;
    char buf[4];
    for (const std::uint8_t b : frame) {
        if (b >= 0x0A && b <= 0x0F)
            std::snprintf(buf, sizeof buf, "%X ", b);
        else
            std::snprintf(buf, sizeof buf, "%02X ", b);
        out += buf;
    }
    return out;
}

} // namespace reference
