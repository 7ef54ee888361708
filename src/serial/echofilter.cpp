#include "serial/echofilter.h"

void EchoFilter::expect(std::span<const std::uint8_t> request, std::vector<std::uint8_t>& released)
{
    release(released);
    m_request.assign(request.begin(), request.end());
    m_armed = !m_request.empty();
}

void EchoFilter::feed(std::span<const std::uint8_t> in, std::vector<std::uint8_t>& out)
{
    std::size_t i = 0;
    while (m_armed && i < in.size()) {
        if (in[i] != m_request[m_matched]) {
            // Not the echo: what looked like its start is part of the reply.
            release(out);
            break;
        }
        ++i;
        if (++m_matched == m_request.size()) {
            m_matched = 0;
            m_armed = false; // the whole echo came and is dropped
        }
    }
    out.insert(out.end(), in.begin() + static_cast<std::ptrdiff_t>(i), in.end());
}

void EchoFilter::release(std::vector<std::uint8_t>& out)
{
    out.insert(out.end(), m_request.begin(),
               m_request.begin() + static_cast<std::ptrdiff_t>(m_matched));
    m_matched = 0;
    m_armed = false;
}

void EchoFilter::reset()
{
    m_matched = 0;
    m_armed = false;
}
