// The window's start-up end to end with the real serial control: a stored port that exists is
// open, armed for one byte and counted as OK while the red lamp still shows; a broken comm.set
// still gives a working window.
#include "modalcloser.h"
#include "programdir.h"
#include "ptypair.h"
#include "ui/mainwindow.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QtTest>

#include <memory>

// Each case prepares a program directory with a pseudo-terminal linked into it as com5, then
// constructs a MainWindow on that directory and reads the outcome from its control, link state and
// widgets. The settings and the link have to be in place before the window, because the
// constructor itself reads them and opens the port.
class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void storedPortOpensArmedForOneByte()
    {
        ProgramDir dir;
        PtyPair pty;
        QVERIFY(pty.ok());
        QVERIFY(pty.linkAs(dir.path(), "com5"));
        QVERIFY(dir.writeSettings("5,9600\r\n"));

        // Must exist before the window: a message box raised in the constructor would otherwise
        // wait for a user.
        ModalCloser closer;
        MainWindow window(dir.path());
        QCOMPARE(closer.count(), 0);
        QVERIFY(window.serialControl().portOpen());
        QCOMPARE(window.serialControl().commPort(), 5);
        QCOMPARE(window.linkState().CommNum, 5);
        QCOMPARE(window.linkState().CommRate, 9600);
        QVERIFY(window.linkState().CommOK);
        // List entries count from 0, so port 5 is entry 4.
        QCOMPARE(window.selectedPortEntry(), 4);
        QCOMPARE(window.selectedRateEntry(), 1);
        QCOMPARE(window.findChild<QComboBox*>("Combo1")->currentText(), QStringLiteral("COM5"));
        QCOMPARE(window.text(Field::txtStationID), std::string("1"));
        auto* picture = window.findChild<QWidget*>("Picture2");
        // childAt skips hidden children, so the name found at this point tells which lamp is
        // showing, even before the window is shown.
        QCOMPARE(picture->childAt(QPoint(32, 8))->objectName(), QStringLiteral("imgNotConnected"));

        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // One byte is enough for a receive event: the threshold is 1.
        QVERIFY(pty.write({0x41}));
        // The byte arrives through the event loop, hence the retrying compare; the two plain
        // checks below rely on it having been handled by then. A lone 0x41 is no whole reply, so
        // it counts as one error, yet it still turns the lamp.
        QTRY_COMPARE(window.text(Field::lblErrCounter), std::string("1"));
        QCOMPARE(window.findChild<QPlainTextEdit*>("txtState")->toPlainText(),
                 QStringLiteral(" 41"));
        QCOMPARE(picture->childAt(QPoint(32, 8))->objectName(), QStringLiteral("imgConnected"));
    }

    void brokenSettingsStillStart_data()
    {
        QTest::addColumn<bool>("write");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("box"); // empty: none
        // Same content as the next row; only the flag separates no file from a file of zero bytes.
        QTest::newRow("missing") << false << QByteArray() << QString();
        QTest::newRow("empty") << true << QByteArray() << QString();
        QTest::newRow("garbage") << true << QByteArray("\x01zz,\xff\xfe") << QString();
        // Port 5 does exist here, but without a rate it stays closed.
        QTest::newRow("one number") << true << QByteArray("5") << QString();
        QTest::newRow("beyond 16 bits") << true << QByteArray("70000,9600\r\n") << QString();
        QTest::newRow("port 99") << true << QByteArray("99,9600\r\n")
                                 << QStringLiteral("请检查串口端口,串口端口99无法打开!");
    }
    void brokenSettingsStillStart()
    {
        QFETCH(bool, write);
        QFETCH(QByteArray, content);
        QFETCH(QString, box);
        ProgramDir dir;
        if (write)
            QVERIFY(dir.writeSettings(content));
        PtyPair pty;
        // With a working com5 present, a closed port below can only come from the settings.
        QVERIFY(pty.linkAs(dir.path(), "com5"));

        ModalCloser closer;
        auto window = std::make_unique<MainWindow>(dir.path());
        QCOMPARE(closer.count(), box.isEmpty() ? 0 : 1);
        if (!box.isEmpty()) {
            QCOMPARE(closer.last().text, box);
            QCOMPARE(closer.last().title, QStringLiteral("ORVI系统出错提示"));
            QCOMPARE(closer.last().icon, QMessageBox::NoIcon);
        }
        QVERIFY(!window->serialControl().portOpen());
        QVERIFY(!window->linkState().CommOK);
        // No entry is selected although the box still displays COM4, so the displayed text alone
        // does not tell the chosen port.
        QCOMPARE(window->selectedPortEntry(), PortForm::kNoEntry);
        QCOMPARE(window->findChild<QComboBox*>("Combo1")->currentText(), QStringLiteral("COM4"));

        // The window works: choosing port 5 opens it.
        emit window->findChild<QComboBox*>("Combo1")->activated(4);
        QVERIFY(window->serialControl().portOpen());
        QVERIFY(window->linkState().CommOK);
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
