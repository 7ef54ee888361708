// The ring and the spans the plot gets from it: when the line breaks, what the ring keeps past
// its capacity, finding times, and decimation checked against a plain scan of the same points.
#include "trend/decimate.h"
#include "trend/trendring.h"

#include <QtTest>

#include <cmath>
#include <random>

using trend::TrendRing;
using trend::TrendSample;

namespace {

// Fills a TrendRing with made-up points and checks what it keeps, where it marks a gap, how it
// finds times, and what trend::decimate hands to the plot from it. Times go in as milliseconds and
// registers as raw counts; the plot gets seconds and hundredths, with a NaN value where the line
// breaks. The last test compares decimate with a plain loop over the same ring, so the expected
// figures do not depend on the code under test. This helper makes a point of station 1.
TrendSample sample(std::int64_t t, std::uint16_t m, std::uint16_t temp = 2150)
{
    return TrendSample{t, 1, m, temp};
}

} // namespace

class TestTrendRing : public QObject
{
    Q_OBJECT

private slots:
    void shouldBreakTheLineAfterMoreThanThreeIntervals_data()
    {
        QTest::addColumn<qint64>("previous");
        QTest::addColumn<qint64>("time");
        QTest::addColumn<qint64>("interval");
        QTest::addColumn<bool>("gap");
        QTest::newRow("one interval") << 1000LL << 1050LL << 50LL << false;
        // 1150 - 1000 is exactly 3 * 50, and the limit itself still joins the line.
        QTest::newRow("two replies lost: exactly three intervals")
            << 1000LL << 1150LL << 50LL << false;
        QTest::newRow("three intervals and 1 ms") << 1000LL << 1151LL << 50LL << true;
        QTest::newRow("unplugged for 10 s at 1 s") << 0LL << 10000LL << 1000LL << true;
        // Without an interval there is no limit to compare with. Taking 3 * 0 as the limit would
        // break the line at each later point.
        QTest::newRow("no polling interval yet") << 0LL << 600000LL << 0LL << false;
        QTest::newRow("same millisecond") << 5LL << 5LL << 50LL << false;
    }
    void shouldBreakTheLineAfterMoreThanThreeIntervals()
    {
        QFETCH(qint64, previous);
        QFETCH(qint64, time);
        QFETCH(qint64, interval);
        QFETCH(bool, gap);
        TrendRing ring;
        ring.add(sample(previous, 1), interval);
        ring.add(sample(time, 2), interval);
        QCOMPARE(ring.at(1).startsSegment, gap);
        // The first point has nothing before it, so it does not count as following a gap.
        QVERIFY(!ring.at(0).startsSegment);
    }

    void shouldDropTheOldestBlockPastItsCapacity()
    {
        TrendRing ring(2 * TrendRing::kBlockPoints);
        // Enough to fill the ring several times over; the odd 17 leaves the newest block partly
        // filled.
        const std::size_t total = 5 * TrendRing::kBlockPoints + 17;
        for (std::size_t i = 0; i < total; ++i)
            ring.add(sample(static_cast<std::int64_t>(i) * 50, static_cast<std::uint16_t>(i)), 50);
        // Full means two blocks; each time it is full a whole block goes and the rest stays.
        QCOMPARE(ring.size(), TrendRing::kBlockPoints + 17);
        // 5 blocks + 17 added less 1 block + 17 kept is four whole blocks dropped.
        QCOMPARE(ring.dropped(), std::uint64_t(total - ring.size()));
        // The register has 16 bits, so the running number stored in it wraps at 65536.
        QCOMPARE(std::size_t(ring.back().moistureRegister), (total - 1) % 65536);
        // Index 0 is the oldest point still held, so point i was added as number dropped + i.
        for (std::size_t i = 0; i < ring.size(); ++i)
            QCOMPARE(ring.at(i).timeMs, static_cast<std::int64_t>(total - ring.size() + i) * 50);
    }

