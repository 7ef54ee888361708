// The time axis the trend lets the mouse reach, in seconds since 1970: between one second and
// the widest span worth showing, with its middle on the points held, so no number of wheel
// steps or drags can lose the data; and the tick label format that still tells neighbouring
// ticks apart at a given width. Plain C++, so the limits are tested without a window.
#pragma once

namespace trend {

struct TimeView
{
    double lower = 0;
    double upper = 0;
    double width() const { return upper - lower; }
    bool operator==(const TimeView&) const = default;
};

// The narrowest view: the axis labels milliseconds, and below a second a point or none is seen.
constexpr double kNarrowestViewSeconds = 1.0;

// wanted, narrowed or widened about its middle into [kNarrowestViewSeconds, widestSeconds],
// then moved so its middle lies within [firstSeconds, lastSeconds] (the points held). A view
// that is not a number at all becomes the points' own span. firstSeconds > lastSeconds means
// no points: only the width is limited.
TimeView limitView(TimeView wanted, double firstSeconds, double lastSeconds, double widestSeconds);

// The date-time format (Qt's pattern letters) whose labels differ from tick to tick on an axis
// widthSeconds wide: milliseconds under 20 s, the time of day up to a day, the date with the
// time up to 90 days, the date with the year beyond.
const char* tickFormat(double widthSeconds);

} // namespace trend
