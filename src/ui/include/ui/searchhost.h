// What the search window needs of the window that owns the port: the port, the rate it is open
// at, the port taken over (polling stopped first, as 停止 does) and given back, and a found device
// put into the window's own fields through the paths a user's choice and typing take.
#pragma once

#include "serial/serialcontrol.h"

#include <cstdint>
#include <string_view>

// The box a sender of the main window shows while a search owns the port.
inline constexpr std::string_view kSearchOwnsPort =
    "正在搜索设备，串口由搜索使用。请等搜索结束，或在搜索设备窗口中点击停止后再试。";

class SearchHost
{
public:
    virtual ~SearchHost() = default;

    virtual SerialControl& searchPort() = 0;
    // The rate the port runs at now.
    virtual std::int32_t portRate() const = 0;
    // Stops cyclic polling and marks the port as the search's; false when the port is closed.
    virtual bool takePortForSearch() = 0;
    // The port's receive events go to the window's reply handler again.
    virtual void givePortBack() = 0;
    // Selects `rate` in the rate list and types `station` into the station field.
    virtual void useDevice(std::int32_t rate, int station) = 0;
};
