// 串口高级设置's connection: 本机串口 or 网络串口服务器（TCP 透传） with host and port. What the
// dialog offers and refuses, what the tool's settings keep (and read back from damaged values: the
// local port), that comm.set never changes, and in the real window that confirming the dialog
// connects to a server on loopback at once and that choosing 本机串口 again goes back to COM5.
#include "qtserial/qtserialcontrol.h"
#include "simprocess.h"
#include "ui/adaptersettings.h"
#include "ui/advancedportdialog.h"
#include "ui/mainwindow.h"
#include "ui/toolsettings.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

// Runs `act` on the modal widget of type T once its exec() has shown it.
template <typename T> void whenModalOpens(std::function<void(T&)> act)
{
    // The timer has no parent and belongs to no caller: exec() blocks whoever opens the dialog, so
    // the polling has to run from inside that dialog's own event loop.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act] {
        auto* w = qobject_cast<T*>(QApplication::activeModalWidget());
        // Null both when no modal widget is open yet and when the open one is of another type; in
        // either case the next tick looks again.
        if (w == nullptr)
            return;
        // Stopped before `act` runs, since `act` may open a further event loop (an OK click that
        // brings up a message box) in which another tick would run it a second time. The deletion
        // is deferred because the running lambda is owned by this timer's connection.
        poll->stop();
        poll->deleteLater();
        act(*w);
    });
    poll->start(5);
}

// The click is delivered synchronously: if OK brings up a modal message box, this returns once
// that box is closed. Whatever is to answer the box must therefore be armed beforehand.
void clickOk(AdvancedPortDialog& d)
{
    QTest::mouseClick(d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok),
                      Qt::LeftButton);
}

