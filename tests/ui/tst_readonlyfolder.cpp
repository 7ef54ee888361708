// The tool installed where its user cannot write (as /usr/bin): comm.set and the comN links are
// read from and saved to $XDG_CONFIG_HOME/qx7719k instead of the program's folder, with every
// rule of the file holding there: a first start, the first save that makes the folder, the
// restart that reads it back and opens the linked port, a rate of 0, a port outside 1 to 16, a
// comm.set that is a link, a failed save that keeps the old file. Root (as CI runs) gives up its
// power to write past permissions while a window decides and saves, so a 0555 folder means the
// same to it as to a user.
#include "modalcloser.h"
#include "nopermissionoverride.h"
#include "ptypair.h"
#include "ui/helpmenu.h"
#include "ui/mainwindow.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <filesystem>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

QByteArray contentOf(const fs::path& file)
{
    QFile in(QString::fromStdString(file.string()));
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("(unreadable)");
}

bool writeFile(const fs::path& file, const QByteArray& content)
{
    QFile out(QString::fromStdString(file.string()));
    return out.open(QIODevice::WriteOnly) && out.write(content) == content.size();
}

} // namespace

class TestReadOnlyFolder : public QObject
{
    Q_OBJECT

private:
    fs::path programDir() const { return m_program->path().toStdString(); }
    fs::path configHome() const { return m_config->path().toStdString(); }
    fs::path userFolder() const { return configHome() / "qx7719k"; }

    // The window as a user of a system install meets it. Its start-up's boxes go to closer.
    std::unique_ptr<MainWindow> openWindow()
    {
        NoPermissionOverride unprivileged;
        return std::make_unique<MainWindow>(programDir());
    }

    // 保存设置 with COM(port) and the rate entry chosen in the lists.
    void save(MainWindow& window, int port, int rateEntry, bool unprivileged = false)
    {
        auto* ports = window.findChild<QComboBox*>("Combo1");
        ports->setCurrentIndex(port - 1);
        emit ports->activated(port - 1);
        auto* rates = window.findChild<QComboBox*>("Combo2");
        rates->setCurrentIndex(rateEntry);
        emit rates->activated(rateEntry);
        std::unique_ptr<NoPermissionOverride> lowered;
        if (unprivileged)
            lowered = std::make_unique<NoPermissionOverride>();
        QTest::mouseClick(window.findChild<QWidget*>("cmdCom"), Qt::LeftButton);
    }

private slots:
    void init()
    {
        m_program = std::make_unique<QTemporaryDir>();
        m_config = std::make_unique<QTemporaryDir>();
        QVERIFY(m_program->isValid() && m_config->isValid());
        // What the program folder holds must not count: a comm.set and a link to a live port.
        QVERIFY(writeFile(programDir() / "comm.set", "5,9600\r\n"));
        QVERIFY(m_decoy.ok() && m_decoy.linkAs(programDir(), "com5"));
        QCOMPARE(::chmod(programDir().c_str(), 0555), 0);
        qputenv("XDG_CONFIG_HOME", m_config->path().toLocal8Bit());
        if (::geteuid() == 0 && !NoPermissionOverride().lowered())
            QSKIP("root without capabilities to drop writes any folder");
    }
    void cleanup()
    {
        ::chmod(programDir().c_str(), 0755);
        ::chmod(userFolder().c_str(), 0755);
        qunsetenv("XDG_CONFIG_HOME");
        m_program.reset();
        m_config.reset();
    }

    void shouldStartFirstTimeWithoutMakingTheFolder()
    {
        ModalCloser closer;
        auto window = openWindow();
        QCOMPARE(window->settingsDir(), userFolder());
        QCOMPARE(closer.count(), 0);
        QVERIFY(!window->serialControl().portOpen());
        QCOMPARE(window->selectedPortEntry(), PortForm::kNoEntry);
        QCOMPARE(window->findChild<QComboBox*>("Combo1")->currentText(), QStringLiteral("COM4"));
        QCOMPARE(window->linkState().CommRate, 9600);
        QCOMPARE(window->selectedRateEntry(), 1); // "9600"
        QVERIFY(!fs::exists(userFolder()));
        // 关于 names the folder in use.
        QCOMPARE(aboutText(window->settingsDir()).split('\n').value(4),
                 QStringLiteral("comm.set 所在文件夹：") +
                     QString::fromStdString(userFolder().string()));
    }

    void shouldSaveThereAndReadItBackOnRestart()
    {
        {
            ModalCloser closer;
            auto window = openWindow();
            save(*window, 5, 3); // COM5, 19200
            QCOMPARE(closer.count(), 1);
            QCOMPARE(closer.last().text, QStringLiteral("串口设置保存成功"));
            QCOMPARE(closer.last().title, QStringLiteral("系统提示"));
            // The decoy link beside the program is not COM5 here: nothing opened it.
            QVERIFY(!window->serialControl().portOpen());
        }
        QCOMPARE(contentOf(userFolder() / "comm.set"), QByteArray("5,19200\r\n"));
        struct stat st
        {
        };
        QCOMPARE(::stat(userFolder().c_str(), &st), 0);
        QCOMPARE(st.st_mode & 0777, 0700u);
        // Only the file: no temporary left beside it.
        QCOMPARE(QDir(QString::fromStdString(userFolder().string()))
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"comm.set"});
        QCOMPARE(contentOf(programDir() / "comm.set"), QByteArray("5,9600\r\n"));

