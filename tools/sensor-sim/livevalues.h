// Slow, plausible movement of the measurement registers, so a first run shows live numbers:
// moisture swings 3 % either way over four minutes, temperature 1.5 degrees over ten, and the
// PT100 resistance follows the temperature the table holds. Each register moves around the value it
// held when the movement started, until it is pinned; a pinned register is never written again.
#pragma once

#include "registertable.h"

#include <array>
#include <cstdint>

// The PT100's resistance in hundredths of an ohm at a temperature in hundredths of a degree.
std::uint16_t pt100Hundredths(std::int16_t celsiusX100);

class LiveValues
{
public:
    // The starting points are the table's current moisture, temperature and resistance.
    explicit LiveValues(const RegisterTable& start);

    void pin(std::size_t reg);
    void pinAll();
    bool pinned(std::size_t reg) const;

    // Writes the unpinned measurement registers for the given time since the start.
    void apply(RegisterTable& table, double seconds) const;

private:
    std::uint16_t m_moisture = 0;
    std::int16_t m_temperature = 0;
    std::uint16_t m_resistance = 0;
    std::array<bool, kRegisterCount> m_pinned{};
};
