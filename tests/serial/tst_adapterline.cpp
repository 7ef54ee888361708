// What the serial control asks of a real adapter's driver, played through the ioctl seam on a
// pseudo-terminal: low latency where the driver accepts it and the port untouched and working
// where it refuses (ENOTTY, EINVAL, EPERM); the kernel RS-485 structure with the chosen flags and
// delays, undone at close; RTS by hand around each write with the drain after the bytes; a
// refused mode told once; and the echo of a request removed on the real receive path.
#include "ptypair.h"
#include "qtserial/qtserialcontrol.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <memory>
#include <sys/ioctl.h>

using Bytes = std::vector<std::uint8_t>;

namespace {

// The driver as a test plays it: what TIOCGSERIAL reports, which requests it refuses with which
// errno, and every request made, in order.
struct FakeDriver
{
    serial_struct serial{};
    int getSerialError = 0;
    int setSerialError = 0;
    int rs485Error = 0;
    int rtsError = 0;
    std::vector<serial_struct> serialSets;
    std::vector<serial_rs485> rs485Sets;
    std::vector<std::string> calls;
    std::function<void()> onDrain;
};

class FakeIoctl : public LineIoctl
{
public:
    explicit FakeIoctl(FakeDriver& d) : m_d(d) {}
    int getSerial(serial_struct& out) override
    {
        m_d.calls.push_back("get serial");
        if (m_d.getSerialError == 0)
            out = m_d.serial;
        return m_d.getSerialError;
    }
    int setSerial(const serial_struct& in) override
    {
        m_d.calls.push_back("set serial");
        m_d.serialSets.push_back(in);
        return m_d.setSerialError;
    }
    int getRs485(serial_rs485&) override { return m_d.rs485Error; }
    int setRs485(const serial_rs485& in) override
    {
        m_d.calls.push_back("rs485");
        m_d.rs485Sets.push_back(in);
        return m_d.rs485Error;
    }
    int setRts(bool on) override
    {
        m_d.calls.push_back(on ? "rts on" : "rts off");
        return m_d.rtsError;
    }
    int drain() override
    {
        m_d.calls.push_back("drain");
        if (m_d.onDrain)
            m_d.onDrain();
        return 0;
    }

private:
    FakeDriver& m_d;
};

const Bytes kRead{0x01, 0x03, 0x00, 0x00, 0x00, 0x02, 0xC4, 0x0B};
const Bytes kReply{0x01, 0x03, 0x04, 0x09, 0xE6, 0xFF, 0x38, 0x58, 0x7A};

// The serial control on COM5, a pty linked beside it, the driver played by the test.
struct Line
{
    QTemporaryDir dir;
    PtyPair pty;
    FakeDriver driver;
    QtSerialControl port{dir.path().toStdString()};
    std::vector<std::string> notices;
    int receives = 0;

    explicit Line(const AdapterOptions& options = {})
    {
        pty.linkAs(dir.path().toStdString(), "com5");
        port.setLineIoctlFactory([this](int) { return std::make_unique<FakeIoctl>(driver); });
        port.setAdapterNotice([this](const std::string& text) { notices.push_back(text); });
        port.setAdapterOptions(options);
        port.setCommPort(5);
        port.setSettings("9600,N,8,1");
        port.setOnComm([this] {
            if (port.commEvent() == CommEventCode::Receive)
                ++receives;
        });
    }
    // The port has read everything the far end wrote so far.
    bool taken()
    {
        const bool empty = QTest::qWaitFor(
            [&] {
                int waiting = -1;
                return ::ioctl(pty.slave(), FIONREAD, &waiting) == 0 && waiting == 0;
            },
            5000);
        QCoreApplication::processEvents();
        return empty;
    }
    bool open()
    {
        const bool opened = port.setPortOpen(true);
        QCoreApplication::processEvents(); // a notice is queued after the open
        return opened;
    }
    // A request goes out and a reply comes back: the port does its work.
    bool roundTrip()
    {
        port.setInBufferCount(0);
        port.setRThreshold(static_cast<std::int16_t>(kReply.size()));
        if (!port.output(kRead) || pty.read(kRead.size()) != kRead || !pty.write(kReply))
            return false;
        const int before = receives;
        if (!QTest::qWaitFor([&] { return receives > before; }, 5000))
            return false;
        Bytes got;
        return port.input(got) && got == kReply;
    }
};

AdapterOptions kernelMode(int before, int after)
{
    AdapterOptions o;
    o.direction = DirectionControl::Kernel;
    o.delayBeforeSendMs = before;
    o.delayAfterSendMs = after;
    return o;
}

AdapterOptions manualRts()
{
    AdapterOptions o;
    o.direction = DirectionControl::ManualRts;
    return o;
}

} // namespace

