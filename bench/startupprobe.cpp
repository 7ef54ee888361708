// The start of the tool, to be timed from outside: the same start-up as main.cpp, and the
// moment the window was first shown and painted (the turn of the event loop after its first
// expose event), printed as "shown NS" on CLOCK_MONOTONIC. Then it ends. Run by
// qx-bench-startup, which stamps the exec itself and reads the peak memory from wait4.
// --grab FILE also saves the window's pixels at that moment as a PNG, to compare two builds.
#include "monotonic.h"
#include "toolstart.h"

#include <QApplication>
#include <QPixmap>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <utility>

namespace {

class FirstExpose : public QObject
{
public:
    FirstExpose(QWidget* window, QString grabFile)
        : m_window(window), m_grabFile(std::move(grabFile))
    {
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && !m_seen) {
            m_seen = true;
            // The expose is handled (painted) before the event loop turns again.
            QTimer::singleShot(0, this, [this] {
                std::printf("shown %lld\n", static_cast<long long>(monotonicNs()));
                std::fflush(stdout);
                if (!m_grabFile.isEmpty() && !m_window->grab().save(m_grabFile, "PNG"))
                    std::fprintf(stderr, "could not save %s\n", qPrintable(m_grabFile));
                QCoreApplication::quit();
            });
        }
        return false;
    }

private:
    QWidget* m_window;
    QString m_grabFile;
    bool m_seen = false;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const qsizetype grab = args.indexOf(QStringLiteral("--grab"));
    ToolStart tool;
    QWidget* window = tool.create();
    FirstExpose watch(window, grab > 0 && grab + 1 < args.size() ? args[grab + 1] : QString());
    window->winId(); // the platform window exists now, so its expose can be watched
    window->windowHandle()->installEventFilter(&watch);
    tool.show();
    return app.exec();
}
