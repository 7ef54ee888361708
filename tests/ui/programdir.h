// A throw-away program directory for one window: its comm.set and its port links.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <filesystem>
#include <system_error>

class ProgramDir
{
public:
    std::filesystem::path path() const { return m_dir.path().toStdString(); }
    bool isValid() const { return m_dir.isValid(); }

    bool writeSettings(const QByteArray& content) const
    {
        QFile file(m_dir.filePath(QStringLiteral("comm.set")));
        return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
    }

    // comN points at nothing, so port N never opens, whatever devices the machine has.
    bool linkNowhere(int port) const
    {
        std::error_code ec;
        std::filesystem::create_symlink(path() / "absent-device",
                                        path() / ("com" + std::to_string(port)), ec);
        return !ec;
    }

private:
    QTemporaryDir m_dir;
};
