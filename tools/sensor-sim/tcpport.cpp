/*
 * Keeps a non-blocking IPv4 listener and at most one client, each a descriptor where -1 means
 * none. listen() must succeed before acceptWaiting() can fill the client slot; dropClient() frees
 * that slot and leaves the listener open. No bytes are read or written here, only connections
 * managed.
 */
#include "tcpport.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

std::string why(const std::string& what)
{
    return what + ": " + std::strerror(errno);
}

void closeFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    // Makes a repeated close harmless, even once the number has been reused.
    fd = -1;
}

} // namespace

bool TcpPort::listen(const std::string& host, std::uint16_t port, std::string& error)
{
    close();
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    // After a first bind to, say, 40001, listen() with port 0 or 5000 binds 40001 again.
    addr.sin_port = htons(m_port != 0 ? m_port : port);
    if (::inet_pton(AF_INET, host.c_str(), &addr.sin_addr) != 1) {
        error = host + " is not an IPv4 address";
        return false;
    }
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_listener < 0) {
        error = why("socket");
        return false;
    }
    // A restarted simulator gets its port back while the old connection still lingers.
    const int on = 1;
    ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(m_listener, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(m_listener, 4) != 0) {
        // The message is built before closeFd(), which could overwrite errno.
        error = why("listen on " + host + ":" + std::to_string(ntohs(addr.sin_port)));
        closeFd(m_listener);
        return false;
    }
    // With port 0 the kernel chose the number, so it is read back.
    socklen_t len = sizeof addr;
    ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&addr), &len);
    m_host = host;
    m_port = ntohs(addr.sin_port);
    return true;
}

void TcpPort::close()
{
    dropClient();
    closeFd(m_listener);
}

void TcpPort::acceptWaiting()
{
    for (;;) {
        // The non-blocking listener makes this fail once the queue is empty, ending the loop.
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return;
        if (m_client >= 0) {
            ::close(fd); // busy: one client at a time
            continue;
        }
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        m_client = fd;
    }
}

void TcpPort::dropClient()
{
    closeFd(m_client);
}

std::string TcpPort::address() const
{
    return "tcp://" + m_host + ":" + std::to_string(m_port);
}
