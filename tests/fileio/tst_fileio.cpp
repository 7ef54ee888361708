// How the tool writes its files: the one Chinese reason for a failure; a save that replaces a
// file whole or not at all, on a full disk as much as on a FIFO; and the line file of logs and
// recordings, which never waits on a reader, keeps whole lines when a write fails and notices a
// file deleted under it. A full disk is a file size limit (RLIMIT_FSIZE), which makes the
// kernel take part of a write and then refuse, for root as for anyone.
#include "fileio/atomicfile.h"
#include "fileio/failurereason.h"
#include "fileio/linefile.h"
#include "sizelimit.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void writeRaw(const std::filesystem::path& file, const std::string& bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string readRaw(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

QStringList entriesIn(const std::filesystem::path& dir)
{
    QStringList names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names << QString::fromStdString(e.path().filename().string());
    names.sort();
    return names;
}

// Three lines of the monitor's kind, Chinese included, so a cut can fall inside a character.
const std::string kOld = "旧的第一行：01 03 04 09 C4 FF 38\n旧的第二行\n旧的第三行\n";
const std::string kNew = "新的内容：站号1，功能码03\n" + std::string(300, 'x') + "\n结尾\n";

} // namespace

class TestFileIo : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;
    std::filesystem::path m_dir;
    int m_rows = 0;

