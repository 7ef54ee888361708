// Runs the simulated sensor qx7719k-sim for a test. start() launches it with --control added,
// waits for the slave's path (or its tcp:// address) and returns whether it came; command() writes
// one control line and waits for its "ok" (false on an "error" line, on a timeout or if the
// simulator ended); stop() ends it with SIGTERM and waits. The destructor stops it. The simulator's
// stderr (its
// --log) goes to the test's stderr. Needs the compile definition QX_SIM_PATH, which every
// qx_add_tests executable gets.
#pragma once

#include <QDeadlineTimer>
#include <QProcess>
#include <QString>
#include <QStringList>

class SimProcess
{
public:
    SimProcess() = default;
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;
    ~SimProcess() { stop(); }

    static QString program() { return QStringLiteral(QX_SIM_PATH); }

    bool start(const QStringList& args = {}, int timeoutMs = 10000)
    {
        stop();
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(program(), QStringList(args) << QStringLiteral("--control"));
        if (!m_process.waitForStarted(timeoutMs))
            return false;
        QString line;
        // The slave's path, or with --tcp the address it listens on.
        if (!nextLine(line, timeoutMs) ||
            !(line.startsWith(QLatin1Char('/')) || line.startsWith(QLatin1String("tcp://"))))
            return false;
        m_path = line;
        return true;
    }

    // The slave's path (a fresh one after "plug").
    QString path() const { return m_path; }
    // With --tcp: the port it listens on (0 when it does not).
    quint16 tcpPort() const
    {
        if (!m_path.startsWith(QLatin1String("tcp://")))
            return 0;
        return static_cast<quint16>(m_path.section(QLatin1Char(':'), -1).toUInt());
    }

    // The lines the simulator printed before its "ok" go to `output` when given.
    bool command(const QString& line, QStringList* output = nullptr, int timeoutMs = 10000)
    {
        if (m_process.state() != QProcess::Running)
            return false;
        m_process.write((line + QLatin1Char('\n')).toUtf8());
        QStringList said;
        QString reply;
        while (nextLine(reply, timeoutMs)) {
            if (reply == QLatin1String("ok")) {
                if (line.trimmed() == QLatin1String("plug") && !said.isEmpty())
                    m_path = said.constLast();
                if (output)
                    *output = said;
                return true;
            }
            if (reply.startsWith(QLatin1String("error"))) {
                if (output)
                    *output = said << reply;
                return false;
            }
            said << reply;
        }
        return false;
    }

    // True when the simulator ended by itself with status 0 after the signal.
    bool stop(int timeoutMs = 10000)
    {
        if (m_process.state() == QProcess::NotRunning)
            return false;
        m_process.terminate();
        if (!m_process.waitForFinished(timeoutMs)) {
            m_process.kill();
            m_process.waitForFinished(timeoutMs);
            return false;
        }
        return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    }

    QProcess& process() { return m_process; }

private:
    bool nextLine(QString& line, int timeoutMs)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (!m_process.canReadLine()) {
            if (m_process.state() != QProcess::Running && m_process.bytesAvailable() == 0)
                return false;
            if (!m_process.waitForReadyRead(static_cast<int>(deadline.remainingTime())) &&
                !m_process.canReadLine())
                return false;
        }
        line = QString::fromUtf8(m_process.readLine()).trimmed();
        return true;
    }

    QProcess m_process;
    QString m_path;
};
