/*
 * Accepts only pairs of the option's name and a value; when repeated, the last one wins.
 */
#include "countoption.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

std::optional<int> countOption(int argc, char** argv, std::string_view name, int fallback)
{
    int value = fallback;
    for (int i = 1; i < argc; ++i) {
        if (argv[i] == name && i + 1 < argc) {
            // atoi gives 0 for "abc", which becomes 1 here, as "-5" does.
            value = std::max(1, std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr, "usage: %s [%.*s N]\n", argv[0], static_cast<int>(name.size()),
                         name.data());
            return std::nullopt;
        }
    }
    return value;
}
