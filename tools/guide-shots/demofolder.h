// The folder a screenshot tool runs the window from: the simulated sensor started with
// simOptions and linked as dir/com5, and a comm.set of COM5 at 9600 beside it.
#pragma once

#include "simprocess.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdio>

inline bool startDemoFolder(const QTemporaryDir& dir, SimProcess& sim, QStringList simOptions)
{
    simOptions.prepend(dir.filePath(QStringLiteral("com5")));
    simOptions.prepend(QStringLiteral("--link"));
    if (!sim.start(simOptions)) {
        std::fprintf(stderr, "the simulator did not start\n");
        return false;
    }
    QFile settings(dir.filePath(QStringLiteral("comm.set")));
    return settings.open(QIODevice::WriteOnly) && settings.write("5,9600\r\n") == 8;
}
