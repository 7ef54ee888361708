// What the trend takes from the transactions: each decoded measurement, turned into a point of
// the ring when it is one (trend/trendpoint.h), stamped with the wall clock, and written to the
// recording when one runs. The ring is kept whether the trend window is open or not; it is
// small (16 bytes a point) and adding to it is all a reply costs. Plain C++: the clock and the
// polling interval are given as functions, so tests drive it without an event loop.
#pragma once

#include "transactions/measurementobserver.h"
#include "trend/csvrecorder.h"
#include "trend/trendring.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class TrendFeed : public MeasurementObserver
{
public:
    using Clock = std::function<std::int64_t()>; // milliseconds since 1970 (UTC)
    using Interval = std::function<std::int64_t()>;

    TrendFeed(Clock nowMs, Interval intervalMs);

    void measurementDecoded(const MeasurementSeen& seen) override;

    // Another clock from now on (benchmarks fill a day of points in seconds).
    void setClock(Clock nowMs) { m_now = std::move(nowMs); }

    const trend::TrendRing& ring() const { return m_ring; }
    std::int64_t intervalMs() const { return m_interval(); }
    std::int64_t nowMs() const { return m_now(); }

    // A recording from now on into path (created or emptied). On failure nothing is recording.
    std::optional<trend::RecordError> startRecording(const std::string& path);
    void stopRecording();
    const trend::CsvRecorder& recorder() const { return m_recorder; }
    // True while recording but no point came for more than three intervals (unplugged,
    // polling stopped): rows resume in the same file with the next point.
    bool recordingPaused() const;

    // Called after each point is added, and when a write stops the recording.
    void setOnPoint(std::function<void()> f) { m_onPoint = std::move(f); }
    void setOnRecordingFailed(std::function<void(const trend::RecordError&)> f)
    {
        m_onFailed = std::move(f);
    }

private:
    Clock m_now;
    Interval m_interval;
    trend::TrendRing m_ring;
    trend::CsvRecorder m_recorder;
    std::function<void()> m_onPoint;
    std::function<void(const trend::RecordError&)> m_onFailed;
};

// The wall clock in milliseconds since 1970 (UTC).
std::int64_t systemNowMs();
