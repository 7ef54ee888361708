#include "fileio/linefile.h"

#include "fileio/failurereason.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

LineFile::~LineFile()
{
    close();
}

int LineFile::open(const std::string& path, Mode mode)
{
    close();
    // Looked at before opening: emptying or waiting on something that is no file is not ours.
    struct stat st
    {
    };
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return kNotRegularFile;
    // Non-blocking, so that a FIFO put there since cannot hold the open; checked again after.
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK |
                      (mode == Mode::Replace ? O_TRUNC : O_APPEND);
    const int fd = ::open(path.c_str(), flags, 0644);
    if (fd < 0)
        return errno == ENXIO ? kNotRegularFile : errno;
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        return error;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return kNotRegularFile;
    }
    m_fd = fd;
    m_size = st.st_size;
    return 0;
}

int LineFile::write(std::string_view lines)
{
    if (m_fd < 0)
        return EBADF;
    std::size_t done = 0;
    while (done < lines.size()) {
        const ssize_t n = ::write(m_fd, lines.data() + done, lines.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : EIO;
            // Keep the file a list of whole lines: what this write left half is taken back.
            if (done > 0 && ::ftruncate(m_fd, m_size) != 0) {
                // Nothing more can be done; the reason of the write is the one to tell.
            }
            close();
            return error;
        }
        done += static_cast<std::size_t>(n);
    }
    m_size += static_cast<std::int64_t>(lines.size());
    // A file with no name left is written for nobody.
    struct stat st
    {
    };
    if (::fstat(m_fd, &st) == 0 && st.st_nlink == 0) {
        close();
        return kFileRemoved;
    }
    return 0;
}

void LineFile::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}
