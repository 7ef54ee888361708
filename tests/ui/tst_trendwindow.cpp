// The trend window on a feed of its own, with a clock the test moves: the span follows the
// newest point, mouse wheel and drag stop the following and 跟随最新 resumes it, the cursor
// read-out names the nearest point, the statistics are those of the visible points, the window
// comes back where it was left, and --trend asks for it at start-up.
#include "codec/crc16.h"
#include "ui/commandline.h"
#include "ui/trendfeed.h"
#include "ui/trendwindow.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <qcustomplot.h>

#include <array>
#include <cmath>

namespace {

constexpr std::int64_t kStartMs = 1767225600000; // 2026-01-01T00:00:00Z

// Feeds the trend as the reply handler does: a whole reply of station 1 to the default read.
class Feeder
{
public:
    TrendFeed feed{[this] { return now; }, [] { return std::int64_t(1000); }};
    std::int64_t now = kStartMs;

    void reply(std::uint16_t moisture, std::uint16_t temperature)
    {
        std::array<std::uint8_t, 9> b{1,
                                      3,
                                      4,
                                      std::uint8_t(moisture >> 8),
                                      std::uint8_t(moisture),
                                      std::uint8_t(temperature >> 8),
                                      std::uint8_t(temperature),
                                      0,
                                      0};
        const std::uint16_t crc = crc16Register(std::span(b).first(7));
        b[7] = std::uint8_t(crc);
        b[8] = std::uint8_t(crc >> 8);
        MeasurementSeen seen{b,
                             {1, 3, 0, 0, 0, 2},
                             moisture,
                             temperature > 30000 ? temperature - 65536 : temperature};
        feed.measurementDecoded(seen);
    }
};

} // namespace

class TestTrendWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_config.isValid());
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
        qputenv("TZ", "UTC");
    }

    void shouldFollowTheNewestPointUntilTheMouseMovesTheSpan()
    {
        Feeder f;
        for (int i = 0; i < 120; ++i, f.now += 1000)
            f.reply(std::uint16_t(2500 + i), 2150);
        QWidget owner;
        TrendWindow* w = showTrendWindow(&owner, f.feed);
        QVERIFY(QTest::qWaitForWindowExposed(w));
        w->setSpan(TrendWindow::Span::Minute);
        QCPAxis* x = w->plot()->xAxis;
        const double last = (kStartMs + 119'000) / 1000.0;
        QTRY_COMPARE(x->range().upper, last);
        QCOMPARE(x->range().lower, last - 60);
        auto* follow = w->findChild<QPushButton*>(QStringLiteral("cmdFollow"));
        QVERIFY(!follow->isEnabled());

        // A new point moves the span with it.
        f.reply(2700, 2150);
        QTRY_COMPARE(x->range().upper, last + 1);

        // A click that moves nothing keeps the following.
        QTest::mouseClick(w->plot(), Qt::LeftButton, {}, w->plot()->axisRect()->center());
        QVERIFY(!follow->isEnabled());

        // The wheel zooms the time axis and stops the following; new points leave it alone.
        QWheelEvent wheel(QPointF(w->plot()->axisRect()->center()),
                          w->plot()->mapToGlobal(QPointF(w->plot()->axisRect()->center())),
                          QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                          false);
        QCoreApplication::sendEvent(w->plot(), &wheel);
        QVERIFY(follow->isEnabled());
        const QCPRange zoomed = x->range();
        QVERIFY(zoomed.size() < 60);
        f.now += 1000;
        f.reply(2701, 2150);
        QCoreApplication::processEvents();
        QCOMPARE(x->range(), zoomed);

        // 跟随最新 takes it back to the newest point.
        QTest::mouseClick(follow, Qt::LeftButton);
        QTRY_COMPARE(x->range().upper, last + 2);
        QCOMPARE(x->range().lower, last + 2 - 60);
        QVERIFY(!follow->isEnabled());

        // A drag pans the time axis and stops the following too.
        const QPoint c = w->plot()->axisRect()->center();
        QTest::mousePress(w->plot(), Qt::LeftButton, {}, c);
        QMouseEvent drag(QEvent::MouseMove, QPointF(c + QPoint(80, 0)),
                         w->plot()->mapToGlobal(QPointF(c + QPoint(80, 0))), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w->plot(), &drag);
        QTest::mouseRelease(w->plot(), Qt::LeftButton, {}, c + QPoint(80, 0));
        QVERIFY(follow->isEnabled());
        QVERIFY(x->range().upper < last + 2);
        QTest::mouseClick(follow, Qt::LeftButton);

        // All: from the first point to the last.
        w->setSpan(TrendWindow::Span::All);
        QTRY_COMPARE(x->range().lower, kStartMs / 1000.0);
    }

    void shouldReadOutTheNearestPointAndTheVisibleStatistics()
    {
        Feeder f;
        // 1.00, 2.00, ..., 5.00 % and -0.26, 30.00, ... degrees, one a second.
        const std::uint16_t temps[] = {65510, 3000, 2000, 1000, 0};
        for (int i = 0; i < 5; ++i, f.now += 1000)
            f.reply(std::uint16_t(100 * (i + 1)), temps[i]);
        QWidget owner;
        TrendWindow* w = showTrendWindow(&owner, f.feed);
        QVERIFY(QTest::qWaitForWindowExposed(w));
        w->setSpan(TrendWindow::Span::All);
        auto* stats = w->findChild<QLabel*>(QStringLiteral("lblStats"));
        QTRY_COMPARE(stats->text(),
                     QStringLiteral("可见范围（5 个点）：水分 最小 1.00 % 最大 5.00 % 平均 3.00 %；"
                                    "温度 最小 -0.26 ℃ 最大 30.00 ℃ 平均 11.95 ℃"));
        // The mouse over the second point's time, a little off it.
        QCustomPlot* plot = w->plot();
        const double px = plot->xAxis->coordToPixel((kStartMs + 1200) / 1000.0);
        const QPointF at(px, plot->axisRect()->center().y());
        QMouseEvent move(QEvent::MouseMove, at, plot->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(plot, &move);
        auto* cursor = w->findChild<QLabel*>(QStringLiteral("lblCursor"));
        QTRY_COMPARE(cursor->text(), QStringLiteral("光标：2026-01-01 00:00:01.000  水分 2.00 %  "
                                                    "温度 30.00 ℃"));
        QCOMPARE(plot->itemCount(), 1);
        QVERIFY(plot->item(0)->visible());

        // Once the mouse has left the plot, no point is under it.
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(plot, &leave);
        QCOMPARE(cursor->text(), QStringLiteral("光标：—"));
        QVERIFY(!plot->item(0)->visible());
    }

    // A day on 全部 moves by a pixel column only every minute or two: points that come every
    // 50 ms are drawn about once a second, not once each, and the newest is shown within it.
    void shouldRedrawADayAboutOnceASecondWhilePointsArrive()
    {
        Feeder f;
        for (int i = 0; i < 86'400; ++i, f.now += 1000)
            f.reply(std::uint16_t(2500 + i % 100), 2150);
        QWidget owner;
        TrendWindow* w = showTrendWindow(&owner, f.feed);
        QVERIFY(QTest::qWaitForWindowExposed(w));
        w->setSpan(TrendWindow::Span::All);
        auto* stats = w->findChild<QLabel*>(QStringLiteral("lblStats"));
        QTRY_VERIFY(stats->text().startsWith(QStringLiteral("可见范围（86400 个点）")));
        int replots = 0;
        connect(w->plot(), &QCustomPlot::afterReplot, this, [&replots] { ++replots; });
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < 40; ++i) { // two seconds of polling at 50 ms
            f.now += 50;
            f.reply(2600, 2150);
            QTest::qWait(50);
        }
        const qint64 elapsed = clock.elapsed();
        QVERIFY2(replots <= elapsed / 1000 + 2,
                 qPrintable(QStringLiteral("%1 replots in %2 ms").arg(replots).arg(elapsed)));
        QVERIFY(replots >= 1);
        QTRY_VERIFY_WITH_TIMEOUT(stats->text().startsWith(QStringLiteral("可见范围（86440 个点）")),
                                 1500);
    }

    // 500 wheel steps out and 500 back in, about a point off the middle: at every step the
    // axis stays between a second and the span held, its labels differ from tick to tick (and
    // name the year once the view spans more than a year), and the view still shows points.
    void shouldKeepTheTimeAxisReadableAtEveryZoom_data()
    {
        QTest::addColumn<qint64>("stepMs");
        QTest::addColumn<int>("points");
        QTest::newRow("two hours, a point a second") << qint64(1000) << 7200;
        QTest::newRow("three years, a point a week") << qint64(7 * 86'400'000LL) << 157;
    }
    void shouldKeepTheTimeAxisReadableAtEveryZoom()
    {
        QFETCH(qint64, stepMs);
        QFETCH(int, points);
        Feeder f;
        for (int i = 0; i < points; ++i, f.now += stepMs)
            f.reply(std::uint16_t(2500 + i % 100), 2150);
        const double first = kStartMs / 1000.0;
        const double last = (kStartMs + (points - 1) * stepMs) / 1000.0;
        QWidget owner;
        TrendWindow* w = showTrendWindow(&owner, f.feed);
        QVERIFY(QTest::qWaitForWindowExposed(w));
        w->setSpan(TrendWindow::Span::All);
        QCustomPlot* plot = w->plot();
        QTRY_COMPARE(plot->xAxis->range().lower, first);
        auto* stats = w->findChild<QLabel*>(QStringLiteral("lblStats"));
        const QRect r = plot->axisRect()->rect();
        const QPointF at(r.left() + r.width() * 0.7, r.center().y());

        for (const int delta : {-120, 120}) {
            for (int step = 0; step < 500; ++step) {
                QWheelEvent wheel(at, plot->mapToGlobal(at), QPoint(), QPoint(0, delta),
                                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
                QCoreApplication::sendEvent(plot, &wheel);
                QCoreApplication::processEvents();
                const QCPRange range = plot->xAxis->range();
                const QString where = QStringLiteral("step %1 of %2: %3 .. %4")
                                          .arg(step)
                                          .arg(delta < 0 ? "out" : "in")
                                          .arg(range.lower, 0, 'f', 3)
                                          .arg(range.upper, 0, 'f', 3);
                QVERIFY2(range.size() >= 1 - 1e-6, qPrintable(where));
                QVERIFY2(range.size() <= last - first + 1e-6, qPrintable(where));
                const double middle = range.center();
                QVERIFY2(middle >= first - 1e-6 && middle <= last + 1e-6, qPrintable(where));
                const QVector<QString> labels = plot->xAxis->tickVectorLabels();
                const QVector<double> ticks = plot->xAxis->tickVector();
                QVERIFY2(labels.size() >= 2, qPrintable(where));
                QVERIFY2(QSet<QString>(labels.begin(), labels.end()).size() == labels.size(),
                         qPrintable(where + QStringLiteral(": ") + QStringList(labels).join('|')));
                if (range.size() > 366 * 86'400.0) {
                    for (qsizetype i = 0; i < ticks.size(); ++i) {
                        const QString year =
                            QDateTime::fromMSecsSinceEpoch(qint64(std::llround(ticks[i] * 1000)))
                                .toString(QStringLiteral("yyyy"));
                        QVERIFY2(labels[i].contains(year), qPrintable(where + ": " + labels[i]));
                    }
                }
                if (stepMs == 1000)
                    QVERIFY2(!stats->text().startsWith(QStringLiteral("可见范围（0 个点）")),
                             qPrintable(where));
            }
        }
        QCOMPARE(plot->xAxis->range().size(), 1.0);
    }

    void shouldComeBackWhereItWasLeft()
    {
        Feeder f;
        const QRect placed(140, 90, 720, 480);
        {
            QWidget owner;
            TrendWindow* w = showTrendWindow(&owner, f.feed);
            QVERIFY(QTest::qWaitForWindowExposed(w));
            w->setGeometry(placed);
            QTRY_COMPARE(w->geometry(), placed);
            w->close();
        }
        QWidget owner;
        TrendWindow* again = showTrendWindow(&owner, f.feed);
        QVERIFY(QTest::qWaitForWindowExposed(again));
        QCOMPARE(again->geometry(), placed);
        QVERIFY(again->isWindow());
    }

    void shouldAskForTheTrendFromTheCommandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("trend");
        QTest::addColumn<bool>("refused");
        QTest::newRow("--trend") << QStringList{"qx7719k-tool", "--trend"} << true << false;
        QTest::newRow("no option") << QStringList{"qx7719k-tool"} << false << false;
        QTest::newRow("--trends is unknown")
            << QStringList{"qx7719k-tool", "--trends"} << false << true;
    }
    void shouldAskForTheTrendFromTheCommandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, trend);
        QFETCH(bool, refused);
        const CommandLine c = parseCommandLine(arguments);
        QCOMPARE(c.trend, trend);
        QCOMPARE(!c.error.isEmpty(), refused);
    }

private:
    QTemporaryDir m_config;
};

QTEST_MAIN(TestTrendWindow)
#include "tst_trendwindow.moc"
