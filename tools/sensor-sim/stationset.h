// The sensors on the simulated line: one or several stations, each with registers of its own.
// Every station hears every frame; when several answer at once their replies are overlaid bit by
// bit (a 0 from any driver wins, as on a bus where two transmitters fight), so the master sees one
// reply whose CRC is wrong, as on a real line.
#pragma once

#include "fault.h"
#include "livevalues.h"
#include "registertable.h"
#include "responder.h"

#include <memory>
#include <vector>

class StationSet
{
public:
    // Each station's registers start from `start`; `fixed` pins the moving ones.
    StationSet(const std::vector<int>& stations, const RegisterTable& start, bool fixed);

    // Replaces the stations: one that stays keeps its registers, a new one starts from the first
    // station's starting table.
    void setStations(const std::vector<int>& stations);
    std::vector<int> stations() const;
    // The rate each station hears: none for any, one for all, or one a station (false, nothing
    // changed, for another count).
    bool setBauds(const std::vector<int>& bauds);
    // Whether any station hears a line at `baud`.
    bool anyHears(int baud) const;

    void setFault(Fault fault);
    void setAddressEcho(bool on);
    // The register on every station, pinned there.
    void setValue(std::size_t reg, std::uint16_t value);

    // What the line carries back after `frame`, heard at `baud`, `seconds` after the start.
    Reply respond(std::span<const std::uint8_t> frame, int baud, double seconds);

private:
    struct Station
    {
        RegisterTable table;
        LiveValues live;
        Responder responder;
        int baud = 0; // 0: hears any rate
        explicit Station(const RegisterTable& start) : table(start), live(table), responder(table)
        {
        }
    };
    std::unique_ptr<Station> makeStation(int address) const;

    RegisterTable m_start;
    bool m_fixed = false;
    Fault m_fault = Fault::None;
    bool m_addressEcho = false;
    std::vector<std::unique_ptr<Station>> m_stations;
};

// Several replies on the line at once, byte by byte ANDed; the longest sets the length.
std::vector<std::uint8_t> overlaid(const std::vector<std::vector<std::uint8_t>>& replies);
