// The exit codes of qx7719k-cli. Scripts test them, so each keeps its number for good; --help,
// the manual page and the README list the same table.
#pragma once

enum class ExitCode : int
{
    Done = 0,
    Usage = 1, // the command line (or a file it names) cannot be used
    PortNotOpened = 2,
    NoReply = 3,    // nothing, or not a whole reply, within the time-out
    WrongReply = 4, // a reply that is not the answer: CRC, station, function, length
    Exception = 5,  // the sensor answered with an exception
    Refused = 6,    // a value refused before anything was sent
    Difference = 7, // param load or address set found a difference
};

inline int code(ExitCode c)
{
    return static_cast<int>(c);
}
