// The sensor's Modbus map as the master side sees it: the function codes it uses, where the
// measurement values, the six parameters, the PT100 resistance and the address live, the station
// every sensor answers, and how many bytes a reply has. The requests are built from it and the
// line explanation reads frames with it, so both speak of the same registers. The simulated
// sensor keeps a table of its own on purpose (tools/sensor-sim/registertable.h).
#pragma once

#include <cstdint>

namespace RegisterMap {

inline constexpr std::uint8_t kReadHolding = 3;
inline constexpr std::uint8_t kReadInput = 4;
inline constexpr std::uint8_t kWriteSingle = 6;
inline constexpr std::uint8_t kExceptionFlag = 0x80; // set on the function code of an exception

// A measurement read asks for 1 to 7 registers from the start field.
inline constexpr int kMinMeasurementCount = 1;
inline constexpr int kMaxMeasurementCount = 7;

// One-register reads, at the start field plus an offset: parameter i at start + 2 + i, the
// PT100 resistance at start + 8.
inline constexpr int kFirstParameterOffset = 2;
inline constexpr int kResistanceOffset = 8;
constexpr int parameterReadOffset(int i)
{
    return kFirstParameterOffset + i;
}

// Parameter i (0..5) is written to 0x0A00 + 2i, the device address to 0x0B00.
inline constexpr int kParameterCount = 6;
inline constexpr std::uint16_t kFirstParameterWrite = 0x0A00;
inline constexpr std::uint16_t kAddressRegister = 0x0B00;
constexpr std::uint16_t parameterWriteRegister(int i)
{
    return static_cast<std::uint16_t>(kFirstParameterWrite + 2 * i);
}

// Every sensor answers a read of one register at 0 sent to station 250 with its own address,
// whatever that is.
inline constexpr std::uint8_t kAddressReadStation = 250;
inline constexpr std::uint16_t kAddressReadRegister = 0;

// A read reply: station, function, byte count, the data (two bytes a register), two CRC bytes.
inline constexpr int kReadReplyOverhead = 5;
constexpr int readReplyLength(int registers)
{
    return 2 * registers + kReadReplyOverhead;
}
// An exception reply: station, function with the flag, code, two CRC bytes.
inline constexpr int kExceptionReplyLength = 5;
// The receive threshold of a write: the six bytes the sensor's address change answers with.
inline constexpr int kWriteReplyThreshold = 6;

constexpr std::uint8_t highByte(std::uint16_t word)
{
    return static_cast<std::uint8_t>(word >> 8);
}
constexpr std::uint8_t lowByte(std::uint16_t word)
{
    return static_cast<std::uint8_t>(word & 0xFF);
}

} // namespace RegisterMap
