// The latency timer of an FTDI USB adapter, read from sysfs: how long the adapter may hold
// received bytes before passing them on. Only the FTDI driver offers the attribute, so other
// devices have none. The sysfs root is /sys, or the folder QX_SYSFS_ROOT names (a test's fake
// tree).
#pragma once

#include <filesystem>
#include <optional>
#include <string>

// The folder that stands for /sys.
std::filesystem::path sysfsRoot();

// The timer in milliseconds of the device (a path such as /dev/ttyUSB0, already resolved from
// any link), or nothing when it is not an FTDI adapter or the value cannot be read.
std::optional<int> ftdiLatencyTimer(const std::string& device,
                                    const std::filesystem::path& root = sysfsRoot());

// The tooltip's lines for that timer: the value, and above 2 ms a line on lowering it for good.
std::string latencyTimerText(int milliseconds);
