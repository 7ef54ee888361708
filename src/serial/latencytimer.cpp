#include "serial/latencytimer.h"

#include <charconv>
#include <cstdlib>
#include <fcntl.h>
#include <string_view>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Above this the timer adds more to a reply's round trip than its own bytes take at 19200 baud.
constexpr int kHintAboveMs = 2;

} // namespace

fs::path sysfsRoot()
{
    const char* root = std::getenv("QX_SYSFS_ROOT");
    return root && *root ? fs::path(root) : fs::path("/sys");
}

std::optional<int> ftdiLatencyTimer(const std::string& device, const fs::path& root)
{
    const std::string name = fs::path(device).filename().string();
    if (name.empty() || name == "." || name == "..")
        return std::nullopt;
    // Read with plain system calls: the port list reads this at start, and a process's first
    // std::ifstream sets up the C++ locale, about 0.3 MiB of resident memory.
    const fs::path path = root / "bus/usb-serial/devices" / name / "latency_timer";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    char buffer[256];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    if (got <= 0)
        return std::nullopt;
    std::string_view text(buffer, static_cast<std::size_t>(got));
    text = text.substr(0, text.find('\n'));
    int ms = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, ms);
    if (ec != std::errc{} || ptr == text.data() || ms < 0 || ms > 255)
        return std::nullopt;
    return ms;
}

std::string latencyTimerText(int milliseconds)
{
    std::string out = "FTDI 延迟计时器 " + std::to_string(milliseconds) + " ms";
    if (milliseconds > kHintAboveMs)
        out += "\n延迟计时器大于 2 ms，应答会晚到：用 udev 规则可永久设为 1 ms，见 README "
               "的“串口”一节";
    return out;
}
