/*
 * Turns decoded measurement replies into timed points, keeps them in a ring and, while a recorder
 * is open, appends them to its file. The ring takes the point first, then the recorder, then the
 * listener is called, who thus finds the new point at the ring's back. Clock and interval are
 * functions, asked anew each time.
 */
#include "ui/trendfeed.h"

#include <chrono>

std::int64_t systemNowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

TrendFeed::TrendFeed(Clock nowMs, Interval intervalMs)
    : m_now(std::move(nowMs)), m_interval(std::move(intervalMs))
{
}

void TrendFeed::measurementDecoded(const MeasurementSeen& seen)
{
    const trend::MeasurementReply m{seen.reply,      seen.request[0], seen.request[1],
                                    seen.request[5], seen.moisture,   seen.temperature};
    const auto point = trend::pointFromReply(m, m_now());
    if (!point)
        return;
    m_ring.add(*point, m_interval());
    if (m_recorder.isOpen()) {
        if (const auto error = m_recorder.append(*point); error && m_onFailed)
            m_onFailed(*error);
    }
    if (m_onPoint)
        m_onPoint();
}

std::optional<trend::RecordError> TrendFeed::startRecording(const std::string& path)
{
    return m_recorder.open(path);
}

void TrendFeed::stopRecording()
{
    m_recorder.close();
}

bool TrendFeed::recordingPaused() const
{
    if (!m_recorder.isOpen())
        return false;
    if (m_ring.empty())
        return false; // the first point is still to come
    const std::int64_t interval = m_interval();
    // Without a positive interval there is no measure for a late point, so no pause is reported.
    return interval > 0 ? trend::isGap(m_ring.back().timeMs, m_now(), interval) : false;
}
