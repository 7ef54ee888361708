#include "trend/csvrecorder.h"

#include "trend/csvrow.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace trend {

std::string chineseReason(int error)
{
    const char* reason = nullptr;
    switch (error) {
    case EACCES:
    case EPERM:
        reason = "没有写入权限";
        break;
    case EROFS:
        reason = "文件夹所在的文件系统只读";
        break;
    case ENOSPC:
        reason = "磁盘已满";
        break;
    case EDQUOT:
        reason = "超出磁盘配额";
        break;
    case EFBIG:
        reason = "文件超出允许的大小";
        break;
    case ENOENT:
    case ENOTDIR:
        reason = "文件夹不存在";
        break;
    case EISDIR:
        reason = "这是一个文件夹";
        break;
    case EIO:
        reason = "输入输出错误";
        break;
    default:
        reason = "系统错误";
        break;
    }
    return std::string(reason) + "（" + std::strerror(error) + "）";
}

std::string RecordError::message() const
{
    if (opening)
        return "无法创建记录文件“" + path + "”：" + chineseReason(error) + "。";
    return "记录文件“" + path + "”写入失败：" + chineseReason(error) +
           "。记录已停止，已写入的行保留在文件中。";
}

CsvRecorder::~CsvRecorder()
{
    close();
}

std::optional<RecordError> CsvRecorder::open(const std::string& path)
{
    close();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return RecordError{path, errno, true};
    m_fd = fd;
    m_path = path;
    m_rows = 0;
    m_size = 0;
    if (const int e = writeWhole(csvHeader())) {
        close();
        return RecordError{path, e, true};
    }
    return std::nullopt;
}

std::optional<RecordError> CsvRecorder::append(const TrendSample& s)
{
    if (m_fd < 0)
        return std::nullopt;
    if (const int e = writeWhole(csvRow(s))) {
        close();
        return RecordError{m_path, e, false};
    }
    ++m_rows;
    return std::nullopt;
}

void CsvRecorder::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

int CsvRecorder::writeWhole(const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(m_fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int e = n < 0 ? errno : EIO;
            // Keep the file a list of whole lines: what this write left half is taken back.
            if (done > 0 && ::ftruncate(m_fd, m_size) != 0) {
                // Nothing more can be done; the reason of the write is the one to tell.
            }
            return e;
        }
        done += static_cast<std::size_t>(n);
    }
    m_size += static_cast<std::int64_t>(text.size());
    return 0;
}

} // namespace trend
