// The user stays in control of a window that polls at 50 ms with a bad station: the first
// tick's box is closed with a real click on OK, and before the next tick's box the user's next
// step gets through: a click on 停止 stops the polling, a valid station typed is polled without
// further boxes, and closing the window ends the program. Clicks go the way the window system
// delivers them, so a click on a window behind a modal box is lost, as it is for a user.
#include "ptypair.h"
#include "windowrig.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

namespace {

// A click through the window system: dropped while a modal box blocks the widget's window.
void userClick(QWidget* widget)
{
    QWidget* top = widget->window();
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {},
                      widget->mapTo(top, widget->rect().center()));
}

// Watches for message boxes. The first `okClicks` boxes it closes as the user does, with a
// click on OK; any later box is counted and closed from inside, so that a failing run ends.
class BoxWatcher : public QObject
{
public:
    explicit BoxWatcher(int okClicks) : m_okLeft(okClicks)
    {
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { look(); });
        m_timer.start(5);
    }
    int shown() const { return m_shown; }
    int okClicked() const { return m_okClicked; }
    QString lastText() const { return m_lastText; }

private:
    void look()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Each tick's box lives on the stack, often at the address of the one before: a box
        // is marked once seen.
        if (box == nullptr || !box->isVisible() || box->property("qxSeen").toBool())
            return;
        box->setProperty("qxSeen", true);
        ++m_shown;
        m_lastText = box->text();
        QAbstractButton* ok = box->button(QMessageBox::Ok);
        if (m_okLeft > 0 && ok != nullptr) {
            --m_okLeft;
            ++m_okClicked;
            userClick(ok);
        } else if (ok != nullptr) {
            ok->click();
        }
    }

    QTimer m_timer;
    int m_okLeft = 0;
    int m_shown = 0;
    int m_okClicked = 0;
    QString m_lastText;
};

const QString kBadStation = QStringLiteral("你输入的设备地址格式有误!");

} // namespace

class TestPollingBoxes : public QObject
{
    Q_OBJECT

private:
    // Polling at 50 ms with 设备地址 cleared, until the first tick's box was closed with OK;
    // `ticks` then counts the timer's ticks.
    static bool startLockedOutPolling(WindowRig& rig, PtyPair& line, BoxWatcher& boxes,
                                      QSignalSpy*& ticks)
    {
        if (!line.ok() || !line.linkAs(rig.dir(), "com5") || !rig.open())
            return false;
        rig.type(QStringLiteral("txtTimerSet"), QStringLiteral("50"));
        userClick(rig.find(QStringLiteral("cmdOneM")));
        rig.type(QStringLiteral("txtStationID"), QString());
        ticks = new QSignalSpy(rig.timer(), &QTimer::timeout);
        return QTest::qWaitFor([&] { return boxes.okClicked() == 1; }, 20000);
    }

private slots:
    void stopGetsThroughAfterOk()
    {
        WindowRig rig;
        PtyPair line;
        BoxWatcher boxes(1);
        QSignalSpy* ticks = nullptr;
        QVERIFY(startLockedOutPolling(rig, line, boxes, ticks));
        std::unique_ptr<QSignalSpy> owner(ticks);
        QCOMPARE(boxes.lastText(), kBadStation);

        // The user's hand moves to 停止 while two more ticks come due.
        const int afterOk = static_cast<int>(ticks->count());
        QTRY_VERIFY(ticks->count() >= afterOk + 2);
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        userClick(rig.find(QStringLiteral("cmdStopOnce")));
        QVERIFY(!rig.timer()->isActive());
        QCOMPARE(boxes.shown(), 1);
        QVERIFY(line.received().empty()); // nothing was ever sent
    }

    void validStationTypedIsPolledWithoutMoreBoxes()
    {
        WindowRig rig;
        PtyPair line;
        BoxWatcher boxes(1);
        QSignalSpy* ticks = nullptr;
        QVERIFY(startLockedOutPolling(rig, line, boxes, ticks));
        std::unique_ptr<QSignalSpy> owner(ticks);

        const int afterOk = static_cast<int>(ticks->count());
        QTRY_VERIFY(ticks->count() >= afterOk + 2);
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        userClick(rig.find(QStringLiteral("txtStationID")));
        rig.type(QStringLiteral("txtStationID"), QStringLiteral("1"));

        // Three requests to station 1 go out, and no box comes back.
        const std::vector<std::uint8_t> request{0x01, 0x03, 0x00, 0x00, 0x00, 0x02, 0xC4, 0x0B};
        QTRY_VERIFY_WITH_TIMEOUT(line.received().size() >= 3 * request.size(), 20000);
        const auto& sent = line.received();
        for (std::size_t i = 0; i + request.size() <= sent.size(); i += request.size())
            QVERIFY(std::equal(request.begin(), request.end(), sent.begin() + i));
        QCOMPARE(boxes.shown(), 1);
        QVERIFY(rig.timer()->isActive());
        userClick(rig.find(QStringLiteral("cmdStopOnce")));
        QVERIFY(!rig.timer()->isActive());
    }

    void closingTheWindowEndsTheProgram()
    {
        WindowRig rig;
        PtyPair line;
        BoxWatcher boxes(1);
        QVERIFY(line.ok() && line.linkAs(rig.dir(), "com5") && rig.open());
        std::unique_ptr<QSignalSpy> owner;

        // The user's steps run from the program's own event loop, as clicks do. The window
        // system drops a close request while a modal box is up, as it drops the clicks.
        int afterOk = -1;
        int closesLost = 0;
        bool closed = false;
        QTimer user;
        QObject::connect(&user, &QTimer::timeout, [&] {
            if (closed || !owner)
                return;
            if (afterOk < 0 && boxes.okClicked() == 1)
                afterOk = static_cast<int>(owner->count());
            if (afterOk < 0 || owner->count() < afterOk + 2)
                return;
            if (QApplication::activeModalWidget() != nullptr) {
                ++closesLost;
                return;
            }
            closed = true;
            rig.window().close();
        });
        QTimer::singleShot(0, [&] {
            rig.type(QStringLiteral("txtTimerSet"), QStringLiteral("50"));
            userClick(rig.find(QStringLiteral("cmdOneM")));
            rig.type(QStringLiteral("txtStationID"), QString());
            owner = std::make_unique<QSignalSpy>(rig.timer(), &QTimer::timeout);
            user.start(5);
        });
        // A run whose close never gets through ends here instead of hanging.
        QTimer::singleShot(30000, [] { QCoreApplication::exit(1); });
        const int exitCode = QApplication::exec();
        QCOMPARE(exitCode, 0);
        QVERIFY(closed);
        QCOMPARE(closesLost, 0);
        QCOMPARE(boxes.shown(), 1);
        QVERIFY(!rig.window().isVisible());
    }
};

QTEST_MAIN(TestPollingBoxes)
#include "tst_pollingboxes.moc"
