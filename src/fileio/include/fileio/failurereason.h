// The one reason the tool gives, in Chinese, for a file it could not make or write: comm.set,
// the trend's recording, the monitor's save and the traffic log all say it in the same words.
// Every errno gets Chinese words; an uncommon one is named by its symbol (系统错误 ETIMEDOUT).
#pragma once

#include <string>

// Failures that are not an errno of their own.
inline constexpr int kNotRegularFile = -1; // a FIFO, a device or a socket where a file must be
inline constexpr int kFileRemoved = -2;    // the file (or its folder) was deleted while written

std::string failureReason(int error);
