// The search engine driven over a fake line with a clock of its own: devices at rates and
// stations, a gateway, garbled and chattering lines. Each row says what is on the line and what the
// results must list; the waits are checked against wire times worked out by hand.
#include "referenceframes.h"
#include "search/resulttable.h"
#include "search/searchengine.h"

#include <QtTest>

#include <algorithm>
#include <functional>

using Bytes = std::vector<std::uint8_t>;
using Rows = QStringList;

namespace {

enum class Behaviour
{
    Sensor,      // answers the address read and measurement reads to its station
    CorruptCrc,  // a sensor whose every reply has its last byte spoilt on the way
    RefuseReads, // a device of another kind: exception 02 to every read to its station
    Gateway,     // answers 0B for every station not in the list of sensors at its rate
    Chatter,     // after every request, a byte every millisecond for 300 ms
};

struct Device
{
    std::int32_t rate = 9600;
    std::uint8_t station = 1;
    Behaviour behaviour = Behaviour::Sensor;
    std::uint16_t moisture = 2534;    // 25.34 %
    std::uint16_t temperature = 2150; // 21.50 degrees
};
using Devices = std::vector<Device>;

// The reply one device gives to a frame heard at its rate, or nothing.
Bytes replyOf(const Device& d, const Bytes& frame, const Devices& all)
{
    const std::uint8_t to = frame[0];
    switch (d.behaviour) {
    case Behaviour::Sensor:
    case Behaviour::CorruptCrc: {
        Bytes r;
        if (to == 250)
            r = reference::withCrc({d.station, 3, 2, 0, d.station});
        else if (to == d.station)
            r = reference::withCrc({d.station, 3, 4, static_cast<std::uint8_t>(d.moisture >> 8),
                                    static_cast<std::uint8_t>(d.moisture),
                                    static_cast<std::uint8_t>(d.temperature >> 8),
                                    static_cast<std::uint8_t>(d.temperature)});
        if (!r.empty() && d.behaviour == Behaviour::CorruptCrc)
            r.back() ^= 0x40;
        return r;
    }
    case Behaviour::RefuseReads:
        return to == d.station ? reference::withCrc({to, 0x83, 0x02}) : Bytes{};
    case Behaviour::Gateway: {
        const bool behind = std::any_of(all.begin(), all.end(), [&](const Device& o) {
            return o.behaviour == Behaviour::Sensor && o.rate == d.rate &&
                   (o.station == to || to == 250);
        });
        return behind ? Bytes{} : reference::withCrc({to, 0x83, 0x0B});
    }
    case Behaviour::Chatter:
        return {};
    }
    return {};
}

// Several talking at once: a 0 bit from any driver wins, as on an open-collector line.
Bytes overlay(const std::vector<Bytes>& replies)
{
    Bytes out;
    for (const Bytes& r : replies) {
        if (r.size() > out.size())
            out.resize(r.size(), 0xFF);
        for (std::size_t i = 0; i < r.size(); ++i)
            out[i] &= r[i];
    }
    return out;
}

// Wire time in microseconds, 10 bits a character, worked out in floating point.
double wireUs(int chars, int rate)
{
    return chars * 10.0 * 1e6 / rate;
}

struct Sent
{
    std::int64_t at = 0;
    std::int32_t rate = 0;
    Bytes frame;
};

struct Chunk
{
    std::int64_t at = 0;
    Bytes bytes;
};

constexpr std::int64_t kTickUs = 10000;

// Runs a search to its end over the devices; `onStep` may cancel.
struct Run
{
    std::vector<Sent> sent;
    std::vector<std::int64_t> lastHeard; // per probe, the time of its last byte (or -1)
    std::int64_t end = 0;
    int rateChanges = 0;
    std::vector<SearchProgress> progress;
};

Run drive(SearchEngine& engine, const Devices& devices,
          const std::function<void(SearchEngine&, std::int64_t, const Run&)>& onStep = {})
{
    Run run;
    std::int64_t now = 0;
    std::int32_t lineRate = 0;
    std::vector<Chunk> pending;
    for (int guard = 0; guard < 100000; ++guard) {
        if (onStep)
            onStep(engine, now, run);
        run.progress.push_back(engine.progress(now));
        const SearchStep s = engine.step(now);
        switch (s.action) {
        case SearchStep::Action::SetRate:
            lineRate = s.rate;
            ++run.rateChanges;
            pending.clear();
            break;
        case SearchStep::Action::Send: {
            const Bytes frame(s.frame.begin(), s.frame.end());
            run.sent.push_back({now, lineRate, frame});
            run.lastHeard.push_back(-1);
            const std::int64_t heardAt =
                now + static_cast<std::int64_t>(wireUs(8, lineRate)) + 3000;
            std::vector<Bytes> replies;
            for (const Device& d : devices) {
                if (d.rate != lineRate)
                    continue;
                if (d.behaviour == Behaviour::Chatter) {
                    for (int ms = 1; ms <= 300; ++ms)
                        pending.push_back({now + ms * 1000, Bytes{0x55}});
                    continue;
                }
                Bytes r = replyOf(d, frame, devices);
                if (!r.empty())
                    replies.push_back(r);
            }
            if (!replies.empty()) {
                const Bytes heard = overlay(replies);
                pending.push_back(
                    {heardAt + static_cast<std::int64_t>(wireUs(int(heard.size()), lineRate)),
                     heard});
            }
            break;
        }
        case SearchStep::Action::Wait: {
            auto next =
                std::min_element(pending.begin(), pending.end(),
                                 [](const Chunk& a, const Chunk& b) { return a.at < b.at; });
            // The driver also wakes every 10 ms, as a window does for its progress bar.
            const std::int64_t wake = std::min(s.until, now + kTickUs);
            if (next != pending.end() && next->at <= wake) {
                now = std::max(now, next->at);
                const Bytes bytes = next->bytes;
                pending.erase(next);
                engine.received(bytes, now);
                if (!run.lastHeard.empty())
                    run.lastHeard.back() = now;
            } else {
                now = wake;
            }
            break;
        }
        case SearchStep::Action::Finished:
            run.end = now;
            return run;
        }
    }
    qFatal("the search never ended");
}

Rows rowsOf(const std::vector<SearchFinding>& findings)
{
    Rows rows;
    for (const SearchFinding& f : findings) {
        const ResultRow r = resultRow(f);
        QString row = QString::fromStdString(r.rate + " " + r.station + " " + r.answer);
        if (!r.moisture.empty())
            row += QString::fromStdString(" " + r.moisture + "/" + r.temperature);
        rows << row;
    }
    return rows;
}

SearchPlan plan(std::vector<std::int32_t> rates, bool scan = false, int first = 1, int last = 247,
                int allowance = 100)
{
    SearchPlan p;
    p.rates = std::move(rates);
    p.scanStations = scan;
    p.firstStation = first;
    p.lastStation = last;
    p.allowanceMs = allowance;
    return p;
}

const std::vector<std::int32_t> kFourRates{9600, 4800, 14400, 19200};

} // namespace