    void shouldHoldTimeWhenTheClockIsSetBack()
    {
        TrendRing ring;
        ring.add(sample(10000, 1), 50);
        ring.add(sample(4000, 2), 50);
        // The earlier time is raised to that of the point before it. Times in the ring therefore
        // never run backwards, and equal ones are possible.
        QCOMPARE(ring.at(1).timeMs, std::int64_t(10000));
        QCOMPARE(ring.at(1).startsSegment, false);
        QCOMPARE(ring.at(1).moistureRegister, std::uint16_t(2)); // the value still counts
    }

    void shouldFindTimes()
    {
        TrendRing ring;
        // Two points share 300 to fix which of them a search returns.
        for (int t : {100, 200, 300, 300, 400})
            ring.add(sample(t, 1), 100);
        QCOMPARE(ring.lowerBound(0), std::size_t(0));
        // The first of the two equal times. 301 then skips both and gives 4.
        QCOMPARE(ring.lowerBound(300), std::size_t(2));
        QCOMPARE(ring.lowerBound(301), std::size_t(4));
        // Past the last point the result is size(), which is not a valid index for at().
        QCOMPARE(ring.lowerBound(401), std::size_t(5));
        // 240 is 40 from 200 and 60 from 300, so index 1 wins.
        QCOMPARE(ring.nearest(240), std::size_t(1));
        QCOMPARE(ring.nearest(260), std::size_t(2));
        QCOMPARE(ring.nearest(-5), std::size_t(0));
        QCOMPARE(ring.nearest(9999), std::size_t(4));
        // An empty ring also answers 0, so a caller must look at size() before using the index.
        QCOMPARE(TrendRing().nearest(5), std::size_t(0));
    }

    void shouldHandAFewPointsGivingEveryPointWhenTheyFit()
    {
        TrendRing ring;
        // -26 is stored as 65510 and must come back as -0.26, while 30000 stays positive and
        // becomes 300.
        const std::int32_t temps[] = {2150, -26, 30000, 0};
        for (int i = 0; i < 4; ++i)
            ring.add(
                TrendSample{1000LL * i, 1, static_cast<std::uint16_t>(100 + i),
                            static_cast<std::uint16_t>(temps[i] < 0 ? temps[i] + 65536 : temps[i])},
                1000);
        const auto span = trend::decimate(ring, 0, 3000, 1000);
        // Keys are seconds, so 3000 ms becomes 3. The vectors are compared without tolerance.
        QCOMPARE(span.moisture.keys, (std::vector<double>{0, 1, 2, 3}));
        QCOMPARE(span.moisture.values, (std::vector<double>{1.00, 1.01, 1.02, 1.03}));
        QCOMPARE(span.temperature.values, (std::vector<double>{21.5, -0.26, 300, 0}));
        QCOMPARE(span.temperatureStats.count, std::size_t(4));
        QCOMPARE(span.temperatureStats.min, -0.26);
        QCOMPARE(span.temperatureStats.max, 300.0);
        QCOMPARE(span.temperatureStats.mean, (21.5 - 0.26 + 300 + 0) / 4);
    }

    void shouldBreakTheHandedLineAtEachGap()
    {
        TrendRing ring;
        for (int i = 0; i < 10; ++i)
            ring.add(sample(i * 50, 500), 50);
        // The last point before the gap is at 450 ms, and 10000 - 450 is far over the limit of
        // 150.
        for (int i = 0; i < 10; ++i)
            ring.add(sample(10000 + i * 50, 600), 50); // 9.5 s unplugged
        const auto span = trend::decimate(ring, 0, 10450, 2000);
        const auto& v = span.moisture.values;
        QCOMPARE(std::count_if(v.begin(), v.end(), [](double x) { return std::isnan(x); }), 1);
        // NaN is not equal even to itself, so std::find could not locate it. The count above makes
        // sure that there is one before its neighbours are read.
        const auto nan = std::find_if(v.begin(), v.end(), [](double x) { return std::isnan(x); });
        QCOMPARE(*(nan - 1), 5.0);
        QCOMPARE(*(nan + 1), 6.0);
        // All 20 points count; the NaN that marks the break does not.
        QCOMPARE(span.moistureStats.count, std::size_t(20));
    }

