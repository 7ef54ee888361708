/*
 * Maps port numbers 1 to 16 to device names; outside Windows, a comN entry in the program folder
 * takes precedence over the built-in scheme.
 */
#include "serial/portnaming.h"

#include <system_error>

std::string portLinkName(int port)
{
    return "com" + std::to_string(port);
}

std::string deviceForPort(int port, const std::filesystem::path& programDir)
{
    if (port < 1 || port > 16)
        return {};
#ifdef _WIN32
    (void)programDir;
    return "COM" + std::to_string(port);
#else
    std::error_code ec;
    const std::filesystem::path link = programDir / portLinkName(port);
    // is_symlink also accepts a dangling link, which exists alone would miss.
    if (std::filesystem::is_symlink(link, ec) || std::filesystem::exists(link, ec))
        return link.string();
    if (port <= 4)
        return "/dev/ttyS" + std::to_string(port - 1);
    return "/dev/ttyUSB" + std::to_string(port - 5);
#endif
}
