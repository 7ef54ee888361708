// comm.set, the one settings file: the port number and the baud rate, stored as the single line
// "port,rate\r\n". Reading is strict: blanks and line breaks around the two numbers, and a comma,
// blanks or line breaks between them; anything else, a number outside signed 16 bits, a file
// over 4 KiB or something that is not a regular file makes it unusable. Writing replaces the
// file atomically (a temporary file beside it, synced, then renamed over it), so a failed or
// killed save leaves the previous content whole; the temporary file a killed save leaves behind
// is removed by the next save. A missing folder of the file is made first (private, 0700). A
// symbolic link is followed to its last target, which is replaced in its own folder; the link
// stays (fileio/atomicfile.h). The failure reason is the tool's one Chinese text for every file
// it writes (fileio/failurereason.h).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

struct StoredSettings
{
    std::int16_t CommNum = 0;
    std::int16_t CommRate = 0;

    friend bool operator==(const StoredSettings&, const StoredSettings&) = default;
};

inline constexpr std::size_t kSettingsFileMaxSize = 4096;

// The two numbers of the file, or nothing when it is missing or unusable.
std::optional<StoredSettings> readSettingsFile(const std::filesystem::path& file);

// The file's content for the two numbers: "3,9600\r\n".
std::string settingsFileText(std::int16_t commNum, std::int16_t commRate);

struct WriteResult
{
    bool ok = false;
    std::string reason;         // why it failed, empty on success
    std::filesystem::path file; // the file written: the link's final target, or the path itself
};

WriteResult writeSettingsFile(const std::filesystem::path& file, std::int16_t commNum,
                              std::int16_t commRate);
