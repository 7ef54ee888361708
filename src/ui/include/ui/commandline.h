// The tool's command line, read before any window exists, so that --help and --version answer
// without a display. It returns what main() does next: start the window with the options given,
// or print a text and end with an exit code. Unknown options and stray arguments are refused
// with a message in Chinese and exit code 2.
#pragma once

#include <QString>
#include <QStringList>

struct CommandLine
{
    bool exit = false; // end at once with exitCode, after printing the texts below
    int exitCode = 0;
    QString output; // for stdout: the help or the version
    QString error;  // for stderr: why the command line was refused
};

// arguments as QCoreApplication::arguments() gives them, the program first.
CommandLine parseCommandLine(const QStringList& arguments);

// One line: the program's name, its version and, where there is one, the git description,
// e.g. "qx7719k-tool 1.0.0 (a6f1295)".
QString versionText();
