/*
 * Formats trend samples as CSV text and derives a recording's file name from its time. The column
 * order in csvHeader and csvRow must be changed together. Both the row and the file name build on
 * isoLocalTime, which returns an empty string when the time cannot be converted.
 */
#include "trend/csvrow.h"

#include "codec/numbertext.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace trend {

std::string csvHeader()
{
    return "time,station,moisture_percent,temperature_celsius,moisture_register,"
           "temperature_register\n";
}

std::string isoLocalTime(std::int64_t msSinceEpoch)
{
    // Floor division, so an instant before 1970 still gets 0..999 ms of its own second.
    std::int64_t seconds = msSinceEpoch / 1000;
    std::int64_t ms = msSinceEpoch % 1000;
    // For -1 ms the division gives second 0 and remainder -1, which becomes second -1 and 999 ms.
    if (ms < 0) {
        ms += 1000;
        --seconds;
    }
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    if (!localtime_r(&t, &tm))
        return {};
    const long offset = tm.tm_gmtoff;
    // The sign is printed separately, so the parts come from the absolute value: -12600 seconds
    // gives -03:30.
    const long absOffset = std::labs(offset);
    char buf[96];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%c%02ld:%02ld",
                  tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                  static_cast<int>(ms), offset < 0 ? '-' : '+', absOffset / 3600,
                  absOffset / 60 % 60);
    return buf;
}

std::string recordingFileName(std::int64_t msSinceEpoch)
{
    // The local time text already says it: take its date and time digits.
    const std::string t = isoLocalTime(msSinceEpoch);
    // Guards the substr calls, which throw when they start past the end of an empty time text.
    if (t.size() < 19)
        return "qx7719k.csv";
    // The separators are skipped, so 14:07:09 becomes 140709.
    return "qx7719k-" + t.substr(0, 4) + t.substr(5, 2) + t.substr(8, 2) + '-' + t.substr(11, 2) +
           t.substr(14, 2) + t.substr(17, 2) + ".csv";
}

std::string csvRow(const TrendSample& s)
{
    char registers[16];
    std::snprintf(registers, sizeof registers, "%04X,%04X", s.moistureRegister,
                  s.temperatureRegister);
    std::string row = isoLocalTime(s.timeMs);
    row += ',';
    row += integerText(s.station);
    row += ',';
    row += hundredthsOneDigit(s.moisture());
    row += ',';
    row += hundredthsOneDigit(s.temperature());
    row += ',';
    row += registers;
    row += '\n';
    return row;
}

} // namespace trend
