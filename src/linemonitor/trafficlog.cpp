/*
 * Appends rows to a file as text lines, keeping the reason of a failed open or write in m_error.
 */
#include "linemonitor/trafficlog.h"

#include "fileio/failurereason.h"
#include "linemonitor/rowtext.h"

bool TrafficLog::open(const std::string& path)
{
    if (const int error = m_file.open(path, LineFile::Mode::Append)) {
        m_error = failureReason(error);
        return false;
    }
    m_error.clear();
    return true;
}

bool TrafficLog::append(const TrafficRow& row)
{
    // m_error stays untouched here, so an earlier open's reason survives.
    if (!m_file.isOpen())
        return false;
    if (const int error = m_file.write(logLine(row) + '\n')) {
        m_error = failureReason(error);
        return false;
    }
    return true;
}