    // A day of points with random gaps, seen through spans of every size: what the plot gets is
    // what a plain scan of the same points says.
    void shouldKeepExtremesStatsAndGapsOfAnySpan_data()
    {
        QTest::addColumn<qint64>("from");
        QTest::addColumn<qint64>("to");
        QTest::addColumn<int>("columns");
        QTest::newRow("all at 1000 px") << 0LL << 86400000LL << 1000;
        QTest::newRow("one hour at 700 px") << 3600000LL << 7200000LL << 700;
        QTest::newRow("ten minutes at 1000 px") << 40000000LL << 40600000LL << 1000;
        // At 50 ms a minute holds about 1200 points, hardly more than one for each column, whereas
        // the whole day has well over a thousand per column.
        QTest::newRow("one minute at 1000 px") << 80000000LL << 80060000LL << 1000;
        QTest::newRow("before the first point") << -5000LL << -1LL << 100;
    }
    void shouldKeepExtremesStatsAndGapsOfAnySpan()
    {
        QFETCH(qint64, from);
        QFETCH(qint64, to);
        QFETCH(int, columns);
        // Built once and shared by all rows, since filling it takes over a million add calls. No
        // row may change it.
        static TrendRing ring = [] {
            TrendRing r;
            // A fixed seed gives the same points on each run, so a failure can be repeated.
            std::mt19937 rng(7);
            std::int64_t t = 0;
            std::int32_t m = 2500;
            while (t <= 86400000) {
                r.add(sample(t, static_cast<std::uint16_t>(m),
                             static_cast<std::uint16_t>((m * 7) % 65536)),
                      50);
                // A random step of -10 to 10. The cast comes before the subtraction because rng()
                // is unsigned and would wrap below zero.
                m = std::clamp<std::int32_t>(m + static_cast<int>(rng() % 21) - 10, 0, 10000);
                t += rng() % 20000 == 0 ? 60000 : 50; // now and then a minute unplugged
            }
            return r;
        }();

        const auto span = trend::decimate(ring, from, to, columns);
        // The plain scan.
        std::size_t count = 0;
        double lo = 1e9;
        double hi = -1e9;
        double sum = 0;
        int breaks = 0;
        bool seen = false;
        for (std::size_t i = 0; i < ring.size(); ++i) {
            const auto& p = ring.at(i);
            // Both ends of the span belong to it.
            if (p.timeMs < from || p.timeMs > to)
                continue;
            const double v = p.moistureRegister / 100.0;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
            sum += v;
            ++count;
            // A gap mark on the first point inside the span refers to a point outside it, so it is
            // no break between two counted points.
            if (p.startsSegment && seen)
                ++breaks;
            seen = true;
        }
        QCOMPARE(span.moistureStats.count, count);
        if (count == 0) {
            QVERIFY(span.moisture.keys.size() <= 2); // only the neighbours that carry the line
            return;
        }
        QCOMPARE(span.moistureStats.min, lo);
        QCOMPARE(span.moistureStats.max, hi);
        // A tolerance, because decimate may add the values in another order and round differently.
        QVERIFY(std::abs(span.moistureStats.mean - sum / count) < 1e-9);
        const auto& vals = span.moisture.values;
        const auto nans =
            std::count_if(vals.begin(), vals.end(), [](double x) { return std::isnan(x); });
        // Gaps inside the span, plus at most one on each side where a neighbour lies over a gap.
        QVERIFY2(nans >= breaks && nans <= breaks + 2, qPrintable(QString::number(nans)));
        // Room for a lowest and a highest point per column, two spare columns and two more points
        // per break: 2004 plus 2 * nans at 1000 columns.
        QVERIFY(span.moisture.keys.size() <= std::size_t(2 * (columns + 2) + 2 * nans));
        QVERIFY(std::is_sorted(span.moisture.keys.begin(), span.moisture.keys.end()));
        // Searched for by exact equality, so thinning must hand over real points and not averages,
        // or a short peak would vanish from the plot.
        QVERIFY(std::find(vals.begin(), vals.end(), lo) != vals.end());
        QVERIFY(std::find(vals.begin(), vals.end(), hi) != vals.end());
    }
};

QTEST_APPLESS_MAIN(TestTrendRing)
#include "tst_trendring.moc"
