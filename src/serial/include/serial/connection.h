// Where the serial control's bytes go: the local serial port (COMn, as comm.set names it), or a
// serial device server in transparent mode reached over TCP, which puts the same RTU frames, CRC
// included, on its own RS-485 line at the rate set on the server. Plain data, with the one text
// form that the window's settings and the command line share: "tcp://HOST:PORT".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct Connection
{
    enum class Kind : std::int8_t
    {
        LocalSerial,
        Tcp,
    };

    Kind kind = Kind::LocalSerial;
    std::string host;       // a name, an IPv4 address, or an IPv6 address without brackets
    std::uint16_t port = 0; // 1 to 65535 for Tcp

    bool isTcp() const { return kind == Kind::Tcp; }
    bool operator==(const Connection&) const = default;
};

// The default port of serial device servers in transparent mode (and of mbusd, ser2net setups).
constexpr std::uint16_t kDefaultServerPort = 502;

// "tcp://HOST:PORT", HOST an IPv6 address in brackets; case-insensitive scheme. nullopt for any
// other text, an empty host, a host with blanks, or a port outside 1 to 65535.
std::optional<Connection> parseTcpAddress(std::string_view text);

// The text parseTcpAddress reads back; "" for the local serial port.
std::string tcpAddressText(const Connection& connection);

// A host typed on its own (a name or an address): trimmed; nullopt when empty or with blanks,
// slashes or brackets inside.
std::optional<std::string> cleanHost(std::string_view text);
