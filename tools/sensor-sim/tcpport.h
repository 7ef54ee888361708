// The TCP side of a transparent serial device server: listens on one address and port and
// serves one client at a time, as most servers do; a client that connects while another is
// served is accepted and closed at once. Bytes pass unchanged both ways, and every write goes
// out as its own segment (no Nagle), so a reply sent in chunks arrives in chunks.
#pragma once

#include <cstdint>
#include <string>

class TcpPort
{
public:
    TcpPort() = default;
    TcpPort(const TcpPort&) = delete;
    TcpPort& operator=(const TcpPort&) = delete;
    ~TcpPort() { close(); }

    // Listens on host (an IPv4 address) and port; port 0 takes a free one. False with `error`
    // set when that fails. A later listen() uses the port first bound.
    bool listen(const std::string& host, std::uint16_t port, std::string& error);
    // Closes the client and the listener.
    void close();

    bool isListening() const { return m_listener >= 0; }
    int listenerFd() const { return m_listener; }
    int clientFd() const { return m_client; }
    bool hasClient() const { return m_client >= 0; }

    // Takes the connections waiting on the listener: the first becomes the client when there is
    // none, the others are closed.
    void acceptWaiting();
    void dropClient();

    // "tcp://HOST:PORT", as the tool's command line names it.
    std::string address() const;

private:
    int m_listener = -1;
    int m_client = -1;
    std::string m_host;
    std::uint16_t m_port = 0;
};
