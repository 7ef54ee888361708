// The limits of the trend's time axis: how far a wanted view is narrowed, widened and moved,
// with the points held from 1000 s to 4600 s and the widest view an hour.
#include "trend/timeview.h"

#include <QtTest>

#include <limits>

using trend::TimeView;

// Checks trend::limitView, which first brings the width between one second and the widest view,
// then moves the middle onto the held points, and falls back to all the points when the wanted
// view makes no sense. The type is registered here so that test tables can carry it.
Q_DECLARE_METATYPE(TimeView)

class TestTimeView : public QObject
{
    Q_OBJECT

private slots:
    void shouldKeepTheViewOnThePointsAndWithinItsWidths_data()
    {
        QTest::addColumn<TimeView>("wanted");
        QTest::addColumn<TimeView>("expected");
        constexpr double inf = std::numeric_limits<double>::infinity();
        constexpr double nan = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("inside, kept exactly")
            << TimeView{1200.25, 1260.5} << TimeView{1200.25, 1260.5};
        // The middle, 2000.0005, stays and half a second goes to either side.
        QTest::newRow("narrower than a second")
            << TimeView{2000, 2000.001} << TimeView{1999.5005, 2000.5005};
        // The middle, 5e21, is pulled back to the last point, 4600.
        QTest::newRow("wider than the widest")
            << TimeView{0, 1e22} << TimeView{4600 - 1800, 4600 + 1800};
        QTest::newRow("too wide, middle on the points")
            << TimeView{0, 6000} << TimeView{1200, 4800};
        // It is the middle that is limited, 9030 to 4600, so half of the view may lie past the
        // last point.
        QTest::newRow("dragged past the last point")
            << TimeView{9000, 9060} << TimeView{4570, 4630};
        QTest::newRow("dragged before the first point") << TimeView{-50, 10} << TimeView{970, 1030};
        QTest::newRow("not a number") << TimeView{nan, 10} << TimeView{1000, 4600};
        QTest::newRow("infinite") << TimeView{-inf, inf} << TimeView{1000, 4600};
        QTest::newRow("upside down") << TimeView{3000, 2000} << TimeView{1000, 4600};
    }
    void shouldKeepTheViewOnThePointsAndWithinItsWidths()
    {
        QFETCH(TimeView, wanted);
        QFETCH(TimeView, expected);
        const TimeView got = trend::limitView(wanted, 1000, 4600, 3600);
        QCOMPARE(got.lower, expected.lower);
        QCOMPARE(got.upper, expected.upper);
    }

    void shouldLimitOnlyTheWidthWithoutPoints()
    {
        // First point 1 after last point 0 means that no points are held, so the middle is left
        // where it was.
        const TimeView far = trend::limitView({1e9, 1e9 + 1e12}, 1, 0, 3600);
        QCOMPARE(far.width(), 3600.0);
        QCOMPARE(far.lower + 1800, 1e9 + 5e11);
        // An empty view is not upside down: it is widened to one second around 5.
        QCOMPARE(trend::limitView({5, 5}, 1, 0, 3600), (TimeView{4.5, 5.5}));
    }
};

QTEST_APPLESS_MAIN(TestTimeView)
#include "tst_timeview.moc"
