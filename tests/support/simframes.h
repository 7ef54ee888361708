// The simulated sensor's own counts, from its `frames` control command: requests heard and
// replies sent (-1 each when the simulator did not answer).
#pragma once

#include "simprocess.h"

#include <QStringList>

struct Frames
{
    int received = -1;
    int answered = -1;
};

inline Frames framesOf(SimProcess& sim)
{
    QStringList out;
    if (!sim.command(QStringLiteral("frames"), &out) || out.isEmpty())
        return {};
    const QStringList parts = out.constLast().split(QLatin1Char(' '));
    if (parts.size() != 4)
        return {};
    return {parts[1].toInt(), parts[2].toInt()};
}
