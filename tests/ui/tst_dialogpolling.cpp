// Polling goes on while a file dialog of the line monitor or the trend is open, under the GTK 3
// platform theme a GNOME desktop gives Qt. The monitor's 保存… then opens GTK's own dialog,
// which runs GLib's main loop until it closes; Qt's timers keep running in it only while Qt's
// event loop is GLib's. The window runs as a child on a private Xvfb server with
// QT_QPA_PLATFORMTHEME=gtk3, polling the simulated sensor every 200 ms; it opens the dialog,
// says when 1 s and 5 s of it have passed (from inside the dialog, so only if its timers run),
// and then closes it. The parent counts the sensor's requests between those two lines: about 20.
// A child that never says so is killed, and the requests the sensor got meanwhile are reported.
#include "simprocess.h"
#include "ui/fonts.h"
#include "ui/mainwindow.h"
#include "ui/monitorwindow.h"
#include "ui/trendwindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>

namespace {

constexpr char kChildOption[] = "--child";
constexpr int kIntervalMs = 200;
// The span counted, between the two lines the child prints from inside the dialog.
constexpr int kMarkMs = 1000;
constexpr int kCloseMs = 5000;

void say(const QByteArray& line)
{
    std::fputs((line + '\n').constData(), stdout);
    std::fflush(stdout);
}

// The file dialog open in the child: Qt's own dialog object, whichever way it is drawn.
QFileDialog* openFileDialog()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QFileDialog*>(w); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

// Child: the window on COM5 of `programDir`, polling, then the dialog `which` ("monitor" or
// "trend") open for kCloseMs. Exit codes above 0 say what went wrong before the dialog.
int runChild(int argc, char** argv, const QString& programDir, const QString& which)
{
    QApplication app(argc, argv);
    installFonts(app);
    MainWindow window(programDir.toStdString());
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 3;
    window.findChild<QLineEdit*>(QStringLiteral("txtTimerSet"))
        ->setText(QString::number(kIntervalMs));
    window.findChild<QPushButton*>(QStringLiteral("cmdOneM"))->click();

    QPushButton* opener = nullptr;
    if (which == QLatin1String("monitor"))
        opener = window.openMonitor().findChild<QPushButton*>(QStringLiteral("cmdSave"));
    else
        opener = window.showTrend()->findChild<QPushButton*>(QStringLiteral("cmdRecord"));
    if (opener == nullptr)
        return 4;
    // Polling has started before the dialog comes.
    if (!QTest::qWaitFor([&] { return window.monitorFeed().stats().requests >= 3; }, 10000))
        return 5;

    const auto report = [&](const char* what) {
        QFileDialog* dialog = openFileDialog();
        // A dialog drawn by the platform theme has none of Qt's own widgets in it.
        const char* kind = dialog == nullptr                            ? "none"
                           : dialog->findChildren<QWidget*>().isEmpty() ? "native"
                                                                        : "qt";
        say(QByteArray(what) + ' ' + kind + ' ' +
            QByteArray::number(qulonglong(window.monitorFeed().stats().requests)));
        return dialog;
    };
    QTimer::singleShot(kMarkMs, &window, [&] { report("mark"); });
    QTimer::singleShot(kCloseMs, &window, [&] {
        if (QFileDialog* dialog = report("close"))
            dialog->reject();
    });
    say("opening");
    // The monitor's dialog runs its own loop inside this click; the trend's returns at once.
    opener->click();
    if (!QTest::qWaitFor([] { return openFileDialog() == nullptr; }, kCloseMs + 10000))
        return 6;
    say("closed");
    return 0;
}

// The child's lines as they come, with the time each arrived.
struct ChildLines
{
    QProcess process;
    QByteArray pending;
    QElapsedTimer clock;

    // The next line, waiting up to timeoutMs for it; nullopt if none came.
    std::optional<QByteArray> next(int timeoutMs)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (!process.canReadLine()) {
            if (process.state() != QProcess::Running)
                return std::nullopt;
            if (!process.waitForReadyRead(int(deadline.remainingTime())) && !process.canReadLine())
                return std::nullopt;
        }
        return process.readLine().trimmed();
    }
};

} // namespace

