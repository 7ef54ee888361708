// Runs qx7719k-cli for a suite and keeps what it said: the exit code, stdout and stderr as
// UTF-8 text. Needs the compile definition QX_CLI_PATH.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

struct CliResult
{
    int exitCode = -1; // -1: it did not end normally within the time given
    QString out;
    QString err;
    QStringList outLines() const { return out.split(QLatin1Char('\n'), Qt::SkipEmptyParts); }
};

inline QString cliProgram()
{
    return QStringLiteral(QX_CLI_PATH);
}

inline CliResult runCli(const QStringList& args, int timeoutMs = 60000,
                        const QString& program = cliProgram())
{
    QProcess p;
    p.start(program, args);
    CliResult r;
    if (!p.waitForStarted(timeoutMs))
        return r;
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
    }
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    if (p.exitStatus() == QProcess::NormalExit)
        r.exitCode = p.exitCode();
    return r;
}
