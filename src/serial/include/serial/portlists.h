// The fixed entries of the port list (Combo1) and the rate list (Combo2).
#pragma once

#include <array>
#include <string_view>

inline constexpr std::array<std::string_view, 16> kPortEntries = {
    "COM1", "COM2",  "COM3",  "COM4",  "COM5",  "COM6",  "COM7",  "COM8",
    "COM9", "COM10", "COM11", "COM12", "COM13", "COM14", "COM15", "COM16"};

inline constexpr std::array<std::string_view, 4> kRateEntries = {"4800", "9600", "14400", "19200"};
