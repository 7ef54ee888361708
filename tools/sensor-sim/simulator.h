// The simulated sensor's event loop: serves one pseudo-terminal (or, with --tcp, one client of a
// transparent serial device server), paces, spoils and logs the replies as the options say,
// obeys control commands on stdin, and ends cleanly (removing its link) on SIGINT, SIGTERM,
// SIGHUP, "quit" or the end of the control input.
#pragma once

#include "controlcommand.h"
#include "frameassembler.h"
#include "livevalues.h"
#include "options.h"
#include "ptyport.h"
#include "registertable.h"
#include "responder.h"
#include "stationset.h"
#include "tcpport.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

class Simulator
{
public:
    explicit Simulator(const Options& options);

    // Runs until told to end; the process's exit status.
    int run();

private:
    using Clock = FrameAssembler::Clock;

    // Bytes due on the line at a time; `logged` is the chunk a write completes, for the log.
    struct Outgoing
    {
        Clock::time_point due;
        std::vector<std::uint8_t> bytes;
        std::vector<std::uint8_t> logged;
    };

    void readLine(Clock::time_point now);
    void handle(const Cut& cut, Clock::time_point now);
    void schedule(const Reply& reply, Clock::time_point now);
    void writeDue(Clock::time_point now);
    void readControl();
    void execute(const ControlCommand& command);
    void unplug();
    // The line is the pty's master side, or the TCP client when serving as a device server.
    bool openLine(std::string& error);
    bool lineOpen() const;
    int lineFd() const;
    std::string lineName() const;
    LineRate lineRate() const;
    // The TCP client went away: what it was sent and what it half sent go with it.
    void clientGone();
    void log(std::string_view direction, const std::vector<std::uint8_t>& bytes,
             std::string_view note = {}) const;

    Options m_options;
    StationSet m_stations;
    FrameAssembler m_assembler;
    PtyPort m_port;
    TcpPort m_tcp;
    std::deque<Outgoing> m_outgoing;
    Clock::time_point m_start{};
    Clock::time_point m_lineFree{};  // when the last scheduled byte is on the wire
    Clock::time_point m_lineStall{}; // a master side that reports errors is left alone till then
    std::chrono::milliseconds m_replyDelay{0};
    std::string m_controlInput;
    bool m_controlOpen = false;
    bool m_echo = false;
    bool m_quit = false;
    long m_received = 0;
    long m_answered = 0;
    long m_dropped = 0; // partial frames a silence cut off
};
