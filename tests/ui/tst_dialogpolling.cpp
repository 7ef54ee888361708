// Polling goes on while a file dialog of the line monitor or the trend is open, under the GTK 3
// platform theme a GNOME desktop gives Qt. The monitor's 保存… then opens GTK's own dialog,
// which runs GLib's main loop until it closes; Qt's timers keep running in it only while Qt's
// event loop is GLib's, a choice the tool's entry point makes. So the tool itself runs, as the
// user starts it, on a private Xvfb server with QT_QPA_PLATFORMTHEME=gtk3, and xdotool works
// it from outside: 200 in 定时时长(ms), 循环, then the file dialog. The simulated sensor counts
// the requests it receives in 4 s with the dialog open: one every 200 ms.
// The main window's controls are clicked where its control table puts them; the buttons of the
// monitor and the trend are reached with Tab, as many times as a child on the same server
// counts in the same windows.
#include "simprocess.h"
#include "ui/controltable.h"
#include "ui/fonts.h"
#include "ui/mainwindow.h"
#include "ui/monitorwindow.h"
#include "ui/trendwindow.h"
#include "ui/windowtexts.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLibraryInfo>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>

namespace {

constexpr char kTabsOption[] = "--tabs";
constexpr int kIntervalMs = 200;
// Counting starts a second after the dialog is seen, and lasts 4 s.
constexpr int kSettleMs = 1000;
constexpr int kSpanMs = 4000;

// Twips to device-independent pixels, 15 to a pixel, to the nearest.
int pixels(int twips)
{
    return int(std::lround(twips / 15.0));
}

const ControlRow* rowOf(std::string_view name)
{
    for (const ControlRow& row : controlTable())
        if (row.name == name)
            return &row;
    return nullptr;
}

// The centre of a control of the main window in its client area, its row placed in its
// container's and so on up.
QPoint clientCentre(std::string_view name)
{
    const ControlRow* row = rowOf(name);
    QPoint at(pixels(row->width) / 2, pixels(row->height) / 2);
    for (; row != nullptr; row = row->container.empty() ? nullptr : rowOf(row->container))
        at += QPoint(pixels(row->left), pixels(row->top));
    return at;
}

// Child on the test's server: how many presses of Tab take the keyboard focus to the button
// that opens the file dialog of `which` ("monitor" or "trend") once that window is active,
// printed as a number. The focus chain follows the order the window makes its widgets in,
// not their texts or sizes, so the tool's own window has the same.
int tabsToTheButton(int argc, char** argv, const QString& which)
{
    QApplication app(argc, argv);
    installFonts(app);
    QTemporaryDir dir;
    MainWindow window(dir.path().toStdString());
    QWidget* shown = nullptr;
    QPushButton* button = nullptr;
    if (which == QLatin1String("monitor")) {
        shown = &window.openMonitor();
        button = shown->findChild<QPushButton*>(QStringLiteral("cmdSave"));
    } else {
        shown = window.showTrend();
        button = shown->findChild<QPushButton*>(QStringLiteral("cmdRecord"));
    }
    if (button == nullptr)
        return 3;
    shown->activateWindow();
    if (!QTest::qWaitForWindowActive(shown))
        return 4;
    for (int tabs = 0; tabs < 30; ++tabs) {
        if (QApplication::focusWidget() == button) {
            std::printf("%d\n", tabs);
            return 0;
        }
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : shown,
                        Qt::Key_Tab);
    }
    return 5;
}

} // namespace

