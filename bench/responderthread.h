// A sensor of our own on a thread: the master side of a raw pty pair, answering every 8-byte
// measurement read with its two registers (the moisture and temperature the caller chose) and
// recording on CLOCK_MONOTONIC the moment the write of the reply's last byte returned. It does
// nothing else, so the time from that write to the window's text change is the tool's alone.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

class ResponderThread
{
public:
    ResponderThread() = default;
    ResponderThread(const ResponderThread&) = delete;
    ResponderThread& operator=(const ResponderThread&) = delete;
    ~ResponderThread() { stop(); }

    bool start(std::string& error);
    void stop();

    // The device the tool opens.
    const std::string& slavePath() const { return m_path; }

    // The two registers of the next replies.
    void setValues(std::uint16_t moisture, std::uint16_t temperature)
    {
        m_values.store(std::uint32_t(moisture) << 16 | temperature);
    }

    // Replies written so far, and when the last one's write returned.
    std::uint64_t replies() const { return m_replies.load(std::memory_order_acquire); }
    std::int64_t lastWrittenNs() const { return m_lastWritten.load(std::memory_order_acquire); }

private:
    void run();

    int m_master = -1;
    int m_slave = -1;
    int m_wake[2] = {-1, -1};
    std::string m_path;
    std::thread m_thread;
    std::atomic<std::uint32_t> m_values{2534u << 16 | 2150u};
    std::atomic<std::int64_t> m_lastWritten{0};
    std::atomic<std::uint64_t> m_replies{0};
};