Q_DECLARE_METATYPE(Devices)
Q_DECLARE_METATYPE(SearchPlan)

class TestSearchEngine : public QObject
{
    Q_OBJECT

private slots:
    void findsWhatIsOnTheLine_data()
    {
        QTest::addColumn<SearchPlan>("plan");
        QTest::addColumn<Devices>("devices");
        QTest::addColumn<Rows>("rows");
        QTest::addColumn<int>("probes");

        QTest::newRow("one sensor at 113, 19200, found on the fourth rate with its values")
            << plan(kFourRates) << Devices{{19200, 113}} << Rows{"19200 113 地址应答 25.34/21.50"}
            << 5;
        QTest::newRow("negative temperature FF38 read as -2.00")
            << plan({9600}) << Devices{{9600, 2, Behaviour::Sensor, 2500, 0xFF38}}
            << Rows{"9600 2 地址应答 25.00/-2.00"} << 2;
        QTest::newRow("two sensors at 9600: garbled address read, then both by the scan")
            << plan({9600}, false, 1, 10) << Devices{{9600, 3}, {9600, 7}}
            << Rows{"9600 ? CRC错误", "9600 3 测量应答 25.34/21.50", "9600 7 测量应答 25.34/21.50"}
            << 1 + 10;
        QTest::newRow("collision at 4800 only: the scan runs at 4800, not at 9600")
            << plan({9600, 4800}, false, 1, 5) << Devices{{4800, 1}, {4800, 4}}
            << Rows{"4800 ? CRC错误", "4800 1 测量应答 25.34/21.50", "4800 4 测量应答 25.34/21.50"}
            << 2 + 5;
        QTest::newRow("a bad line: wrong CRC at the address read and at its station")
            << plan({9600}, true, 1, 8) << Devices{{9600, 5, Behaviour::CorruptCrc}}
            << Rows{"9600 ? CRC错误", "9600 5 CRC错误"} << 1 + 8;
        QTest::newRow("a device of another kind refuses the read: present, exception 02")
            << plan({19200}, true, 1, 12) << Devices{{19200, 9, Behaviour::RefuseReads}}
            << Rows{"19200 9 异常应答 02"} << 1 + 12;
        QTest::newRow("a gateway's 0B for the empty stations lists none of them")
            << plan({9600}, true, 1, 6) << Devices{{9600, 0, Behaviour::Gateway}, {9600, 4}}
            << Rows{"9600 4 地址应答 25.34/21.50", "9600 4 测量应答 25.34/21.50"} << 1 + 1 + 6;
        QTest::newRow("a gateway with nobody behind it: nothing found")
            << plan({9600}, true, 1, 6) << Devices{{9600, 0, Behaviour::Gateway}} << Rows{}
            << 1 + 6;
        QTest::newRow("nobody at any rate: four address reads, no scan")
            << plan(kFourRates) << Devices{} << Rows{} << 4;
        QTest::newRow("sensors at two rates: each found at its own")
            << plan(kFourRates) << Devices{{9600, 2}, {4800, 30, Behaviour::Sensor, 1000, 500}}
            << Rows{"9600 2 地址应答 25.34/21.50", "4800 30 地址应答 10.00/5.00"} << 6;
        QTest::newRow("a sensor at a rate not chosen stays unfound")
            << plan({9600, 4800}) << Devices{{19200, 1}} << Rows{} << 2;
        QTest::newRow("scan of 248-255 when asked: 249 found, and its answer to 250 does not fit")
            << plan({9600}, true, 248, 255) << Devices{{9600, 249}}
            << Rows{"9600 249 地址应答", "9600 249 测量应答 25.34/21.50", "9600 249 应答不符"}
            << 1 + 8;
    }
    void findsWhatIsOnTheLine()
    {
        QFETCH(SearchPlan, plan);
        QFETCH(Devices, devices);
        QFETCH(Rows, rows);
        QFETCH(int, probes);

        SearchEngine engine(plan);
        const Run run = drive(engine, devices);
        QCOMPARE(rowsOf(engine.findings()), rows);
        QCOMPARE(int(run.sent.size()), probes);
        QVERIFY(engine.finished());
        QVERIFY(!engine.cancelled());
    }

