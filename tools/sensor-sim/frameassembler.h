// Cuts the bytes a Modbus RTU slave receives into request frames. A frame ends when it reaches
// the length its function code implies; a function whose length is not known here ends at a
// silence of 3.5 characters. A known-length frame that a silence cuts short is dropped, so the
// request after it starts clean. Time is passed in, so the rules are testable without a line.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// The length of the request that starts with these bytes: > 0 the length, 0 while more bytes
// are needed to tell, -1 for a function whose length only the silence after it gives.
int requestLength(std::span<const std::uint8_t> start);

// Bytes the assembler let go: a whole frame, or a partial one dropped (complete == false).
struct Cut
{
    std::vector<std::uint8_t> bytes;
    bool complete = false;
};

class FrameAssembler
{
public:
    using Clock = std::chrono::steady_clock;

    // The silence that ends or drops a frame; 3.5 characters at the line's rate.
    void setSilence(Clock::duration silence) { m_silence = silence; }
    Clock::duration silence() const { return m_silence; }

    // Bytes received at `now`; returns what they completed, in order (a frame left pending from
    // before a silence comes first).
    std::vector<Cut> push(std::span<const std::uint8_t> bytes, Clock::time_point now);

    // Closes the pending bytes if the silence has passed by `now`.
    std::optional<Cut> expire(Clock::time_point now);

    // When the pending bytes go stale; nothing when none are pending.
    std::optional<Clock::time_point> deadline() const;

    void reset() { m_pending.clear(); }

private:
    Cut close();

    std::vector<std::uint8_t> m_pending;
    Clock::time_point m_last{};
    Clock::duration m_silence = std::chrono::microseconds(4010); // 3.5 x 11 bits at 9600 baud
};

// 3.5 characters of `bitsPerChar` bits at `baud`; above 19200 baud the fixed 1.75 ms that
// Modbus RTU prescribes there.
FrameAssembler::Clock::duration silenceFor(int baud, int bitsPerChar);
