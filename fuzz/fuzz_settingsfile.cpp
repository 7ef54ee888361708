// Fuzzes the comm.set reader. The input is the whole content of the file; it is written to a
// private temporary directory and read back through readSettingsFile.
//
// Checked: the file is usable exactly when a separate recogniser written here accepts it
// (blanks and line breaks around two decimal numbers of signed 16 bits, separated by a comma
// and/or blanks, nothing else, at most 4 KiB), and then the two values are the numbers the file
// starts with; and the line the tool writes for those two values reads back as the same two.
#include "serial/settingsfile.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

std::string g_dir;
std::string g_file;

[[noreturn]] void fail(const char* why)
{
    std::fprintf(stderr, "fuzz_settingsfile: %s\n", why);
    std::abort();
}

void check(bool ok, const char* why)
{
    if (!ok)
        fail(why);
}

void removeDir()
{
    ::unlink(g_file.c_str());
    ::rmdir(g_dir.c_str());
}

void writeFile(const char* data, std::size_t size)
{
    const int fd = ::open(g_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    check(fd >= 0, "cannot create the temporary file");
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        check(n > 0, "cannot write the temporary file");
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

bool space(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// -?digits as a value of signed 16 bits.
std::optional<std::int16_t> number(std::string_view t, std::size_t& i)
{
    const bool negative = i < t.size() && t[i] == '-';
    if (negative)
        ++i;
    const std::size_t first = i;
    long long value = 0;
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i)
        value = std::min(value * 10 + (t[i] - '0'), 1000000LL);
    if (i == first)
        return std::nullopt;
    if (negative)
        value = -value;
    if (value < -32768 || value > 32767)
        return std::nullopt;
    return static_cast<std::int16_t>(value);
}

std::optional<StoredSettings> reference(std::string_view t)
{
    if (t.size() > kSettingsFileMaxSize)
        return std::nullopt;
    std::size_t i = 0;
    while (i < t.size() && space(t[i]))
        ++i;
    const auto port = number(t, i);
    if (!port)
        return std::nullopt;
    const std::size_t afterPort = i;
    while (i < t.size() && space(t[i]))
        ++i;
    bool comma = false;
    if (i < t.size() && t[i] == ',') {
        comma = true;
        ++i;
        while (i < t.size() && space(t[i]))
            ++i;
    }
    if (!comma && i == afterPort)
        return std::nullopt;
    const auto rate = number(t, i);
    if (!rate)
        return std::nullopt;
    while (i < t.size() && space(t[i]))
        ++i;
    if (i != t.size())
        return std::nullopt;
    return StoredSettings{*port, *rate};
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/fuzz-commset.XXXXXX";
    check(::mkdtemp(pattern.data()) != nullptr, "cannot create a temporary directory");
    g_dir = pattern;
    g_file = g_dir + "/comm.set";
    std::atexit(removeDir);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view content(reinterpret_cast<const char*>(data), size);
    writeFile(content.data(), content.size());
    const auto read = readSettingsFile(g_file);
    const auto expected = reference(content);
    check(read.has_value() == expected.has_value(),
          read ? "usable although the content is not two numbers" : "refused two good numbers");
    if (!read)
        return 0;
    check(*read == *expected, "values are not the two numbers the file starts with");

    const std::string line = settingsFileText(read->CommNum, read->CommRate);
    check(line.size() >= 5 && line.substr(line.size() - 2) == "\r\n", "line not ended by CR LF");
    writeFile(line.data(), line.size());
    const auto again = readSettingsFile(g_file);
    check(again && *again == *read, "the written line does not read back");
    return 0;
}
