// A file the tool writes line by line while it runs: the traffic log and the trend's recording.
// It is opened without blocking and must be a regular file: a FIFO or a device is refused
// (kNotRegularFile), so no reader's pace, or a reader that never comes, can stop the window.
// Each text goes to the kernel in one write() as it comes, so a process killed at any moment
// keeps every line it had written. A write that fails (disk full, file too large, an I/O error)
// is cut back to the last whole line and closes the file; so does finding the file deleted
// (kFileRemoved), which a log in a removed folder would otherwise go on writing unseen.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class LineFile
{
public:
    enum class Mode
    {
        Append,  // kept as it is, lines added at its end; made if missing
        Replace, // emptied first; made if missing
    };

    LineFile() = default;
    LineFile(const LineFile&) = delete;
    LineFile& operator=(const LineFile&) = delete;
    ~LineFile();

    // 0, or why the file cannot be written (an errno, or kNotRegularFile).
    int open(const std::string& path, Mode mode);
    // Writes whole lines; 0, or why not (an errno, or kFileRemoved). On failure it is closed.
    int write(std::string_view lines);
    void close();

    bool isOpen() const { return m_fd >= 0; }

private:
    int m_fd = -1;
    std::int64_t m_size = 0; // bytes of whole lines in the file
};
