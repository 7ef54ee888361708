// Line-by-line reading of a child's stdout pipe with a deadline: what came after the last full
// line waits in `pending` for the next call.
#pragma once

#include <string>

// One line (without its '\n') from fd, or false after timeoutMs or at the pipe's end.
bool readLineFrom(int fd, std::string& pending, std::string& line, int timeoutMs);
