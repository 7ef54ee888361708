// comm.set: what start-up can read from it, the exact line a save writes, that a failed save
// leaves the old file as it was, that a save through a symbolic link replaces the link's target
// and keeps the link, and the reasons a failed save gives.
#include "nopermissionoverride.h"
#include "serial/settingsfile.h"

#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Binary mode keeps CR LF and NUL bytes exactly as the rows give them. The stream closes on
// return, so the content is in the file before the code under test opens it.
void writeRaw(const std::filesystem::path& file, const QByteArray& bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.constData(), bytes.size());
}

// Follows symbolic links, and gives an empty array if the file cannot be opened.
QByteArray readRaw(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return QByteArray::fromStdString(
        std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
}

// Counts direct entries only, with a link or a folder as one each. Hidden names count too, so a
// leftover temporary file is noticed whatever it is called.
int entriesIn(const std::filesystem::path& dir)
{
    int n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir))
        ++n;
    return n;
}

} // namespace

// Checks readSettingsFile() and writeSettingsFile() against real files. Each row works in a folder
// of its own, which is what lets the tests count directory entries: after a save, any entry beyond
// those the test made is a leftover. Content is prepared and checked through writeRaw() and
// readRaw(), independently of the functions being tested.
class TestSettingsFile : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_tmp;
    std::filesystem::path m_dir;
    std::filesystem::path file() const { return m_dir / "comm.set"; }

