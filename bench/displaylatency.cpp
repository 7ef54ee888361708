// Reply to display: from the moment the last byte of a reply was written to the tool's pty to
// the moment the widgets the reply changed (lblErrCounter, txtState, txtValue(0), txtValue(1),
// imgConnected) are painted and the window's backing store is flushed (bench/paintwatch.h). The
// text change of txtValue(1), when the reply is handled and nothing is painted yet, is a second
// figure. The reply comes from a responder thread of this process (bench/responderthread.h),
// which stamps its write on CLOCK_MONOTONIC, so no other program's scheduling is measured. Both
// values are new in every reply. Targets: median below 150 us, p99 below 400 us. With
// --reply-delay-us the responder waits that long before answering, so the reply finds the tool
// idle, as a reply on a real line does, and the send's own repaint long done; the figures are
// then printed without the targets.
#include "monotonic.h"
#include "paintwatch.h"
#include "programdir.h"
#include "report.h"
#include "responderthread.h"
#include "stats.h"
#include "toolwindow.h"
#include "ui/textbox.h"

#include <QApplication>

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    int count = 2000, warmup = 200, replyDelayUs = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--count" && i + 1 < argc)
            count = std::atoi(argv[++i]);
        else if (a == "--warmup" && i + 1 < argc)
            warmup = std::atoi(argv[++i]);
        else if (a == "--reply-delay-us" && i + 1 < argc)
            replyDelayUs = std::atoi(argv[++i]);
        else {
            std::fprintf(stderr, "usage: %s [--count N] [--warmup N] [--reply-delay-us US]\n",
                         argv[0]);
            return 2;
        }
    }
    useOffscreenPlatform();
    QApplication app(argc, argv);
    Report report("display");

    ResponderThread sensor;
    sensor.setReplyDelayUs(replyDelayUs);
    std::string error;
    if (!sensor.start(error)) {
        report.broken(error);
        return report.exitCode();
    }
    ProgramDir dir;
    dir.openCom5On(sensor.slavePath());
    ToolWindow window(dir.path());
    QAbstractButton* once = window.button("comDoOnce");
    auto* moisture = qobject_cast<TextBox*>(window.lineEdit("txtValue(0)"));
    auto* temperature = qobject_cast<TextBox*>(window.lineEdit("txtValue(1)"));
    if (!once || !moisture || !temperature) {
        report.broken("the window has no comDoOnce, txtValue(0) or txtValue(1)");
        return report.exitCode();
    }
    PaintWatch painted(window.widget(),
                       {window.widget()->findChild<QWidget*>(QStringLiteral("lblErrCounter")),
                        window.widget()->findChild<QWidget*>(QStringLiteral("txtState")), moisture,
                        temperature,
                        window.widget()->findChild<QWidget*>(QStringLiteral("imgConnected"))});
    std::int64_t shownAt = 0;
    QObject::connect(temperature, &TextBox::shownTextChanged, temperature, [&] {
        shownAt = monotonicNs();
        painted.arm();
    });
    QTimer guard;
    guard.setSingleShot(true);
    bool timedOut = false;
    QObject::connect(&guard, &QTimer::timeout, [&timedOut] { timedOut = true; });
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();

    std::vector<double> latency, handled, roundTrip;
    latency.reserve(std::size_t(count));
    handled.reserve(std::size_t(count));
    roundTrip.reserve(std::size_t(count));
    int failures = 0;
    for (int i = 0; i < warmup + count; ++i) {
        // Both values new in every reply, as from a sensor whose readings move.
        sensor.setValues(std::uint16_t(2000 + i % 2000), std::uint16_t(1000 + i % 2000));
        const std::uint64_t before = sensor.replies();
        shownAt = 0;
        painted.clear();
        timedOut = false;
        guard.start(2000);
        const std::int64_t t0 = monotonicNs();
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
        if (i >= warmup) {
            latency.push_back(nsToUs(painted.doneAt() - sensor.lastWrittenNs()));
            handled.push_back(nsToUs(shownAt - sensor.lastWrittenNs()));
            roundTrip.push_back(nsToUs(painted.doneAt() - t0));
        }
    }
    const Summary l = summarize(latency), h = summarize(handled), r = summarize(roundTrip);
    report.figure("transactions", double(l.n), "");
    report.figure("roundtrip.median", r.median, "us");
    report.figure("roundtrip.p99", r.p99, "us");
    report.figure("textchanged.median", h.median, "us");
    report.figure("textchanged.p99", h.p99, "us");
    report.figure("latency.max", l.max, "us");
    report.atMost("failed", failures, 0, "of " + std::to_string(warmup + count));
    if (failures > 0)
        report.broken(std::to_string(failures) + " transactions were not painted within 2 s");
    if (replyDelayUs == 0) {
        report.atMost("latency.median", l.median, 150, "us");
        report.atMost("latency.p99", l.p99, 400, "us");
    } else {
        // The targets are for a reply that finds the window as the last one left it.
        report.figure("latency.median", l.median, "us");
        report.figure("latency.p99", l.p99, "us");
    }
    return report.exitCode();
}