private slots:
    void init()
    {
        // A folder of its own for every row.
        m_dir = std::filesystem::path(m_tmp.path().toStdString()) / std::to_string(++m_rows);
        std::filesystem::create_directories(m_dir);
    }

    void shouldGiveEveryReasonInChinese_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("reason");
        QTest::newRow("EACCES") << EACCES << "没有权限";
        QTest::newRow("EPERM") << EPERM << "没有权限";
        QTest::newRow("EROFS (Read-only file system)") << EROFS << "文件系统是只读的";
        QTest::newRow("ENOSPC") << ENOSPC << "磁盘已满";
        QTest::newRow("EDQUOT") << EDQUOT << "超出磁盘配额";
        QTest::newRow("EFBIG") << EFBIG << "文件超出允许的大小";
        QTest::newRow("ENOENT") << ENOENT << "文件夹不存在";
        QTest::newRow("ENOTDIR") << ENOTDIR << "路径中有一项不是文件夹";
        QTest::newRow("EISDIR") << EISDIR << "这是一个文件夹";
        QTest::newRow("EIO") << EIO << "输入输出错误";
        QTest::newRow("ELOOP") << ELOOP << "符号链接的层数太多";
        QTest::newRow("EMLINK") << EMLINK << "链接数太多";
        QTest::newRow("EPIPE") << EPIPE << "读取的一方已关闭";
        QTest::newRow("an uncommon one is named by its symbol")
            << ETIMEDOUT << "系统错误 ETIMEDOUT";
        QTest::newRow("a FIFO or a device")
            << kNotRegularFile << "不是普通文件，管道和设备不能写入";
        QTest::newRow("deleted while written") << kFileRemoved << "文件或它所在的文件夹已被删除";
    }
    void shouldGiveEveryReasonInChinese()
    {
        QFETCH(int, error);
        QFETCH(QString, reason);
        QCOMPARE(QString::fromStdString(failureReason(error)), reason);
    }

    // No errno gets the system's English words ("Unknown error", "Read-only file system").
    void shouldNeverGiveTheSystemsEnglishWords()
    {
        const QRegularExpression symbolOnly(QStringLiteral("^系统错误 E[A-Z0-9]+$"));
        for (int error = 1; error < 134; ++error) {
            const QString reason = QString::fromStdString(failureReason(error));
            QVERIFY2(!reason.isEmpty(), qPrintable(QString::number(error)));
            QVERIFY2(reason != QString::fromLocal8Bit(std::strerror(error)), qPrintable(reason));
            const bool hasLatin = reason.contains(QRegularExpression(QStringLiteral("[A-Za-z]")));
            QVERIFY2(!hasLatin || symbolOnly.match(reason).hasMatch(), qPrintable(reason));
        }
    }

    // The old file stays whole whatever point of the new content the disk fills up at, and no
    // temporary is left beside it; a save of a new file leaves nothing at all.
    void shouldKeepTheOldFileWholeWhenTheDiskFills_data()
    {
        QTest::addColumn<bool>("oldExists");
        QTest::addColumn<int>("room"); // bytes the disk still takes
        QTest::newRow("over an old file, no room at all") << true << 0;
        QTest::newRow("over an old file, full inside a character") << true << 2;
        QTest::newRow("over an old file, full half-way") << true << int(kNew.size() / 2);
        QTest::newRow("new file, full half-way") << false << int(kNew.size() / 2);
    }
    void shouldKeepTheOldFileWholeWhenTheDiskFills()
    {
        QFETCH(bool, oldExists);
        QFETCH(int, room);
        const std::filesystem::path target = m_dir / "rows.txt";
        if (oldExists)
            writeRaw(target, kOld);
        const QStringList before = entriesIn(m_dir);

        int error = 0;
        {
            AtomicFile file;
            SizeLimit limit{rlim_t(room)};
            QVERIFY(limit.set());
            error = file.begin(target);
            if (error == 0)
                error = file.write(kNew);
            if (error == 0)
                error = file.commit();
        }
        QCOMPARE(error, EFBIG);
        QCOMPARE(QString::fromStdString(failureReason(error)), QString("文件超出允许的大小"));
        QCOMPARE(entriesIn(m_dir), before);
        if (oldExists)
            QCOMPARE(readRaw(target), kOld);
    }

    void shouldReplaceWholeAndKeepThePermissions()
    {
        const std::filesystem::path target = m_dir / "rows.txt";
        writeRaw(target, kOld);
        QCOMPARE(::chmod(target.c_str(), 0600), 0);
        AtomicFile file;
        QCOMPARE(file.begin(target), 0);
        QCOMPARE(file.write(kNew), 0);
        // Until the commit, the old content is what a reader sees.
        QCOMPARE(readRaw(target), kOld);
        QCOMPARE(file.commit(), 0);
        QCOMPARE(readRaw(target), kNew);
        struct stat st
        {
        };
        QCOMPARE(::stat(target.c_str(), &st), 0);
        QCOMPARE(st.st_mode & 07777, mode_t(0600));
        QCOMPARE(entriesIn(m_dir), QStringList{"rows.txt"});
    }

    void shouldLeaveTheTargetAloneWhenNotCommitted()
    {
        const std::filesystem::path target = m_dir / "rows.txt";
        writeRaw(target, kOld);
        {
            AtomicFile file;
            QCOMPARE(file.begin(target), 0);
            QCOMPARE(file.write(kNew), 0);
        }
        QCOMPARE(readRaw(target), kOld);
        QCOMPARE(entriesIn(m_dir), QStringList{"rows.txt"});
    }

    // Renaming over a FIFO or a device would replace the node; opening one would wait for a
    // reader. Both are refused at once and left as they were.
    void shouldRefuseToReplaceWhatIsNoFile()
    {
        const std::filesystem::path fifo = m_dir / "pipe";
        QCOMPARE(::mkfifo(fifo.c_str(), 0600), 0);
        AtomicFile file;
        QCOMPARE(file.begin(fifo), kNotRegularFile);
        QVERIFY(std::filesystem::is_fifo(fifo));
        QCOMPARE(entriesIn(m_dir), QStringList{"pipe"});
        QCOMPARE(file.begin("/dev/null"), kNotRegularFile);
    }

    // A log or a recording never waits for a reader and never writes into one: a FIFO or a
    // device is refused by open() at once, whether anyone reads it or not.
    void shouldRefuseALineFileThatIsNoFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("mode");
        QTest::newRow("FIFO nobody reads, append") << "fifo" << int(LineFile::Mode::Append);
        QTest::newRow("FIFO nobody reads, replace") << "fifo" << int(LineFile::Mode::Replace);
        QTest::newRow("FIFO with a reader") << "fifo+reader" << int(LineFile::Mode::Append);
        QTest::newRow("/dev/full") << "/dev/full" << int(LineFile::Mode::Append);
        QTest::newRow("/dev/null") << "/dev/null" << int(LineFile::Mode::Replace);
    }
    void shouldRefuseALineFileThatIsNoFile()
    {
        QFETCH(QString, kind);
        QFETCH(int, mode);
        std::string path = kind.toStdString();
        int reader = -1;
        if (kind.startsWith("fifo")) {
            path = (m_dir / "pipe").string();
            QCOMPARE(::mkfifo(path.c_str(), 0600), 0);
            if (kind == "fifo+reader")
                reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
        }
        LineFile file;
        QCOMPARE(file.open(path, LineFile::Mode(mode)), kNotRegularFile);
        QVERIFY(!file.isOpen());
        QCOMPARE(file.write("a line\n"), EBADF);
        if (reader >= 0) {
            char byte = 0;
            // No bytes went in and no writer is left holding the pipe.
            QCOMPARE(::read(reader, &byte, 1), ssize_t(0));
            ::close(reader);
        }
    }

    void shouldAppendOrReplace()
    {
        const std::filesystem::path path = m_dir / "log.txt";
        writeRaw(path, kOld);
        {
            LineFile file;
            QCOMPARE(file.open(path.string(), LineFile::Mode::Append), 0);
            QCOMPARE(file.write("第四行\n"), 0);
            // In the file at once, before any close.
            QCOMPARE(readRaw(path), kOld + "第四行\n");
        }
        LineFile file;
        QCOMPARE(file.open(path.string(), LineFile::Mode::Replace), 0);
        QCOMPARE(readRaw(path), std::string());
        QCOMPARE(file.write("只有这一行\n"), 0);
        QCOMPARE(readRaw(path), std::string("只有这一行\n"));
    }

    // The disk fills in the middle of a line: the part of it that went in is taken back, the
    // file is closed, and every line before stays whole.
    void shouldKeepWholeLinesWhenAWriteFails_data()
    {
        QTest::addColumn<int>("room"); // bytes past the whole lines the disk still takes
        QTest::newRow("no room") << 0;
        QTest::newRow("full inside a character") << 1;
        QTest::newRow("full half-way through the line") << 12;
    }
    void shouldKeepWholeLinesWhenAWriteFails()
    {
        QFETCH(int, room);
        const std::filesystem::path path = m_dir / "log.txt";
        LineFile file;
        QCOMPARE(file.open(path.string(), LineFile::Mode::Replace), 0);
        QCOMPARE(file.write(kOld), 0);
        int error = 0;
        {
            SizeLimit limit{rlim_t(kOld.size()) + rlim_t(room)};
            QVERIFY(limit.set());
            error = file.write("第四行：01 03 04 09 C4 FF 38\n");
        }
        QCOMPARE(error, EFBIG);
        QVERIFY(!file.isOpen());
        QCOMPARE(readRaw(path), kOld);
        QCOMPARE(file.write("later\n"), EBADF);
        QCOMPARE(readRaw(path), kOld);
    }

    // A log whose file, or whose folder, was deleted is written for nobody: the write that finds
    // it so says kFileRemoved and the file is closed.
    void shouldNoticeTheFileDeleted_data()
    {
        QTest::addColumn<bool>("folder");
        QTest::newRow("the file") << false;
        QTest::newRow("its folder") << true;
    }
    void shouldNoticeTheFileDeleted()
    {
        QFETCH(bool, folder);
        const std::filesystem::path dir = m_dir / "logs";
        std::filesystem::create_directory(dir);
        const std::filesystem::path path = dir / "log.txt";
        LineFile file;
        QCOMPARE(file.open(path.string(), LineFile::Mode::Append), 0);
        QCOMPARE(file.write("first\n"), 0);
        if (folder)
            std::filesystem::remove_all(dir);
        else
            std::filesystem::remove(path);
        QCOMPARE(file.write("second\n"), kFileRemoved);
        QVERIFY(!file.isOpen());
        QCOMPARE(QString::fromStdString(failureReason(kFileRemoved)),
                 QString("文件或它所在的文件夹已被删除"));
    }
};

QTEST_APPLESS_MAIN(TestFileIo)
#include "tst_fileio.moc"
