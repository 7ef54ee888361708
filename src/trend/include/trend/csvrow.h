// The text of a recording: its header line and one line per point. Times are ISO 8601 local
// time with milliseconds and the UTC offset in force at that instant
// (2026-12-31T17:05:09.123+08:00); values use a dot as the decimal point whatever the locale;
// registers are four upper-case hexadecimal digits. Lines end with LF.
#pragma once

#include "trend/trendpoint.h"

#include <cstdint>
#include <string>

namespace trend {

std::string csvHeader();

// Local time of the process's time zone (TZ); milliseconds are truncated, never rounded up
// into the next second.
std::string isoLocalTime(std::int64_t msSinceEpoch);

std::string csvRow(const TrendSample& s);

// The name proposed for a recording started at that instant, in local time:
// qx7719k-YYYYMMDD-HHMMSS.csv.
std::string recordingFileName(std::int64_t msSinceEpoch);

} // namespace trend
