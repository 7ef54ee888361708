// An FTDI adapter's latency timer in the port list's tooltip, read from a fake sysfs tree that
// QX_SYSFS_ROOT points at: the value shown, the udev hint only above 2 ms, and nothing for an
// adapter of another make or a value that is not a number.
#include "qtserial/portinfo.h"
#include "serial/latencytimer.h"

#include <QTemporaryDir>
#include <QTest>

#include <fstream>

namespace fs = std::filesystem;

class TestLatencyTimer : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_sys;
    QTemporaryDir m_program;

    fs::path sys() const { return fs::path(m_sys.path().toStdString()); }
    fs::path program() const { return fs::path(m_program.path().toStdString()); }

    // A usb-serial device as the kernel lists it: its driver, and the FTDI driver's attribute
    // when given.
    void addDevice(const std::string& name, const std::string& driver, const char* latency)
    {
        const fs::path dir = sys() / "bus/usb-serial/devices" / name;
        fs::create_directories(dir);
        fs::create_directories(sys() / "bus/usb-serial/drivers" / driver);
        fs::create_symlink(sys() / "bus/usb-serial/drivers" / driver, dir / "driver");
        if (latency)
            std::ofstream(dir / "latency_timer") << latency;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_sys.isValid() && m_program.isValid());
        addDevice("ttyUSB0", "ftdi_sio", "16\n");
        addDevice("ttyUSB1", "ftdi_sio", "1\n");
        addDevice("ttyUSB2", "ftdi_sio", "2\n");
        addDevice("ttyUSB3", "ftdi_sio", "3\n");
        addDevice("ttyUSB4", "ch341-uart", nullptr);
        addDevice("ttyUSB5", "ftdi_sio", "lots\n");
        qputenv("QX_SYSFS_ROOT", m_sys.path().toLocal8Bit());
    }

    void shouldReadTheTimerOfAnFtdiAdapterOnly_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<int>("ms"); // -1: none
        QTest::newRow("FTDI at its default") << "/dev/ttyUSB0" << 16;
        QTest::newRow("FTDI lowered to 1 ms") << "/dev/ttyUSB1" << 1;
        QTest::newRow("CH341: no such attribute") << "/dev/ttyUSB4" << -1;
        QTest::newRow("unreadable value") << "/dev/ttyUSB5" << -1;
        QTest::newRow("not a USB adapter") << "/dev/ttyS0" << -1;
        QTest::newRow("pseudo-terminal") << "/dev/pts/3" << -1;
    }
    void shouldReadTheTimerOfAnFtdiAdapterOnly()
    {
        QFETCH(QString, device);
        QFETCH(int, ms);
        const std::optional<int> got = ftdiLatencyTimer(device.toStdString());
        QCOMPARE(got.value_or(-1), ms);
    }

    // A comN link to a device file named like the adapter, so describePort finds it as on a
    // real machine and the tooltip is built the way the port list builds it.
    void shouldShowTheTimerAndTheHintAboveTwoMsInTheTooltip_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("shown"); // empty: no timer line at all
        QTest::addColumn<bool>("hint");
        QTest::newRow("16 ms: shown with the hint") << "ttyUSB0"
                                                    << "FTDI 延迟计时器 16 ms" << true;
        QTest::newRow("3 ms: shown with the hint") << "ttyUSB3"
                                                   << "FTDI 延迟计时器 3 ms" << true;
        QTest::newRow("2 ms: shown, no hint") << "ttyUSB2"
                                              << "FTDI 延迟计时器 2 ms" << false;
        QTest::newRow("1 ms: shown, no hint") << "ttyUSB1"
                                              << "FTDI 延迟计时器 1 ms" << false;
        QTest::newRow("CH341: nothing") << "ttyUSB4"
                                        << "" << false;
    }
    void shouldShowTheTimerAndTheHintAboveTwoMsInTheTooltip()
    {
        QFETCH(QString, device);
        QFETCH(QString, shown);
        QFETCH(bool, hint);
        const fs::path devices = program() / "dev";
        fs::create_directories(devices);
        const fs::path node = devices / device.toStdString();
        std::ofstream(node).put('\0');
        std::error_code ec;
        fs::remove(program() / "com5", ec);
        fs::create_symlink(node, program() / "com5");

        Identity root;
        const PortDescription d = describePort(5, program(), root, {});
        QCOMPARE(d.access, DeviceAccess::Available);
        const QStringList lines = QString::fromStdString(portToolTip(d)).split(QLatin1Char('\n'));
        const bool hasTimer = lines.filter(QStringLiteral("延迟计时器")).size() > 0;
        QCOMPARE(hasTimer, !shown.isEmpty());
        if (!shown.isEmpty())
            QVERIFY2(lines.contains(shown), qPrintable(lines.join(QLatin1Char('|'))));
        const QStringList udev = lines.filter(QStringLiteral("udev"));
        QCOMPARE(udev.size(), hint ? 1 : 0);
        if (hint)
            QVERIFY(udev.front().contains(QStringLiteral("1 ms")) &&
                    udev.front().contains(QStringLiteral("README")));
    }
};

QTEST_GUILESS_MAIN(TestLatencyTimer)
#include "tst_latencytimer.moc"
