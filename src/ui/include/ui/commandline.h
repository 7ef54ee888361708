// The tool's command line. main() reads it once, before any window exists, with Qt's own options
// known to it, so that --help, --version and every refusal answer without a display. A command
// line that cannot be read is not guessed at: `error` says why, in Chinese, and main() ends with
// exit code 2. The arguments come from argv by argumentText(), which keeps a file name's bytes
// even where they are not UTF-8, so that the file opened is the one named.
#pragma once

#include <QString>
#include <QStringList>

#include <string>

struct CommandLine
{
    QString answer;       // not empty: --help or --version was asked; print it and end with 0
    QString error;        // not empty: the command line was refused
    bool trend = false;   // --trend: open the trend window (数据曲线) with the main window
    bool monitor = false; // --monitor: the line monitor opens with the window
    bool search = false;  // --search: the search window (搜索设备) opens with the window
    QString trafficLog;   // --traffic-log FILE: every monitor row appended to FILE; empty: none
};

// One argument as main() gets it: UTF-8, with each byte that is not part of UTF-8 kept as the
// lone surrogate U+DC80..U+DCFF, so argumentBytes() gives the same bytes back.
QString argumentText(const QByteArray& bytes);
std::string argumentBytes(const QString& text);
// For a message: the kept bytes written as \xFF.
QString argumentShown(const QString& text);

// `arguments` as QCoreApplication::arguments() gives them, the program first.
CommandLine parseCommandLine(const QStringList& arguments);

// One line: the program's name, its version and, where there is one, the git description,
// e.g. "qx7719k-tool 1.0.0 (a6f1295)".
QString versionText();
