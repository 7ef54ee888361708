// Which folder holds comm.set and the comN port links. A tool whose own folder it may write (a
// portable folder, the build tree) keeps them there. A tool installed where its user cannot
// write (/usr/bin) keeps them in the user's configuration folder instead,
// $XDG_CONFIG_HOME/qx7719k (~/.config/qx7719k when that is unset or not absolute), which the
// first save makes. The choice is made once at start and holds for reading and saving alike.
// The Debian package's build (QX_SYSTEM_INSTALL) always takes the user's folder: root may write
// /usr/bin, but settings there would be files no package owns.
#pragma once

#include <filesystem>

// The per-user folder: xdgConfigHome/qx7719k, or home/.config/qx7719k when xdgConfigHome is
// null, empty or relative. Either argument may be null.
std::filesystem::path userSettingsFolder(const char* xdgConfigHome, const char* home);

// Whether this process may make and replace files in dir (write and search permission, judged
// on the effective user and capabilities, as the save itself will be).
bool folderWritable(const std::filesystem::path& dir);

// programDir when it is writable (and the build is not the system package's), else
// userSettingsFolder of this process's environment.
std::filesystem::path settingsFolder(const std::filesystem::path& programDir);