class TestDialogPolling : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // CI's install step brings both, so there a missing one is a failure, not a skip.
        const bool ci = qEnvironmentVariableIsSet("CI");
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty() && ci)
            QFAIL("no Xvfb, though test.sh installs xvfb");
        if (xvfb.isEmpty())
            QSKIP("no Xvfb on this machine (Debian: xvfb)");
        const QString theme = QDir(QLibraryInfo::path(QLibraryInfo::PluginsPath))
                                  .filePath(QStringLiteral("platformthemes/libqgtk3.so"));
        if (!QFile::exists(theme) && ci)
            QFAIL("no GTK 3 platform theme plugin, though test.sh installs qt6-gtk-platformtheme");
        if (!QFile::exists(theme))
            QSKIP("no GTK 3 platform theme plugin (Debian: qt6-gtk-platformtheme)");
        QVERIFY(m_home.isValid());
        // -displayfd picks a free display and writes its number once it accepts clients.
        m_xvfb = std::make_unique<QProcess>();
        m_xvfb->start(xvfb,
                      {"-displayfd", "1", "-screen", "0", "1600x1200x24", "-nolisten", "tcp"});
        QVERIFY(m_xvfb->waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(m_xvfb->canReadLine(), 20000);
        m_display = ':' + QString::fromLatin1(m_xvfb->readLine()).trimmed();
    }
    void cleanupTestCase()
    {
        if (m_xvfb) {
            m_xvfb->terminate();
            m_xvfb->waitForFinished();
        }
    }

    void pollingGoesOnWhileTheFileDialogIsOpen_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("kind");
        // The monitor's 保存… is the platform's dialog; the trend's 开始记录 is Qt's own.
        QTest::newRow("monitor 保存…") << "monitor"
                                       << "native";
        QTest::newRow("trend 开始记录") << "trend"
                                        << "qt";
    }
    void pollingGoesOnWhileTheFileDialogIsOpen()
    {
        QFETCH(QString, which);
        QFETCH(QString, kind);
        SimProcess sim;
        QVERIFY(sim.start());
        QTemporaryDir programDir;
        QVERIFY(programDir.isValid());
        QFile settings(QDir(programDir.path()).filePath(QStringLiteral("comm.set")));
        QVERIFY(settings.open(QIODevice::WriteOnly) && settings.write("5,9600\r\n") == 8);
        settings.close();
        std::error_code linked;
        std::filesystem::create_symlink(sim.path().toStdString(),
                                        (programDir.path() + "/com5").toStdString(), linked);
        QVERIFY(!linked);

        ChildLines child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", m_display);
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("QT_QPA_PLATFORMTHEME", "gtk3");
        // GTK's recent files and settings stay in the test's own folder.
        env.insert("HOME", m_home.path());
        env.insert("XDG_DATA_HOME", m_home.filePath("data"));
        env.insert("XDG_CACHE_HOME", m_home.filePath("cache"));
        env.insert("XDG_RUNTIME_DIR", m_home.path());
        env.insert("GSETTINGS_BACKEND", "memory");
        env.insert("GTK_A11Y", "none");
        env.insert("NO_AT_BRIDGE", "1");
        child.process.setProcessEnvironment(env);
        child.process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.process.start(QCoreApplication::applicationFilePath(),
                            {kChildOption, programDir.path(), which});
        QVERIFY(child.process.waitForStarted());
        // Whatever happens below, the child does not outlive the case.
        const auto stopChild = qScopeGuard([&] {
            if (child.process.state() != QProcess::NotRunning) {
                child.process.kill();
                child.process.waitForFinished();
            }
        });

        const std::optional<QByteArray> opening = child.next(30000);
        QVERIFY2(opening == "opening", opening ? opening->constData() : "the child ended early");
        const int receivedAtOpening = received(sim);
        QElapsedTimer sinceOpening;
        sinceOpening.start();
        const auto silent = [&] {
            const int got = received(sim) - receivedAtOpening;
            return QStringLiteral("the child's timers stopped with the dialog open: the sensor "
                                  "got %1 requests in the %2 ms since it opened")
                .arg(got)
                .arg(sinceOpening.elapsed());
        };

        const std::optional<QByteArray> mark = child.next(kMarkMs + 6000);
        QVERIFY2(mark, qPrintable(silent()));
        const int receivedAtMark = received(sim);
        QElapsedTimer span;
        span.start();
        const QList<QByteArray> marked = mark->split(' ');
        QCOMPARE(marked.size(), 3);
        QCOMPARE(marked[0], "mark");
        QCOMPARE(QString::fromLatin1(marked[1]), kind);

        const std::optional<QByteArray> close = child.next(kCloseMs - kMarkMs + 6000);
        QVERIFY2(close, qPrintable(silent()));
        const int receivedAtClose = received(sim);
        const qint64 spanMs = span.elapsed();
        const QList<QByteArray> closing = close->split(' ');
        QCOMPARE(closing.size(), 3);
        QCOMPARE(closing[0], "close");
        // Still the same dialog, open all along.
        QCOMPARE(QString::fromLatin1(closing[1]), kind);

        // One request every 200 ms, counted by the sensor and by the tool's own line monitor.
        const int bySensor = receivedAtClose - receivedAtMark;
        const qulonglong byTool = closing[2].toULongLong() - marked[2].toULongLong();
        const int expected = int(spanMs / kIntervalMs);
        qInfo("%s: %d requests reached the sensor and the monitor counted %llu in %lld ms with "
              "the dialog open",
              qPrintable(which), bySensor, byTool, spanMs);
        QVERIFY2(bySensor >= expected - 4 && bySensor <= expected + 2,
                 qPrintable(QString::number(bySensor)));
        QVERIFY2(qAbs(qlonglong(byTool) - bySensor) <= 1, qPrintable(QString::number(byTool)));

        QCOMPARE(child.next(10000), std::optional<QByteArray>("closed"));
        QVERIFY(child.process.waitForFinished(10000));
        QCOMPARE(child.process.exitCode(), 0);
    }

private:
    // The requests the simulated sensor has received so far; -1 if it cannot say.
    static int received(SimProcess& sim)
    {
        QStringList said;
        if (!sim.command(QStringLiteral("frames"), &said) || said.isEmpty())
            return -1;
        const QStringList words = said.constLast().split(QLatin1Char(' '));
        return words.size() == 4 && words[0] == QLatin1String("frames") ? words[1].toInt() : -1;
    }

    std::unique_ptr<QProcess> m_xvfb;
    QString m_display;
    QTemporaryDir m_home;
};

int main(int argc, char** argv)
{
    if (argc == 4 && QByteArray(argv[1]) == kChildOption)
        return runChild(1, argv, QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    QCoreApplication app(argc, argv);
    TestDialogPolling test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_dialogpolling.moc"
