// The writer the save kill loop shoots: saves comm.set in argv[1] over and over with the
// product's settings writer, alternating "1,4800" and "2,19200" (argv[2] "1" starts with the
// second), and reports each finished save as one byte on stdout. It never stops by itself.
#include "serial/settingsfile.h"

#include <cstdio>
#include <cstring>

#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    bool second = argc > 2 && std::strcmp(argv[2], "1") == 0;
    for (;;) {
        const WriteResult result =
            second ? writeSettingsFile(argv[1], 2, 19200) : writeSettingsFile(argv[1], 1, 4800);
        if (!result.ok) {
            std::fprintf(stderr, "savechild: %s\n", result.reason.c_str());
            return 1;
        }
        const char done = 's';
        if (::write(STDOUT_FILENO, &done, 1) != 1)
            return 1; // the test has gone
        second = !second;
    }
}
