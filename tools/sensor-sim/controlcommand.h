// One line of the simulated sensor's control input, parsed. The simulator answers each accepted
// command with "ok" and each refused one with "error: <why>", so a test can wait on the answer.
#pragma once

#include "fault.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct ControlCommand
{
    enum class Kind
    {
        Empty, // a blank line: ignored, not answered
        Fault,
        Set,
        Station,
        Baud,
        Delay,
        AddressEcho,
        Echo,
        Rts,
        Frames,
        Unplug,
        Plug,
        Quit,
    };

    Kind kind = Kind::Empty;
    Fault fault = Fault::None;
    std::size_t reg = 0;       // Set
    std::uint16_t value = 0;   // Set: the pattern; Station, Delay: the number
    bool on = false;           // AddressEcho, Echo
    std::vector<int> stations; // Station
    std::vector<int> bauds;    // Baud: the rates, none for any
    std::string error;         // not empty: the line was refused
};

ControlCommand parseControl(std::string_view line);
