// The tool's command line. main() reads it twice: first before any window exists, so that
// --help and --version answer without a display (`answer`), then after QApplication has taken
// out Qt's own options, to start the window. A command line that cannot be read is not guessed
// at: `error` says why, in Chinese, and main() ends with exit code 2.
#pragma once

#include <QString>
#include <QStringList>

struct CommandLine
{
    QString answer;       // not empty: --help or --version was asked; print it and end with 0
    QString error;        // not empty: the command line was refused
    bool trend = false;   // --trend: open the trend window (数据曲线) with the main window
    bool monitor = false; // --monitor: the line monitor opens with the window
    QString trafficLog;   // --traffic-log FILE: every monitor row appended to FILE; empty: none
};

// `arguments` as QCoreApplication::arguments() gives them, the program first.
CommandLine parseCommandLine(const QStringList& arguments);

// One line: the program's name, its version and, where there is one, the git description,
// e.g. "qx7719k-tool 1.0.0 (a6f1295)".
QString versionText();
