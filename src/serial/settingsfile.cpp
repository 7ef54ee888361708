/*
 * Stores a port number and a rate as one short line of text and reads them back. readSettingsFile
 * checks and reads the file within a size limit, then hands the text to parseSettings, which
 * accepts it as a whole or not at all. writeSettingsFile creates the folder first, then takes the
 * text through AtomicFile's begin, write and commit. Reading reports a failure as nullopt, writing
 * as a result with the reason and the path concerned.
 */
#include "serial/settingsfile.h"

#include "fileio/atomicfile.h"
#include "fileio/failurereason.h"

#include <cerrno>
#include <fcntl.h>
#include <string_view>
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
        // Tested after each digit, so the next step computes at most 32768 * 10 + 9 and cannot
        // overflow 32 bits. 32768 itself must pass here, because "-32768" is valid; the test after
        // the sign refuses it when positive.
        if (value > 32768)
            return std::nullopt;
        ++pos;
    }
    // No digits at all, or a lone minus sign.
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
    // "3,9600", "3 , 9600" and "3 9600" all parse. "3-9600" does not: pos has not moved since the
    // port number.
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
    // Other text after the rate rejects the whole file, as in "3,9600,1"; the line end that
    // settingsFileText writes counts as blank.
    if (pos != text.size())
        return std::nullopt;
    return StoredSettings{*port, *rate};
}

// Sole owner of a file descriptor, closed on every return path. Copying is deleted because two
// owners would close the same number twice.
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
    // Parents are created first. The root folder is its own parent, so the comparison ends the
    // recursion there.
    if (dir.has_parent_path() && dir.parent_path() != dir) {
        if (const int error = makeFolder(dir.parent_path()); error != 0)
            return error;
    }
    // EEXIST counts as success, since another process may create the folder between stat and
    // mkdir.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return errno;
    return 0;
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
    // Checks the opened descriptor, not the path, so the file tested is the one read even if the
    // name is replaced meanwhile.
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        st.st_size > static_cast<off_t>(kSettingsFileMaxSize))
        return std::nullopt;

    // The extra byte lets the loop notice a file longer than the limit instead of silently cutting
    // it off.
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

WriteResult writeSettingsFile(const std::filesystem::path& link, std::int16_t commNum,
                              std::int16_t commRate)
{
    // The per-user folder does not exist before the first save.
    if (const int error = makeFolder(link.parent_path()); error != 0)
        return {false, failureReason(error), link.parent_path()};
    AtomicFile file;
    // The error carries through the steps: commit is reached only when begin and write both
    // returned 0.
    int error = file.begin(link);
    if (error == 0)
        error = file.write(settingsFileText(commNum, commRate));
    if (error == 0)
        error = file.commit();
    if (error != 0)
        return {false, failureReason(error), file.target()};
    return {true, {}, file.target()};
}
