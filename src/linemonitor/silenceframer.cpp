/*
 * Cuts timed chunks into frames wherever the line stays quiet for at least m_silence; add and
 * expire test that gap, while flush hands out the open frame at once.
 */
#include "linemonitor/silenceframer.h"

#include <cmath>
#include <utility>

Micros silenceOf(std::int32_t baud, int bitsPerCharacter)
{
    if (baud <= 0 || bitsPerCharacter <= 0)
        return 1;
    // Rounded up so the wait never falls short of 3.5 characters: 9600 baud at 11 bits gives
    // 4010.4, hence 4011.
    const double us = 3.5 * bitsPerCharacter * 1e6 / baud;
    return std::max<Micros>(1, static_cast<Micros>(std::ceil(us)));
}

std::optional<ReceivedFrame> SilenceFramer::add(std::span<const std::uint8_t> bytes, Stamp at)
{
    if (bytes.empty())
        return std::nullopt;
    std::optional<ReceivedFrame> ended;
    // Tested before the new bytes go in, so a late chunk starts its own frame.
    if (m_open && at.steady - m_open->last >= m_silence)
        ended = std::exchange(m_open, std::nullopt);
    if (!m_open)
        m_open = ReceivedFrame{{}, at, at.steady, 0};
    m_open->bytes.insert(m_open->bytes.end(), bytes.begin(), bytes.end());
    m_open->last = at.steady;
    ++m_open->chunks;
    return ended;
}

std::optional<ReceivedFrame> SilenceFramer::expire(Micros now)
{
    if (m_open && now - m_open->last >= m_silence)
        return std::exchange(m_open, std::nullopt);
    return std::nullopt;
}

std::optional<ReceivedFrame> SilenceFramer::flush()
{
    return std::exchange(m_open, std::nullopt);
}

std::optional<Micros> SilenceFramer::deadline() const
{
    if (!m_open)
        return std::nullopt;
    return m_open->last + m_silence;
}
