// The texts of a monitor row: its columns as shown, a tab-separated text line, a CSV line, and
// the traffic log's line (ISO 8601 local time with milliseconds, direction, bytes,
// explanation, tab-separated). Times are local time of this machine.
#pragma once

#include "linemonitor/trafficrow.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

enum class Column : int
{
    Time,
    SinceRequest,
    Direction,
    Station,
    Function,
    Bytes,
    Explanation,
};
inline constexpr int kColumnCount = 7;

// "时间", "距请求(ms)", "方向", "站号", "功能码", "字节（十六进制）", "说明".
std::string_view columnTitle(Column column);

// The text of one cell.
std::string cellText(const TrafficRow& row, Column column);

// "10:04:05.123" local time.
std::string clockText(std::int64_t wallMs);
// "2026-12-31T10:04:05.123" local time.
std::string isoLocalText(std::int64_t wallMs);
// "发", "收", or "—" for a request that got no complete reply.
std::string_view directionText(Direction direction);
// "01 03 00 00": two upper-case digits per byte, one space between.
std::string hexBytes(std::string_view raw);

// All columns, tab-separated, with the date in the time; and the header line for it.
std::string textLine(const TrafficRow& row);
std::string textHeader();
// All columns as CSV (quoted where needed), with the date in the time; and its header.
std::string csvLine(const TrafficRow& row);
std::string csvHeader();
// The traffic log's line.
std::string logLine(const TrafficRow& row);
