/*
 * Reads the terminal's termios2 record by ioctl and returns its output speed.
 */
#include "customrate.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

int customBaud(int fd)
{
    struct termios2 t
    {
    };
    if (::ioctl(fd, TCGETS2, &t) != 0)
        return 0;
    return static_cast<int>(t.c_ospeed);
}
