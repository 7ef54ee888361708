// The Qt serial control on a real pseudo-terminal: the test holds the master side (the "device")
// and a descriptor of the slave side, whose termios shows what the control applied, and links
// the slave as com3 in a temporary program directory.
#include "ptypair.h"
#include "qtserial/qtserialcontrol.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <numeric>
#include <utility>

namespace {

// Yields n bytes that count up from first and wrap from 255 to 0, so sequence(4, 0xFE) is FE FF 00
// 01. A lost, doubled or swapped byte therefore shows up in a plain comparison of vectors.
std::vector<std::uint8_t> sequence(std::size_t n, std::uint8_t first = 0)
{
    std::vector<std::uint8_t> v(n);
    std::iota(v.begin(), v.end(), first);
    return v;
}

} // namespace

// Drives the control from the far end of the line. init() builds a new pty and link for each test,
// openControl() opens the control on it, and the test then writes or reads the master side while
// the event loop lets Qt do its part. The handlers append to m_events, and what they recorded is
// compared with the exact list expected, so an event too many fails a test just as a missing one
// does.
class TestQtSerialControl : public QObject
{
    Q_OBJECT

private:
    // One directory serves the whole run. Whatever a test adds to it besides com3 must be removed
    // by that test, because init() only replaces com3.
    QTemporaryDir m_dir;
    std::unique_ptr<PtyPair> m_pty;
    std::unique_ptr<QtSerialControl> m_control;
    // Codes in the order they were raised. init() empties the list; openControl() does not.
    std::vector<std::int16_t> m_events;
    // The nesting handler's state (setNestingHandler).
    bool m_nested = false;
    // True only while `inside` runs, which is how a second call can tell that the first has not
    // returned.
    bool m_inHandler = false;
    bool m_reentered = false;

    std::filesystem::path dir() const { return m_dir.path().toStdString(); }

