// How long and from which seed a fault suite runs. QX_FAULTS_LONG=1 asks for the long variant;
// QX_FAULTS_SEED=N replays a run (every suite prints the seed it used, so a failure can be
// repeated). Without a seed each run draws a fresh one.
#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <cstdint>
#include <random>

namespace faults {

inline bool longRun()
{
    return qEnvironmentVariableIntValue("QX_FAULTS_LONG") != 0;
}

// The seed for this run, printed once with the suite's name.
inline std::uint32_t runSeed(const char* suite)
{
    bool ok = false;
    const QByteArray given = qgetenv("QX_FAULTS_SEED");
    std::uint32_t seed = given.toUInt(&ok);
    if (!ok)
        seed = std::random_device{}();
    qInfo("%s: seed %u (replay with QX_FAULTS_SEED=%u)", suite, seed, seed);
    return seed;
}

} // namespace faults
