// Replacing a file whole or not at all: the new content goes to a temporary file in the target's
// own folder, is synced, and is renamed over the target, so a failed or killed save leaves the
// old file as it was. A symbolic link is followed to its last target, which is replaced in its
// own folder; the link stays. A target that exists but is no regular file (a FIFO, a device) is
// refused, never renamed over. The temporary a killed save leaves behind is removed by the next
// save of the same file; a failed save removes its own. The new file keeps the old one's
// permissions, or gets 0644. Every failure is an errno (or kNotRegularFile) for failureReason().
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

class AtomicFile
{
public:
    AtomicFile() = default;
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;
    // A save not committed is abandoned: its temporary goes.
    ~AtomicFile();

    // Makes the temporary for `path`; 0, or why it cannot be made.
    int begin(const std::filesystem::path& path);
    // Appends to the temporary; 0, or the errno of the write (the save is then abandoned).
    int write(std::string_view bytes);
    // Syncs the temporary and renames it over the target; 0, or why not (the old file stays).
    int commit();
    // Removes the temporary; the target is untouched.
    void abandon();

    // The file that is replaced: the link's final target, or the path itself.
    const std::filesystem::path& target() const { return m_target; }

private:
    int fail(int error);

    int m_fd = -1;
    std::string m_temp;
    std::filesystem::path m_target;
};
