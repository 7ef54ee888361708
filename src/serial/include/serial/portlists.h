// The fixed entries of the port list (Combo1) and the rate list (Combo2), and the one mapping
// between a port list entry and the port number its text names ("COM5" is port 5).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

inline constexpr std::array<std::string_view, 16> kPortEntries = {
    "COM1", "COM2",  "COM3",  "COM4",  "COM5",  "COM6",  "COM7",  "COM8",
    "COM9", "COM10", "COM11", "COM12", "COM13", "COM14", "COM15", "COM16"};

inline constexpr std::array<std::string_view, 4> kRateEntries = {"4800", "9600", "14400", "19200"};

// The port number entry names; 0 for an index outside the list.
constexpr std::int16_t portOfEntry(int entry)
{
    if (entry < 0 || entry >= static_cast<int>(kPortEntries.size()))
        return 0;
    std::int16_t port = 0;
    for (const char digit : kPortEntries[static_cast<std::size_t>(entry)].substr(3))
        port = static_cast<std::int16_t>(port * 10 + (digit - '0'));
    return port;
}

// The entry that names port, or -1 when none does.
constexpr int entryOfPort(int port)
{
    for (int entry = 0; entry < static_cast<int>(kPortEntries.size()); ++entry) {
        if (portOfEntry(entry) == port)
            return entry;
    }
    return -1;
}
