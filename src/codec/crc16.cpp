/*
 * Computes the Modbus CRC-16 a byte at a time, using a table built at compile time.
 */
#include "codec/crc16.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::array<std::uint16_t, 256> makeTable()
{
    std::array<std::uint16_t, 256> table{};
    for (std::uint32_t b = 0; b < 256; ++b) {
        // Each entry is what eight single-bit steps make of that byte value, so the main loop
        // replaces them with one lookup.
        std::uint16_t reg = static_cast<std::uint16_t>(b);
        for (int bit = 0; bit < 8; ++bit)
            reg = (reg & 1U) ? static_cast<std::uint16_t>((reg >> 1) ^ 0xA001U)
                             : static_cast<std::uint16_t>(reg >> 1);
        table[b] = reg;
    }
    return table;
}

constexpr auto kTable = makeTable();

} // namespace

std::uint16_t crc16Register(std::span<const std::uint8_t> bytes) noexcept
{
    std::uint16_t reg = 0xFFFF;
    for (std::uint8_t b : bytes)
        reg = static_cast<std::uint16_t>((reg >> 8) ^ kTable[(reg ^ b) & 0xFFU]);
    return reg;
}

// j is the last index covered, not a count: 5 covers six bytes, a negative value none, and one
// past the end stops at the last byte.
CrcBytes Crc16(std::span<const std::uint8_t> cmdstring, std::int16_t j) noexcept
{
    const std::size_t count =
        j < 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(j) + 1, cmdstring.size());
    const std::uint16_t reg = crc16Register(cmdstring.first(count));
    return CrcBytes{static_cast<std::uint8_t>(reg & 0xFFU), static_cast<std::uint8_t>(reg >> 8)};
}
