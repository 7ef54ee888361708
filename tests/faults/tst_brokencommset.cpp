// Start-up with a comm.set that is broken in ways a disk, an editor or another program can
// break it: binary, huge, only a comma, negative numbers, a rate beyond 16 bits, no line end, a
// directory or a named pipe of that name, a file the user may not read. The window always comes
// up in a defined state (a first start, or the stored port, or the error box for a stored port
// without an entry) and choosing COM5 then opens it. (The simpler broken files are in the
// window's own start-up tests.)
#include "modalcloser.h"
#include "nopermissionoverride.h"
#include "ptypair.h"
#include "ui/mainwindow.h"

#include <QComboBox>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <filesystem>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

enum class Shape
{
    File,
    Directory,
    Fifo,
    Unreadable
};

QByteArray everyByte(int times)
{
    QByteArray bytes;
    for (int t = 0; t < times; ++t)
        for (int b = 0; b < 256; ++b)
            bytes.append(static_cast<char>(b));
    return bytes;
}

} // namespace

Q_DECLARE_METATYPE(Shape)

class TestBrokenCommSet : public QObject
{
    Q_OBJECT

private slots:
    void windowStartsWhateverCommSetHolds_data()
    {
        QTest::addColumn<Shape>("shape");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("box"); // empty: none
        QTest::addColumn<bool>("opened"); // COM5 open after start-up
        const QString none;
        const QByteArray huge(10 * 1024 * 1024, '7');
        QTest::newRow("binary, every byte value") << Shape::File << everyByte(16) << none << false;
        QTest::newRow("binary after a good line")
            << Shape::File << QByteArray("5,9600\r\n\0\xff", 10) << none << false;
        QTest::newRow("huge: 10 MB of digits") << Shape::File << huge << none << false;
        QTest::newRow("huge: a good line and 10 MB of blanks")
            << Shape::File << QByteArray("5,9600\r\n") + QByteArray(10 * 1024 * 1024, ' ') << none
            << false;
        QTest::newRow("only a comma") << Shape::File << QByteArray(",") << none << false;
        QTest::newRow("negative port")
            << Shape::File << QByteArray("-5,9600\r\n")
            << QStringLiteral("请检查串口端口,串口端口-5无法打开!") << false;
        QTest::newRow("negative rate") << Shape::File << QByteArray("5,-9600\r\n") << none << true;
        QTest::newRow("rate 70000") << Shape::File << QByteArray("5,70000\r\n") << none << false;
        QTest::newRow("no line end") << Shape::File << QByteArray("5,9600") << none << true;
        QTest::newRow("a directory of that name")
            << Shape::Directory << QByteArray() << none << false;
        QTest::newRow("a named pipe nobody writes") << Shape::Fifo << QByteArray() << none << false;
        QTest::newRow("unreadable")
            << Shape::Unreadable << QByteArray("5,9600\r\n") << none << false;
    }
    void windowStartsWhateverCommSetHolds()
    {
        QFETCH(Shape, shape);
        QFETCH(QByteArray, content);
        QFETCH(QString, box);
        QFETCH(bool, opened);

        QTemporaryDir dir;
        const std::filesystem::path programDir = dir.path().toStdString();
        const std::filesystem::path file = programDir / "comm.set";
        PtyPair line;
        QVERIFY(line.ok());
        QVERIFY(line.linkAs(programDir, "com5"));
        switch (shape) {
        case Shape::File:
        case Shape::Unreadable: {
            QFile out(QString::fromStdString(file.string()));
            QVERIFY(out.open(QIODevice::WriteOnly));
            QCOMPARE(out.write(content), content.size());
            break;
        }
        case Shape::Directory:
            QVERIFY(std::filesystem::create_directory(file));
            break;
        case Shape::Fifo:
            QCOMPARE(::mkfifo(file.c_str(), 0644), 0);
            break;
        }

        std::unique_ptr<NoPermissionOverride> unprivileged;
        if (shape == Shape::Unreadable) {
            QCOMPARE(::chmod(file.c_str(), 0), 0);
            unprivileged = std::make_unique<NoPermissionOverride>();
            const int fd = ::open(file.c_str(), O_RDONLY);
            if (fd >= 0) {
                ::close(fd);
                QSKIP("this process reads files whatever their permissions (root without "
                      "capabilities to drop)");
            }
        }
        ModalCloser closer;
        auto window = std::make_unique<MainWindow>(programDir);
        unprivileged.reset();

        QCOMPARE(closer.count(), box.isEmpty() ? 0 : 1);
        if (!box.isEmpty())
            QCOMPARE(closer.last().text, box);
        QCOMPARE(window->serialControl().portOpen(), opened);
        QCOMPARE(window->linkState().CommOK, opened);
        QCOMPARE(window->selectedPortEntry(), opened ? 4 : PortForm::kNoEntry);
        QCOMPARE(window->findChild<QComboBox*>("Combo1")->currentText(),
                 opened ? QStringLiteral("COM5") : QStringLiteral("COM4"));

        // The window works: choosing COM5 (again) opens it.
        auto* ports = window->findChild<QComboBox*>("Combo1");
        ports->setCurrentIndex(4);
        emit ports->activated(4);
        QVERIFY(window->serialControl().portOpen());
        QVERIFY(window->linkState().CommOK);
        QCOMPARE(closer.count(), box.isEmpty() ? 0 : 1);
    }
};

QTEST_MAIN(TestBrokenCommSet)
#include "tst_brokencommset.moc"