    // Every frame the search sends, checked against CRCs worked out bit by bit.
    void sendsTheFramesItShould()
    {
        SearchEngine engine(plan({9600, 19200}, true, 1, 2));
        const Run run = drive(engine, Devices{});
        QCOMPARE(run.sent.size(), std::size_t(6));
        const Bytes addressRead{0xFA, 0x03, 0x00, 0x00, 0x00, 0x01, 0x91, 0x81};
        QCOMPARE(run.sent[0].frame, addressRead);
        QCOMPARE(run.sent[0].rate, 9600);
        QCOMPARE(run.sent[1].frame, addressRead);
        QCOMPARE(run.sent[1].rate, 19200);
        const Bytes station1{0x01, 0x03, 0x00, 0x00, 0x00, 0x02, 0xC4, 0x0B};
        QCOMPARE(run.sent[2].frame, station1);
        QCOMPARE(run.sent[3].frame, reference::withCrc({2, 3, 0, 0, 0, 2}));
        QCOMPARE(run.sent[4].rate, 19200);
        QCOMPARE(run.sent[5].frame, reference::withCrc({2, 3, 0, 0, 0, 2}));
        // 9600, 19200, back to 9600 for the scan, then 19200.
        QCOMPARE(run.rateChanges, 4);
    }

    // The wait of one probe: request, normal reply and allowance. The address read's reply has 7
    // bytes, the measurement read's 9; the figures are worked out by hand and rounded up.
    void waitsRequestReplyAndAllowance_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("allowance");
        QTest::addColumn<qint64>("addressUs");
        QTest::addColumn<qint64>("measurementUs");
        // 15 characters = 150 bits, 17 characters = 170 bits.
        QTest::newRow("4800") << 4800 << 100 << qint64(31250 + 100000) << qint64(35417 + 100000);
        QTest::newRow("9600") << 9600 << 100 << qint64(15625 + 100000) << qint64(17709 + 100000);
        QTest::newRow("14400") << 14400 << 100 << qint64(10417 + 100000) << qint64(11806 + 100000);
        QTest::newRow("19200") << 19200 << 100 << qint64(7813 + 100000) << qint64(8855 + 100000);
        QTest::newRow("9600, allowance 20") << 9600 << 20 << qint64(35625) << qint64(37709);
        QTest::newRow("19200, allowance 2000")
            << 19200 << 2000 << qint64(2007813) << qint64(2008855);
    }
    void waitsRequestReplyAndAllowance()
    {
        QFETCH(int, rate);
        QFETCH(int, allowance);
        QFETCH(qint64, addressUs);
        QFETCH(qint64, measurementUs);

        SearchEngine engine(plan({rate}, true, 5, 6, allowance));
        const Run run = drive(engine, Devices{});
        QCOMPARE(run.sent.size(), std::size_t(3));
        QCOMPARE(run.sent[1].at - run.sent[0].at, addressUs);
        QCOMPARE(run.sent[2].at - run.sent[1].at, measurementUs);
        QCOMPARE(run.end - run.sent[2].at, measurementUs);
    }

    // A line that keeps talking after the wait: the next request waits for 3.5 characters of
    // silence after the last byte, not only for the wait.
    void keepsSilenceBetweenProbes()
    {
        SearchEngine engine(plan({9600}, true, 1, 2));
        const Run run = drive(engine, Devices{{9600, 0, Behaviour::Chatter}});
        QCOMPARE(run.sent.size(), std::size_t(3));
        const double silence = wireUs(3, 9600) + wireUs(1, 9600) / 2; // 3.5 characters
        for (std::size_t i = 0; i + 1 < run.sent.size(); ++i) {
            QVERIFY(run.lastHeard[i] > 0);
            QVERIFY2(run.sent[i + 1].at >= run.lastHeard[i] + silence,
                     qPrintable(QString("probe %1").arg(i)));
            QVERIFY(run.sent[i + 1].at <= run.lastHeard[i] + silence + 1);
        }
        // Chatter is something answering, with a wrong CRC, at every probe.
        QCOMPARE(rowsOf(engine.findings()),
                 (Rows{"9600 ? CRC错误", "9600 1 CRC错误", "9600 2 CRC错误"}));
    }

    // Cancelled in the middle of a probe's wait, the search stops at its next step: nothing more
    // is sent, and the line may be put back at once.
    void cancelStopsWithinOneProbe_data()
    {
        QTest::addColumn<int>("cancelAfterSends");
        QTest::newRow("during the first address read") << 1;
        QTest::newRow("during the scan") << 40;
    }
    void cancelStopsWithinOneProbe()
    {
        QFETCH(int, cancelAfterSends);
        SearchEngine engine(plan(kFourRates, true));
        std::int64_t cancelledAt = -1;
        const Run run =
            drive(engine, Devices{{9600, 3}}, [&](SearchEngine& e, std::int64_t now, const Run& r) {
                if (cancelledAt < 0 && int(r.sent.size()) == cancelAfterSends &&
                    now > r.sent.back().at) {
                    e.cancel();
                    cancelledAt = now;
                }
            });
        QVERIFY(cancelledAt > 0);
        QCOMPARE(int(run.sent.size()), cancelAfterSends);
        QCOMPARE(run.end, cancelledAt);
        QVERIFY(engine.cancelled());
        QVERIFY(engine.finished());
        QVERIFY(run.end - run.sent.back().at <= kTickUs);
    }

    // Progress names the probe under way; the time left starts at the sum of the planned waits,
    // only falls, and is 0 at the end.
    void reportsProgress()
    {
        SearchEngine engine(plan(kFourRates));
        const SearchProgress first = engine.progress(0);
        QCOMPARE(first.total, 4);
        QCOMPARE(first.done, 0);
        QCOMPARE(first.left, qint64(115625 + 131250 + 110417 + 107813));

        const Run run = drive(engine, Devices{});
        std::int64_t previous = first.left;
        bool saw14400 = false;
        for (const SearchProgress& p : run.progress) {
            QVERIFY(p.left <= previous);
            previous = p.left;
            saw14400 |= p.rate == 14400 && p.station == 250;
        }
        QVERIFY(saw14400);
        const SearchProgress last = engine.progress(run.end);
        QCOMPARE(last.done, 4);
        QCOMPARE(last.total, 4);
        QCOMPARE(last.left, qint64(0));

        // With the scan asked for, its probes are counted from the start.
        SearchEngine scan(plan({9600}, true));
        QCOMPARE(scan.progress(0).total, 1 + 247);
    }

    void refusesBadPlans_data()
    {
        QTest::addColumn<SearchPlan>("plan");
        QTest::addColumn<QString>("message");
        QTest::newRow("default") << SearchPlan{} << "";
        QTest::newRow("no rate") << plan({}) << "请至少选择一个波特率";
        QTest::newRow("2400") << plan({2400}) << "波特率只能是4800、9600、14400或19200";
        QTest::newRow("0-255 allowed") << plan({9600}, true, 0, 255) << "";
        QTest::newRow("256") << plan({9600}, true, 1, 256)
                             << "地址范围有误，应为0-255，且起始地址不大于结束地址";
        QTest::newRow("first above last")
            << plan({9600}, true, 9, 8) << "地址范围有误，应为0-255，且起始地址不大于结束地址";
        QTest::newRow("allowance 19")
            << plan({9600}, false, 1, 247, 19) << "设备响应时间有误，应为20-2000毫秒";
        QTest::newRow("allowance 2001")
            << plan({9600}, false, 1, 247, 2001) << "设备响应时间有误，应为20-2000毫秒";
        QTest::newRow("allowance 20 and 2000 allowed") << plan({9600}, false, 1, 247, 20) << "";
    }
    void refusesBadPlans()
    {
        QFETCH(SearchPlan, plan);
        QFETCH(QString, message);
        QCOMPARE(QString::fromUtf8(planError(plan).data(), qsizetype(planError(plan).size())),
                 message);
    }

    void putsTheCurrentRateFirst()
    {
        const std::vector<std::int32_t> chosen{4800, 9600, 14400, 19200};
        QCOMPARE(rateOrder(chosen, 14400), (std::vector<std::int32_t>{14400, 4800, 9600, 19200}));
        QCOMPARE(rateOrder(chosen, 2400), chosen);
        const std::vector<std::int32_t> two{19200, 4800};
        QCOMPARE(rateOrder(two, 9600), two);
    }

    void writesTheResultsAsCsv()
    {
        SearchEngine engine(plan({9600}, false, 1, 4));
        drive(engine, Devices{{9600, 3}, {9600, 4, Behaviour::Sensor, 100, 0xFFFF}});
        const auto hex = [](const Bytes& b) {
            const std::string text = reference::formatHexText(b);
            return QString::fromStdString(text.substr(0, text.size() - 1));
        };
        const Bytes garbled =
            overlay({reference::withCrc({3, 3, 2, 0, 3}), reference::withCrc({4, 3, 2, 0, 4})});
        QCOMPARE(QString::fromStdString(resultsCsv(engine.findings())),
                 QString("波特率,地址,应答,水分(%),温度(℃),应答字节\r\n"
                         "9600,?,CRC错误,,,%1\r\n"
                         "9600,3,测量应答,25.34,21.50,%2\r\n"
                         "9600,4,测量应答,1.00,-0.01,%3\r\n")
                     .arg(hex(garbled), hex(reference::withCrc({3, 3, 4, 0x09, 0xE6, 0x08, 0x66})),
                          hex(reference::withCrc({4, 3, 4, 0x00, 0x64, 0xFF, 0xFF}))));
    }
};

QTEST_APPLESS_MAIN(TestSearchEngine)
#include "tst_searchengine.moc"
