// 串口高级设置: the dialog shows and returns the options (delays only for the kernel mode, one
// line on each setting); the options survive in the tool's settings file and damaged values
// read as off; and in the real window against the echoing simulated sensor, confirming the
// dialog reopens the port with 去除回显 so the next read decodes as on a plain line, while a
// direction mode the pseudo-terminal refuses is told once and the port keeps working.
#include "qtserial/qtserialcontrol.h"
#include "simprocess.h"
#include "ui/adaptersettings.h"
#include "ui/advancedportdialog.h"
#include "ui/fonts.h"
#include "ui/mainwindow.h"
#include "ui/monitorwindow.h"
#include "ui/toolsettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cerrno>
#include <functional>
#include <set>

namespace {

// Runs `act` on the dialog once its exec() has shown it.
void whenDialogOpens(std::function<void(AdvancedPortDialog&)> act)
{
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act] {
        auto* dialog = qobject_cast<AdvancedPortDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr)
            return;
        poll->stop();
        poll->deleteLater();
        act(*dialog);
    });
    poll->start(5);
}

void clickOk(AdvancedPortDialog& d)
{
    QTest::mouseClick(d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok),
                      Qt::LeftButton);
}

// Station 1, moisture 31.20 %, temperature -1.50 C: the request of 单次 and the sensor's reply.
const std::string kRequestText = " 01 03 00 00 00 02 C4 0B";
const std::string kReplyText = " 01 03 04 0C 30 FF 6A 38 B3";

// A driver that accepts every request.
class GrantingDriver : public LineIoctl
{
public:
    int getSerial(serial_struct& out) override
    {
        out = serial_struct{};
        return 0;
    }
    int setSerial(const serial_struct&) override { return 0; }
    int getRs485(serial_rs485&) override { return 0; }
    int setRs485(const serial_rs485&) override { return 0; }
    int setRts(bool) override { return 0; }
    int drain() override { return 0; }
};

} // namespace

class TestAdvancedPortDialog : public QObject
{
    Q_OBJECT

    QTemporaryDir m_config;

private slots:
    void initTestCase()
    {
        installFonts(*qobject_cast<QApplication*>(QCoreApplication::instance()));
        // The settings file goes to the suite's own folder, never the user's nor another
        // suite's.
        QVERIFY(m_config.isValid());
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
        QVERIFY2(toolSettings().fileName().startsWith(m_config.path()),
                 qPrintable(toolSettings().fileName()));
    }

    void shouldShowAndReturnTheOptions_data()
    {
        QTest::addColumn<bool>("removeEcho");
        QTest::addColumn<int>("direction");
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        QTest::newRow("all off") << false << int(DirectionControl::Off) << 0 << 0;
        QTest::newRow("echo removed, kernel mode 3 ms / 1 ms")
            << true << int(DirectionControl::Kernel) << 3 << 1;
        QTest::newRow("RTS by hand") << false << int(DirectionControl::ManualRts) << 0 << 0;
    }
    void shouldShowAndReturnTheOptions()
    {
        QFETCH(bool, removeEcho);
        QFETCH(int, direction);
        QFETCH(int, before);
        QFETCH(int, after);
        AdapterOptions o;
        o.removeEcho = removeEcho;
        o.direction = static_cast<DirectionControl>(direction);
        o.delayBeforeSendMs = before;
        o.delayAfterSendMs = after;

        AdvancedPortDialog dialog(o, "低延迟：已启用");
        QCOMPARE(dialog.windowTitle(), QStringLiteral("串口高级设置"));
        QCOMPARE(dialog.findChild<QCheckBox*>(QStringLiteral("removeEcho"))->text(),
                 QStringLiteral("去除回显"));
        QCOMPARE(dialog.findChild<QCheckBox*>(QStringLiteral("removeEcho"))->isChecked(),
                 removeEcho);
        const bool kernel = o.direction == DirectionControl::Kernel;
        QCOMPARE(dialog.findChild<QSpinBox*>(QStringLiteral("delayBeforeSend"))->isEnabled(),
                 kernel);
        QCOMPARE(dialog.findChild<QSpinBox*>(QStringLiteral("delayAfterSend"))->isEnabled(),
                 kernel);
        QVERIFY(dialog.options() == o);
        for (const char* help : {"removeEchoHelp", "directionHelp", "delayHelp", "applyNote"}) {
            auto* label = dialog.findChild<QLabel*>(QLatin1String(help));
            QVERIFY2(label && !label->text().isEmpty() && !label->text().contains('\n'), help);
        }

        // Choosing the kernel mode offers the delays; leaving it takes them away again.
        auto* mode = dialog.findChild<QComboBox*>(QStringLiteral("direction"));
        mode->setCurrentIndex(mode->findData(int(DirectionControl::Kernel)));
        QVERIFY(dialog.findChild<QSpinBox*>(QStringLiteral("delayBeforeSend"))->isEnabled());
        mode->setCurrentIndex(mode->findData(int(DirectionControl::Off)));
        QVERIFY(!dialog.findChild<QSpinBox*>(QStringLiteral("delayAfterSend"))->isEnabled());
        QCOMPARE(dialog.options().direction, DirectionControl::Off);
    }

