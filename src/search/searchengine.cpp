/*
 * Runs probes one at a time from a queue: step() takes the front one, has the line set to its rate
 * if that differs, sends it, waits, then judges it and moves on within the same call. received()
 * only stores bytes and their time; finishProbe() turns them into findings and may queue more
 * work. The calls share their state without locking, so the driver must not overlap them, and all
 * times must come from one clock that does not run backwards.
 */
#include "search/searchengine.h"

#include <algorithm>
#include <cassert>

SearchEngine::SearchEngine(SearchPlan plan) : m_plan(std::move(plan))
{
    // Active only in builds with assertions, so the caller has to check the plan itself; a rate of
    // 0 would end in a division by zero.
    assert(planError(m_plan).empty());
    for (std::int32_t rate : m_plan.rates)
        m_planned.push_back(SearchProbe::addressRead(rate));
    // A scan that runs anyway is planned, and counted in the progress, from the start.
    if (m_plan.scanStations)
        planStationScan();
}

SearchStep SearchEngine::step(SearchMicros now)
{
    SearchStep s;
    // A cancelled probe is dropped unjudged. The untouched step already says Finished, and later
    // calls repeat it.
    if (m_cancelled || m_finished) {
        m_finished = true;
        return s;
    }
    if (m_current && m_sent) {
        // After the wait, and 3.5 characters after the last byte heard, if any.
        const SearchMicros quietFrom =
            m_heard.empty() ? m_deadline
                            : std::max(m_deadline, m_lastByte + interFrameSilence(m_current->rate));
        // At 9600, with a deadline of 117709 and the last byte at 116000, the wait stretches to
        // 119646.
        if (now < quietFrom) {
            s.action = SearchStep::Action::Wait;
            s.until = quietFrom;
            return s;
        }
        // Must come before the queue is looked at, since it can put a Detail probe at the front.
        finishProbe();
    }
    if (!m_current) {
        // Waiting for an empty queue means every address read has been judged, so the list of
        // rates that answered is complete. The flag keeps the scan from being planned twice.
        if (m_planned.empty() && !m_scanPlanned)
            planStationScan();
        if (m_planned.empty()) {
            m_finished = true;
            return s;
        }
        m_current = m_planned.front();
        m_planned.pop_front();
        m_sent = false;
    }
    // The probe stays current and unsent here, so the driver's next call goes on to Send.
    if (m_lineRate != m_current->rate) {
        m_lineRate = m_current->rate;
        s.action = SearchStep::Action::SetRate;
        s.rate = m_lineRate;
        return s;
    }
    m_sent = true;
    m_heard.clear();
    m_lastByte = 0;
    // The wait counts from this call, so the driver should write the frame at once.
    m_deadline = now + probeWait(*m_current, m_plan.allowanceMs);
    s.action = SearchStep::Action::Send;
    s.rate = m_current->rate;
    s.frame = m_current->frame;
    return s;
}

void SearchEngine::received(std::span<const std::uint8_t> bytes, SearchMicros now)
{
    if (!m_current || !m_sent || m_finished || bytes.empty())
        return;
    // With 250 bytes held and 10 arriving, 6 are kept; the rest are dropped but still count as
    // activity on the line.
    const std::size_t room = kMaxHeard - std::min(kMaxHeard, m_heard.size());
    m_heard.insert(m_heard.end(), bytes.begin(),
                   bytes.begin() + static_cast<std::ptrdiff_t>(std::min(room, bytes.size())));
    // A line that never falls silent keeps the probe open: the next request would collide.
    m_lastByte = now;
}

// Closes the current probe and judges what was heard. The Detail read is queued at the front, so
// it runs before the search leaves that rate.
void SearchEngine::finishProbe()
{
    const SearchProbe probe = *m_current;
    m_current.reset();
    m_sent = false;
    ++m_done;
    const ProbeJudgement j = judgeReply(m_heard, probe);
    // Any bytes at all, even an exception or an unexpected frame, mark the rate for a later scan.
    if (probe.kind == ProbeKind::AddressRead && !m_heard.empty()) {
        m_heardAt.push_back(probe.rate);
        if (j.verdict == SearchVerdict::CrcError)
            m_garbled = true;
    }
    // A Detail probe never adds a finding; if it fails, the row simply keeps its values empty.
    if (probe.kind == ProbeKind::Detail) {
        // The values of the station the address read found go into its row.
        auto row =
            std::find_if(m_findings.rbegin(), m_findings.rend(), [&](const SearchFinding& f) {
                return f.rate == probe.rate && f.judgement.verdict == SearchVerdict::AddressReply &&
                       f.judgement.station == probe.station;
            });
        if (row != m_findings.rend() && j.verdict == SearchVerdict::Measurement) {
            row->judgement.moisture = j.moisture;
            row->judgement.temperature = j.temperature;
        }
        return;
    }
    if (!isPresent(j.verdict))
        return;
    m_findings.push_back(SearchFinding{probe.rate, probe.kind, j, m_heard});
    // A station the measurement read can reach gets one, for the values of its row.
    if (j.verdict == SearchVerdict::AddressReply && j.station && *j.station >= 1 &&
        *j.station <= 247)
        m_planned.push_front(SearchProbe::measurement(ProbeKind::Detail, probe.rate, *j.station));
}

void SearchEngine::planStationScan()
{
    m_scanPlanned = true;
    std::vector<std::int32_t> rates;
    if (m_plan.scanStations)
        rates = m_plan.rates;
    else if (m_garbled)
        rates = m_heardAt;
    for (std::int32_t rate : rates) {
        // The counter is an int because an 8-bit one could never pass a last station of 255.
        for (int st = m_plan.firstStation; st <= m_plan.lastStation; ++st)
            m_planned.push_back(SearchProbe::measurement(ProbeKind::StationScan, rate,
                                                         static_cast<std::uint8_t>(st)));
    }
}

SearchProgress SearchEngine::progress(SearchMicros now) const
{
    SearchProgress p;
    p.done = m_done;
    // The total grows when a Detail read or a late scan is queued.
    p.total = m_done + static_cast<int>(m_planned.size()) + (m_current ? 1 : 0);
    for (const SearchProbe& probe : m_planned)
        p.left += probeWait(probe, m_plan.allowanceMs);
    if (m_current) {
        p.kind = m_current->kind;
        p.rate = m_current->rate;
        p.station = m_current->station;
        // Clamped because a probe can outlast its deadline while the line is still busy.
        p.left += m_sent ? std::max<SearchMicros>(0, m_deadline - now)
                         : probeWait(*m_current, m_plan.allowanceMs);
    }
    // A scan that only a garbled address read starts is not counted before it is planned.
    if (m_finished)
        p.left = 0;
    return p;
}
