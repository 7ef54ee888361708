// The tool's entry point: the window with its start-up, centred, until the user closes it.
#include "ui/fonts.h"
#include "ui/mainwindow.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    installFonts(app);
    // A steady caret: a blinking one would wake the idle tool twice a second.
    QApplication::setCursorFlashTime(0);
    MainWindow window(QCoreApplication::applicationDirPath().toStdString());
    window.centreOnScreen();
    window.show();
    return app.exec();
}
