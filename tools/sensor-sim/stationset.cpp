/*
 * Keeps the stations that share one line and merges their answers to a frame into one reply. The
 * fault and echo settings are stored as well as passed on, so a station made later gets them too.
 * respond() offers a frame to each station that hears its rate, and when several answer, their
 * bytes are overlaid as in a collision.
 */
#include "stationset.h"

#include <algorithm>

std::vector<std::uint8_t> overlaid(const std::vector<std::vector<std::uint8_t>>& replies)
{
    std::vector<std::uint8_t> out;
    for (const auto& r : replies) {
        // Padding with 0xFF, the neutral value for AND, lets the tail of a longer reply through
        // unchanged.
        if (r.size() > out.size())
            out.resize(r.size(), 0xFF);
        // A 0 bit from any station wins over a 1: 0x12 and 0x0F merge to 0x02.
        for (std::size_t i = 0; i < r.size(); ++i)
            out[i] &= r[i];
    }
    return out;
}

StationSet::StationSet(const std::vector<int>& stations, const RegisterTable& start, bool fixed)
    : m_start(start), m_fixed(fixed)
{
    setStations(stations);
}

std::unique_ptr<StationSet::Station> StationSet::makeStation(int address) const
{
    // Starts from m_start, so values set since on other stations are not carried over.
    auto s = std::make_unique<Station>(m_start);
    s->responder.setStation(static_cast<std::uint8_t>(address));
    s->responder.setFault(m_fault);
    s->responder.setAddressEcho(m_addressEcho);
    if (m_fixed)
        s->live.pinAll();
    return s;
}

void StationSet::setStations(const std::vector<int>& stations)
{
    std::vector<std::unique_ptr<Station>> next;
    for (int address : stations) {
        auto kept = std::find_if(m_stations.begin(), m_stations.end(), [&](const auto& s) {
            // An entry already moved out is null. With one station 3 present, the list 3, 3 keeps
            // it for the first place and makes a new one for the second.
            return s && s->responder.station() == address;
        });
        // Only the pointer moves, so a kept station stays where it is in memory, with its table
        // and rate.
        next.push_back(kept != m_stations.end() ? std::move(*kept) : makeStation(address));
    }
    m_stations = std::move(next);
}

std::vector<int> StationSet::stations() const
{
    std::vector<int> out;
    // Asked from the responders, because an address write may have changed a station's number
    // since setStations().
    for (const auto& s : m_stations)
        out.push_back(s->responder.station());
    return out;
}

void StationSet::setFault(Fault fault)
{
    m_fault = fault;
    for (auto& s : m_stations)
        s->responder.setFault(fault);
}

void StationSet::setAddressEcho(bool on)
{
    m_addressEcho = on;
    for (auto& s : m_stations)
        s->responder.setAddressEcho(on);
}

void StationSet::setValue(std::size_t reg, std::uint16_t value)
{
    for (auto& s : m_stations) {
        s->table.setValue(reg, value);
        // respond() runs live.apply() on the table before each answer, so the register is pinned
        // along with the write.
        s->live.pin(reg);
    }
}

bool StationSet::setBauds(const std::vector<int>& bauds)
{
    // Refused before anything is assigned, so the old rates stay.
    if (bauds.size() > 1 && bauds.size() != m_stations.size())
        return false;
    // An empty list gives 0, which hears every rate; a single rate goes to all stations, a longer
    // list by position.
    for (std::size_t i = 0; i < m_stations.size(); ++i)
        m_stations[i]->baud = bauds.empty() ? 0 : bauds.size() == 1 ? bauds[0] : bauds[i];
    return true;
}

bool StationSet::anyHears(int baud) const
{
    return std::any_of(m_stations.begin(), m_stations.end(),
                       [&](const auto& s) { return s->baud == 0 || s->baud == baud; });
}

Reply StationSet::respond(std::span<const std::uint8_t> frame, int baud, double seconds)
{
    std::vector<Reply> replies;
    const char* ignored = "no station";
    for (auto& s : m_stations) {
        if (s->baud != 0 && s->baud != baud)
            continue;
        // Brought up to the frame's time first, since the responder reads from this table.
        s->live.apply(s->table, seconds);
        Reply r = s->responder.respond(frame);
        // The last silent station's reason is kept, and is used only if nobody answers.
        if (r.chunks.empty())
            ignored = r.ignored;
        else
            replies.push_back(std::move(r));
    }
    if (replies.empty())
        return Reply{{}, ignored};
    // A lone reply keeps its chunks, so a split fault survives; colliding replies are flattened
    // into one chunk.
    if (replies.size() == 1)
        return std::move(replies.front());
    std::vector<std::vector<std::uint8_t>> all;
    for (const Reply& r : replies)
        all.push_back(r.bytes());
    return Reply{{overlaid(all)}, nullptr};
}
