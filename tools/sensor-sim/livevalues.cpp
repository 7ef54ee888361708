#include "livevalues.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kMoistureSwing = 300;     // 3.00 %
constexpr double kMoisturePeriod = 240;    // s
constexpr double kTemperatureSwing = 150;  // 1.50 degrees
constexpr double kTemperaturePeriod = 600; // s

double wave(double seconds, double period)
{
    return std::sin(2 * std::numbers::pi * seconds / period);
}

} // namespace

std::uint16_t pt100Hundredths(std::int16_t celsiusX100)
{
    // Callendar-Van Dusen above 0 degrees; below it the cubic term is too small to matter here.
    constexpr double kA = 3.9083e-3;
    constexpr double kB = -5.775e-7;
    const double t = celsiusX100 / 100.0;
    const double ohms = 100.0 * (1 + kA * t + kB * t * t);
    return static_cast<std::uint16_t>(std::clamp(std::lround(ohms * 100), 0L, 65535L));
}

LiveValues::LiveValues(const RegisterTable& start)
    : m_moisture(start.value(kMoistureReg)),
      m_temperature(static_cast<std::int16_t>(start.value(kTemperatureReg))),
      m_resistance(start.value(kResistanceReg))
{
}

void LiveValues::pin(std::size_t reg)
{
    if (reg < m_pinned.size())
        m_pinned[reg] = true;
}

void LiveValues::pinAll()
{
    m_pinned.fill(true);
}

bool LiveValues::pinned(std::size_t reg) const
{
    return reg < m_pinned.size() && m_pinned[reg];
}

void LiveValues::apply(RegisterTable& table, double seconds) const
{
    if (!m_pinned[kMoistureReg]) {
        const double m = m_moisture + kMoistureSwing * wave(seconds, kMoisturePeriod);
        table.setValue(kMoistureReg,
                       static_cast<std::uint16_t>(std::clamp(std::lround(m), 0L, 10000L)));
    }
    if (!m_pinned[kTemperatureReg]) {
        const long t =
            std::lround(m_temperature + kTemperatureSwing * wave(seconds, kTemperaturePeriod));
        table.setValue(kTemperatureReg, static_cast<std::uint16_t>(std::clamp(t, -32768L, 32767L)));
    }
    if (!m_pinned[kResistanceReg]) {
        // Move by the PT100's change from the starting temperature to the one the table holds
        // now, so a given start value holds and a temperature set by hand is followed too.
        const auto temperature = static_cast<std::int16_t>(table.value(kTemperatureReg));
        const long r =
            long{m_resistance} + pt100Hundredths(temperature) - pt100Hundredths(m_temperature);
        table.setValue(kResistanceReg, static_cast<std::uint16_t>(std::clamp(r, 0L, 65535L)));
    }
}
