// Reply to painted: from the moment the last byte of a reply was written to the tool's pty to
// the moment the widgets the reply changed (lblErrCounter, txtState, txtValue(0), txtValue(1),
// imgConnected) are painted and the window's backing store is flushed (bench/paintwatch.h). The
// reply comes from a responder thread of this process (bench/responderthread.h), which answers
// at once and stamps its write on CLOCK_MONOTONIC, so no other program's scheduling is measured.
// Both values are new in every reply. Target: p99 below 2 ms, an eighth of a 60 Hz frame.
#include "monotonic.h"
#include "paintwatch.h"
#include "programdir.h"
#include "report.h"
#include "responderthread.h"
#include "stats.h"
#include "toolwindow.h"

#include <QApplication>

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    int count = 2000, warmup = 200;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--count" && i + 1 < argc)
            count = std::atoi(argv[++i]);
        else if (a == "--warmup" && i + 1 < argc)
            warmup = std::atoi(argv[++i]);
        else {
            std::fprintf(stderr, "usage: %s [--count N] [--warmup N]\n", argv[0]);
            return 2;
        }
    }
    useOffscreenPlatform();
    QApplication app(argc, argv);
    Report report("display");

    ResponderThread sensor;
    std::string error;
    if (!sensor.start(error)) {
        report.broken(error);
        return report.exitCode();
    }
    ProgramDir dir;
    dir.openCom5On(sensor.slavePath());
    ToolWindow window(dir.path());
    QAbstractButton* once = window.button("comDoOnce");
    auto* moisture = window.lineEdit("txtValue(0)");
    auto* temperature = window.lineEdit("txtValue(1)");
    if (!once || !moisture || !temperature) {
        report.broken("the window has no comDoOnce, txtValue(0) or txtValue(1)");
        return report.exitCode();
    }
    PaintWatch painted(window.widget(), replyWidgets(window));
    QObject::connect(temperature, &QLineEdit::textChanged, temperature, [&] { painted.arm(); });
    QTimer guard;
    guard.setSingleShot(true);
    bool timedOut = false;
    QObject::connect(&guard, &QTimer::timeout, [&timedOut] { timedOut = true; });
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();

    std::vector<double> latency;
    latency.reserve(std::size_t(count));
    int failures = 0;
    for (int i = 0; i < warmup + count; ++i) {
        // Both values new in every reply, as from a sensor whose readings move.
        sensor.setValues(std::uint16_t(2000 + i % 2000), std::uint16_t(1000 + i % 2000));
        const std::uint64_t before = sensor.replies();
        painted.clear();
        timedOut = false;
        guard.start(2000);
        once->click();
        while (!painted.done() && !timedOut)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        guard.stop();
        // Like a user's next click, the next request finds the window idle.
        settleWindow();
        // The text changed, so the reply was read; its stamp is at most a moment behind.
        while (!timedOut && sensor.replies() == before)
            ;
        if (timedOut) {
            ++failures;
            continue;
        }
        if (i >= warmup)
            latency.push_back(nsToUs(painted.doneAt() - sensor.lastWrittenNs()));
    }
    const Summary l = summarize(latency);
    report.figure("transactions", double(l.n), "");
    report.figure("latency.median", l.median / 1000, "ms");
    report.figure("latency.max", l.max / 1000, "ms");
    report.atMost("failed", failures, 0, "");
    if (failures > 0)
        report.broken(std::to_string(failures) + " transactions were not painted within 2 s");
    report.below("latency.p99", l.p99 / 1000, 2, "ms");
    return report.exitCode();
}
