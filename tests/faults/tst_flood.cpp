// A flood on the line while the window polls every 50 ms: a thread pours 10 MB of random bytes
// into the far end of COM5 as fast as the line takes them (and drains the requests the tool
// sends). The tool keeps at most its 1024-byte receive buffer: txtState never shows more than
// 1024 bytes, memory does not grow with the flood, ticks keep counting and sending, clicks on
// 停止 and 循环 are handled in the middle of it, and once the line is quiet the next read is
// answered and shown as always. The seed of the bytes is printed; QX_FAULTS_LONG=1 pours
// 100 MB.
#include "faultrun.h"
#include "modalcloser.h"
#include "ptypair.h"
#include "windowrig.h"

#include <QPlainTextEdit>
#include <QtTest>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <unistd.h>

namespace {

// 10 MB; 100 MB in the long variant.
const std::size_t kFloodBytes = (faults::longRun() ? 100u : 10u) * 1024 * 1024;
constexpr long kRssGrowthBound = 8 * 1024; // KiB

// Resident memory of this process in KiB, from /proc/self/status.
long residentKiB()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmRSS:"))
            return std::stol(line.substr(6));
    return -1;
}

constexpr bool kUnderAsan =
#if defined(__SANITIZE_ADDRESS__)
    true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    true;
#else
    false;
#endif
#else
    false;
#endif

// The far end of the line: pours the flood into the master side and counts the bytes the tool
// writes to it. Its own slave descriptor stays open, so the line never hangs up.
class Flood
{
public:
    Flood() = default;
    ~Flood() { stop(); }
    Flood(const Flood&) = delete;
    Flood& operator=(const Flood&) = delete;

    bool linkAs(const QString& link) const
    {
        const std::filesystem::path path = link.toStdString();
        return m_pty.linkAs(path.parent_path(), path.filename().string());
    }

    void start(std::uint32_t seed)
    {
        m_thread = std::thread([this, seed] { pour(seed); });
    }
    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }

    std::size_t written() const { return m_written; }
    std::size_t heard() const { return m_heard; }
    bool done() const { return m_done; }

    // After the flood: reads `count` bytes with a deadline, writes a reply.
    std::vector<std::uint8_t> read(std::size_t count) { return m_pty.read(count); }
    bool write(const std::vector<std::uint8_t>& bytes) { return m_pty.write(bytes); }
    // Takes in what the tool wrote so far.
    void drain() { m_pty.received(); }

private:
    void pour(std::uint32_t seed)
    {
        std::mt19937 rng(seed);
        std::vector<std::uint8_t> chunk(4096);
        std::size_t filled = 0, offset = 0;
        while (!m_stop && m_written < kFloodBytes) {
            if (offset == filled) {
                for (auto& b : chunk)
                    b = static_cast<std::uint8_t>(rng());
                filled = std::min(chunk.size(), kFloodBytes - m_written);
                offset = 0;
            }
            pollfd p{m_pty.master(), POLLIN | POLLOUT, 0};
            if (::poll(&p, 1, 100) <= 0)
                continue;
            if (p.revents & POLLIN) {
                std::uint8_t in[512];
                const ssize_t n = ::read(m_pty.master(), in, sizeof in);
                if (n > 0)
                    m_heard += static_cast<std::size_t>(n);
            }
            if (p.revents & POLLOUT) {
                const ssize_t n = ::write(m_pty.master(), chunk.data() + offset, filled - offset);
                if (n > 0) {
                    offset += static_cast<std::size_t>(n);
                    m_written += static_cast<std::size_t>(n);
                }
            }
        }
        m_done = true;
    }

    PtyPair m_pty;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_done{false};
    std::atomic<std::size_t> m_written{0};
    std::atomic<std::size_t> m_heard{0};
};

} // namespace

