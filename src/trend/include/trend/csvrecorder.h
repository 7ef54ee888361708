// A recording: the CSV file of the points, row by row. open() creates or empties the file and
// writes the header; append() writes one row. The file is a LineFile: opened without blocking,
// a regular file only (a FIFO or a device is refused), each row in one write() as it comes, so a
// process killed at any moment (SIGKILL included) leaves every row it had appended and the file
// ends with a whole line. A write that fails (disk full, file too large, an I/O error, the file
// deleted) is cut back to the last whole line, the file is closed and the recording is over: the
// rows written before stay. Errors carry the file and the reason, in Chinese, for the user.
#pragma once

#include "fileio/linefile.h"
#include "trend/trendpoint.h"

#include <cstdint>
#include <optional>
#include <string>

namespace trend {

struct RecordError
{
    std::string path;
    int error = 0;        // errno, or a failure of fileio/failurereason.h
    bool opening = false; // the file could not be made at all

    std::string message() const;
};

class CsvRecorder
{
public:
    CsvRecorder() = default;
    CsvRecorder(const CsvRecorder&) = delete;
    CsvRecorder& operator=(const CsvRecorder&) = delete;

    std::optional<RecordError> open(const std::string& path);
    std::optional<RecordError> append(const TrendSample& s);
    void close();

    bool isOpen() const { return m_file.isOpen(); }
    const std::string& path() const { return m_path; }
    std::uint64_t rows() const { return m_rows; }

private:
    LineFile m_file;
    std::string m_path;
    std::uint64_t m_rows = 0;
};

} // namespace trend
