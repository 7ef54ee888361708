/*
 * Formats monitor rows for the screen, for text and CSV export and for the traffic log. Text and
 * CSV lines and their headers all run through joined() and fullCell(), a null row standing for the
 * header, so titles and cells keep the same column order. The log line is put together separately
 * from four fields.
 */
#include "linemonitor/rowtext.h"

#include "codec/hextext.h"

#include <cstdio>
#include <ctime>

namespace {

std::tm localTm(std::int64_t wallMs, int* ms)
{
    std::int64_t seconds = wallMs / 1000;
    std::int64_t rest = wallMs % 1000;
    // Division rounds towards zero, so times before the epoch need a correction: -1 ms becomes
    // second -1 with 999 ms, not second 0 with -1 ms.
    if (rest < 0) {
        rest += 1000;
        --seconds;
    }
    *ms = static_cast<int>(rest);
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
#ifdef _WIN32
    // Both variants fill the local tm instead of a buffer shared between calls; their arguments
    // are in opposite order.
    localtime_s(&tm, &t);
#else
    localtime_r(&t, &tm);
#endif
    return tm;
}

std::string csvField(const std::string& text)
{
    if (text.find_first_of(",\"\n\r") == std::string::npos)
        return text;
    // The field is wrapped in quotes and each quote inside is doubled, so a"b becomes "a""b".
    std::string out = "\"";
    for (char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + '"';
}

template <typename Cell> std::string joined(const TrafficRow* row, char separator, Cell cell)
{
    std::string out;
    // Casts 0 to kColumnCount - 1 to Column, so the enumerators must stay contiguous from 0 and
    // match the count in number.
    for (int c = 0; c < kColumnCount; ++c) {
        if (c > 0)
            out += separator;
        out += cell(row, static_cast<Column>(c));
    }
    return out;
}

std::string fullCell(const TrafficRow* row, Column column)
{
    if (row == nullptr)
        return std::string(columnTitle(column));
    // Only the time differs from the cell on screen: exported lines carry the date as well.
    return column == Column::Time ? isoLocalText(row->wallMs) : cellText(*row, column);
}

} // namespace

std::string_view columnTitle(Column column)
{
    switch (column) {
    case Column::Time:
        return "时间";
    case Column::SinceRequest:
        return "距请求(ms)";
    case Column::Direction:
        return "方向";
    case Column::Station:
        return "站号";
    case Column::Function:
        return "功能码";
    case Column::Bytes:
        return "字节（十六进制）";
    case Column::Explanation:
        return "说明";
    }
    return {};
}

std::string cellText(const TrafficRow& row, Column column)
{
    switch (column) {
    case Column::Time:
        return clockText(row.wallMs);
    case Column::SinceRequest: {
        // Empty for a request's own row and when no request came before. Otherwise microseconds
        // become milliseconds with one decimal: 12345 gives "12.3".
        if (row.sinceRequestUs < 0 || row.direction == Direction::Sent)
            return {};
        char text[32];
        std::snprintf(text, sizeof text, "%.1f", static_cast<double>(row.sinceRequestUs) / 1000.0);
        return text;
    }
    case Column::Direction:
        return std::string(directionText(row.direction));
    case Column::Station:
        // Tests for negative, not zero, so station 0 is still shown.
        return row.station < 0 ? std::string() : std::to_string(row.station);
    case Column::Function:
        return row.function < 0 ? std::string()
                                : FormatHex(static_cast<std::uint8_t>(row.function));
    case Column::Bytes:
        return hexBytes(row.bytes);
    case Column::Explanation:
        return row.explanation;
    }
    return {};
}

std::string clockText(std::int64_t wallMs)
{
    int ms = 0;
    const std::tm tm = localTm(wallMs, &ms);
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", tm.tm_hour, tm.tm_min, tm.tm_sec, ms);
    return text;
}

std::string isoLocalText(std::int64_t wallMs)
{
    int ms = 0;
    const std::tm tm = localTm(wallMs, &ms);
    char text[48];
    // tm counts years from 1900 and months from 0, hence the two additions.
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, ms);
    return text;
}

std::string_view directionText(Direction direction)
{
    switch (direction) {
    case Direction::Sent:
        return "发";
    case Direction::Received:
        return "收";
    case Direction::NoReply:
        return "—";
    }
    return {};
}

std::string hexBytes(std::string_view raw)
{
    std::string out;
    out.reserve(raw.size() * 3);
    for (char c : raw) {
        if (!out.empty())
            out += ' ';
        // The cast matters where char is signed: a byte such as 0xFF would otherwise be negative.
        out += FormatHex(static_cast<std::uint8_t>(c));
    }
    return out;
}

std::string textLine(const TrafficRow& row)
{
    return joined(&row, '\t', fullCell);
}

std::string textHeader()
{
    return joined(nullptr, '\t', fullCell);
}

std::string csvLine(const TrafficRow& row)
{
    // Each cell is quoted on its own before joining, so a comma inside an explanation does not
    // start a new column.
    return joined(&row, ',',
                  [](const TrafficRow* r, Column c) { return csvField(fullCell(r, c)); });
}

std::string csvHeader()
{
    return joined(nullptr, ',',
                  [](const TrafficRow* r, Column c) { return csvField(fullCell(r, c)); });
}

std::string logLine(const TrafficRow& row)
{
    // The result has no line end. Station, function and the time since the request are not among
    // its fields.
    return isoLocalText(row.wallMs) + '\t' + std::string(directionText(row.direction)) + '\t' +
           hexBytes(row.bytes) + '\t' + row.explanation;
}