private slots:
    void init()
    {
        QVERIFY(m_tmp.isValid());
        m_dir = std::filesystem::path(m_tmp.path().toStdString()) / QTest::currentTestFunction();
        // Row names contain blanks, commas and colons, so the hash is used to get plain digits for
        // the folder name. The += appends to the last path element, without adding a separator.
        // Tests without rows have no tag and keep the bare function name.
        if (QTest::currentDataTag())
            m_dir += std::to_string(std::hash<std::string>{}(QTest::currentDataTag()));
        std::filesystem::create_directories(m_dir);
    }

    void shouldReadContent_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("usable");
        QTest::addColumn<int>("port");
        QTest::addColumn<int>("rate");

        QTest::newRow("3,9600 CRLF") << QByteArray("3,9600\r\n") << true << 3 << 9600;
        QTest::newRow("no line end") << QByteArray("3,9600") << true << 3 << 9600;
        QTest::newRow("blank between") << QByteArray("3 9600") << true << 3 << 9600;
        QTest::newRow("line break between") << QByteArray("3\r\n9600") << true << 3 << 9600;
        QTest::newRow("leading blanks") << QByteArray("  \t3,9600\r\n") << true << 3 << 9600;
        QTest::newRow("blanks around comma") << QByteArray("3 , 9600 \n\n") << true << 3 << 9600;
        QTest::newRow("rate 0") << QByteArray("5,0\r\n") << true << 5 << 0;
        QTest::newRow("negative port") << QByteArray("-3,9600\r\n") << true << -3 << 9600;
        // Both numbers must fit in a signed 16-bit value. These are its two ends, and the rows
        // with 32768 and -32769 lie one step outside.
        QTest::newRow("16-bit extremes") << QByteArray("-32768,32767") << true << -32768 << 32767;
        QTest::newRow("leading zeros") << QByteArray("03,09600") << true << 3 << 9600;
        // The line itself takes 8 bytes and 4088 blanks fill it up to 4096, the largest size that
        // is still accepted.
        QTest::newRow("exactly 4 KiB")
            << QByteArray("3,9600\r\n").leftJustified(4096, ' ') << true << 3 << 9600;

        // From here on the content is refused. The two zeros only fill the columns, as the test
        // compares port and rate for usable rows alone.
        QTest::newRow("empty") << QByteArray() << false << 0 << 0;
        QTest::newRow("only blanks") << QByteArray(" \r\n") << false << 0 << 0;
        QTest::newRow("only a comma") << QByteArray(",") << false << 0 << 0;
        QTest::newRow("one number") << QByteArray("3\r\n") << false << 0 << 0;
        QTest::newRow("number and comma") << QByteArray("3,\r\n") << false << 0 << 0;
        // Must be refused, not cut down to 16 bits, which would turn 70000 into 4464.
        QTest::newRow("rate 70000") << QByteArray("3,70000\r\n") << false << 0 << 0;
        QTest::newRow("port 32768") << QByteArray("32768,9600\r\n") << false << 0 << 0;
        QTest::newRow("port -32769") << QByteArray("-32769,9600\r\n") << false << 0 << 0;
        QTest::newRow("many digits") << QByteArray("3,") + QByteArray(60, '9') << false << 0 << 0;
        // The length is passed explicitly because the first byte is NUL, where a plain C string
        // would already end.
        QTest::newRow("binary garbage")
            << QByteArray("\x00\xff\x13\x80,\x01", 6) << false << 0 << 0;
        QTest::newRow("NUL after the line") << QByteArray("3,9600\r\n\0", 9) << false << 0 << 0;
        // The literal is split because a hex escape takes in every hex digit that follows: written
        // in one piece, \xBF would swallow the 3.
        QTest::newRow("UTF-8 BOM") << QByteArray("\xEF\xBB\xBF"
                                                 "3,9600")
                                   << false << 0 << 0;
        QTest::newRow("letters after rate") << QByteArray("3,9600abc") << false << 0 << 0;
        QTest::newRow("third number") << QByteArray("3,9600,1\r\n") << false << 0 << 0;
        QTest::newRow("two commas") << QByteArray("3,,9600") << false << 0 << 0;
        QTest::newRow("leading comma") << QByteArray(",3,9600") << false << 0 << 0;
        QTest::newRow("decimal point") << QByteArray("3.5,9600") << false << 0 << 0;
        QTest::newRow("plus sign") << QByteArray("+3,9600") << false << 0 << 0;
        QTest::newRow("lone minus") << QByteArray("-,9600") << false << 0 << 0;
        QTest::newRow("quoted") << QByteArray("\"3\",\"9600\"") << false << 0 << 0;
        // The first 8 bytes are a valid line, but the blanks bring the file to 1,048,576 bytes.
        // Size alone makes it unusable, even though the numbers could be read from its start.
        QTest::newRow("huge: valid line, then over 4 KiB")
            << QByteArray("3,9600\r\n").leftJustified(1 << 20, ' ') << false << 0 << 0;
    }
    void shouldReadContent()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, usable);
        QFETCH(int, port);
        QFETCH(int, rate);
        writeRaw(file(), content);

        const std::optional<StoredSettings> read = readSettingsFile(file());
        QCOMPARE(read.has_value(), usable);
        if (usable) {
            QCOMPARE(read->CommNum, port);
            QCOMPARE(read->CommRate, rate);
        }
        QCOMPARE(readRaw(file()), content); // reading never changes the file
    }

    void shouldFindNothingUsableInPlaceOfAFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing") << "missing";
        QTest::newRow("directory") << "directory";
        QTest::newRow("fifo") << "fifo";
        QTest::newRow("dangling link") << "link";
    }
    void shouldFindNothingUsableInPlaceOfAFile()
    {
        QFETCH(QString, kind);
        // For "missing" no branch applies, and the new folder is simply left empty. Opening a fifo
        // for reading normally waits for a writer, and here there is none, so a careless open
        // would hang the test.
        if (kind == "directory")
            std::filesystem::create_directory(file());
        else if (kind == "fifo")
            QCOMPARE(::mkfifo(file().c_str(), 0644), 0); // must not block the read
        else if (kind == "link")
            std::filesystem::create_symlink(m_dir / "nowhere", file());
        QVERIFY(!readSettingsFile(file()).has_value());
    }

    void shouldFindUnreadableFileUnusable()
    {
        writeRaw(file(), "3,9600\r\n");
        std::filesystem::permissions(file(), std::filesystem::perms::none);
        // Root reads past the mode; without that power it reads as anyone does.
        NoPermissionOverride unprivileged;
        // Confirms the precondition: if the test itself could open the file, the refusal checked
        // next would say nothing about permissions.
        const int fd = ::open(file().c_str(), O_RDONLY);
        QCOMPARE(fd, -1);
        QVERIFY(!readSettingsFile(file()).has_value());
    }

    void shouldWriteOneLine_data()
    {
        QTest::addColumn<int>("port");
        QTest::addColumn<int>("rate");
        QTest::addColumn<QByteArray>("existing");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("new file") << 3 << 9600 << QByteArray() << QByteArray("3,9600\r\n");
        // The new line is 9 bytes and the old content is longer, so writing over it without
        // cutting the rest off would leave a tail behind.
        QTest::newRow("longer old content replaced")
            << 12 << 4800 << QByteArray("16,19200\r\nand more lines\r\n")
            << QByteArray("12,4800\r\n");
        QTest::newRow("negative values")
            << -1 << -32768 << QByteArray("1,9600\r\n") << QByteArray("-1,-32768\r\n");
        QTest::newRow("zero rate") << 4 << 0 << QByteArray() << QByteArray("4,0\r\n");
    }
    void shouldWriteOneLine()
    {
        QFETCH(int, port);
        QFETCH(int, rate);
        QFETCH(QByteArray, existing);
        QFETCH(QByteArray, expected);
        // An empty `existing` stands for no file at all, not for an empty one, so those rows check
        // that the save creates it.
        if (!existing.isEmpty())
            writeRaw(file(), existing);

        const WriteResult result = writeSettingsFile(file(), static_cast<std::int16_t>(port),
                                                     static_cast<std::int16_t>(rate));
        QVERIFY2(result.ok, result.reason.c_str());
        QVERIFY(result.reason.empty());
        QCOMPARE(readRaw(file()), expected);
        QCOMPARE(entriesIn(m_dir), 1); // no temporary file left behind
        const std::optional<StoredSettings> back = readSettingsFile(file());
        QVERIFY(back.has_value());
        // The outer parentheses are needed because the preprocessor would otherwise split the
        // macro's arguments at the comma inside the braces.
        QCOMPARE(*back, (StoredSettings{static_cast<std::int16_t>(port),
                                        static_cast<std::int16_t>(rate)}));
    }

    void shouldFailWithReasonWhenParentIsAFile()
    {
        // A regular file stands where the path needs a folder. The save must name that cause and
        // leave the file's content alone.
        writeRaw(m_dir / "notadir", "x");
        const WriteResult result = writeSettingsFile(m_dir / "notadir" / "comm.set", 3, 9600);
        QVERIFY(!result.ok);
        QCOMPARE(QString::fromStdString(result.reason), QString("路径中有一项不是文件夹"));
        QCOMPARE(readRaw(m_dir / "notadir"), QByteArray("x"));
    }

    void shouldFailWithReasonWhenADirectoryHasTheName()
    {
        std::filesystem::create_directory(file());
        // With something inside, the folder cannot be replaced or removed unnoticed. The single
        // entry counted at the end is the folder itself.
        writeRaw(file() / "inside", "keep");
        const WriteResult result = writeSettingsFile(file(), 3, 9600);
        QVERIFY(!result.ok);
        QVERIFY(!result.reason.empty());
        QVERIFY(std::filesystem::is_directory(file()));
        QCOMPARE(readRaw(file() / "inside"), QByteArray("keep"));
        QCOMPARE(entriesIn(m_dir), 1);
    }

    void shouldKeepOldFileWhenWritingFails()
    {
        // A file size limit makes the write itself fail, for root as for anyone.
        writeRaw(file(), "5,4800\r\n");
        rlimit old{};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &old), 0);
        rlimit none = old;
        // Only the soft limit is lowered. The hard limit stays as it was, so the old value can be
        // set again without special rights.
        none.rlim_cur = 0;
        // By default this signal ends the process when the limit is exceeded. Ignored, it lets the
        // write return an error instead, so it has to be set before the limit drops and put back
        // only after the limit is restored.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &none), 0);
        const WriteResult result = writeSettingsFile(file(), 3, 9600);
        ::setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);

        // The checks wait until limit and signal are restored, because a failing check returns at
        // once and would leave both changed for the tests that follow.
        QVERIFY(!result.ok);
        QCOMPARE(QString::fromStdString(result.reason), QString("文件超出允许的大小"));
        QCOMPARE(readRaw(file()), QByteArray("5,4800\r\n"));
        QCOMPARE(entriesIn(m_dir), 1);
    }

    // comm.set is a link (possibly a chain, relative or absolute) to a shared file elsewhere.
    void shouldReplaceTheLinksTargetAndKeepTheLink_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::newRow("absolute link") << "absolute";
        QTest::newRow("relative link") << "relative";
        QTest::newRow("chain of two links") << "chain";
        QTest::newRow("dangling link creates its target") << "dangling";
    }
    void shouldReplaceTheLinksTargetAndKeepTheLink()
    {
        QFETCH(QString, shape);
        const std::filesystem::path shared = m_dir / "shared";
        std::filesystem::create_directory(shared);
        const std::filesystem::path target = shared / "site.set";
        if (shape != "dangling")
            writeRaw(target, "5,4800\r\n");
        if (shape == "relative") {
            // A relative target counts from the folder that holds the link, not from the current
            // directory, so the save has to resolve it from there.
            std::filesystem::create_symlink("shared/site.set", file());
        } else if (shape == "chain") {
            // comm.set leads to middle, and middle to the shared file. Replacing what the first
            // link names would destroy middle, so the save must follow the chain to its end.
            std::filesystem::create_symlink(target, m_dir / "middle");
            std::filesystem::create_symlink("middle", file());
        } else {
            std::filesystem::create_symlink(target, file());
        }
        // Taken before the save because the number depends on the shape: the folder and one link
        // make 2, the chain makes 3.
        const int entriesBeside = entriesIn(m_dir);

        const WriteResult result = writeSettingsFile(file(), 3, 9600);
        QVERIFY2(result.ok, result.reason.c_str());
        // Renaming a new file onto the link's own path would leave a regular file here and the
        // shared one out of date.
        QVERIFY(std::filesystem::is_symlink(file()));
        QCOMPARE(readRaw(target), QByteArray("3,9600\r\n"));
        QCOMPARE(readRaw(file()), QByteArray("3,9600\r\n"));
        // No temporary left beside the link or beside the target.
        QCOMPARE(entriesIn(m_dir), entriesBeside);
        QCOMPARE(entriesIn(shared), 1);
    }

    void shouldWarnWhenTheLinksFolderIsNotWritable()
    {
        const std::filesystem::path shared = m_dir / "readonly";
        std::filesystem::create_directory(shared);
        writeRaw(shared / "site.set", "5,4800\r\n");
        std::filesystem::create_symlink(shared / "site.set", file());
        // Read and execute let the folder be listed and entered, but no entry can be created or
        // replaced in it. The target has to be written before this.
        std::filesystem::permissions(shared, std::filesystem::perms::owner_read |
                                                 std::filesystem::perms::owner_exec);
        // Declared outside the block so that the privilege change covers the save alone and has
        // ended by the time the folder's mode is restored.
        WriteResult result;
        {
            NoPermissionOverride unprivileged; // root would write into the folder regardless
            result = writeSettingsFile(file(), 3, 9600);
        }
        // Comes before the checks, since a failing one returns at once. Without write permission
        // the folder's content could not be deleted when the temporary directory is cleaned up.
        std::filesystem::permissions(shared, std::filesystem::perms::owner_all);
        QVERIFY(!result.ok);
        QCOMPARE(QString::fromStdString(result.reason), QString("没有权限"));
        QCOMPARE(readRaw(shared / "site.set"), QByteArray("5,4800\r\n"));
        QVERIFY(std::filesystem::is_symlink(file()));
        QCOMPARE(entriesIn(shared), 1);
    }

    void shouldWarnAboutALinkLoop()
    {
        // comm.set points to other and other back to comm.set, so following the links never
        // reaches a file. The save must give up with a reason, keep both links and add nothing
        // beside them.
        std::filesystem::create_symlink("other", file());
        std::filesystem::create_symlink("comm.set", m_dir / "other");
        const WriteResult result = writeSettingsFile(file(), 3, 9600);
        QVERIFY(!result.ok);
        QCOMPARE(QString::fromStdString(result.reason), QString("符号链接的层数太多"));
        QVERIFY(std::filesystem::is_symlink(file()));
        QCOMPARE(entriesIn(m_dir), 2);
    }
};

QTEST_GUILESS_MAIN(TestSettingsFile)
#include "tst_settingsfile.moc"
