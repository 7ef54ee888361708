// A recording: the CSV file of the points, row by row. open() creates or empties the file and
// writes the header; append() writes one row. Each row goes to the kernel in one write() as it
// comes, so a process killed at any moment (SIGKILL included) leaves every row it had appended,
// and the file ends with a whole line. A write that fails (disk full, file too large, an I/O
// error) is cut back to the last whole line, the file is closed and the recording is over: the
// rows written before stay. Errors carry the file and the reason, in Chinese, for the user.
#pragma once

#include "trend/trendpoint.h"

#include <cstdint>
#include <optional>
#include <string>

namespace trend {

struct RecordError
{
    std::string path;
    int error = 0;        // errno
    bool opening = false; // the file could not be made at all

    std::string message() const;
};

// The reason for an errno, in Chinese, with the system's own words after it.
std::string chineseReason(int error);

class CsvRecorder
{
public:
    CsvRecorder() = default;
    ~CsvRecorder();
    CsvRecorder(const CsvRecorder&) = delete;
    CsvRecorder& operator=(const CsvRecorder&) = delete;

    std::optional<RecordError> open(const std::string& path);
    std::optional<RecordError> append(const TrendSample& s);
    void close();

    bool isOpen() const { return m_fd >= 0; }
    const std::string& path() const { return m_path; }
    std::uint64_t rows() const { return m_rows; }

private:
    // The whole text, or the errno of the write that failed (the file then ends where it did
    // before this text).
    int writeWhole(const std::string& text);

    int m_fd = -1;
    std::string m_path;
    std::uint64_t m_rows = 0;
    std::int64_t m_size = 0; // bytes of whole lines in the file
};

} // namespace trend
