// A raw pseudo-terminal pair whose slave side a Modbus master opens as its serial port, and an
// optional symbolic link to that slave. The pair keeps its own descriptor on the slave open, so
// the master side never sees a hang-up while the tool closes and reopens the port.
#pragma once

#include <string>

// The character frame the master program set on the port.
struct LineRate
{
    int baud = 9600;
    int bitsPerChar = 10; // start, data, parity and stop bits
};

class PtyPort
{
public:
    PtyPort() = default;
    PtyPort(const PtyPort&) = delete;
    PtyPort& operator=(const PtyPort&) = delete;
    ~PtyPort() { close(); }

    // Where the link goes; empty for none. Takes effect at the next open.
    void setLink(std::string path) { m_link = std::move(path); }

    // Opens a fresh raw pair at 9600 8N1 and makes the link (replacing a stale one, refusing to
    // replace anything that is not a link). False with `error` set when either fails.
    bool open(std::string& error);
    // Closes both sides and removes the link if it still points at this pair.
    void close();

    bool isOpen() const { return m_master >= 0; }
    int masterFd() const { return m_master; }
    const std::string& slavePath() const { return m_path; }
    const std::string& link() const { return m_link; }

    // The line settings currently on the slave.
    LineRate rate() const;

    // The RTS line the master program set, read on the slave side: 0 with on set, or the errno
    // of a pseudo-terminal that keeps no modem lines (Linux's never does).
    int rts(bool& on) const;

private:
    bool makeLink(std::string& error);
    void removeLink();

    int m_master = -1;
    int m_slave = -1;
    std::string m_path;
    std::string m_link;
    bool m_linked = false;
};
