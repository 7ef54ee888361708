/*
 * Turns one request frame into the bytes the sensor sends back. respond() filters by length, CRC
 * and station, answer() carries the request out and builds the body, withCrc() closes it and
 * shaped() applies the fault. answer() may change the station address or the register table, and
 * does so even when the silence fault then withholds the reply; the exception fault returns before
 * it and changes nothing.
 */
#include "responder.h"

#include "codec/crc16.h"

namespace {

enum class ModbusException : std::uint8_t
{
    IllegalFunction = 1,
    IllegalAddress = 2,
    IllegalValue = 3,
    DeviceFailure = 4,
};

constexpr std::size_t kRequestSize = 8;
constexpr std::uint16_t kMaxReadCount = 125;

std::uint16_t word(std::span<const std::uint8_t> frame, std::size_t at)
{
    // High byte first: 0x0A, 0x04 gives 0x0A04. The caller makes sure that both bytes exist.
    return static_cast<std::uint16_t>(frame[at] << 8 | frame[at + 1]);
}

std::vector<std::uint8_t> exception(std::uint8_t station, std::uint8_t function,
                                    ModbusException code)
{
    // The top bit marks an exception, so function 3 comes back as 0x83.
    return {station, static_cast<std::uint8_t>(function | 0x80), static_cast<std::uint8_t>(code)};
}

bool crcMatches(std::span<const std::uint8_t> frame)
{
    // Needs at least two bytes, or the subtraction wraps; respond() checks the length first.
    const std::uint16_t reg = crc16Register(frame.first(frame.size() - 2));
    return frame[frame.size() - 2] == (reg & 0xFF) && frame[frame.size() - 1] == (reg >> 8);
}

bool isRead(std::uint8_t function)
{
    return function == 3 || function == 4;
}

} // namespace

std::vector<std::uint8_t> Reply::bytes() const
{
    std::vector<std::uint8_t> all;
    for (const auto& chunk : chunks)
        all.insert(all.end(), chunk.begin(), chunk.end());
    return all;
}

std::vector<std::uint8_t> withCrc(std::vector<std::uint8_t> frame)
{
    const std::uint16_t reg = crc16Register(frame);
    frame.push_back(static_cast<std::uint8_t>(reg & 0xFF));
    frame.push_back(static_cast<std::uint8_t>(reg >> 8));
    return frame;
}

Reply Responder::respond(std::span<const std::uint8_t> frame)
{
    if (frame.size() < 4)
        return Reply{{}, "too short"};
    if (!crcMatches(frame))
        return Reply{{}, "wrong CRC"};
    // Anything else sent to this address, such as a write, has to match m_station like an ordinary
    // request.
    const bool addressRead =
        frame[0] == kAddressReadStation && isRead(frame[1]) && frame.size() == kRequestSize;
    if (!addressRead && frame[0] != m_station)
        return Reply{{}, "other station"};
    if (m_fault == Fault::Exception)
        return shaped(withCrc(exception(m_station, frame[1], ModbusException::DeviceFailure)));
    std::vector<std::uint8_t> reply = withCrc(answer(frame));
    if (m_fault == Fault::Silence)
        return Reply{{}, "silence fault"};
    return shaped(std::move(reply));
}

std::vector<std::uint8_t> Responder::answer(std::span<const std::uint8_t> frame)
{
    // Copied before a write can change m_station: moving station 1 to 7 is answered with 1, 6, 1,
    // 7.
    const std::uint8_t self = m_station; // the address this reply goes out under
    const std::uint8_t function = frame[1];
    const bool known = isRead(function) || function == 6;
    if (!known)
        return exception(self, function, ModbusException::IllegalFunction);
    if (frame.size() != kRequestSize)
        return exception(self, function, ModbusException::IllegalValue);

    const std::uint16_t address = word(frame, 2);
    const std::uint16_t value = word(frame, 4);

    // Comes before the range checks, so the address and count fields are ignored here.
    if (frame[0] == kAddressReadStation && isRead(function))
        return {self, function, 2, 0, self};

    if (isRead(function)) {
        // Checked before the table is read, so a count of 200 gives exception 3, while 10
        // registers from 0 give exception 2.
        if (value == 0 || value > kMaxReadCount)
            return exception(self, function, ModbusException::IllegalValue);
        const auto regs = m_table.read(address, value);
        if (!regs)
            return exception(self, function, ModbusException::IllegalAddress);
        std::vector<std::uint8_t> reply{self, function,
                                        static_cast<std::uint8_t>(2 * regs->size())};
        for (std::uint16_t r : *regs) {
            reply.push_back(static_cast<std::uint8_t>(r >> 8));
            reply.push_back(static_cast<std::uint8_t>(r & 0xFF));
        }
        return reply;
    }

    // The request's CRC is left off because respond() appends one to every body.
    std::vector<std::uint8_t> echo(frame.begin(), frame.end() - 2);
    if (address == kAddressWrite) {
        if (value == 0 || value > 255)
            return exception(self, function, ModbusException::IllegalValue);
        m_station = static_cast<std::uint8_t>(value);
        if (m_addressEcho)
            return echo;
        return {self, function, 1, m_station};
    }
    // Signed, so an address below the first parameter goes negative and is refused. 0x0A04 gives
    // offset 4, parameter 2, register 4; 0x0A0C would be parameter 6, one past the last.
    const int offset = address - kFirstParamWrite;
    if (offset < 0 || offset % 2 != 0 || offset / 2 >= static_cast<int>(kParamCount))
        return exception(self, function, ModbusException::IllegalAddress);
    m_table.setValue(kFirstParamReg + static_cast<std::size_t>(offset / 2), value);
    return echo;
}

Reply Responder::shaped(std::vector<std::uint8_t> reply) const
{
    switch (m_fault) {
    case Fault::BadCrc:
        // Inverting the whole low CRC byte guarantees a mismatch.
        reply[reply.size() - 2] ^= 0xFF;
        break;
    case Fault::Short:
        reply.pop_back();
        break;
    case Fault::Extra:
        reply.insert(reply.end(), {0xA5, 0x5A});
        break;
    case Fault::Split: {
        // Eight bytes are cut at 2 and 5, giving chunks of 2, 3 and 3. The shortest reply, a
        // 5-byte exception, gives 1, 2 and 2, so no chunk is empty.
        const auto a = reply.begin() + static_cast<std::ptrdiff_t>(reply.size() / 3);
        const auto b = reply.begin() + static_cast<std::ptrdiff_t>(2 * reply.size() / 3);
        return Reply{{{reply.begin(), a}, {a, b}, {b, reply.end()}}, nullptr};
    }
    case Fault::None:
    case Fault::Silence:
    case Fault::Exception:
        break;
    }
    return Reply{{std::move(reply)}, nullptr};
}
