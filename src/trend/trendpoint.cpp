#include "trend/trendpoint.h"

#include "codec/crc16.h"

namespace trend {

std::optional<TrendSample> pointFromReply(const MeasurementReply& m, std::int64_t timeMs)
{
    if (!m.moisture || !m.temperature)
        return std::nullopt; // not both boxes: another kind, a later start register, one register
    const auto r = m.reply;
    if (r.size() < 7 || r[0] != m.requestStation || r[1] != m.requestFunction)
        return std::nullopt;
    const std::size_t n = r[2];
    if (n != 2u * m.requestCount || r.size() != n + 5)
        return std::nullopt;
    if (crc16Register(r.first(n + 3)) != (r[n + 3] | r[n + 4] << 8))
        return std::nullopt;
    TrendSample s;
    s.timeMs = timeMs;
    s.station = r[0];
    s.moistureRegister = static_cast<std::uint16_t>(r[3] << 8 | r[4]);
    s.temperatureRegister = static_cast<std::uint16_t>(r[5] << 8 | r[6]);
    // The boxes were filled from these same bytes; a disagreement would be a decoder fault, and
    // then the plot must not show what the boxes did not.
    if (s.moisture() != *m.moisture || s.temperature() != *m.temperature)
        return std::nullopt;
    return s;
}

} // namespace trend
