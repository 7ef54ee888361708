// What the command line asks of a window at start, once it is shown: the traffic log opened
// (a file that cannot be opened is reported once on stderr and in a message box, and the tool
// runs on without it), the line monitor and the search window opened.
#pragma once

#include "ui/commandline.h"

class MainWindow;

void applyCommandLine(MainWindow& window, const CommandLine& options);
