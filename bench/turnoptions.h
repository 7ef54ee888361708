// The options of the round-trip benchmarks: --count N timed turns, --warmup N uncounted ones
// before them, --sim PATH the simulated sensor, and where a bench emulates the line,
// --line-speed BAUD. Anything else prints the usage line on stderr and gives false.
#pragma once

#include <string>

struct TurnOptions
{
    int count = 2000;
    int warmup = 200;
    int lineBaud = 0; // 0: the bare pty
    std::string sim = QX_SIM_PATH;
};

bool parseTurnOptions(int argc, char** argv, TurnOptions& o, bool takesLineSpeed);
