// A raw pseudo-terminal pair for window tests: the slave side is linked as "comN" in a program
// directory, so the window's port N opens it; the test writes and reads the master side.
// Raw from the start (cfmakeraw), so the slave never echoes before the port configures it.
#pragma once

#include <QByteArray>
#include <QString>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

class PtyLink
{
public:
    PtyLink()
    {
        termios raw{};
        cfmakeraw(&raw);
        char name[256] = {};
        if (openpty(&m_master, &m_slave, name, &raw, nullptr) == 0)
            m_slavePath = name;
        else
            m_master = m_slave = -1;
    }
    PtyLink(const PtyLink&) = delete;
    PtyLink& operator=(const PtyLink&) = delete;
    ~PtyLink()
    {
        if (m_master >= 0)
            ::close(m_master);
        if (m_slave >= 0)
            ::close(m_slave);
    }

    bool isOpen() const { return m_master >= 0; }
    QString slavePath() const { return QString::fromStdString(m_slavePath); }

    // Links the slave as programDir/com<port>.
    bool linkAs(const std::filesystem::path& programDir, int port) const
    {
        std::error_code ec;
        std::filesystem::create_symlink(m_slavePath, programDir / ("com" + std::to_string(port)),
                                        ec);
        return !ec;
    }

    bool write(const QByteArray& bytes) const
    {
        return ::write(m_master, bytes.constData(), static_cast<size_t>(bytes.size())) ==
               bytes.size();
    }

private:
    int m_master = -1;
    int m_slave = -1; // held open so the master never sees a hang-up between opens
    std::string m_slavePath;
};
