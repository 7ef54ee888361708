// qx-trend-shot: the picture of the trend window in the user guide. The real window polls the
// simulated sensor (moving values) in real time; after STEP seconds the simulator's control
// command "set 1 VALUE" puts the temperature 6 degrees above where it stands (it then stays
// there), and after SECONDS the trend window, with the span 全部, is saved as PNG. Nothing is
// sped up: every point is a real reply of the simulator at its own time. Usage:
//   qx-trend-shot OUT.png [--seconds 360] [--step 200] [--interval 200]
#include "simprocess.h"
#include "ui/fonts.h"
#include "ui/mainwindow.h"
#include "ui/trendwindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <qcustomplot.h>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    installFonts(app);
    QApplication::setCursorFlashTime(0);
    QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: qx-trend-shot OUT.png [--seconds N] [--step N] "
                             "[--interval MS]\n");
        return 2;
    }
    const QString out = args[1];
    int seconds = 360;
    int step = 200;
    int interval = 200;
    for (int i = 2; i + 1 < args.size(); i += 2) {
        if (args[i] == "--seconds")
            seconds = args[i + 1].toInt();
        else if (args[i] == "--step")
            step = args[i + 1].toInt();
        else if (args[i] == "--interval")
            interval = args[i + 1].toInt();
    }

    QTemporaryDir dir;
    QFile settings(dir.filePath("comm.set"));
    if (!settings.open(QIODevice::WriteOnly) || settings.write("5,9600\r\n") != 8)
        return 1;
    settings.close();
    SimProcess sim;
    if (!sim.start({"--link", dir.filePath("com5")})) {
        std::fprintf(stderr, "the simulator did not start\n");
        return 1;
    }
    MainWindow window(dir.path().toStdString());
    window.show();
    window.findChild<QLineEdit*>("txtTimerSet")->setText(QString::number(interval));
    window.findChild<QPushButton*>("cmdOneM")->click();
    TrendWindow* trend = window.showTrend();
    trend->resize(960, 600);
    trend->setSpan(TrendWindow::Span::All);

    QElapsedTimer clock;
    clock.start();
    bool stepped = false;
    QTimer second;
    second.start(1000);
    QObject::connect(&second, &QTimer::timeout, [&] {
        const qint64 s = clock.elapsed() / 1000;
        if (!stepped && s >= step) {
            stepped = true;
            const std::int32_t now = window.trendFeed().ring().empty()
                                         ? 2150
                                         : window.trendFeed().ring().back().sample().temperature();
            const QString cmd = QStringLiteral("set 1 %1").arg(now + 600);
            std::printf("%llds: %s -> %s\n", static_cast<long long>(s), qPrintable(cmd),
                        sim.command(cmd) ? "ok" : "error");
        }
        if (s >= seconds) {
            trend->redraw();
            // The cursor two thirds along the plot, so the picture shows its read-out.
            QCustomPlot* plot = trend->plot();
            const QPointF at(plot->axisRect()->left() + plot->axisRect()->width() * 2 / 3.0,
                             plot->axisRect()->center().y());
            QMouseEvent move(QEvent::MouseMove, at, plot->mapToGlobal(at), Qt::NoButton,
                             Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(plot, &move);
            plot->replot(QCustomPlot::rpImmediateRefresh);
            const bool saved = trend->grab().save(out);
            std::printf("%llds: %zu points, %s %s\n", static_cast<long long>(s),
                        window.trendFeed().ring().size(), qPrintable(out),
                        saved ? "saved" : "NOT saved");
            app.exit(saved ? 0 : 1);
        }
        std::fflush(stdout);
    });
    return app.exec();
}
