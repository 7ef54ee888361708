// The process the trend's kill test shoots down: the real tool window on the program folder
// given (comm.set and the com5 link to the simulator are there), the trend window open, a
// recording into the file given, and polling at 50 ms until it is killed. It prints
// "recording" once the recording runs.
#include "ui/mainwindow.h"
#include "ui/trendwindow.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: trendchild PROGRAM_DIR FILE.csv\n");
        return 2;
    }
    MainWindow window(argv[1]);
    window.show();
    TrendWindow* trend = window.showTrend();
    trend->startRecording(QString::fromLocal8Bit(argv[2]));
    if (!window.trendFeed().recorder().isOpen()) {
        std::fprintf(stderr, "no recording\n");
        return 1;
    }
    window.findChild<QLineEdit*>(QStringLiteral("txtTimerSet"))->setText(QStringLiteral("50"));
    window.findChild<QPushButton*>(QStringLiteral("cmdOneM"))->click();
    std::printf("recording\n");
    std::fflush(stdout);
    return app.exec();
}
