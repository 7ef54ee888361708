// The device search as a state machine with no clock and no port of its own. The driver asks
// step(now) what to do: set the line to a rate, send a frame, wait until a time (or until bytes
// come, which it hands over with received()), or stop. Stage 1 sends the address read at each
// rate; a whole reply names a station, which then gets one measurement read for its values, and a
// garbled one means several answer at once. Stage 2 (when the plan asks, or after a garbled address
// read) sends a measurement read to each station of the range. A probe ends when its wait is over
// and the line has been silent for 3.5 characters. cancel() ends the search at the next step, in
// the middle of a probe if need be.
#pragma once

#include "search/probe.h"
#include "search/searchplan.h"

#include <deque>
#include <optional>
#include <vector>

struct SearchStep
{
    enum class Action : std::uint8_t
    {
        SetRate,  // put the line at `rate`, drop what was received, then call step() again
        Send,     // write `frame` now, then call step() again
        Wait,     // call step() again at `until`, or earlier with received()
        Finished, // the search is over (done or cancelled): put the line back as it was
    };
    Action action = Action::Finished;
    std::int32_t rate = 0;
    std::array<std::uint8_t, 8> frame{};
    SearchMicros until = 0;
};

// One answer the search heard: a row of the results.
struct SearchFinding
{
    std::int32_t rate = 0;
    ProbeKind kind = ProbeKind::AddressRead;
    ProbeJudgement judgement;
    std::vector<std::uint8_t> reply; // as heard, at most kMaxHeard bytes
};

struct SearchProgress
{
    ProbeKind kind = ProbeKind::AddressRead;
    std::int32_t rate = 0; // of the probe under way (or the last one)
    int station = -1;      // the station asked
    int done = 0;          // probes finished
    int total = 0;         // probes finished and planned now
    SearchMicros left = 0; // wire and allowance time of what is planned now
};

class SearchEngine
{
public:
    static constexpr std::size_t kMaxHeard = 256;

    // The plan must have passed planError().
    explicit SearchEngine(SearchPlan plan);

    SearchStep step(SearchMicros now);
    // Bytes read from the line at `now`, while a probe waits; ignored at other times.
    void received(std::span<const std::uint8_t> bytes, SearchMicros now);
    void cancel() { m_cancelled = true; }

    bool finished() const { return m_finished; }
    bool cancelled() const { return m_cancelled; }
    const std::vector<SearchFinding>& findings() const { return m_findings; }
    SearchProgress progress(SearchMicros now) const;

private:
    void finishProbe();
    void planStationScan();

    SearchPlan m_plan;
    std::deque<SearchProbe> m_planned;
    std::optional<SearchProbe> m_current;
    std::int32_t m_lineRate = 0; // the rate the driver last set, 0 before the first
    bool m_sent = false;
    SearchMicros m_deadline = 0;
    SearchMicros m_lastByte = 0;
    std::vector<std::uint8_t> m_heard;
    std::vector<SearchFinding> m_findings;
    std::vector<std::int32_t> m_heardAt; // stage 1 rates where anything answered
    bool m_garbled = false;              // an address read came back with a wrong CRC
    bool m_scanPlanned = false;
    int m_done = 0;
    bool m_cancelled = false;
    bool m_finished = false;
};
