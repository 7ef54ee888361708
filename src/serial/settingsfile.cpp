#include "serial/settingsfile.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Reads a decimal integer of signed 16 bits at pos, with an optional minus sign.
std::optional<std::int16_t> takeNumber(std::string_view text, std::size_t& pos)
{
    bool negative = false;
    if (pos < text.size() && text[pos] == '-') {
        negative = true;
        ++pos;
    }
    const std::size_t first = pos;
    std::int32_t value = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        value = value * 10 + (text[pos] - '0');
        if (value > 32768)
            return std::nullopt;
        ++pos;
    }
    if (pos == first)
        return std::nullopt;
    value = negative ? -value : value;
    if (value > 32767)
        return std::nullopt;
    return static_cast<std::int16_t>(value);
}

void skipBlanks(std::string_view text, std::size_t& pos)
{
    while (pos < text.size() && isBlank(text[pos]))
        ++pos;
}

std::optional<StoredSettings> parseSettings(std::string_view text)
{
    std::size_t pos = 0;
    skipBlanks(text, pos);
    const std::optional<std::int16_t> port = takeNumber(text, pos);
    if (!port)
        return std::nullopt;
    const std::size_t afterPort = pos;
    skipBlanks(text, pos);
    if (pos < text.size() && text[pos] == ',') {
        ++pos;
        skipBlanks(text, pos);
    } else if (pos == afterPort) {
        return std::nullopt; // the two numbers must be separated
    }
    const std::optional<std::int16_t> rate = takeNumber(text, pos);
    if (!rate)
        return std::nullopt;
    skipBlanks(text, pos);
    if (pos != text.size())
        return std::nullopt;
    return StoredSettings{*port, *rate};
}

class Descriptor
{
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd = -1;
};

std::string errnoText(int error)
{
    return failureReason(error);
}

// The hops a chain of links may take before it counts as a loop, as the kernel allows.
constexpr int kMaxLinkHops = 40;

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

// Makes dir and every missing folder above it, private to the user as a configuration folder
// should be; 0 when it exists afterwards, else the reason it does not.
int makeFolder(const std::filesystem::path& dir)
{
    struct stat st
    {
    };
    if (dir.empty() || ::stat(dir.c_str(), &st) == 0)
        return 0;
    if (errno != ENOENT)
        return errno;
    if (dir.has_parent_path() && dir.parent_path() != dir) {
        if (const int error = makeFolder(dir.parent_path()); error != 0)
            return error;
    }
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return errno;
    return 0;
}

// mkstemp's six characters after the prefix.
constexpr std::size_t kTempSuffixLength = 6;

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
        Descriptor fd(
            ::open(it->path().c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK));
        struct stat st
        {
        };
        if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
            ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
            continue;
        ::unlink(it->path().c_str());
    }
}

} // namespace

std::optional<StoredSettings> readSettingsFile(const std::filesystem::path& file)
{
    // Non-blocking, so that a FIFO of that name cannot stall the start-up.
    Descriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd.get() < 0)
        return std::nullopt;
    struct stat st
    {
    };
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        st.st_size > static_cast<off_t>(kSettingsFileMaxSize))
        return std::nullopt;

    char buffer[kSettingsFileMaxSize + 1];
    std::size_t size = 0;
    while (size < sizeof buffer) {
        const ssize_t n = ::read(fd.get(), buffer + size, sizeof buffer - size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        size += static_cast<std::size_t>(n);
    }
    // The file may have grown since fstat.
    if (size > kSettingsFileMaxSize)
        return std::nullopt;
    return parseSettings(std::string_view(buffer, size));
}

std::string settingsFileText(std::int16_t commNum, std::int16_t commRate)
{
    return std::to_string(commNum) + "," + std::to_string(commRate) + "\r\n";
}

std::string failureReason(int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
        return "没有权限";
    case EROFS:
        return "文件系统是只读的";
    case ENOSPC:
        return "磁盘已满";
    case EDQUOT:
        return "超出磁盘配额";
    case ENOTDIR:
        return "路径中有一项不是文件夹";
    case ELOOP:
        return "符号链接的层数太多";
    case EMLINK:
        return "链接数太多";
    default:
        return std::strerror(error);
    }
}

WriteResult writeSettingsFile(const std::filesystem::path& link, std::int16_t commNum,
                              std::int16_t commRate)
{
    const std::string text = settingsFileText(commNum, commRate);
    // The per-user folder does not exist before the first save.
    if (const int error = makeFolder(link.parent_path()); error != 0)
        return {false, errnoText(error), link.parent_path()};
    int linkError = 0;
    const std::filesystem::path file = finalTarget(link, linkError);
    if (linkError != 0)
        return {false, errnoText(linkError), file};
    const std::filesystem::path dir = file.has_parent_path() ? file.parent_path() : ".";
    const std::string prefix = "." + file.filename().string() + ".";
    std::string temp = (dir / (prefix + std::string(kTempSuffixLength, 'X'))).string();
    removeAbandonedTemporaries(dir, prefix);

    Descriptor fd(::mkstemp(temp.data()));
    if (fd.get() < 0)
        return {false, errnoText(errno), file};
    auto fail = [&temp, &file](int error) {
        ::unlink(temp.c_str());
        return WriteResult{false, errnoText(error), file};
    };
    // Held until the rename: the mark of a temporary whose save is still alive.
    if (::flock(fd.get(), LOCK_EX) != 0)
        return fail(errno);

    // mkstemp makes the file private; the settings are not secret.
    if (::fchmod(fd.get(), 0644) != 0)
        return fail(errno);
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd.get(), text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return fail(n < 0 ? errno : EIO);
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd.get()) != 0)
        return fail(errno);
    if (::rename(temp.c_str(), file.c_str()) != 0)
        return fail(errno);
    // The content is synced; closing now only lets go of the lock.
    ::close(fd.release());

    // Make the rename itself durable; the new content is in place whatever this reports.
    Descriptor dirFd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dirFd.get() >= 0)
        ::fsync(dirFd.get());
    return {true, {}, file};
}