class TestAdapterLine : public QObject
{
    Q_OBJECT

private slots:
    void shouldAskForLowLatencyAndKeepThePortWhateverTheDriverSays_data()
    {
        QTest::addColumn<int>("getError");
        QTest::addColumn<int>("setError");
        QTest::addColumn<int>("driverFlags");
        QTest::addColumn<bool>("held");
        QTest::addColumn<int>("error");
        QTest::addColumn<int>("sets");

        QTest::newRow("accepted") << 0 << 0 << int(ASYNC_SKIP_TEST) << true << 0 << 1;
        QTest::newRow("already low latency") << 0 << 0 << int(ASYNC_LOW_LATENCY) << true << 0 << 0;
        QTest::newRow("no serial info at all, as a pty: ENOTTY")
            << ENOTTY << 0 << 0 << false << ENOTTY << 0;
        QTest::newRow("set refused: ENOTTY") << 0 << ENOTTY << 0 << false << ENOTTY << 1;
        QTest::newRow("set refused: EINVAL") << 0 << EINVAL << 0 << false << EINVAL << 1;
        QTest::newRow("set refused: EPERM") << 0 << EPERM << 0 << false << EPERM << 1;
    }
    void shouldAskForLowLatencyAndKeepThePortWhateverTheDriverSays()
    {
        QFETCH(int, getError);
        QFETCH(int, setError);
        QFETCH(int, driverFlags);
        QFETCH(bool, held);
        QFETCH(int, error);
        QFETCH(int, sets);

        Line line;
        QVERIFY(line.pty.ok());
        line.driver.serial.flags = driverFlags;
        line.driver.serial.baud_base = 24000000; // an FTDI chip's
        line.driver.serial.xmit_fifo_size = 256;
        line.driver.getSerialError = getError;
        line.driver.setSerialError = setError;
        QCOMPARE(line.port.lowLatency().state, LowLatency::NotTried);
        QSignalSpy opened(&line.port, &QtSerialControl::adapterOpened);

        QVERIFY(line.open());
        QCOMPARE(opened.count(), 1); // for whoever shows the outcome
        QCOMPARE(line.port.lowLatency().state, held ? LowLatency::Held : LowLatency::Refused);
        QCOMPARE(line.port.lowLatency().error, error);
        QCOMPARE(int(line.driver.serialSets.size()), sets);
        if (sets > 0) {
            // The flag added, every other field as the driver reported it.
            const serial_struct& s = line.driver.serialSets.front();
            QCOMPARE(s.flags, driverFlags | ASYNC_LOW_LATENCY);
            QCOMPARE(s.baud_base, 24000000);
            QCOMPARE(s.xmit_fifo_size, 256);
        }
        QVERIFY(line.notices.empty()); // silently, either way
        QVERIFY(line.port.portOpen());
        QVERIFY(line.roundTrip());
        QVERIFY(QString::fromStdString(lowLatencyText(line.port.lowLatency()))
                    .contains(held ? QStringLiteral("已启用")
                                   : QString::fromStdString(errnoName(error))));
    }

