/*
 * Keeps a requested time axis usable by limiting its width and then its middle, and picks the tick
 * label format by the first width limit that fits.
 */
#include "trend/timeview.h"

#include <algorithm>
#include <cmath>

namespace trend {

TimeView limitView(TimeView wanted, double firstSeconds, double lastSeconds, double widestSeconds)
{
    const bool havePoints = firstSeconds <= lastSeconds;
    // std::clamp below needs an upper bound that is not under the lower one.
    const double widest = std::max(widestSeconds, kNarrowestViewSeconds);
    if (!std::isfinite(wanted.lower) || !std::isfinite(wanted.upper) ||
        wanted.upper < wanted.lower) {
        if (!havePoints)
            return {0, widest};
        wanted = {firstSeconds, lastSeconds};
    }
    double middle = wanted.lower + wanted.width() / 2;
    // With points from 0 to 200, a request of [100, 100.5] keeps its middle of 100.25 and becomes
    // [99.75, 100.75].
    const double width = std::clamp(wanted.width(), kNarrowestViewSeconds, widest);
    if (havePoints)
        middle = std::clamp(middle, firstSeconds, lastSeconds);
    if (width == wanted.width() && middle == wanted.lower + wanted.width() / 2)
        return wanted; // already inside: kept exactly, so a drag is not rounded
    return {middle - width / 2, middle + width / 2};
}

const char* tickFormat(double widthSeconds)
{
    if (widthSeconds < 20)
        return "hh:mm:ss.zzz";
    if (widthSeconds <= 86'400)
        return "hh:mm:ss";
    if (widthSeconds <= 90 * 86'400.0)
        return "MM-dd hh:mm";
    return "yyyy-MM-dd";
}

} // namespace trend
