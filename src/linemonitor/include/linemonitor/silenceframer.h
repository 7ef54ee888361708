// Cuts the received bytes into frames the way an RTU line does: a frame ends when the line has
// been silent for 3.5 character times. Bytes are handed in as they were read, with the time of
// the read; a gap of at least the silence between two reads ends the frame before it, and
// expire() ends the last one once the silence has passed with no bytes after it. A write ends
// the frame in progress too (flush). No clock is read here.
#pragma once

#include "linemonitor/linetime.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// 3.5 character times at `baud`, a character being `bitsPerCharacter` bits on the wire
// (start, data, parity and stop bits). At least one microsecond.
Micros silenceOf(std::int32_t baud, int bitsPerCharacter);

struct ReceivedFrame
{
    std::vector<std::uint8_t> bytes;
    Stamp first;     // the read that brought the first byte
    Micros last = 0; // steady time of the read that brought the last byte
    int chunks = 0;  // reads that made it up
};

class SilenceFramer
{
public:
    explicit SilenceFramer(Micros silence) : m_silence(silence) {}

    void setSilence(Micros silence) { m_silence = silence; }
    Micros silence() const { return m_silence; }

    // Bytes read at `at`. Returns the frame that the silence before them ended, if any.
    std::optional<ReceivedFrame> add(std::span<const std::uint8_t> bytes, Stamp at);

    // The frame in progress, if the line has been silent since its last byte until `now`.
    std::optional<ReceivedFrame> expire(Micros now);

    // The frame in progress, whatever the time.
    std::optional<ReceivedFrame> flush();

    // When expire() will next return a frame, or nullopt with no frame in progress.
    std::optional<Micros> deadline() const;

private:
    Micros m_silence;
    std::optional<ReceivedFrame> m_open;
};
