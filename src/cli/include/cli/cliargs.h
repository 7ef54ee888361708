// The command line of qx7719k-cli, read without Qt: the global options, one command and its
// words and options. Options may stand anywhere; "--name value" and "--name=value" both work.
// A word that starts with "-" and then a digit or "." is a value ("param set 1 -1"), not an
// option, and "--" ends the options. Only the form is checked here: the numbers that the window
// checks (station, values, addresses, interval) keep their texts and meet the window's rules
// later, so that they are refused with the window's messages.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

enum class Command
{
    None,
    Read,
    Poll,
    ParamGet,
    ParamSet,
    ParamDump,
    ParamLoad,
    AddressGet,
    AddressSet,
    Scan,
    Send,
};

struct CliArgs
{
    std::optional<std::string> port; // COMn or a device path; none: comm.set
    std::optional<int> baud;         // 4800, 9600, 14400 or 19200; none: comm.set
    std::string station = "1";       // the window's station text
    int timeoutMs = 1000;
    bool json = false;
    bool quiet = false;
    std::string trafficLog; // empty: none
    bool help = false;
    bool version = false;

    Command command = Command::None;
    int paramIndex = 0;               // param get / set
    std::string value;                // param set VALUE, address set NEW, send HEX, param load FILE
    bool raw = false;                 // read --raw
    std::string interval;             // poll --interval, the window's interval text
    std::optional<long> count;        // poll --count; none: until stopped
    std::string csv;                  // poll --csv FILE; empty: none
    std::optional<std::string> rates; // scan --rates LIST
    std::optional<std::string> stations;  // scan --stations A-B
    std::optional<std::string> allowance; // scan --allowance MS
};

struct ParsedCli
{
    CliArgs args;
    std::string error; // empty when the line was accepted; Chinese otherwise
};

// `args` without the program's name.
ParsedCli parseCli(std::span<const std::string> args);

// The --help text, exit codes included.
std::string usageText();
