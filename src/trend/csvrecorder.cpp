/*
 * Records trend samples as CSV rows and words file errors for the user. A successful open, which
 * replaces the file and writes the header, must precede append.
 */
#include "trend/csvrecorder.h"

#include "fileio/failurereason.h"
#include "trend/csvrow.h"

namespace trend {

std::string RecordError::message() const
{
    if (opening)
        return "无法创建记录文件“" + path + "”：" + failureReason(error) + "。";
    return "记录文件“" + path + "”写入失败：" + failureReason(error) +
           "。记录已停止，已写入的行保留在文件中。";
}

std::optional<RecordError> CsvRecorder::open(const std::string& path)
{
    close();
    m_path = path;
    m_rows = 0;
    if (const int e = m_file.open(path, LineFile::Mode::Replace))
        return RecordError{path, e, true};
    if (const int e = m_file.write(csvHeader()))
        return RecordError{path, e, true};
    return std::nullopt;
}

std::optional<RecordError> CsvRecorder::append(const TrendSample& s)
{
    // Without an open file the sample is dropped silently, so nullopt does not prove that a row
    // was written.
    if (!m_file.isOpen())
        return std::nullopt;
    if (const int e = m_file.write(csvRow(s)))
        return RecordError{m_path, e, false};
    // Counts written samples only, not the header.
    ++m_rows;
    return std::nullopt;
}

void CsvRecorder::close()
{
    m_file.close();
}

} // namespace trend
