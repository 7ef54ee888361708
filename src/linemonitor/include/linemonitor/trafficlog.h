// The traffic log of unattended runs: every monitor row appended to a file as one line as it
// happens, flushed at once so that a run that ends abruptly keeps what it saw. A file that
// cannot be opened, or a write that fails, leaves the log closed with the reason in error().
#pragma once

#include "linemonitor/trafficrow.h"

#include <cstdio>
#include <string>

class TrafficLog
{
public:
    TrafficLog() = default;
    TrafficLog(const TrafficLog&) = delete;
    TrafficLog& operator=(const TrafficLog&) = delete;
    ~TrafficLog();

    // Opens `path` for appending, creating it if needed.
    bool open(const std::string& path);
    bool isOpen() const { return m_file != nullptr; }
    // The reason the last open or write failed.
    const std::string& error() const { return m_error; }

    // Appends the row's line; false (and closed) when the write failed.
    bool append(const TrafficRow& row);

private:
    void close();

    std::FILE* m_file = nullptr;
    std::string m_error;
};
