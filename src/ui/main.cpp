// The tool's entry point: the command line first (--help and --version need no display), then
// the window with its menu bar and start-up, centred, until the user closes it.
#include "ui/commandline.h"
#include "ui/fonts.h"
#include "ui/toolwindow.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const CommandLine commandLine = parseCommandLine(arguments);
    if (commandLine.exit) {
        std::fputs(commandLine.output.toLocal8Bit().constData(), stdout);
        std::fputs(commandLine.error.toLocal8Bit().constData(), stderr);
        return commandLine.exitCode;
    }

    QApplication app(argc, argv);
    installFonts(app);
    // A steady caret: a blinking one would wake the idle tool twice a second.
    QApplication::setCursorFlashTime(0);
    ToolWindow window(QCoreApplication::applicationDirPath().toStdString());
    window.centreOnScreen();
    window.show();
    return app.exec();
}
