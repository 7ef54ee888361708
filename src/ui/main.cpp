// The tool's entry point: --help and --version answered before anything needs a display, then
// the command line read, the window with its start-up, centred, until the user closes it; the
// options applied once it is shown.
#include "ui/commandline.h"
#include "ui/fonts.h"
#include "ui/mainwindow.h"
#include "ui/startoptions.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QStringList raw;
    for (int i = 0; i < argc; ++i)
        raw << QString::fromLocal8Bit(argv[i]);
    const CommandLine early = parseCommandLine(raw);
    if (!early.answer.isEmpty()) {
        std::fputs(early.answer.toLocal8Bit().constData(), stdout);
        return 0;
    }

    QApplication app(argc, argv);
    const CommandLine options = parseCommandLine(QCoreApplication::arguments());
    if (!options.error.isEmpty()) {
        std::fprintf(stderr, "qx7719k-tool: %s\n（--help 列出全部选项）\n",
                     options.error.toLocal8Bit().constData());
        return 2;
    }
    installFonts(app);
    // A steady caret: a blinking one would wake the idle tool twice a second.
    QApplication::setCursorFlashTime(0);
    MainWindow window(QCoreApplication::applicationDirPath().toStdString());
    window.centreOnScreen();
    window.show();
    if (options.trend)
        window.showTrend();
    applyCommandLine(window, options);
    return app.exec();
}
