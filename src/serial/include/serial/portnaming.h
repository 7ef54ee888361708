// Which device a port number opens. On Windows "COMn" is the system's own name. Elsewhere a
// symbolic link named "comn" (lower case) in the program's directory wins, so any adapter or a
// simulator's pseudo-terminal can be linked in; otherwise COM1-COM4 are /dev/ttyS0-3 and
// COM5-COM16 are /dev/ttyUSB0-11.
#pragma once

#include <filesystem>
#include <string>

// The link name looked up for port n: "com5".
std::string portLinkName(int port);

// The device path for port n (1..16) with programDir holding the links; empty outside 1..16.
std::string deviceForPort(int port, const std::filesystem::path& programDir);
