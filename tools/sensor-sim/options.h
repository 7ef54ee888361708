// The simulated sensor's command line: what it answers as, its starting registers, how it
// paces and spoils its replies, and how it is controlled. parseOptions never exits; it returns
// the options or the reason they were refused.
#pragma once

#include "fault.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

struct Options
{
    int station = 1;
    std::string link;                      // a symbolic link to the slave, or none
    std::optional<std::uint16_t> moisture; // register patterns, x100
    std::optional<std::uint16_t> temperature;
    std::optional<std::uint16_t> resistance;
    std::array<std::optional<std::uint16_t>, 6> params;
    bool fixed = false;     // the measurement registers do not move
    bool lineSpeed = false; // each reply byte takes its wire time at the port's baud rate
    int replyDelayMs = 0;   // before the first byte of every reply
    Fault fault = Fault::None;
    bool addressEcho = false; // the address change answered with the 8-byte echo
    bool echo = false;        // every byte heard written straight back, as a two-wire adapter
    bool log = false;         // every frame in and out on stderr
    bool control = false;     // commands on stdin
    bool help = false;
    bool version = false;
};

struct ParsedOptions
{
    Options options;
    std::string error; // empty when the options were accepted
};

ParsedOptions parseOptions(std::span<const std::string_view> args);

// The --help text.
std::string usageText();

// The --version line: the program's name and version.
std::string versionText();

// A whole decimal integer within [lo, hi], nothing else.
std::optional<long> parseInteger(std::string_view text, long lo, long hi);
