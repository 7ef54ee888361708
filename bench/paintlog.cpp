// What a measurement round trip paints, and the pixels it leaves. Runs single reads against a
// responder thread (both values new each time, from a fixed sequence, so two runs of the same
// build give the same pictures). --log prints every paint event of the timed turns: the widget,
// the region's bounding rectangle and its rectangles; an UpdateRequest of the window closes
// each paint. --shots DIR saves, after the start-up and after each turn, the window as its
// backing store holds it (what the repaints left: DIR/N.png) and as a paint from scratch
// gives it (DIR/N-full.png), so a change of the painting can be checked to leave the pixels
// as they were and as a whole repaint would make them.
#include "paintwatch.h"
#include "programdir.h"
#include "responderthread.h"
#include "toolwindow.h"
#include "ui/textbox.h"

#include <QApplication>
#include <QPaintEvent>
#include <QScreen>
#include <QWindow>

#include <cstdio>
#include <string>

namespace {

class PaintLogger : public QObject
{
public:
    bool on = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!on)
            return false;
        if (event->type() == QEvent::Paint) {
            const auto* w = qobject_cast<QWidget*>(watched);
            const QRegion& region = static_cast<QPaintEvent*>(event)->region();
            const QRect b = region.boundingRect();
            std::printf("  paint %-20s %-16s %3dx%-3d+%d+%d  %d rects\n",
                        qPrintable(w->objectName()), w->metaObject()->className(), b.width(),
                        b.height(), b.x(), b.y(), int(region.rectCount()));
        } else if (event->type() == QEvent::UpdateRequest && watched->isWidgetType() &&
                   static_cast<QWidget*>(watched)->isWindow()) {
            std::printf("  -- update request of %s\n", qPrintable(watched->objectName()));
        }
        return false;
    }
};

} // namespace

int main(int argc, char** argv)
{
    int turns = 3;
    bool log = false;
    std::string shots;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--turns" && i + 1 < argc)
            turns = std::atoi(argv[++i]);
        else if (a == "--log")
            log = true;
        else if (a == "--shots" && i + 1 < argc)
            shots = argv[++i];
        else {
            std::fprintf(stderr, "usage: %s [--turns N] [--log] [--shots DIR]\n", argv[0]);
            return 2;
        }
    }
    useOffscreenPlatform();
    QApplication app(argc, argv);
    ResponderThread sensor;
    std::string error;
    if (!sensor.start(error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    ProgramDir dir;
    dir.openCom5On(sensor.slavePath());
    ToolWindow window(dir.path());
    QWidget* top = window.widget();
    QAbstractButton* once = window.button("comDoOnce");
    auto* temperature = qobject_cast<TextBox*>(window.lineEdit("txtValue(1)"));
    PaintWatch painted(top, {top->findChild<QWidget*>(QStringLiteral("lblErrCounter")),
                             top->findChild<QWidget*>(QStringLiteral("txtState")),
                             window.lineEdit("txtValue(0)"), temperature,
                             top->findChild<QWidget*>(QStringLiteral("imgConnected"))});
    QObject::connect(temperature, &TextBox::shownTextChanged, temperature, [&] { painted.arm(); });
    PaintLogger logger;
    app.installEventFilter(&logger);
    for (int i = 0; i < 10; ++i)
        settleWindow();

    const auto shoot = [&](int n) {
        if (shots.empty())
            return;
        const QString base = QString::fromStdString(shots) + '/' + QString::number(n);
        top->screen()->grabWindow(top->winId()).save(base + ".png");
        top->grab().save(base + "-full.png");
    };
    shoot(0);
    for (int i = 1; i <= turns; ++i) {
        sensor.setValues(std::uint16_t(2000 + 37 * i), std::uint16_t(1000 + 53 * i));
        logger.on = log;
        if (log)
            std::printf("turn %d: click\n", i);
        painted.clear();
        once->click();
        while (!painted.done())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        settleWindow();
        logger.on = false;
        shoot(i);
    }
    return 0;
}
