// The short name of a monitor row's verdict, for the suites' expected row lists.
#pragma once

#include "linemonitor/trafficrow.h"

inline const char* verdictName(Verdict v)
{
    switch (v) {
    case Verdict::Request:
        return "request";
    case Verdict::Good:
        return "good";
    case Verdict::CrcError:
        return "crc";
    case Verdict::Exception:
        return "exception";
    case Verdict::WrongStationOrLength:
        return "wrong";
    case Verdict::Partial:
        return "partial";
    case Verdict::Echo:
        return "echo";
    case Verdict::Stray:
        return "stray";
    case Verdict::NoReply:
        return "noreply";
    }
    return "?";
}
