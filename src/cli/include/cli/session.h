// One run of qx7719k-cli: the options, the open line, the exchange of requests and replies, the
// traffic log, the stop signals, and the three ways of printing (human lines, --json, --quiet).
// ask() sends one frame and returns the reply only when it is the answer; otherwise it has
// already said why on stderr and returns the exit code for it.
#pragma once

#include "cli/cliargs.h"
#include "cli/exitcodes.h"
#include "cli/linkexchange.h"
#include "cli/portopening.h"
#include "cli/stopsignals.h"
#include "cli/trafficfeed.h"
#include "transactions/requests.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

enum class OutputMode
{
    Human,
    Json,
    Quiet,
};

struct Answer
{
    ExitCode code = ExitCode::Done; // Done: `reply` is the answer
    std::vector<std::uint8_t> reply;
    std::int64_t wallMs = 0;
};

class Session
{
public:
    Session(const CliArgs& args, std::filesystem::path settingsDir, StopSignals& stop);
    ~Session();

    const CliArgs& args() const { return m_args; }
    OutputMode mode() const { return m_mode; }
    StopSignals& stop() { return m_stop; }

    // Opens the line (and the traffic log); Done, or the code after the reason on stderr.
    ExitCode open();
    bool isOpen() const { return m_port != nullptr; }
    OpenPort& port() { return *m_port; }

    Answer ask(std::span<const std::uint8_t> frame, RequestContext context);
    // As ask(), but any reply that came is handed back with its verdict left to the caller.
    Exchanged exchange(std::span<const std::uint8_t> frame, RequestContext context);

    // The window's station byte, or the window's refusal printed (and nothing to send).
    std::optional<std::uint8_t> stationByte();

    // A line on stdout, written and flushed at once.
    static void printLine(std::string_view line);
    // A line on stderr.
    static void printError(std::string_view line);
    // A refusal: the window's message on stderr; the code to end with.
    static ExitCode refuse(std::string_view message);
    // The stderr line for an exception reply: its function, code and meaning.
    static std::string exceptionLine(std::span<const std::uint8_t> reply);

private:
    CliArgs m_args;
    std::filesystem::path m_settingsDir; // where comm.set and the comN links are
    StopSignals& m_stop;
    OutputMode m_mode = OutputMode::Human;
    std::unique_ptr<OpenPort> m_port;
    std::unique_ptr<TrafficFeed> m_feed;
    std::unique_ptr<LinkExchange> m_exchange;
};

// The window's measurement fields as they stand at its start (function 3, start register 0,
// two registers): every read of qx7719k-cli uses them.
namespace WindowFields {
inline constexpr std::string_view kFunction = "3";
inline constexpr std::string_view kStart = "0";
inline constexpr std::string_view kLength = "2";
} // namespace WindowFields

// The window's measurement read to `station`, or its refusal.
Checked<FrameBytes> measurementFrameFor(std::string_view station);

// A complete frame from bytes 0 to 5 and their CRC.
std::vector<std::uint8_t> withCrc(const FrameBytes& bytes);

// The commands (one file each group); each returns the exit code.
ExitCode runRead(Session& s);
ExitCode runPoll(Session& s);
ExitCode runParamGet(Session& s);
ExitCode runParamSet(Session& s);
ExitCode runParamDump(Session& s);
ExitCode runParamLoad(Session& s);
ExitCode runAddressGet(Session& s);
ExitCode runAddressSet(Session& s);
ExitCode runScan(Session& s);
ExitCode runSend(Session& s);