    // The dialog as the user sees it, saved as advancedport.png beside the test for a person to
    // look at: every caption drawn, the delays greyed while the kernel mode is not chosen.
    void shouldRenderEverySettingReadably()
    {
        AdapterOptions o;
        o.removeEcho = true;
        AdvancedPortDialog dialog(o, "低延迟：驱动未接受（ENOTTY），端口保持原样");
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QImage image = dialog.grab().toImage();
        QVERIFY(image.width() >= 520 && image.height() > 200);
        std::set<QRgb> colours;
        for (int y = 0; y < image.height(); y += 2)
            for (int x = 0; x < image.width(); x += 2)
                colours.insert(image.pixel(x, y));
        QVERIFY2(colours.size() > 20, "the picture is nearly flat");
        const QString file = QDir(QCoreApplication::applicationDirPath())
                                 .filePath(QStringLiteral("advancedport.png"));
        QVERIFY(image.save(file));
        qInfo("saved %s", qPrintable(file));
    }

    void shouldKeepOptionsAndReadDamagedValuesAsOff_data()
    {
        QTest::addColumn<QString>("ini");
        QTest::addColumn<bool>("removeEcho");
        QTest::addColumn<int>("direction");
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        QTest::newRow("nothing stored: all off")
            << "" << false << int(DirectionControl::Off) << 0 << 0;
        QTest::newRow("kernel mode with delays")
            << "[adapter]\nremoveEcho=true\ndirection=kernel\ndelayBeforeSendMs="
               "4\ndelayAfterSendMs=2\n"
            << true << int(DirectionControl::Kernel) << 4 << 2;
        QTest::newRow("RTS by hand") << "[adapter]\ndirection=manual-rts\n"
                                     << false << int(DirectionControl::ManualRts) << 0 << 0;
        QTest::newRow("damaged values") << "[adapter]\nremoveEcho=maybe\ndirection="
                                           "sideways\ndelayBeforeSendMs=-5\ndelayAfterSendMs=lots\n"
                                        << false << int(DirectionControl::Off) << 0 << 0;
        QTest::newRow("delay beyond a second")
            << "[adapter]\ndirection=kernel\ndelayBeforeSendMs=99999\n"
            << false << int(DirectionControl::Kernel) << 1000 << 0;
    }
    void shouldKeepOptionsAndReadDamagedValuesAsOff()
    {
        QFETCH(QString, ini);
        QFETCH(bool, removeEcho);
        QFETCH(int, direction);
        QFETCH(int, before);
        QFETCH(int, after);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("tool.ini"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(ini.toUtf8());
        file.close();

        QSettings settings(path, QSettings::IniFormat);
        const AdapterOptions read = loadAdapterOptions(settings);
        QCOMPARE(read.removeEcho, removeEcho);
        QCOMPARE(int(read.direction), direction);
        QCOMPARE(read.delayBeforeSendMs, before);
        QCOMPARE(read.delayAfterSendMs, after);

        // What is saved reads back the same from a fresh look at the file.
        saveAdapterOptions(settings, read);
        QSettings again(path, QSettings::IniFormat);
        QVERIFY(loadAdapterOptions(again) == read);
    }

    void shouldReopenThePortWithTheConfirmedOptionsInTheWindow()
    {
        QTemporaryDir dir;
        {
            QFile comm(dir.filePath(QStringLiteral("comm.set")));
            QVERIFY(comm.open(QIODevice::WriteOnly));
            comm.write("5,9600\r\n");
        }
        SimProcess sim;
        QVERIFY(sim.start({QStringLiteral("--link"), dir.filePath(QStringLiteral("com5")),
                           QStringLiteral("--fixed"), QStringLiteral("--moisture"),
                           QStringLiteral("3120"), QStringLiteral("--temperature"),
                           QStringLiteral("-150"), QStringLiteral("--echo")}));
        MainWindow window(dir.path().toStdString());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(window.serialControl().portOpen());
        // The real driver requests: a pseudo-terminal refuses low latency, silently.
        QCOMPARE(window.serialControl().lowLatency(),
                 (LowLatencyOutcome{LowLatency::Refused, ENOTTY}));
        QVERIFY(window.findChildren<QMessageBox*>(QStringLiteral("adapterNotice")).isEmpty());
        // The line monitor's statistics line says which held, and follows the next open.
        auto* latency = window.openMonitor().findChild<QLabel*>(QStringLiteral("lblLatencyStatus"));
        QVERIFY(latency && latency->text().contains(QStringLiteral("ENOTTY")));
        auto* once = window.findChild<QPushButton*>(QStringLiteral("comDoOnce"));

        // Off by default: the echo reaches the reply box ahead of the reply.
        QTest::mouseClick(once, Qt::LeftButton);
        QTRY_COMPARE(window.text(Field::lblErrCounter), std::string("1"));
        QCOMPARE(window.text(Field::txtState), kRequestText + kReplyText);

        whenDialogOpens([](AdvancedPortDialog& d) {
            QVERIFY(!d.findChild<QCheckBox*>(QStringLiteral("removeEcho"))->isChecked());
            d.findChild<QCheckBox*>(QStringLiteral("removeEcho"))->setChecked(true);
            clickOk(d);
        });
        // From the menu, as the user opens it.
        QAction* entry = window.findChild<QAction*>(QStringLiteral("actAdvancedPort"));
        QVERIFY(entry && entry->text() == QStringLiteral("串口高级设置"));
        auto* tools = window.findChild<QMenu*>(QStringLiteral("menuTools"));
        QVERIFY(tools && tools->actions().contains(entry) && tools->menuAction()->isVisible());
        entry->trigger();
        QVERIFY(window.serialControl().portOpen());
        QVERIFY(loadAdapterOptions(
                    *std::make_unique<QSettings>(toolSettings().fileName(), QSettings::IniFormat))
                    .removeEcho);

        QTest::mouseClick(once, Qt::LeftButton);
        QTRY_COMPARE(window.text(Field::lblErrCounter), std::string("2"));
        QCOMPARE(window.text(Field::txtState), kReplyText);
        QCOMPARE(window.text(txtValue(0)), std::string("31.20"));
        QCOMPARE(window.text(txtValue(1)), std::string("-01.50"));

        // Cancel changes nothing.
        whenDialogOpens([](AdvancedPortDialog& d) {
            d.findChild<QCheckBox*>(QStringLiteral("removeEcho"))->setChecked(false);
            d.reject();
        });
        runAdvancedPortDialog(&window, window.serialControl());
        QVERIFY(window.serialControl().adapterOptions().removeEcho);

        // The kernel mode on a pseudo-terminal: refused, told once in a box that blocks
        // nothing, and the port still answers.
        whenDialogOpens([](AdvancedPortDialog& d) {
            auto* mode = d.findChild<QComboBox*>(QStringLiteral("direction"));
            mode->setCurrentIndex(mode->findData(int(DirectionControl::Kernel)));
            clickOk(d);
        });
        runAdvancedPortDialog(&window, window.serialControl());
        QTRY_COMPARE(window.findChildren<QMessageBox*>(QStringLiteral("adapterNotice")).size(), 1);
        auto* notice = window.findChild<QMessageBox*>(QStringLiteral("adapterNotice"));
        QVERIFY(notice->isVisible() && !notice->isModal());
        QVERIFY2(notice->text().contains(QStringLiteral("ENOTTY")), qPrintable(notice->text()));
        QCOMPARE(window.serialControl().directionInEffect(), DirectionControl::Off);
        QTest::mouseClick(once, Qt::LeftButton);
        QTRY_COMPARE(window.text(Field::lblErrCounter), std::string("3"));
        QCOMPARE(window.text(Field::txtState), kReplyText);

        // Reselecting the port with the same choice says nothing more.
        window.serialControl().setPortOpen(false);
        QVERIFY(window.serialControl().setPortOpen(true));
        QCoreApplication::processEvents();
        QCOMPARE(window.findChildren<QMessageBox*>(QStringLiteral("adapterNotice")).size(), 1);

        // A driver that grants low latency: the monitor says so after the next open.
        window.serialControl().setLineIoctlFactory(
            [](int) { return std::make_unique<GrantingDriver>(); });
        window.serialControl().setPortOpen(false);
        QVERIFY(window.serialControl().setPortOpen(true));
        QTRY_VERIFY2(!latency->text().contains(QStringLiteral("ENOTTY")),
                     qPrintable(latency->text()));
        QCOMPARE(window.serialControl().lowLatency().state, LowLatency::Held);
    }
};

QTEST_MAIN(TestAdvancedPortDialog)
#include "tst_advancedportdialog.moc"
