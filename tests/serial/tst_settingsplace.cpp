// The folder of comm.set and the port links: the program's own when it may be written, else the
// user's configuration folder, $XDG_CONFIG_HOME/qx7719k or ~/.config/qx7719k; and the first save
// into that folder makes it. A read-only folder is judged as the save would meet it, also as root.
#include "nopermissionoverride.h"
#include "serial/settingsfile.h"
#include "serial/settingsplace.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Restores one environment variable when it goes.
class EnvGuard
{
public:
    explicit EnvGuard(const char* name) : m_name(name), m_had(qEnvironmentVariableIsSet(name))
    {
        m_value = qgetenv(name);
    }
    ~EnvGuard()
    {
        if (m_had)
            qputenv(m_name, m_value);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_had;
    QByteArray m_value;
};

} // namespace

class TestSettingsPlace : public QObject
{
    Q_OBJECT

private slots:
    void shouldFollowTheBaseDirectoryRules_data()
    {
        QTest::addColumn<QByteArray>("xdg"); // "-": unset
        QTest::addColumn<QByteArray>("home");
        QTest::addColumn<QString>("folder");
        QTest::newRow("XDG_CONFIG_HOME set")
            << QByteArray("/srv/cfg") << QByteArray("/home/u") << "/srv/cfg/qx7719k";
        QTest::newRow("unset: ~/.config")
            << QByteArray("-") << QByteArray("/home/u") << "/home/u/.config/qx7719k";
        QTest::newRow("empty: ~/.config")
            << QByteArray("") << QByteArray("/home/u") << "/home/u/.config/qx7719k";
        QTest::newRow("relative is ignored")
            << QByteArray("cfg") << QByteArray("/home/u") << "/home/u/.config/qx7719k";
    }
    void shouldFollowTheBaseDirectoryRules()
    {
        QFETCH(QByteArray, xdg);
        QFETCH(QByteArray, home);
        QFETCH(QString, folder);
        const char* xdgArg = xdg == "-" ? nullptr : xdg.constData();
        QCOMPARE(QString::fromStdString(userSettingsFolder(xdgArg, home.constData()).string()),
                 folder);
    }

    void shouldFallBackToThePasswordEntryWithoutHome()
    {
        const passwd* entry = ::getpwuid(::geteuid());
        if (entry == nullptr || entry->pw_dir == nullptr)
            QSKIP("this user has no password entry");
        const fs::path expected = fs::path(entry->pw_dir) / ".config" / "qx7719k";
        QCOMPARE(userSettingsFolder(nullptr, nullptr), expected);
        QCOMPARE(userSettingsFolder(nullptr, ""), expected);
    }

    void shouldKeepAWritableProgramFolder()
    {
        QTemporaryDir program;
        QVERIFY(program.isValid());
        EnvGuard guard("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", "/nonexistent-config");
        const fs::path dir = program.path().toStdString();
        QVERIFY(folderWritable(dir));
        QCOMPARE(settingsFolder(dir), dir);
    }

    void shouldMoveToTheUserFolderWhenTheProgramFolderIsReadOnly()
    {
        QTemporaryDir program;
        QTemporaryDir config;
        QVERIFY(program.isValid() && config.isValid());
        const fs::path dir = program.path().toStdString();
        QCOMPARE(::chmod(dir.c_str(), 0555), 0);
        EnvGuard guard("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
        {
            NoPermissionOverride unprivileged;
            if (::geteuid() == 0 && !unprivileged.lowered())
                QSKIP("root without capabilities to drop writes any folder");
            QVERIFY(!folderWritable(dir));
            QCOMPARE(settingsFolder(dir), fs::path(config.path().toStdString()) / "qx7719k");
            // A folder that does not exist cannot be written either.
            QVERIFY(!folderWritable(dir / "absent"));
        }
        QCOMPARE(::chmod(dir.c_str(), 0755), 0);
    }

    // The user folder does not exist before the first save, nor does ~/.config on a fresh
    // account: the save makes both, private to the user, and writes the file there.
    void shouldMakeTheMissingFolderOnTheFirstSave()
    {
        QTemporaryDir config;
        QVERIFY(config.isValid());
        const fs::path folder = fs::path(config.path().toStdString()) / ".config" / "qx7719k";
        QVERIFY(!readSettingsFile(folder / "comm.set"));
        QVERIFY(!fs::exists(folder));

        const WriteResult written = writeSettingsFile(folder / "comm.set", 3, 9600);
        QVERIFY2(written.ok, written.reason.c_str());
        QCOMPARE(written.file, folder / "comm.set");
        struct stat st
        {
        };
        QCOMPARE(::stat(folder.c_str(), &st), 0);
        QVERIFY(S_ISDIR(st.st_mode));
        QCOMPARE(st.st_mode & 0777, 0700u);
        QFile file(QString::fromStdString((folder / "comm.set").string()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("3,9600\r\n"));
        QCOMPARE(readSettingsFile(folder / "comm.set"), (StoredSettings{3, 9600}));
    }

    // A folder that cannot be made is a failed save with its reason, not a crash or a file
    // somewhere else.
    void shouldReportAFolderThatCannotBeMade()
    {
        QTemporaryDir config;
        QVERIFY(config.isValid());
        const fs::path blocker = fs::path(config.path().toStdString()) / "file";
        QFile(QString::fromStdString(blocker.string())).open(QIODevice::WriteOnly);
        const WriteResult written = writeSettingsFile(blocker / "qx7719k" / "comm.set", 3, 9600);
        QVERIFY(!written.ok);
        QCOMPARE(written.reason, std::string("路径中有一项不是文件夹"));
    }
};

QTEST_GUILESS_MAIN(TestSettingsPlace)
#include "tst_settingsplace.moc"