        // The restart reads it back, and COM5 is the link in the user folder.
        PtyPair line;
        QVERIFY(line.ok() && line.linkAs(userFolder(), "com5"));
        ModalCloser closer;
        auto window = openWindow();
        QCOMPARE(closer.count(), 0);
        QCOMPARE(window->linkState().CommNum, 5);
        QCOMPARE(window->linkState().CommRate, 19200);
        QCOMPARE(window->selectedRateEntry(), 3);
        QCOMPARE(window->selectedPortEntry(), 4);
        QVERIFY(window->serialControl().portOpen());
        QVERIFY(window->linkState().CommOK);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QVERIFY(line.write({0x41}));
        QTRY_COMPARE(window->text(Field::lblErrCounter), std::string("1"));
    }

    void shouldApplyTheStoredRulesThere_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("box"); // empty: none
        QTest::addColumn<bool>("opened");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("rateEntry");
        QTest::newRow("rate 0 means 9600")
            << QByteArray("5,0\r\n") << QString() << true << 9600 << 1;
        QTest::newRow("port 17") << QByteArray("17,9600\r\n")
                                 << QStringLiteral("请检查串口端口,串口端口17无法打开!") << false
                                 << 9600 << 1;
        QTest::newRow("port 0") << QByteArray("0,4800\r\n")
                                << QStringLiteral("请检查串口端口,串口端口0无法打开!") << false
                                << 4800 << 0;
        QTest::newRow("garbage: a first start")
            << QByteArray("x,y") << QString() << false << 9600 << 1;
    }
    void shouldApplyTheStoredRulesThere()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, box);
        QFETCH(bool, opened);
        QFETCH(int, rate);
        QFETCH(int, rateEntry);
        QVERIFY(fs::create_directories(userFolder()));
        QVERIFY(writeFile(userFolder() / "comm.set", content));
        PtyPair line;
        QVERIFY(line.ok() && line.linkAs(userFolder(), "com5"));

        ModalCloser closer;
        auto window = openWindow();
        QCOMPARE(closer.count(), box.isEmpty() ? 0 : 1);
        if (!box.isEmpty()) {
            QCOMPARE(closer.last().text, box);
            QCOMPARE(closer.last().title, QStringLiteral("ORVI系统出错提示"));
        }
        QCOMPARE(window->serialControl().portOpen(), opened);
        QCOMPARE(window->linkState().CommOK, opened);
        QCOMPARE(int(window->linkState().CommRate), rate);
        QCOMPARE(window->selectedRateEntry(), rateEntry);
        // The file keeps what it held until the next save.
        QCOMPARE(contentOf(userFolder() / "comm.set"), content);
    }

    // A comm.set shared by several users through a link: the save writes the link's target and
    // the link stays.
    void shouldKeepALinkedCommSetALink()
    {
        QTemporaryDir shared;
        QVERIFY(shared.isValid());
        const fs::path target = fs::path(shared.path().toStdString()) / "comm.set";
        QVERIFY(writeFile(target, "3,4800\r\n"));
        QVERIFY(fs::create_directories(userFolder()));
        fs::create_symlink(target, userFolder() / "comm.set");

        ModalCloser closer;
        auto window = openWindow();
        QCOMPARE(window->linkState().CommNum, 3);
        QCOMPARE(window->linkState().CommRate, 4800);
        save(*window, 6, 1);
        QCOMPARE(closer.last().text, QStringLiteral("串口设置保存成功"));
        QVERIFY(fs::is_symlink(userFolder() / "comm.set"));
        QCOMPARE(fs::read_symlink(userFolder() / "comm.set"), target);
        QCOMPARE(contentOf(target), QByteArray("6,9600\r\n"));
    }

    // A user folder the save may not write: a warning that names the file, and the old file
    // whole.
    void shouldKeepTheOldFileWhenTheSaveFails()
    {
        QVERIFY(fs::create_directories(userFolder()));
        QVERIFY(writeFile(userFolder() / "comm.set", "5,9600\r\n"));
        QCOMPARE(::chmod(userFolder().c_str(), 0555), 0);

        ModalCloser closer;
        auto window = openWindow();
        save(*window, 7, 2, true);
        QCOMPARE(closer.count(), 1);
        QCOMPARE(closer.last().text,
                 QStringLiteral("串口设置保存失败：无法写入 ") +
                     QString::fromStdString((userFolder() / "comm.set").string()) +
                     QStringLiteral("（没有权限）"));
        QCOMPARE(closer.last().icon, QMessageBox::Warning);
        QCOMPARE(contentOf(userFolder() / "comm.set"), QByteArray("5,9600\r\n"));
    }

    // The control: a program folder the tool may write keeps comm.set beside it, whatever the
    // user folder holds.
    void shouldKeepAWritableProgramFolder()
    {
        QCOMPARE(::chmod(programDir().c_str(), 0755), 0);
        QVERIFY(fs::create_directories(userFolder()));
        QVERIFY(writeFile(userFolder() / "comm.set", "9,4800\r\n"));
        ModalCloser closer;
        auto window = openWindow();
        QCOMPARE(window->settingsDir(), programDir());
        QCOMPARE(window->linkState().CommNum, 5);
        QVERIFY(window->serialControl().portOpen()); // the link beside the program
    }

private:
    std::unique_ptr<QTemporaryDir> m_program;
    std::unique_ptr<QTemporaryDir> m_config;
    PtyPair m_decoy;
};

QTEST_MAIN(TestReadOnlyFolder)
#include "tst_readonlyfolder.moc"
