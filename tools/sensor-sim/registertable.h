// The simulated sensor's register table, the same for holding (function 3) and input
// (function 4) reads: 0 moisture x100, 1 temperature x100 as a 16-bit two's-complement
// pattern, 2..7 the six parameters, 8 the PT100 resistance x100. A read that reaches beyond
// the table gets nothing, which the responder turns into exception 02.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

inline constexpr std::size_t kRegisterCount = 9;
inline constexpr std::size_t kMoistureReg = 0;
inline constexpr std::size_t kTemperatureReg = 1;
inline constexpr std::size_t kFirstParamReg = 2;
inline constexpr std::size_t kParamCount = 6;
inline constexpr std::size_t kResistanceReg = 8;

class RegisterTable
{
public:
    // Moisture 25.34 %, 21.50 degrees and the PT100's resistance at that temperature; the
    // parameters at their neutral values (scaling 1.0000, no offset, LA 10000, OF 5000).
    RegisterTable();

    // reg must be below kRegisterCount.
    std::uint16_t value(std::size_t reg) const { return m_regs.at(reg); }
    void setValue(std::size_t reg, std::uint16_t v) { m_regs.at(reg) = v; }

    // The registers [start, start + count), or nothing when any of them lies beyond the table.
    std::optional<std::vector<std::uint16_t>> read(std::uint16_t start, std::uint16_t count) const;

private:
    std::array<std::uint16_t, kRegisterCount> m_regs{};
};