// A file that cannot be opened gives the same empty array as an empty file.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestConnectionSettings : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test function and each data row, so a server stored by one test is not what
    // the next one starts from. sync() writes the cleared settings out at once.
    void init()
    {
        QSettings settings = toolSettings();
        settings.clear();
        settings.sync();
    }

    void shouldReadDamagedSettingsAsTheLocalPort_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("host");
        // Kept as text so that a row can hold what a number could not, such as "x" or 65536.
        QTest::addColumn<QString>("port");
        QTest::addColumn<bool>("tcp");

        QTest::newRow("a server") << "tcp"
                                  << "192.168.1.200"
                                  << "4001" << true;
        QTest::newRow("nothing stored") << ""
                                        << ""
                                        << "" << false;
        // The kind decides, not the presence of a usable host and port.
        QTest::newRow("local, a server kept") << "local"
                                              << "192.168.1.200"
                                              << "4001" << false;
        QTest::newRow("port 0") << "tcp"
                                << "h"
                                << "0" << false;
        // One past the largest 16-bit port: cut down to the port's type it would become 0, so the
        // range has to be checked on the wider number.
        QTest::newRow("port 65536") << "tcp"
                                    << "h"
                                    << "65536" << false;
        QTest::newRow("port not a number") << "tcp"
                                           << "h"
                                           << "x" << false;
        QTest::newRow("no host") << "tcp"
                                 << ""
                                 << "4001" << false;
        QTest::newRow("host with a blank") << "tcp"
                                           << "my gw"
                                           << "4001" << false;
        QTest::newRow("unknown kind") << "udp"
                                      << "h"
                                      << "4001" << false;
    }
    void shouldReadDamagedSettingsAsTheLocalPort()
    {
        QFETCH(QString, kind);
        QFETCH(QString, host);
        QFETCH(QString, port);
        QFETCH(bool, tcp);
        QTemporaryDir dir;
        QSettings s(dir.filePath(QStringLiteral("t.ini")), QSettings::IniFormat);
        // An empty column leaves its key out altogether, so these rows test a missing key, not one
        // stored with an empty value.
        if (!kind.isEmpty())
            s.setValue(QStringLiteral("connection/kind"), kind);
        if (!host.isEmpty())
            s.setValue(QStringLiteral("connection/host"), host);
        if (!port.isEmpty())
            s.setValue(QStringLiteral("connection/port"), port);
        const Connection c = loadConnection(s);
        QCOMPARE(c.isTcp(), tcp);
        if (tcp) {
            QCOMPARE(QString::fromStdString(c.host), host);
            QCOMPARE(QString::number(c.port), port);
        }
        // What is saved reads back the same.
        saveConnection(s, c);
        // This holds for the damaged rows too: the save goes into the same store that held the bad
        // values, and none of them may alter what is read back.
        QCOMPARE(loadConnection(s), c);
    }

    void shouldOfferTheServerFieldsOnlyForTcp()
    {
        AdvancedPortDialog dialog(AdapterOptions{}, "", nullptr, Connection{});
        auto* kind = dialog.findChild<QComboBox*>(QStringLiteral("connectionKind"));
        QVERIFY(kind);
        // The order matters as well as the count: the tests below choose by index, 0 for the local
        // port and 1 for the server.
        QCOMPARE(kind->count(), 2);
        QCOMPARE(kind->itemText(0), QStringLiteral("本机串口"));
        QCOMPARE(kind->itemText(1), QStringLiteral("网络串口服务器（TCP 透传）"));
        QCOMPARE(kind->currentIndex(), 0);
        auto* host = dialog.findChild<QLineEdit*>(QStringLiteral("serverHost"));
        auto* port = dialog.findChild<QSpinBox*>(QStringLiteral("serverPort"));
        auto* direction = dialog.findChild<QComboBox*>(QStringLiteral("direction"));
        QVERIFY(!host->isEnabled() && !port->isEnabled() && direction->isEnabled());
        QVERIFY(!dialog.connection().isTcp());

        kind->setCurrentIndex(1);
        QVERIFY(host->isEnabled() && port->isEnabled());
        // Direction control is the local port's.
        QVERIFY(!direction->isEnabled());
        // The dialog says where the rate is set.
        auto* help = dialog.findChild<QLabel*>(QStringLiteral("connectionHelp"));
        QVERIFY(help && help->text().contains(QStringLiteral("服务器串口的波特率在服务器上设置")));

        host->setText(QStringLiteral("  10.0.0.7 "));
        port->setValue(8899);
        const Connection c = dialog.connection();
        QVERIFY(c.isTcp());
        QCOMPARE(c.host, std::string("10.0.0.7"));
        QCOMPARE(c.port, std::uint16_t(8899));
    }

    void shouldRefuseTcpWithoutAHost()
    {
        AdvancedPortDialog dialog(AdapterOptions{}, "", nullptr, Connection{});
        dialog.findChild<QComboBox*>(QStringLiteral("connectionKind"))->setCurrentIndex(1);
        // Blanks alone count as no host, the same as an empty field.
        dialog.findChild<QLineEdit*>(QStringLiteral("serverHost"))->setText(QStringLiteral("  "));
        QString said;
        whenModalOpens<QMessageBox>([&said](QMessageBox& box) {
            said = box.text();
            box.accept();
        });
        // show() and not exec(), so the test keeps control and can look at the dialog after the
        // refused OK.
        dialog.show();
        clickOk(dialog);
        QCOMPARE(said, QStringLiteral("请输入串口服务器的地址（IP 地址或主机名）"));
        // Still open, nothing accepted.
        QVERIFY(dialog.isVisible());
        // Rejected is also the result a dialog starts with, so this shows that OK was not
        // accepted, while isVisible() shows that the dialog was not closed.
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }

    void shouldConnectAtOnceAndGoBackToTheLocalPort()
    {
        QTemporaryDir dir;
        const QString commSet = dir.filePath(QStringLiteral("comm.set"));
        {
            // The inner block closes the file, and so flushes it, before the window reads it.
            QFile file(commSet);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("5,9600\r\n");
        }
        SimProcess sim;
        // The simulated port has to exist before the window does, as the port is expected to be
        // open as soon as the window is exposed.
        QVERIFY(sim.start({QStringLiteral("--link"), dir.filePath(QStringLiteral("com5")),
                           QStringLiteral("--fixed")}));
        QTcpServer server;
        // Port 0 lets the system pick a free one; serverPort() then tells which.
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));

        MainWindow window(dir.path().toStdString());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QtSerialControl& port = window.serialControl();
        QVERIFY(port.portOpen());
        QVERIFY(!port.connectionInEffect().isTcp());
        // Taken after the window has started, so that the later comparisons cover just what the
        // dialog's changes do to the file.
        const QByteArray stored = fileBytes(commSet);

        // Armed before the dialog is run, because the call below does not come back until the
        // dialog is closed.
        whenModalOpens<AdvancedPortDialog>([&server](AdvancedPortDialog& d) {
            d.findChild<QComboBox*>(QStringLiteral("connectionKind"))->setCurrentIndex(1);
            d.findChild<QLineEdit*>(QStringLiteral("serverHost"))
                ->setText(QStringLiteral("127.0.0.1"));
            d.findChild<QSpinBox*>(QStringLiteral("serverPort"))->setValue(server.serverPort());
            clickOk(d);
        });
        runAdvancedPortDialog(&window, port);
        QVERIFY(port.connectionInEffect().isTcp());
        // The choice is in effect at once, but the TCP connection is completed by the event loop,
        // hence the waiting checks. The test never accepts the connection; being queued by the
        // listening server is enough.
        QTRY_VERIFY(server.hasPendingConnections() || port.connected());
        QTRY_VERIFY(port.connected());
        {
            QSettings settings = toolSettings();
            const Connection kept = loadConnection(settings);
            QVERIFY(kept.isTcp());
            QCOMPARE(kept.port, server.serverPort());
        }
        QCOMPARE(fileBytes(commSet), stored);

        // Back to the local port: COM5 again, and the sensor answers.
        whenModalOpens<AdvancedPortDialog>([](AdvancedPortDialog& d) {
            // Just the kind is switched; the host and port fields are left as they are.
            d.findChild<QComboBox*>(QStringLiteral("connectionKind"))->setCurrentIndex(0);
            clickOk(d);
        });
        runAdvancedPortDialog(&window, port);
        QVERIFY(!port.connectionInEffect().isTcp());
        QVERIFY(port.portOpen());
        QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("comDoOnce")),
                          Qt::LeftButton);
        // A value in the window proves more than an open port: the request went out on the serial
        // line and the simulator's reply came back and was shown.
        QTRY_COMPARE(window.text(txtValue(0)), std::string("25.34"));
        QCOMPARE(fileBytes(commSet), stored);
    }
};

QTEST_MAIN(TestConnectionSettings)
#include "tst_connectionsettings.moc"
