// The start of the tool, to be timed from outside: the same start-up as main.cpp, and the
// moment the window was first shown and painted (the turn of the event loop after its first
// expose event), printed as "shown NS" on CLOCK_MONOTONIC. Then it ends. Run by
// qx-bench-startup, which stamps the exec itself and reads the peak memory from wait4.
#include "monotonic.h"
#include "toolstart.h"

#include "ui/eventloop.h"

#include <QApplication>
#include <QTimer>
#include <QWindow>

#include <cstdio>

namespace {

class FirstExpose : public QObject
{
protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && !m_seen) {
            m_seen = true;
            // The expose is handled (painted) before the event loop turns again.
            QTimer::singleShot(0, [] {
                std::printf("shown %lld\n", static_cast<long long>(monotonicNs()));
                std::fflush(stdout);
                QCoreApplication::quit();
            });
        }
        return false;
    }

private:
    bool m_seen = false;
};

} // namespace

int main(int argc, char** argv)
{
    chooseEventLoop();
    QApplication app(argc, argv);
    FirstExpose watch;
    ToolStart tool;
    QWidget* window = tool.create();
    window->winId(); // the platform window exists now, so its expose can be watched
    window->windowHandle()->installEventFilter(&watch);
    tool.show();
    return app.exec();
}
