// The save of comm.set under SIGKILL: a child process saves over and over with the product's
// writer and is killed at a random point of a save, again and again. After every kill the file
// holds exactly one of the two lines the child writes, never a part, and is never missing once
// a save has finished; the temporary files of killed saves do not pile up in the directory.
// Also: the next save removes a temporary file whose writer is gone, and keeps one that a live
// writer still holds and every name that is not one of its own. 1000 kills; 10000 with
// QX_FAULTS_LONG=1, the seed printed.
#include "faultrun.h"
#include "serial/settingsfile.h"

#include <QTemporaryDir>
#include <QtTest>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const std::string kFirst = "1,4800\r\n";
const std::string kSecond = "2,19200\r\n";

std::string contentOf(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Names in dir that the writer uses for its temporary files.
int temporariesIn(const std::filesystem::path& dir)
{
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        n += entry.path().filename().string().starts_with(".comm.set.") ? 1 : 0;
    return n;
}

// A running savechild and the read end of its report pipe.
struct Child
{
    pid_t pid = -1;
    int reports = -1;
};

Child spawn(const std::filesystem::path& file, bool second)
{
    int p[2];
    if (::pipe2(p, O_CLOEXEC) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(p[1], STDOUT_FILENO);
        ::execl(QX_SAVECHILD_PATH, QX_SAVECHILD_PATH, file.c_str(), second ? "1" : "0",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(p[1]);
    if (pid < 0) {
        ::close(p[0]);
        return {};
    }
    return {pid, p[0]};
}

// Waits for `count` finished saves; false if the child ended or stayed silent for 10 s.
bool awaitSaves(const Child& child, int count)
{
    for (int got = 0; got < count;) {
        pollfd p{child.reports, POLLIN, 0};
        if (::poll(&p, 1, 10000) <= 0)
            return false;
        char buf[16];
        const ssize_t n =
            ::read(child.reports, buf, std::min<std::size_t>(sizeof buf, count - got));
        if (n <= 0)
            return false;
        got += static_cast<int>(n);
    }
    return true;
}

void killAndReap(Child& child)
{
    ::kill(child.pid, SIGKILL);
    int status = 0;
    ::waitpid(child.pid, &status, 0);
    ::close(child.reports);
    child = {};
}

} // namespace

class TestSaveKill : public QObject
{
    Q_OBJECT

private slots:
    void killedSaveLeavesOldOrNewContent()
    {
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const std::filesystem::path dir = tmp.path().toStdString();
        const std::filesystem::path file = dir / "comm.set";
        std::mt19937 rng(faults::runSeed("killedSaveLeavesOldOrNewContent"));
        const int kills = faults::longRun() ? 10000 : 1000;

        bool saved = false; // a save has finished: from now on the file must be there
        int leftBehind = 0; // kills after which a temporary file lay in the directory
        for (int i = 0; i < kills; ++i) {
            Child child = spawn(file, (i & 1) != 0);
            QVERIFY2(child.pid > 0, "fork failed");
            // Let it finish 0 to 2 saves, then kill it wherever the next one has got to.
            const int wait = static_cast<int>(rng() % 3);
            const bool heard = awaitSaves(child, wait);
            killAndReap(child);
            QVERIFY2(heard, qPrintable(QStringLiteral("kill %1: the child stopped saving").arg(i)));
            saved = saved || wait > 0;

            const bool exists = std::filesystem::exists(file);
            if (saved || exists) {
                saved = true;
                QVERIFY2(exists, qPrintable(QStringLiteral("kill %1: comm.set is gone").arg(i)));
                const std::string content = contentOf(file);
                QVERIFY2(content == kFirst || content == kSecond,
                         qPrintable(QStringLiteral("kill %1: comm.set holds \"%2\"")
                                        .arg(i)
                                        .arg(QString::fromStdString(content).toHtmlEscaped())));
            }
            const int temporaries = temporariesIn(dir);
            leftBehind += temporaries > 0 ? 1 : 0;
            // A save clears what a killed one left before it makes its own.
            QVERIFY2(temporaries <= 1,
                     qPrintable(QStringLiteral("kill %1: %2 temporary files in the directory")
                                    .arg(i)
                                    .arg(temporaries)));
        }
        qInfo("%d kills, %d of them during a save's temporary file", kills, leftBehind);
        QVERIFY(saved);

        // The directory is not left with the debris: one more whole save clears it.
        QVERIFY(writeSettingsFile(file, 3, 9600).ok);
        QCOMPARE(temporariesIn(dir), 0);
        QCOMPARE(contentOf(file), std::string("3,9600\r\n"));
    }

    void nextSaveClearsOnlyAbandonedTemporaries_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("held"); // a live writer holds its lock
        QTest::addColumn<bool>("kept");
        QTest::newRow("abandoned temporary") << ".comm.set.Ab3xYz" << false << false;
        QTest::newRow("temporary of a live save") << ".comm.set.Ab3xYz" << true << true;
        QTest::newRow("longer name") << ".comm.set.Ab3xYz7" << false << true;
        QTest::newRow("other file's temporary") << ".comm.sex.Ab3xYz" << false << true;
        QTest::newRow("backup beside it") << "comm.set.Ab3xYz" << false << true;
    }
    void nextSaveClearsOnlyAbandonedTemporaries()
    {
        QFETCH(QString, name);
        QFETCH(bool, held);
        QFETCH(bool, kept);
        QTemporaryDir tmp;
        const std::filesystem::path dir = tmp.path().toStdString();
        const std::filesystem::path other = dir / name.toStdString();
        {
            std::ofstream out(other, std::ios::binary);
            out << "1,96";
        }
        const int fd = ::open(other.c_str(), O_RDONLY | O_CLOEXEC);
        QVERIFY(fd >= 0);
        if (held)
            QCOMPARE(::flock(fd, LOCK_EX | LOCK_NB), 0);

        const WriteResult result = writeSettingsFile(dir / "comm.set", 3, 9600);
        ::close(fd);
        QVERIFY2(result.ok, result.reason.c_str());
        QCOMPARE(std::filesystem::exists(other), kept);
        QCOMPARE(contentOf(dir / "comm.set"), std::string("3,9600\r\n"));
    }
};

QTEST_GUILESS_MAIN(TestSaveKill)
#include "tst_savekill.moc"