    void shouldSwitchKernelRs485OnWithTheChosenDelaysAndOffAtClose_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        QTest::newRow("no delays") << 0 << 0;
        QTest::newRow("5 ms before, 2 ms after") << 5 << 2;
        QTest::newRow("longest delays") << 1000 << 1000;
    }
    void shouldSwitchKernelRs485OnWithTheChosenDelaysAndOffAtClose()
    {
        QFETCH(int, before);
        QFETCH(int, after);
        Line line(kernelMode(before, after));
        QVERIFY(line.open());
        QCOMPARE(line.driver.rs485Sets.size(), std::size_t(1));
        const serial_rs485 on = line.driver.rs485Sets.front();
        // Enabled; RTS high while sending and low after it; the receiver off while sending.
        QVERIFY(on.flags & SER_RS485_ENABLED);
        QVERIFY(on.flags & SER_RS485_RTS_ON_SEND);
        QVERIFY(!(on.flags & SER_RS485_RTS_AFTER_SEND));
        QVERIFY(!(on.flags & SER_RS485_RX_DURING_TX));
        QCOMPARE(on.delay_rts_before_send, __u32(before));
        QCOMPARE(on.delay_rts_after_send, __u32(after));
        QCOMPARE(line.port.directionInEffect(), DirectionControl::Kernel);
        QVERIFY(line.notices.empty());
        QVERIFY(line.roundTrip());

        line.port.setPortOpen(false);
        QCOMPARE(line.driver.rs485Sets.size(), std::size_t(2));
        QCOMPARE(line.driver.rs485Sets.back().flags, __u32(0));
    }

    void shouldKeepThePortAndTellOnceWhenADirectionModeIsRefused_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("error");
        for (const auto& [mode, name] : {std::pair{DirectionControl::Kernel, "kernel"},
                                         std::pair{DirectionControl::ManualRts, "rts by hand"}}) {
            for (const auto& [error, code] :
                 {std::pair{ENOTTY, "ENOTTY"}, std::pair{EINVAL, "EINVAL"},
                  std::pair{EPERM, "EPERM"}})
                QTest::addRow("%s: %s", name, code) << int(mode) << error;
        }
    }
    void shouldKeepThePortAndTellOnceWhenADirectionModeIsRefused()
    {
        QFETCH(int, mode);
        QFETCH(int, error);
        AdapterOptions options = kernelMode(3, 3);
        options.direction = static_cast<DirectionControl>(mode);
        Line line(options);
        line.driver.rs485Error = error;
        line.driver.rtsError = error;

        QVERIFY(line.open());
        QVERIFY(line.port.portOpen());
        QCOMPARE(line.port.directionInEffect(), DirectionControl::Off);
        QCOMPARE(line.notices.size(), std::size_t(1));
        const QString notice = QString::fromStdString(line.notices.front());
        QVERIFY2(notice.contains(QString::fromStdString(errnoName(error))), qPrintable(notice));
        QVERIFY(notice.contains(QString::fromStdString(line.pty.slavePath())));

        // The port works without the mode, and no write tries it again.
        line.driver.calls.clear();
        QVERIFY(line.roundTrip());
        for (const std::string& call : line.driver.calls)
            QVERIFY2(call != "rts on" && call != "drain", call.c_str());

        // Reopening with the same choice says nothing more; choosing again does.
        line.port.setPortOpen(false);
        QVERIFY(line.open());
        QCOMPARE(line.notices.size(), std::size_t(1));
        line.port.setPortOpen(false);
        line.port.setAdapterOptions(options);
        QVERIFY(line.open());
        QCOMPARE(line.notices.size(), std::size_t(2));
    }

    void shouldRaiseRtsForEachWriteAndDropItOnlyAfterTheBytesLeft()
    {
        Line line(manualRts());
        Bytes atDrain;
        line.driver.onDrain = [&] { atDrain = line.pty.read(kRead.size(), 1000); };
        QVERIFY(line.open());
        QCOMPARE(line.driver.calls.back(), std::string("rts off")); // receiving at rest
        QCOMPARE(line.port.directionInEffect(), DirectionControl::ManualRts);

        for (int i = 0; i < 2; ++i) {
            line.driver.calls.clear();
            QVERIFY(line.port.output(kRead));
            QCOMPARE(line.driver.calls, (std::vector<std::string>{"rts on", "drain", "rts off"}));
            QCOMPARE(atDrain, kRead); // already on the line when the drain was asked for
        }
    }

    void shouldRemoveTheEchoOnTheReceivePathOnlyWhenChosen_data()
    {
        QTest::addColumn<bool>("removeEcho");
        QTest::newRow("去除回显 on") << true;
        QTest::newRow("去除回显 off") << false;
    }
    void shouldRemoveTheEchoOnTheReceivePathOnlyWhenChosen()
    {
        QFETCH(bool, removeEcho);
        AdapterOptions options;
        options.removeEcho = removeEcho;
        Line line(options);
        QVERIFY(line.open());
        line.port.setInBufferCount(0);
        line.port.setRThreshold(static_cast<std::int16_t>(kReply.size()));
        QVERIFY(line.port.output(kRead));
        QCOMPARE(line.pty.read(kRead.size()), kRead);

        // The echo in two reads, then the reply: a removed echo never counts towards the
        // threshold; a kept one is in the buffer ahead of the reply.
        QVERIFY(line.pty.write(Bytes(kRead.begin(), kRead.begin() + 5)));
        QVERIFY(line.taken());
        QCOMPARE(line.port.inBufferCount(), removeEcho ? 0u : 5u);
        QVERIFY(line.pty.write(Bytes(kRead.begin() + 5, kRead.end())));
        QVERIFY(line.taken());
        QCOMPARE(line.port.inBufferCount(), removeEcho ? 0u : 8u);
        QCOMPARE(line.receives, 0);
        QVERIFY(line.pty.write(kReply));
        QTRY_COMPARE(line.receives, 1);
        Bytes got;
        QVERIFY(line.port.input(got));
        Bytes expected = removeEcho ? Bytes{} : kRead;
        expected.insert(expected.end(), kReply.begin(), kReply.end());
        QCOMPARE(got, expected);
    }

    void shouldHandOnTheStartOfAnEchoThatNeverEnds()
    {
        AdapterOptions options;
        options.removeEcho = true;
        Line line(options);
        QVERIFY(line.open());
        line.port.setInBufferCount(0);
        line.port.setRThreshold(3);
        QVERIFY(line.port.output(kRead));
        QCOMPARE(line.pty.read(kRead.size()), kRead);
        QVERIFY(line.pty.write(Bytes(kRead.begin(), kRead.begin() + 3)));
        // Held while it may still be the echo, then given to the receive path as it came.
        QTRY_COMPARE(line.receives, 1);
        Bytes got;
        QVERIFY(line.port.input(got));
        QCOMPARE(got, Bytes(kRead.begin(), kRead.begin() + 3));
    }
};

QTEST_GUILESS_MAIN(TestAdapterLine)
#include "tst_adapterline.moc"
