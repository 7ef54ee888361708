#include "frameassembler.h"

namespace {

// The longest Modbus RTU frame; anything longer is noise.
constexpr std::size_t kMaxFrame = 256;

} // namespace

int requestLength(std::span<const std::uint8_t> start)
{
    if (start.size() < 2)
        return 0;
    switch (start[1]) {
    case 1: // read coils
    case 2: // read discrete inputs
    case 3: // read holding registers
    case 4: // read input registers
    case 5: // write single coil
    case 6: // write single register
    case 8: // diagnostics
        return 8;
    case 7:  // read exception status
    case 11: // comm event counter
    case 12: // comm event log
    case 17: // report slave id
        return 4;
    case 15: // write multiple coils: byte count at 6
    case 16: // write multiple registers
        return start.size() < 7 ? 0 : 9 + start[6];
    case 22: // mask write register
        return 10;
    case 23: // read/write multiple registers: byte count at 10
        return start.size() < 11 ? 0 : 13 + start[10];
    default:
        return -1;
    }
}

std::vector<Cut> FrameAssembler::push(std::span<const std::uint8_t> bytes, Clock::time_point now)
{
    std::vector<Cut> cuts;
    if (auto stale = expire(now))
        cuts.push_back(std::move(*stale));
    for (std::uint8_t b : bytes) {
        m_pending.push_back(b);
        const int length = requestLength(m_pending);
        if (length > 0 && m_pending.size() >= static_cast<std::size_t>(length)) {
            cuts.push_back(Cut{std::move(m_pending), true});
            m_pending.clear();
        } else if (m_pending.size() >= kMaxFrame) {
            cuts.push_back(Cut{std::move(m_pending), false});
            m_pending.clear();
        }
    }
    if (!bytes.empty())
        m_last = now;
    return cuts;
}

std::optional<Cut> FrameAssembler::expire(Clock::time_point now)
{
    if (m_pending.empty() || now - m_last < m_silence)
        return std::nullopt;
    return close();
}

std::optional<FrameAssembler::Clock::time_point> FrameAssembler::deadline() const
{
    if (m_pending.empty())
        return std::nullopt;
    return m_last + m_silence;
}

Cut FrameAssembler::close()
{
    // Only a function without a known length is complete at a silence.
    const bool complete = requestLength(m_pending) < 0;
    Cut cut{std::move(m_pending), complete};
    m_pending.clear();
    return cut;
}

FrameAssembler::Clock::duration silenceFor(int baud, int bitsPerChar)
{
    using std::chrono::microseconds;
    if (baud <= 0 || baud > 19200)
        return microseconds(1750);
    return microseconds((35LL * bitsPerChar * 1'000'000 + 10LL * baud - 1) / (10LL * baud));
}
