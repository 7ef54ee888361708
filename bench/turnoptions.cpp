/*
 * Walks the arguments once, overwriting the defaults in place; a repeated option keeps its last
 * value.
 */
#include "turnoptions.h"

#include <cstdio>
#include <cstdlib>

bool parseTurnOptions(int argc, char** argv, TurnOptions& o, bool takesLineSpeed)
{
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // An option standing last has no value, so it falls through to the usage message.
        const bool hasValue = i + 1 < argc;
        if (a == "--count" && hasValue)
            o.count = std::atoi(argv[++i]);
        else if (a == "--warmup" && hasValue)
            o.warmup = std::atoi(argv[++i]);
        else if (takesLineSpeed && a == "--line-speed" && hasValue)
            o.lineBaud = std::atoi(argv[++i]);
        else if (a == "--sim" && hasValue)
            o.sim = argv[++i];
        else {
            std::fprintf(stderr, "usage: %s [--count N] [--warmup N]%s [--sim PATH]\n", argv[0],
                         takesLineSpeed ? " [--line-speed BAUD]" : "");
            return false;
        }
    }
    // atoi gives 0 for text that is not a number, so "--count x" is refused here, while a warmup
    // of 0 is valid.
    return o.count > 0 && o.warmup >= 0;
}
