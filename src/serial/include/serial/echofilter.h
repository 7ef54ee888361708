// Removes an adapter's echo of the request just written from the bytes received after it.
// Received bytes that repeat the request exactly, from its first byte on, are held back while
// they match and dropped once the whole request has been seen; at the first byte that differs
// the held bytes and everything after them are passed on unchanged, so a reply is never taken
// for an echo unless it is the request itself. One request is removed at most once; a new write
// starts a new comparison.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

class EchoFilter
{
public:
    // The request just written. Bytes still held from an earlier one are appended to released
    // first: they were not that request's echo after all.
    void expect(std::span<const std::uint8_t> request, std::vector<std::uint8_t>& released);

    // Appends to out what of in the receive path must see.
    void feed(std::span<const std::uint8_t> in, std::vector<std::uint8_t>& out);

    // Bytes held back because they match the request so far.
    std::size_t held() const { return m_matched; }

    // Hands the held bytes on (the rest of the echo never came) and stops comparing.
    void release(std::vector<std::uint8_t>& out);

    // Forgets the request and any held bytes (the receive buffer is being discarded).
    void reset();

private:
    std::vector<std::uint8_t> m_request;
    std::size_t m_matched = 0;
    bool m_armed = false;
};
