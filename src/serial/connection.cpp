/*
 * Turns typed text into a host or a TCP connection, and a connection back into text. Both parsers
 * work on views into the caller's text and copy the host only once it has passed the same
 * character test, so a refused text gives nullopt and no partial result. The writer puts back the
 * brackets that the parser strips from an IPv6 host.
 */
#include "serial/connection.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace {

bool hostCharOk(char c)
{
    // The cast is needed because isalnum is undefined for negative char values. Colon and percent
    // admit IPv6 text such as fe80::1%eth0.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_' ||
           c == ':' || c == '%';
}

std::string_view trim(std::string_view text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

} // namespace

std::optional<std::string> cleanHost(std::string_view text)
{
    text = trim(text);
    if (text.empty() || !std::all_of(text.begin(), text.end(), hostCharOk))
        return std::nullopt;
    return std::string(text);
}

std::optional<Connection> parseTcpAddress(std::string_view text)
{
    constexpr std::string_view scheme = "tcp://";
    // The size test comes first because std::equal reads six characters of text without checking
    // where it ends.
    if (text.size() < scheme.size() ||
        !std::equal(scheme.begin(), scheme.end(), text.begin(), [](char a, char b) {
            return a == std::tolower(static_cast<unsigned char>(b));
        }))
        return std::nullopt;
    text.remove_prefix(scheme.size());

    std::string_view host;
    std::string_view rest;
    if (text.starts_with('[')) {
        const auto close = text.find(']');
        if (close == std::string_view::npos)
            return std::nullopt;
        // For "[::1]:502" close is 4, so host becomes "::1" and rest ":502".
        host = text.substr(1, close - 1);
        rest = text.substr(close + 1);
    } else {
        const auto colon = text.find(':');
        if (colon == std::string_view::npos)
            return std::nullopt;
        host = text.substr(0, colon);
        rest = text.substr(colon);
        // An IPv6 address names its port only in brackets.
        if (host.find(':') != std::string_view::npos)
            return std::nullopt;
    }
    if (!rest.starts_with(':') || rest.size() < 2)
        return std::nullopt;
    rest.remove_prefix(1);
    unsigned port = 0;
    const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), port);
    // The end test refuses "502x". 70000 fits an unsigned but fails the range test, which keeps
    // the later narrowing to 16 bits lossless.
    if (ec != std::errc{} || end != rest.data() + rest.size() || port < 1 || port > 65535)
        return std::nullopt;
    if (host.empty() || host != trim(host) || !std::all_of(host.begin(), host.end(), hostCharOk))
        return std::nullopt;

    Connection c;
    c.kind = Connection::Kind::Tcp;
    c.host = std::string(host);
    c.port = static_cast<std::uint16_t>(port);
    return c;
}

std::string tcpAddressText(const Connection& connection)
{
    if (!connection.isTcp())
        return {};
    const bool v6 = connection.host.find(':') != std::string::npos;
    return "tcp://" + (v6 ? "[" + connection.host + "]" : connection.host) + ":" +
           std::to_string(connection.port);
}
