// An emulated serial cable between a Modbus master's pseudo-terminal and the simulated sensor's.
// A pty delivers a write at once; on a real line every character takes 10 bits at the baud rate.
// The wire holds what the master writes until the character time of each byte has passed after
// the one before it, so the request costs its wire time, and hands it to the sensor whole when
// its last character has arrived. The sensor's bytes pass to the master one character time
// apart when the wire paces the replies, or else straight back and the simulator paces them
// itself (--line-speed, at the rate the wire sets on its pty). Both directions run at once, as on
// a real line.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

class LineWire
{
public:
    LineWire() = default;
    LineWire(const LineWire&) = delete;
    LineWire& operator=(const LineWire&) = delete;
    ~LineWire() { stop(); }

    // Opens the master's pty pair and the sensor's pty slave at `baud`, and starts the thread.
    bool start(int baud, const std::string& sensorPty, bool pacesReplies, std::string& error);
    void stop();

    // The device the master program opens.
    const std::string& masterPath() const { return m_path; }
    // One character's time on the line, in nanoseconds.
    std::int64_t characterNs() const { return m_characterNs; }
    // CLOCK_MONOTONIC when the wire last read bytes from the master (its request entering the
    // line) and last handed a reply character to it (the character arrived): with them a turn
    // is split into the master's time to send, the line, and its time after the reply.
    std::int64_t lastFromMasterNs() const { return m_lastFromMaster.load(); }
    std::int64_t lastToMasterNs() const { return m_lastToMaster.load(); }

private:
    void run();

    std::int64_t m_characterNs = 0;
    bool m_pacesReplies = true;
    int m_master = -1; // our side of the master program's pty
    int m_slave = -1;  // held open so the master side never sees a hang-up
    int m_sensor = -1; // the sensor's pty slave
    int m_wake[2] = {-1, -1};
    std::string m_path;
    std::thread m_thread;
    std::atomic<std::int64_t> m_lastFromMaster{0};
    std::atomic<std::int64_t> m_lastToMaster{0};
};
