// Qt SerialPort, the tool's own serial library, on the simulator's link: every port selection
// closes and reopens the port, and the simulator must answer after each reopen.
#include "simprocess.h"

#include <QSerialPort>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class TestSimQtSerial : public QObject
{
    Q_OBJECT

private slots:
    void shouldAnswerAfterEveryReopen();
};

void TestSimQtSerial::shouldAnswerAfterEveryReopen()
{
    QTemporaryDir dir;
    const QString link = dir.filePath("com5");
    SimProcess sim;
    QVERIFY(sim.start({"--fixed", "--link", link}));

    for (int round = 0; round < 4; ++round) {
        QSerialPort port(link);
        port.setBaudRate(round % 2 ? QSerialPort::Baud19200 : QSerialPort::Baud9600);
        QVERIFY2(port.open(QIODevice::ReadWrite), qPrintable(port.errorString()));
        port.clear();

        QCOMPARE(port.write(QByteArray::fromHex("01 03 00 00 00 02 C4 0B")), 8);
        QByteArray reply;
        while (reply.size() < 9 && (port.bytesAvailable() > 0 || port.waitForReadyRead(3000)))
            reply += port.readAll();

        QCOMPARE(reply.toHex(' ').toUpper(), QByteArray("01 03 04 09 E6 08 66 9F B2"));
        port.close();
    }
}

QTEST_GUILESS_MAIN(TestSimQtSerial)
#include "tst_simqtserial.moc"