class TestDialogPolling : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // CI's install step brings all of these, so there a missing one is a failure.
        const bool ci = qEnvironmentVariableIsSet("CI");
        const QString theme = QDir(QLibraryInfo::path(QLibraryInfo::PluginsPath))
                                  .filePath(QStringLiteral("platformthemes/libqgtk3.so"));
        const struct
        {
            bool there;
            const char* what;
        } needs[] = {
            {!QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty(), "Xvfb (xvfb)"},
            {!QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty(),
             "xdotool (xdotool)"},
            {!QStandardPaths::findExecutable(QStringLiteral("xprop")).isEmpty(),
             "xprop (x11-utils)"},
            {QFile::exists(theme), "the GTK 3 platform theme (qt6-gtk-platformtheme)"},
        };
        for (const auto& need : needs) {
            if (!need.there && ci)
                QFAIL(qPrintable(QStringLiteral("no %1, though test.sh installs it")
                                     .arg(QLatin1String(need.what))));
            if (!need.there)
                QSKIP(qPrintable(
                    QStringLiteral("no %1 on this machine").arg(QLatin1String(need.what))));
        }
        QVERIFY(m_home.isValid());
        // -displayfd picks a free display and writes its number once it accepts clients.
        m_xvfb = std::make_unique<QProcess>();
        m_xvfb->start(QStringLiteral("Xvfb"),
                      {"-displayfd", "1", "-screen", "0", "1600x1200x24", "-nolisten", "tcp"});
        QVERIFY(m_xvfb->waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(m_xvfb->canReadLine(), 20000);
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert("DISPLAY", ':' + QString::fromLatin1(m_xvfb->readLine()).trimmed());
        m_env.insert("QT_QPA_PLATFORM", "xcb");
        m_env.insert("QT_QPA_PLATFORMTHEME", "gtk3");
        // Window titles are Chinese: xdotool's patterns and GTK want a UTF-8 locale.
        m_env.insert("LC_ALL", "C.UTF-8");
        // GTK's recent files and settings stay in the test's own folder.
        m_env.insert("HOME", m_home.path());
        m_env.insert("XDG_DATA_HOME", m_home.filePath("data"));
        m_env.insert("XDG_CACHE_HOME", m_home.filePath("cache"));
        m_env.insert("XDG_RUNTIME_DIR", m_home.path());
        m_env.insert("GSETTINGS_BACKEND", "memory");
        m_env.insert("GTK_A11Y", "none");
        m_env.insert("NO_AT_BRIDGE", "1");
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
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("windowTitle");
        QTest::addColumn<QString>("dialogTitle");
        QTest::addColumn<bool>("drawnByGtk");
        // The monitor's 保存… is the platform's dialog; the trend's 开始记录 is Qt's own.
        QTest::newRow("monitor 保存…") << "monitor"
                                       << "--monitor"
                                       << "通信监视"
                                       << "保存监视记录" << true;
        QTest::newRow("trend 开始记录") << "trend"
                                        << "--trend"
                                        << "数据曲线"
                                        << "开始记录" << false;
    }
    void pollingGoesOnWhileTheFileDialogIsOpen()
    {
        QFETCH(QString, which);
        QFETCH(QString, option);
        QFETCH(QString, windowTitle);
        QFETCH(QString, dialogTitle);
        QFETCH(bool, drawnByGtk);

        SimProcess sim;
        QVERIFY(sim.start());
        // The tool's own folder, as a user unpacks it: the program, comm.set for COM5 and the
        // link com5 to the sensor's line.
        QTemporaryDir programDir;
        QVERIFY(programDir.isValid());
        const QString tool = programDir.filePath(QStringLiteral("qx7719k-tool"));
        QVERIFY(QFile::copy(QStringLiteral(QX_TOOL_PATH), tool));
        QFile settings(programDir.filePath(QStringLiteral("comm.set")));
        QVERIFY(settings.open(QIODevice::WriteOnly) && settings.write("5,9600\r\n") == 8);
        settings.close();
        std::error_code linked;
        std::filesystem::create_symlink(sim.path().toStdString(),
                                        programDir.filePath("com5").toStdString(), linked);
        QVERIFY(!linked);

        QTemporaryDir config;
        QVERIFY(config.isValid());
        QProcessEnvironment env = m_env;
        env.insert("XDG_CONFIG_HOME", config.path());
        QProcess running;
        running.setProcessEnvironment(env);
        running.setProcessChannelMode(QProcess::ForwardedChannels);
        running.start(tool, {option});
        QVERIFY(running.waitForStarted());
        const auto stopTool = qScopeGuard([&] {
            running.kill();
            running.waitForFinished();
        });

        const QString main = QString::fromUtf8(kWindowCaption.data(), kWindowCaption.size());
        const QString mainWindow = waitForWindow(exactly(main));
        QVERIFY2(!mainWindow.isEmpty(), "the tool's window did not come");
        const QString other = waitForWindow(exactly(windowTitle));
        QVERIFY2(!other.isEmpty(), qPrintable(windowTitle + " did not come"));

        // 200 ms in 定时时长(ms), then 循环; the client area lies below the menu bar.
        const QSize mainSize = windowSize(mainWindow);
        const int bar = mainSize.height() - pixels(kClientHeightTwips);
        QCOMPARE(mainSize.width(), pixels(kClientWidthTwips));
        QVERIFY2(bar > 0, qPrintable(QString::number(bar)));
        const QPoint box = clientCentre("txtTimerSet") + QPoint(0, bar);
        const QPoint loop = clientCentre("cmdOneM") + QPoint(0, bar);
        QVERIFY(xdotool({"windowfocus", "--sync", mainWindow}));
        QVERIFY(xdotool({"mousemove", "--window", mainWindow, QString::number(box.x()),
                         QString::number(box.y()), "click", "1", "key", "ctrl+a", "type",
                         QString::number(kIntervalMs)}));
        QVERIFY(xdotool({"mousemove", "--window", mainWindow, QString::number(loop.x()),
                         QString::number(loop.y()), "click", "1"}));
        // Polling has started before the dialog comes.
        QTRY_VERIFY_WITH_TIMEOUT(received(sim) >= 3, 10000);

        const std::optional<int> tabs = tabsToTheButton(which);
        QVERIFY2(tabs, "the child found no way to the button");
        QStringList keys{"key", "--delay", "50"};
        for (int i = 0; i < *tabs; ++i)
            keys << "Tab";
        keys << "space";
        QVERIFY(xdotool({"windowfocus", "--sync", other}));
        QVERIFY(xdotool(keys));
        const QString dialog = waitForWindow(exactly(dialogTitle), true);
        QVERIFY2(!dialog.isEmpty(), qPrintable(dialogTitle + " did not open"));
        // GTK names its windows' class from the program's name, capitalised; Qt does not.
        QCOMPARE(windowClass(dialog) != windowClass(mainWindow), drawnByGtk);

        QTest::qWait(kSettleMs);
        const int before = received(sim);
        QElapsedTimer span;
        span.start();
        QTest::qWait(kSpanMs);
        const int after = received(sim);
        const qint64 spanMs = span.elapsed();
        // Still the same dialog, open all along.
        QCOMPARE(waitForWindow(exactly(dialogTitle), true), dialog);

        const int requests = after - before;
        const int expected = int(spanMs / kIntervalMs);
        qInfo("%s: %d requests reached the sensor in %lld ms with the dialog open (one every "
              "%d ms would be %d)",
              qPrintable(which), requests, spanMs, kIntervalMs, expected);
        QVERIFY(before >= 0 && after >= 0);
        QVERIFY2(requests >= expected - 4 && requests <= expected + 2,
                 qPrintable(QStringLiteral("%1 requests in %2 ms").arg(requests).arg(spanMs)));
    }

