// The rate a master set on a terminal by number rather than by one of the B constants (Qt does
// so for 14400, which has none): Linux keeps it in the termios2 record, which <termios.h> cannot
// be included beside, hence a file of its own.
#pragma once

// The output rate in the descriptor's termios2 record, or 0 where there is none.
int customBaud(int fd);
