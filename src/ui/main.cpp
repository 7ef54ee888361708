// The tool's entry point: the command line read whole before anything needs a display (--help,
// --version and every refusal answer without one), SIGPIPE ignored, Qt's own Chinese texts
// loaded, then the window with its start-up, centred, until the user closes it; the options
// applied once it is shown.
#include "ui/commandline.h"
#include "ui/fonts.h"
#include "ui/mainwindow.h"
#include "ui/qttranslations.h"
#include "ui/startoptions.h"

#include <QApplication>

#include <csignal>
#include <cstdio>

int main(int argc, char** argv)
{
    // A reader that goes away (a pipe on stderr, say) makes a write fail, not end the tool.
    std::signal(SIGPIPE, SIG_IGN);
    QStringList raw;
    for (int i = 0; i < argc; ++i)
        raw << argumentText(QByteArray(argv[i]));
    const CommandLine options = parseCommandLine(raw);
    if (!options.answer.isEmpty()) {
        std::fputs(options.answer.toUtf8().constData(), stdout);
        return 0;
    }
    if (!options.error.isEmpty()) {
        std::fprintf(stderr, "qx7719k-tool: %s\n（--help 列出全部选项）\n",
                     options.error.toUtf8().constData());
        return 2;
    }

    QApplication app(argc, argv);
    // Every text of the tool is Chinese, so Qt's own (dialog buttons, the file dialog) are too,
    // whatever the locale.
    installQtTranslations();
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
