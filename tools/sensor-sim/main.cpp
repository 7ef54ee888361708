// qx7719k-sim: a simulated QX7719K soil moisture and temperature sensor, a Modbus RTU slave on
// a pseudo-terminal. See --help.
#include "options.h"
#include "simulator.h"

#include <cstdio>
#include <string_view>
#include <vector>

int main(int argc, char** argv)
{
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    const ParsedOptions parsed = parseOptions(args);
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "qx7719k-sim: %s\n(--help lists the options)\n", parsed.error.c_str());
        return 2;
    }
    if (parsed.options.help) {
        std::fputs(usageText().c_str(), stdout);
        return 0;
    }
    if (parsed.options.version) {
        std::fputs(versionText().c_str(), stdout);
        return 0;
    }
    return Simulator(parsed.options).run();
}
