// CRC-16 of Modbus RTU request frames.
// Parameters: polynomial 0xA001 (0x8005 reflected), initial value 0xFFFF, bits processed
// LSB first, no final xor. On the wire the register's low-order byte goes first; that byte is
// called HiByte here because the rest of the tool has always called it that.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

struct CrcBytes
{
    std::uint8_t HiByte = 0; // register's low-order byte: frame position 6, first on the wire
    std::uint8_t LoByte = 0; // register's high-order byte: frame position 7
};

// The CRC register over bytes [0, size).
std::uint16_t crc16Register(std::span<const std::uint8_t> bytes) noexcept;

// The CRC over positions 0 to j of cmdstring. A j outside the sequence is clamped to it, so no
// byte beyond cmdstring is ever read; j < 0 covers no byte.
CrcBytes Crc16(std::span<const std::uint8_t> cmdstring, std::int16_t j) noexcept;
