#include "linemonitor/trafficlog.h"

#include "linemonitor/rowtext.h"

#include <cerrno>
#include <cstring>

TrafficLog::~TrafficLog()
{
    close();
}

bool TrafficLog::open(const std::string& path)
{
    close();
    errno = 0;
    m_file = std::fopen(path.c_str(), "a");
    if (m_file == nullptr) {
        m_error = errno ? std::strerror(errno) : "unknown error";
        return false;
    }
    m_error.clear();
    return true;
}

bool TrafficLog::append(const TrafficRow& row)
{
    if (m_file == nullptr)
        return false;
    const std::string line = logLine(row) + '\n';
    errno = 0;
    if (std::fwrite(line.data(), 1, line.size(), m_file) != line.size() ||
        std::fflush(m_file) != 0) {
        m_error = errno ? std::strerror(errno) : "write failed";
        close();
        return false;
    }
    return true;
}

void TrafficLog::close()
{
    if (m_file != nullptr)
        std::fclose(m_file);
    m_file = nullptr;
}
