#include "fileio/atomicfile.h"

#include "fileio/failurereason.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The hops a chain of links may take before it counts as a loop, as the kernel allows.
constexpr int kMaxLinkHops = 40;

// mkstemp's six characters after the prefix.
constexpr std::size_t kTempSuffixLength = 6;

constexpr mode_t kNewFileMode = 0644;

// Where a save really writes: a symbolic link is followed to its last target, so the file that
// is replaced is the one the link names and the link itself stays. A relative target counts
// from the folder of the link that holds it. A name that does not exist yet (a new file, or the
// missing target of a dangling link) is where the new file goes.
std::filesystem::path finalTarget(const std::filesystem::path& file, int& error)
{
    std::filesystem::path path = file;
    for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
        struct stat st
        {
        };
        if (::lstat(path.c_str(), &st) != 0) {
            error = errno == ENOENT ? 0 : errno;
            return path;
        }
        if (!S_ISLNK(st.st_mode))
            return path;
        char target[PATH_MAX];
        const ssize_t n = ::readlink(path.c_str(), target, sizeof target);
        if (n < 0 || static_cast<std::size_t>(n) >= sizeof target) {
            error = n < 0 ? errno : ENAMETOOLONG;
            return path;
        }
        const std::filesystem::path next(std::string(target, static_cast<std::size_t>(n)));
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    error = ELOOP;
    return path;
}

// A save killed half-way leaves its temporary file behind, one more with every such kill. Each
// writer holds an exclusive lock on its temporary from creation until the rename, so one whose
// lock can be taken has no writer left: it is removed before the next temporary is made. (A
// second instance sweeping in the instant between another's mkstemp and flock costs that save
// its temporary: its rename then fails with a reason, and the old file stays whole.)
void removeAbandonedTemporaries(const std::filesystem::path& dir, const std::string& prefix)
{
    std::error_code ec;
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() != prefix.size() + kTempSuffixLength || !name.starts_with(prefix))
            continue;
        const int fd =
            ::open(it->path().c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            continue;
        struct stat st
        {
        };
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(it->path().c_str());
        ::close(fd);
    }
}

} // namespace

AtomicFile::~AtomicFile()
{
    abandon();
}

int AtomicFile::begin(const std::filesystem::path& path)
{
    abandon();
    int linkError = 0;
    m_target = finalTarget(path, linkError);
    if (linkError != 0)
        return linkError;
    mode_t mode = kNewFileMode;
    struct stat st
    {
    };
    if (::stat(m_target.c_str(), &st) == 0) {
        // Renaming over a FIFO or a device would replace the node itself.
        if (!S_ISREG(st.st_mode))
            return kNotRegularFile;
        mode = st.st_mode & 07777;
    }
    const std::filesystem::path dir = m_target.has_parent_path() ? m_target.parent_path() : ".";
    const std::string prefix = "." + m_target.filename().string() + ".";
    std::string temp = (dir / (prefix + std::string(kTempSuffixLength, 'X'))).string();
    removeAbandonedTemporaries(dir, prefix);

    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return errno;
    m_fd = fd;
    m_temp = temp;
    // Held until the rename: the mark of a temporary whose save is still alive.
    if (::flock(m_fd, LOCK_EX) != 0)
        return fail(errno);
    // mkstemp makes the file private; the new file gets the old one's permissions.
    if (::fchmod(m_fd, mode) != 0)
        return fail(errno);
    return 0;
}

int AtomicFile::write(std::string_view bytes)
{
    if (m_fd < 0)
        return EBADF;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return fail(n < 0 ? errno : EIO);
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

int AtomicFile::commit()
{
    if (m_fd < 0)
        return EBADF;
    if (::fsync(m_fd) != 0)
        return fail(errno);
    if (::rename(m_temp.c_str(), m_target.c_str()) != 0)
        return fail(errno);
    // The content is synced; closing now only lets go of the lock.
    ::close(m_fd);
    m_fd = -1;
    m_temp.clear();

    // Make the rename itself durable; the new content is in place whatever this reports.
    const std::filesystem::path dir = m_target.has_parent_path() ? m_target.parent_path() : ".";
    const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return 0;
}

void AtomicFile::abandon()
{
    if (m_fd < 0)
        return;
    ::unlink(m_temp.c_str());
    ::close(m_fd);
    m_fd = -1;
    m_temp.clear();
}

int AtomicFile::fail(int error)
{
    abandon();
    return error;
}
