/*
 * Supplies the sensor's starting register values and copies out ranges, refusing a read whole
 * rather than shortening it.
 */
#include "registertable.h"

RegisterTable::RegisterTable() : m_regs{2534, 2150, 10000, 0, 10000, 0, 10000, 5000, 10838} {}

std::optional<std::vector<std::uint16_t>> RegisterTable::read(std::uint16_t start,
                                                              std::uint16_t count) const
{
    // Summed as size_t, so 65535 + 2 cannot wrap round to a small number.
    if (std::size_t{start} + count > kRegisterCount)
        return std::nullopt;
    return std::vector<std::uint16_t>(m_regs.begin() + start, m_regs.begin() + start + count);
}
