#include "serial/settingsplace.h"

#include <cstdlib>

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

namespace {

constexpr const char* kFolderName = "qx7719k";

} // namespace

std::filesystem::path userSettingsFolder(const char* xdgConfigHome, const char* home)
{
    // A relative XDG_CONFIG_HOME is invalid and is ignored, as the base directory rules say.
    if (xdgConfigHome != nullptr && xdgConfigHome[0] == '/')
        return std::filesystem::path(xdgConfigHome) / kFolderName;
    std::filesystem::path base;
    if (home != nullptr && home[0] != '\0') {
        base = home;
    } else if (const passwd* entry = ::getpwuid(::geteuid()); entry && entry->pw_dir) {
        base = entry->pw_dir;
    } else {
        base = "/tmp";
    }
    return base / ".config" / kFolderName;
}

bool folderWritable(const std::filesystem::path& dir)
{
    // AT_EACCESS: judged as the save's own open will be, by the effective user and
    // capabilities; a plain access() lets root through whatever its capabilities hold.
    return ::faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

std::filesystem::path settingsFolder(const std::filesystem::path& programDir)
{
#ifdef QX_SETTINGS_IN_USER_FOLDER
    // A packaged tool lives in /usr/bin, which is the system's even when root could write it.
    (void)programDir;
#else
    if (folderWritable(programDir))
        return programDir;
#endif
    return userSettingsFolder(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
}