class TestFlood : public QObject
{
    Q_OBJECT

private slots:
    void floodWhilePollingKeepsTheToolBoundedAndResponsive()
    {
        WindowRig rig;
        Flood line;
        QVERIFY(line.linkAs(rig.com5()));
        ModalCloser closer;
        QVERIFY(rig.open());
        QVERIFY(rig.window().serialControl().portOpen());

        // What the flood makes of txtState and of memory, watched on every change.
        qsizetype longestState = 0;
        auto* state = rig.find<QPlainTextEdit>(QStringLiteral("txtState"));
        connect(state, &QPlainTextEdit::textChanged, this,
                [&] { longestState = std::max(longestState, state->toPlainText().size()); });
        long peakKiB = 0;
        QTimer sampler;
        connect(&sampler, &QTimer::timeout, this,
                [&] { peakKiB = std::max(peakKiB, residentKiB()); });

        rig.startPolling(QStringLiteral("50"));
        QTRY_VERIFY(rig.counter() >= 3);
        const long startKiB = residentKiB();
        const int eventsBefore = rig.recvCount();
        sampler.start(10);
        line.start(faults::runSeed("floodWhilePollingKeepsTheToolBoundedAndResponsive"));

        // In the middle of it a user stops and restarts the polling.
        QTRY_VERIFY_WITH_TIMEOUT(line.written() >= kFloodBytes / 4, 120000);
        rig.click(QStringLiteral("cmdStopOnce"));
        QVERIFY(!rig.timer()->isActive());
        rig.click(QStringLiteral("cmdOneM"));
        QVERIFY(rig.timer()->isActive());
        QCOMPARE(rig.text(Field::lblCounter), std::string("1"));
        const std::size_t heardAtRestart = line.heard();
        QTRY_VERIFY_WITH_TIMEOUT(rig.counter() >= 4, 10000);
        const bool restartedDuringFlood = !line.done();

        QTRY_VERIFY_WITH_TIMEOUT(line.done(), 240000);
        sampler.stop();
        peakKiB = std::max(peakKiB, residentKiB());
        qInfo("flood of %zu bytes: %d events, %zu request bytes heard, txtState at most %lld "
              "characters, memory %ld KiB before, %ld KiB at the peak",
              line.written(), rig.recvCount() - eventsBefore, line.heard(),
              static_cast<long long>(longestState), startKiB, peakKiB);

        QCOMPARE(line.written(), kFloodBytes);
        QVERIFY(restartedDuringFlood);
        QVERIFY(line.heard() >= heardAtRestart + 3 * 8); // the ticks sent their requests
        QVERIFY(longestState > 0);
        QVERIFY2(longestState <= 3 * 1024, "more than the receive buffer was shown");
        if (kUnderAsan)
            qInfo("memory bound not checked: AddressSanitizer keeps freed memory in quarantine");
        else
            QVERIFY2(peakKiB - startKiB < kRssGrowthBound, "memory grew with the flood");
        QCOMPARE(closer.count(), 0);

        // The line is quiet again: a single read is answered and shown as always.
        rig.click(QStringLiteral("cmdStopOnce"));
        QTRY_VERIFY(rig.window().serialControl().inBufferCount() < 1024);
        line.drain();
        rig.click(QStringLiteral("comDoOnce"));
        QCOMPARE(line.read(8), (std::vector<std::uint8_t>{1, 3, 0, 0, 0, 2, 0xC4, 0x0B}));
        QVERIFY(line.write({0x01, 0x03, 0x04, 0x09, 0xE6, 0x08, 0x66, 0x9F, 0xB2}));
        QTRY_COMPARE(rig.text(txtValue(1)), std::string("21.50"));
        QCOMPARE(rig.text(txtValue(0)), std::string("25.34"));
        QCOMPARE(QString::fromStdString(rig.text(Field::txtState)),
                 QStringLiteral(" 01 03 04 09 E6 08 66 9F B2"));
        QCOMPARE(rig.frontLamp(), QStringLiteral("imgConnected"));
    }
};

QTEST_MAIN(TestFlood)
#include "tst_flood.moc"
