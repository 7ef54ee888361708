// What the simulated sensor answers to one request frame. It answers at its station address:
// reads (functions 3 and 4) of its register table, writes (function 6) of parameter i at
// 0x0A00 + 2i (the standard echo) and of its address at 0x0B00 (six bytes: station, 06, 01,
// new address, CRC; or the echo when asked), and a read to station 250 with its own address as
// the first byte. Other stations and frames with a wrong CRC get no answer. Every reply closes
// with a correct CRC unless a fault says otherwise.
#pragma once

#include "fault.h"
#include "registertable.h"

#include <cstdint>
#include <span>
#include <vector>

// The sensor's own copy of the map, kept apart from the tool's (transactions/registermap.h) on
// purpose: this is the other end of the line, and a misreading shared by both ends would pass
// every test.
inline constexpr std::uint8_t kAddressReadStation = 250;
inline constexpr std::uint16_t kFirstParamWrite = 0x0A00;
inline constexpr std::uint16_t kAddressWrite = 0x0B00;

// The answer to one frame: chunks written one after the other, with a pause between them; no
// chunk means silence, and then `ignored` says why (for the log).
struct Reply
{
    std::vector<std::vector<std::uint8_t>> chunks;
    const char* ignored = nullptr;

    std::vector<std::uint8_t> bytes() const;
};

// The frame with its CRC appended, low-order byte first.
std::vector<std::uint8_t> withCrc(std::vector<std::uint8_t> frame);

class Responder
{
public:
    explicit Responder(RegisterTable& table) : m_table(table) {}

    std::uint8_t station() const { return m_station; }
    void setStation(std::uint8_t station) { m_station = station; }
    Fault fault() const { return m_fault; }
    void setFault(Fault fault) { m_fault = fault; }
    // The address change answered with the standard 8-byte echo instead of the 6-byte reply.
    void setAddressEcho(bool on) { m_addressEcho = on; }
    bool addressEcho() const { return m_addressEcho; }

    // Carries out the request and returns its reply; an address change takes effect for the
    // next frame.
    Reply respond(std::span<const std::uint8_t> frame);

private:
    std::vector<std::uint8_t> answer(std::span<const std::uint8_t> frame);
    Reply shaped(std::vector<std::uint8_t> reply) const;

    RegisterTable& m_table;
    std::uint8_t m_station = 1;
    Fault m_fault = Fault::None;
    bool m_addressEcho = false;
};
