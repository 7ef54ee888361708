// Where qx7719k-cli's line goes and how it is opened, in one place. --port COMn maps as the
// window maps it (a link comn in the settings folder, else /dev/ttyS0-3 and /dev/ttyUSB0-11),
// any other --port text is a device path used as given; without --port, and for the rate
// without --baud, comm.set in that folder says (a stored rate of 0 means 9600, as at the
// window's start). `settingsDir` is the window's settings folder (serial/settingsplace.h).
// --port tcp://HOST:PORT goes to a serial device server in transparent mode instead; its open
// waits for the connection (3 s at most), and a refused or unanswered server is a port that
// cannot be opened.
#pragma once

#include "serial/connection.h"
#include "serial/lineobserver.h"
#include "serial/serialcontrol.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

struct PortChoice
{
    int comNumber = 0;                // 1..16, or 0 when `device` names the line
    std::string device;               // a path as given
    std::optional<Connection> server; // set for tcp://HOST:PORT
    int baud = 9600;

    // What the messages call it: "COM5", the path, or "tcp://HOST:PORT".
    std::string name() const;
};

struct ResolvedPort
{
    std::optional<PortChoice> choice;
    int exitCode = 0; // with `error` when there is no choice
    std::string error;
};

ResolvedPort resolvePort(const std::optional<std::string>& port, const std::optional<int>& baud,
                         const std::filesystem::path& settingsDir);

// An open line: the serial control and what it needs to live.
class OpenPort
{
public:
    virtual ~OpenPort() = default;
    virtual SerialControl& control() = 0;
    // Sees every chunk read and written (nullptr: none).
    virtual void setLineObserver(LineObserver* observer) = 0;
    // The rate the line runs at, for the monitor's silences.
    virtual int baud() const = 0;
    // Closes the line and opens it again at another rate; false when it would not open.
    virtual bool reopenAt(int baud) = 0;
};

// The opened line, or nothing with the reason in `error`.
std::unique_ptr<OpenPort> openPort(const PortChoice& choice,
                                   const std::filesystem::path& settingsDir, std::string& error);
