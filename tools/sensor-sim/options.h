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
#include <vector>

struct Options
{
    std::vector<int> stations{1}; // each answers with registers of its own
    // The rate each station hears and answers at: one for all, or one a station; any when empty.
    std::vector<int> bauds;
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
    // Listen as a transparent serial device server on this TCP port (0: a free one) instead of
    // opening a pty; tcpBaud then stands for the server's serial side.
    std::optional<std::uint16_t> tcpPort;
    std::string tcpHost = "127.0.0.1";
    int tcpBaud = 9600;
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
// "1,7,30": distinct stations 1..255, at least one; nothing when malformed.
std::optional<std::vector<int>> parseStationList(std::string_view text);
// One of the rates a serial line can be set to, 1200..115200.
std::optional<std::vector<int>> parseBauds(std::string_view text);

// A whole decimal integer within [lo, hi], nothing else.
std::optional<long> parseInteger(std::string_view text, long lo, long hi);