    // A fresh pty linked as com3 and a control on port 3 that records every event code.
    bool openControl(std::string_view settings = "9600,N,8,1")
    {
        // The handler goes in before the port opens, so an event raised by the opening itself
        // would be recorded too. Port and settings must also come first, since an open control
        // refuses to change either.
        m_control = std::make_unique<QtSerialControl>(dir());
        m_control->setOnComm([this] { m_events.push_back(m_control->commEvent()); });
        return m_control->setCommPort(3) && m_control->setSettings(settings) &&
               m_control->setPortOpen(true);
    }
    int receiveEvents() const
    {
        // Counts Receive alone. An overrun or a removal in m_events leaves the number as it is, so
        // tests that must rule those out compare the whole list as well.
        return static_cast<int>(
            std::count(m_events.begin(), m_events.end(), CommEventCode::Receive));
    }
    // A handler that records every event and on its first call runs `inside`, which may run the
    // event loop as a modal box would; m_reentered tells whether it was called again meanwhile.
    void setNestingHandler(std::function<void()> inside)
    {
        // Replaces the recorder that openControl() installed, so it has to be called after
        // openControl(), which also creates the control it is set on.
        m_control->setOnComm([this, inside = std::move(inside)] {
            m_events.push_back(m_control->commEvent());
            // The flag latches: a single call made while m_inHandler is set keeps it true until
            // the next init(), whatever later calls find.
            m_reentered = m_reentered || m_inHandler;
            // exchange() returns the old value, so the first call sees false and goes on, and
            // every later one stops here with its event already recorded. Without this, the second
            // event would run `inside` again and write more bytes.
            if (std::exchange(m_nested, true))
                return;
            m_inHandler = true;
            inside();
            m_inHandler = false;
        });
    }

private slots:
    // Qt Test runs this before each test function and again for each data row, so no row inherits
    // a pty, a link or an event from the one before.
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_pty = std::make_unique<PtyPair>();
        QVERIFY(m_pty->ok());
        // create_symlink() throws if the name exists, and the link of the previous test is still
        // there, pointing to a pty that is gone. Removing a name that does not exist is no error,
        // which covers the first test.
        std::filesystem::remove(dir() / "com3");
        std::filesystem::create_symlink(m_pty->slavePath(), dir() / "com3");
        m_events.clear();
        m_nested = m_inHandler = m_reentered = false;
    }
    void cleanup()
    {
        // The control goes before the pty. In the other order it would still have the port open
        // while the device disappears, which is the case shouldCloseWhenTheDeviceGoesAway() sets
        // up on purpose.
        m_control.reset();
        m_pty.reset();
    }

    void shouldSendEveryByteValueUnchanged()
    {
        QVERIFY(openControl());
        // Raw line: no byte is translated, swallowed or taken as a control character.
        const std::vector<std::uint8_t> all = sequence(256);
        QVERIFY(m_control->output(all));
        // output() may return before the bytes have reached the far end, so this turns the event
        // loop until the count is right. Comparing the size first keeps a half-arrived block from
        // counting as a mismatch.
        QTRY_COMPARE(m_pty->received().size(), all.size());
        QCOMPARE(m_pty->received(), all);
    }

    void shouldKeepTheOrderOfWritesWhenTheDriverIsFull()
    {
        QVERIFY(openControl());
        // Nobody reads the far end: the driver fills up, takes part of a write, and Qt holds the
        // rest; a later write must queue behind it, and the transmit buffer refuses at last.
        std::vector<std::uint8_t> sent;
        // The bound of 100000 chunks, 6,400,000 bytes, only keeps the loop finite. The event loop
        // does not turn in here, so Qt gets no chance to pass on what it holds between two writes.
        for (int i = 0; i < 100000; ++i) {
            // Each chunk starts 7 higher than the last, modulo 256: chunk 0 is 0 to 63, chunk 1 is
            // 7 to 70. Neighbouring chunks thus differ, and two written in the wrong order would
            // be noticed.
            const std::vector<std::uint8_t> chunk = sequence(64, static_cast<std::uint8_t>(i * 7));
            // The refused chunk is not added to `sent`, so the comparison at the end also shows
            // that no part of it went out.
            if (!m_control->output(chunk))
                break;
            sent.insert(sent.end(), chunk.begin(), chunk.end());
        }
        QVERIFY(!sent.empty());
        QVERIFY2(sent.size() < 64u * 100000, "the transmit buffer never filled");
        // Now the far end is read while the event loop runs, and the held bytes follow in turn.
        // The longer timeout allows for the amount that has piled up.
        QTRY_COMPARE_WITH_TIMEOUT(m_pty->received().size(), sent.size(), 10000);
        QCOMPARE(m_pty->received(), sent);
        // A full driver is no fault of the line: the port stays open and raised nothing.
        QVERIFY(m_control->portOpen());
        QCOMPARE(m_events, std::vector<std::int16_t>{});
    }

    void shouldRaiseReceiveAtThreshold_data()
    {
        QTest::addColumn<int>("threshold");
        QTest::addColumn<QList<int>>("chunks");
        // The counts are running totals, not events per chunk: {0, 1} means none after the first
        // chunk and one altogether after the second.
        QTest::addColumn<QList<int>>("eventsAfterChunk");

        QTest::newRow("3 of 5 bytes: none yet") << 5 << QList<int>{3} << QList<int>{0};
        QTest::newRow("3 then 2 of 5 bytes: one") << 5 << QList<int>{3, 2} << QList<int>{0, 1};
        QTest::newRow("threshold 0: never") << 0 << QList<int>{1, 8, 20} << QList<int>{0, 0, 0};
        // With threshold 2 and nothing read, the buffer holds 1, 2 and 3 bytes after the three
        // arrivals. The second and the third each find at least 2 there, hence totals of 0, 1 and
        // 2.
        QTest::newRow("unread bytes still at threshold: again on each arrival")
            << 2 << QList<int>{1, 1, 1} << QList<int>{0, 1, 2};
        QTest::newRow("one chunk past the threshold: once") << 7 << QList<int>{9} << QList<int>{1};
    }
    void shouldRaiseReceiveAtThreshold()
    {
        QFETCH(int, threshold);
        QFETCH(QList<int>, chunks);
        QFETCH(QList<int>, eventsAfterChunk);

        QVERIFY(openControl());
        QVERIFY(m_control->setRThreshold(static_cast<std::int16_t>(threshold)));
        std::vector<std::uint8_t> sent;
        for (int i = 0; i < chunks.size(); ++i) {
            // Each chunk continues where the last one stopped: sizes 3 and 2 give 0 1 2 and then 3
            // 4. The whole input is one rising run, and a gap between chunks would be visible.
            const std::vector<std::uint8_t> chunk = sequence(
                static_cast<std::size_t>(chunks[i]), static_cast<std::uint8_t>(sent.size()));
            sent.insert(sent.end(), chunk.begin(), chunk.end());
            QVERIFY(m_pty->write(chunk));
            // The whole chunk has to be queued before the event loop turns. If Qt picked it up in
            // pieces, one chunk could count as several arrivals and raise more events than the row
            // allows.
            QVERIFY(m_pty->waitQueued(chunks[i]));
            // Once the bytes are in the buffer, their readyRead has been handled.
            QTRY_COMPARE(m_control->inBufferCount(), sent.size());
            QCOMPARE(receiveEvents(), eventsAfterChunk[i]);
        }
        // Both numbers agree only if nothing but Receive was raised.
        QCOMPARE(m_events.size(), static_cast<std::size_t>(receiveEvents()));
        std::vector<std::uint8_t> got;
        QVERIFY(m_control->input(got));
        QCOMPARE(got, sent);
        QCOMPARE(m_control->inBufferCount(), std::size_t{0});
    }

    void shouldLetTheHandlerReadRearmAndClose()
    {
        QVERIFY(openControl());
        std::vector<std::uint8_t> got;
        std::int16_t seen = CommEventCode::None;
        // Everything is done from inside the event: the handler empties the buffer, changes the
        // threshold that triggered it and closes the port, and the control must still be intact
        // when the handler returns.
        m_control->setOnComm([&] {
            seen = m_control->commEvent();
            m_control->input(got);
            m_control->setRThreshold(0);
            m_control->setPortOpen(false);
        });
        QVERIFY(m_control->setRThreshold(2));
        QVERIFY(m_pty->write({0x02, 0x03, 0x04}));
        QTRY_VERIFY(!got.empty());
        QCOMPARE(seen, CommEventCode::Receive);
        QCOMPARE(got, (std::vector<std::uint8_t>{0x02, 0x03, 0x04}));
        QVERIFY(!m_control->portOpen());
        // `got` still holds the three bytes from the handler, so the next check shows that input()
        // on a closed port empties the vector as well as returning false.
        QVERIFY(!m_control->input(got));
        QVERIFY(got.empty());
    }

    void shouldSeeBytesThatArriveWhileTheHandlerRunsAnEventLoop()
    {
        QVERIFY(openControl());
        QVERIFY(m_control->setRThreshold(2));
        setNestingHandler([this] {
            // As a modal box would: more bytes come while the event loop runs inside the
            // handler, and Qt reads them without a readyRead of their own.
            m_pty->write({0x03, 0x04});
            // Makes sure the bytes have arrived before the wait for an empty queue. Otherwise that
            // wait could succeed at once, before there was anything for Qt to read.
            QVERIFY(m_pty->slaveHasInput());
            QTRY_COMPARE(m_pty->slaveQueued(), 0);
        });
        QVERIFY(m_pty->write({0x01, 0x02}));
        // The first event belongs to 01 02. The second is for 03 04, which were taken in while the
        // handler was still busy, and it must come without further bytes arriving.
        QTRY_COMPARE(receiveEvents(), 2);
        // Their event waited for the handler's return.
        QVERIFY(!m_reentered);
        // Neither call of the handler reads, so all four bytes are still in the buffer.
        QCOMPARE(m_control->inBufferCount(), std::size_t{4});
        std::vector<std::uint8_t> got;
        QVERIFY(m_control->input(got));
        QCOMPARE(got, (std::vector<std::uint8_t>{0x01, 0x02, 0x03, 0x04}));
    }

    void shouldHandOutAtMostInputLenBytes()
    {
        QVERIFY(openControl());
        QVERIFY(m_control->setInputLen(3));
        QVERIFY(m_pty->write(sequence(5, 0x10)));
        QTRY_COMPARE(m_control->inBufferCount(), std::size_t{5});
        std::vector<std::uint8_t> got;
        QVERIFY(m_control->input(got));
        QCOMPARE(got, (std::vector<std::uint8_t>{0x10, 0x11, 0x12}));
        // A length of 0 means everything that is buffered. Of the five bytes 10 to 14, the first
        // read took three and this one gets the remaining two.
        QVERIFY(m_control->setInputLen(0));
        QVERIFY(m_control->input(got));
        QCOMPARE(got, (std::vector<std::uint8_t>{0x13, 0x14}));
    }

    void shouldDiscardBufferedAndPendingInput()
    {
        QVERIFY(openControl());
        QVERIFY(m_pty->write(sequence(4)));
        QTRY_COMPARE(m_control->inBufferCount(), std::size_t{4});
        // These bytes reach the driver but Qt has not read them yet (no event loop turn).
        QVERIFY(m_pty->write({0xEE, 0xEE}));
        QVERIFY(m_pty->slaveHasInput());
        // Clearing has to reach past the control's own buffer to the bytes still waiting in the
        // driver. If it did not, the two EE would turn up at the next turn of the event loop,
        // ahead of 01 02.
        QVERIFY(m_control->setInBufferCount(0));
        QCOMPARE(m_control->inBufferCount(), std::size_t{0});

        QVERIFY(m_pty->write({0x01, 0x02}));
        QTRY_COMPARE(m_control->inBufferCount(), std::size_t{2});
        std::vector<std::uint8_t> got;
        QVERIFY(m_control->input(got));
        QCOMPARE(got, (std::vector<std::uint8_t>{0x01, 0x02}));
    }

    void shouldKeepFirst1024BytesAndReportOverrun()
    {
        QVERIFY(openControl());
        const std::vector<std::uint8_t> sent = sequence(1100, 7);
        QVERIFY(m_pty->write(sent));
        // All 1100 bytes are queued before Qt reads any, and together they may raise just one
        // overrun.
        QVERIFY(m_pty->waitQueued(1100));
        QTRY_VERIFY(!m_events.empty());
        QCOMPARE(m_events, std::vector<std::int16_t>{CommEventCode::ReceiveOverrun});
        QCOMPARE(m_control->inBufferCount(), SerialControl::kReceiveBufferSize);

        std::vector<std::uint8_t> got;
        QVERIFY(m_control->input(got));
        // The newest 76 bytes are the ones dropped. Had the oldest been pushed out instead, the
        // result would begin with 83, the value at index 76, and not with 7.
        QCOMPARE(got, std::vector<std::uint8_t>(sent.begin(), sent.begin() + 1024));
        // Once read, the buffer takes bytes again.
        QVERIFY(m_pty->write({0xA1, 0xA2}));
        QTRY_COMPARE(m_control->inBufferCount(), std::size_t{2});
    }

    void shouldHandEveryChunkToTheObserverBesideTheBuffer_data()
    {
        QTest::addColumn<int>("threshold");
        QTest::addColumn<int>("bytes");
        QTest::addColumn<std::vector<std::int16_t>>("events");
        QTest::newRow("9 bytes, threshold 9: one receive event")
            << 9 << 9 << std::vector<std::int16_t>{CommEventCode::Receive};
        QTest::newRow("5 bytes below threshold 7: none") << 7 << 5 << std::vector<std::int16_t>{};
        QTest::newRow("1100 bytes: the buffer keeps 1024, the observer sees all")
            << 0 << 1100 << std::vector<std::int16_t>{CommEventCode::ReceiveOverrun};
    }
    void shouldHandEveryChunkToTheObserverBesideTheBuffer()
    {
        QFETCH(int, threshold);
        QFETCH(int, bytes);
        QFETCH(std::vector<std::int16_t>, events);

        // Keeps both directions apart and joins the chunks, so the test does not depend on how the
        // bytes were divided among the calls.
        struct Recorder : LineObserver
        {
            std::vector<std::uint8_t> read, written;
            void bytesRead(std::span<const std::uint8_t> b) override
            {
                read.insert(read.end(), b.begin(), b.end());
            }
            void bytesWritten(std::span<const std::uint8_t> b) override
            {
                written.insert(written.end(), b.begin(), b.end());
            }
        } recorder;
        QVERIFY(openControl());
        m_control->setLineObserver(&recorder);
        QVERIFY(m_control->setRThreshold(static_cast<std::int16_t>(threshold)));

        const std::vector<std::uint8_t> request{0x01, 0x03, 0x00, 0x00, 0x00, 0x02, 0xC4, 0x0B};
        QVERIFY(m_control->output(request));
        // Compared without a turn of the event loop: the observer has to be told of the written
        // bytes by the time output() returns.
        QCOMPARE(recorder.written, request);
        QCOMPARE(m_pty->read(request.size()), request);

        const std::vector<std::uint8_t> sent = sequence(std::size_t(bytes), 3);
        QVERIFY(m_pty->write(sent));
        QVERIFY(m_pty->waitQueued(bytes));
        QTRY_COMPARE(recorder.read.size(), sent.size());
        QCOMPARE(recorder.read, sent);
        // The receive path is what it is without an observer: same events, same bytes.
        QCOMPARE(m_events, events);
        std::vector<std::uint8_t> got;
        QVERIFY(m_control->input(got));
        // For 1100 bytes this is 1024, for 9 or 5 it is the full count, so one check serves the
        // overrun row and the short ones.
        const std::size_t kept = std::min(sent.size(), SerialControl::kReceiveBufferSize);
        QCOMPARE(got, std::vector<std::uint8_t>(sent.begin(), sent.begin() + std::ptrdiff_t(kept)));
        // The recorder ends with this function, while the control lives on until cleanup() and
        // must not keep a pointer to it.
        m_control->setLineObserver(nullptr);
    }

    void shouldCloseWhenTheDeviceGoesAway_data()
    {
        QTest::addColumn<bool>("slaveHeldElsewhere");
        QTest::addColumn<bool>("bytesPending");
        QTest::newRow("only the control holds the line") << false << false;
        QTest::newRow("another descriptor holds the line") << true << false;
        QTest::newRow("unread bytes when it goes") << false << true;
    }
    void shouldCloseWhenTheDeviceGoesAway()
    {
        QFETCH(bool, slaveHeldElsewhere);
        QFETCH(bool, bytesPending);
        QVERIFY(openControl());
        // PtyPair keeps a slave descriptor of its own. Closing it leaves the control as the sole
        // holder of the line; in the other row it stays open beside the control's.
        if (!slaveHeldElsewhere)
            m_pty->closeSlave();
        if (bytesPending) {
            QVERIFY(m_pty->write({1, 2, 3}));
            // Waits until the bytes are in the control's buffer, so the count of 0 at the end
            // shows that losing the device drops unread input.
            QTRY_COMPARE(m_control->inBufferCount(), std::size_t{3});
        }
        // Starts as true so that only a handler that ran and found the port closed can make it
        // false. The port must already be closed when the event is raised.
        bool openInHandler = true;
        m_control->setOnComm([&] {
            m_events.push_back(m_control->commEvent());
            openInHandler = m_control->portOpen();
        });
        m_pty->closeMaster();
        QTRY_VERIFY(!m_events.empty());
        QCOMPARE(m_events, std::vector<std::int16_t>{CommEventCode::DeviceRemoved});
        QVERIFY(!openInHandler);
        QVERIFY(!m_control->portOpen());
        QVERIFY(!m_control->output(std::vector<std::uint8_t>{1}));
        QCOMPARE(m_control->inBufferCount(), std::size_t{0});
    }

    void shouldRefuseToOpen_data()
    {
        QTest::addColumn<bool>("busy");
        QTest::newRow("device held by another control") << true;
        QTest::newRow("link to a missing device") << false;
    }
    void shouldRefuseToOpen()
    {
        QFETCH(bool, busy);
        QtSerialControl first(dir());
        QVERIFY(first.setCommPort(3));
        QVERIFY(first.setPortOpen(true));
        // The link itself exists and only its target does not, so the refusal comes from opening
        // the device, not from a lack of a com6 entry.
        if (!busy)
            std::filesystem::create_symlink(dir() / "missing-device", dir() / "com6");

        QtSerialControl second(dir());
        QVERIFY(second.setCommPort(busy ? 3 : 6));
        QVERIFY(!second.setPortOpen(true));
        QVERIFY(!second.portOpen());
        // The failed attempt must not disturb the control that already has the line.
        QVERIFY(first.portOpen());
        if (!busy)
            std::filesystem::remove(dir() / "com6");
    }

    void shouldApplySettingsOnOpenAndRefuseChangesWhileOpen()
    {
        QVERIFY(openControl("2400,N,8,1"));
        termios t{};
        // All descriptors of a terminal share one termios, so the test's own slave descriptor
        // shows what the control set through its own.
        QCOMPARE(::tcgetattr(m_pty->slave(), &t), 0);
        QCOMPARE(cfgetospeed(&t), speed_t(B2400));
        // The mask picks out data size, parity, stop bits and hardware flow control. Equality with
        // CS8 means 8 bits and all the others off.
        QCOMPARE(t.c_cflag & (CSIZE | PARENB | CSTOPB | CRTSCTS), tcflag_t(CS8));
        // With software flow control on, the driver would take 0x11 and 0x13 as commands and they
        // would be lost as data.
        QVERIFY(!(t.c_iflag & (IXON | IXOFF)));

        // While the port is open, new settings, another port number and a second open are all
        // refused, and the port number stays at 3.
        QVERIFY(!m_control->setSettings("19200,N,8,1"));
        QVERIFY(!m_control->setCommPort(4));
        QCOMPARE(m_control->commPort(), std::int16_t{3});
        QVERIFY(!m_control->setPortOpen(true));

        QVERIFY(m_control->setPortOpen(false));
        QVERIFY(!m_control->portOpen());
        // A pseudo-terminal forces 8 data bits and no parity, so only rate and stop bits show.
        QVERIFY(m_control->setSettings("19200,N,8,2"));
        QVERIFY(m_control->setPortOpen(true));
        QCOMPARE(::tcgetattr(m_pty->slave(), &t), 0);
        QCOMPARE(cfgetospeed(&t), speed_t(B19200));
        QVERIFY(t.c_cflag & CSTOPB);
    }

    void shouldValidateSettingsText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("2400,N,8,1") << "2400,N,8,1" << true;
        QTest::newRow("14400,N,8,1") << "14400,N,8,1" << true;
        QTest::newRow("9600,O,5,2") << "9600,O,5,2" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("rate only") << "9600" << false;
        QTest::newRow("three fields") << "9600,N,8" << false;
        QTest::newRow("trailing comma") << "9600,N,8,1," << false;
        QTest::newRow("rate 0") << "0,N,8,1" << false;
        QTest::newRow("negative rate") << "-9600,N,8,1" << false;
        QTest::newRow("rate beyond 32 bits") << "99999999999,N,8,1" << false;
        // The rate is written with two capital letters O, which a parser that stopped at the first
        // non-digit would read as 96.
        QTest::newRow("letters in rate") << "96OO,N,8,1" << false;
        QTest::newRow("blank before rate") << " 9600,N,8,1" << false;
        QTest::newRow("parity X") << "9600,X,8,1" << false;
        QTest::newRow("9 data bits") << "9600,N,9,1" << false;
        QTest::newRow("4 data bits") << "9600,N,4,1" << false;
        QTest::newRow("3 stop bits") << "9600,N,8,3" << false;
        QTest::newRow("1.5 stop bits") << "9600,N,8,1.5" << false;
    }
    void shouldValidateSettingsText()
    {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QtSerialControl control(dir());
        // No refused row contains 4800, so finding that rate after the open proves it came from
        // here and that the refused text changed nothing.
        QVERIFY(control.setSettings("4800,N,8,1"));
        QCOMPARE(control.setSettings(text.toStdString()), accepted);
        // A refused text leaves the earlier settings in force.
        QVERIFY(control.setCommPort(3));
        QVERIFY(control.setPortOpen(true));
        if (!accepted) {
            termios t{};
            QCOMPARE(::tcgetattr(m_pty->slave(), &t), 0);
            QCOMPARE(cfgetospeed(&t), speed_t(B4800));
        }
    }

    void shouldAcceptPreparationWhileClosed()
    {
        QtSerialControl control(dir());
        int calls = 0;
        control.setOnComm([&] { ++calls; });
        QVERIFY(control.setInputMode(InputMode::Binary));
        QVERIFY(control.setInputLen(0));
        QVERIFY(control.setInBufferCount(0));
        QVERIFY(control.setOutBufferCount(0));
        QVERIFY(control.setSThreshold(0));
        QVERIFY(control.setRThreshold(1));
        // 16 is the highest port accepted. 0 and 17 lie just outside the range, and refusing them
        // leaves 16 in place.
        QVERIFY(control.setCommPort(16));
        QVERIFY(!control.setCommPort(0));
        QVERIFY(!control.setCommPort(17));
        QCOMPARE(control.commPort(), std::int16_t{16});
        QVERIFY(!control.output(std::vector<std::uint8_t>{1, 2}));
        // Closing a port that is not open counts as success and raises no event.
        QVERIFY(control.setPortOpen(false));
        QVERIFY(!control.portOpen());
        QCOMPARE(calls, 0);
    }

    void shouldRefuseOutputBeyondTransmitBuffer()
    {
        QVERIFY(openControl());
        // One byte over the limit refuses the whole block. The 8 bytes that follow must be all
        // that arrives, so no part of the large block may have been queued.
        QVERIFY(!m_control->output(sequence(SerialControl::kTransmitBufferSize + 1)));
        QVERIFY(m_control->output(sequence(8)));
        QTRY_COMPARE(m_pty->received().size(), std::size_t{8});
    }
};

// Supplies a core application without a GUI, whose event loop the QTRY checks turn and the serial
// port relies on.
QTEST_GUILESS_MAIN(TestQtSerialControl)
#include "tst_qtserialcontrol.moc"
