// The traffic log of unattended runs: every monitor row appended to a file as one line as it
// happens, in one write() each, so that a run that ends abruptly keeps what it saw. The file is a
// LineFile: opened without blocking and a regular file only (a FIFO or a device is refused), so
// a reader's pace can never hold the window. A file that cannot be opened, a write that fails or
// the file found deleted leaves the log closed with the reason, in Chinese, in error().
#pragma once

#include "fileio/linefile.h"
#include "linemonitor/trafficrow.h"

#include <string>

class TrafficLog
{
public:
    // Opens `path` (bytes as the system takes them) for appending, creating it if needed.
    bool open(const std::string& path);
    bool isOpen() const { return m_file.isOpen(); }
    // The reason the last open or write failed.
    const std::string& error() const { return m_error; }

    // Appends the row's line; false (and closed) when the write failed.
    bool append(const TrafficRow& row);

private:
    LineFile m_file;
    std::string m_error;
};