private:
    // Runs xdotool or xprop on the test's server; its output, or nullopt when it failed.
    std::optional<QByteArray> run(const QString& program, const QStringList& args)
    {
        QProcess p;
        p.setProcessEnvironment(m_env);
        p.start(program, args);
        if (!p.waitForFinished(15000) || p.exitStatus() != QProcess::NormalExit ||
            p.exitCode() != 0)
            return std::nullopt;
        return p.readAllStandardOutput();
    }
    bool xdotool(const QStringList& args)
    {
        return run(QStringLiteral("xdotool"), args).has_value();
    }

    static QString exactly(const QString& title)
    {
        return '^' + QRegularExpression::escape(title) + '$';
    }

    // The one X window whose title matches `pattern`, mapped ones only if `visible`; empty if
    // none came in 15 s.
    QString waitForWindow(const QString& pattern, bool visible = false)
    {
        QStringList args{"search"};
        if (visible)
            args << "--onlyvisible";
        args << "--name" << pattern;
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 15000) {
            if (const auto found = run(QStringLiteral("xdotool"), args)) {
                const QList<QByteArray> ids = found->trimmed().split('\n');
                if (ids.size() == 1 && !ids[0].isEmpty())
                    return QString::fromLatin1(ids[0]);
            }
            QTest::qWait(100);
        }
        return {};
    }

    QSize windowSize(const QString& window)
    {
        const auto said = run(QStringLiteral("xdotool"), {"getwindowgeometry", "--shell", window});
        if (!said)
            return {};
        QSize size;
        for (const QByteArray& line : said->split('\n')) {
            if (line.startsWith("WIDTH="))
                size.setWidth(line.mid(6).toInt());
            if (line.startsWith("HEIGHT="))
                size.setHeight(line.mid(7).toInt());
        }
        return size;
    }

    QByteArray windowClass(const QString& window)
    {
        return run(QStringLiteral("xprop"), {"-id", window, "WM_CLASS"}).value_or("none").trimmed();
    }

    std::optional<int> tabsToTheButton(const QString& which)
    {
        QProcess child;
        child.setProcessEnvironment(m_env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {kTabsOption, which});
        if (!child.waitForFinished(30000) || child.exitCode() != 0)
            return std::nullopt;
        bool ok = false;
        const int tabs = child.readAllStandardOutput().trimmed().toInt(&ok);
        return ok ? std::optional<int>(tabs) : std::nullopt;
    }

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
    QProcessEnvironment m_env;
    QTemporaryDir m_home;
};

int main(int argc, char** argv)
{
    if (argc == 3 && QByteArray(argv[1]) == kTabsOption)
        return tabsToTheButton(1, argv, QString::fromLocal8Bit(argv[2]));
    QCoreApplication app(argc, argv);
    TestDialogPolling test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_dialogpolling.moc"
