// The installed folder as a user gets it: `cmake --install <build> --prefix DIR --strip` into a
// temporary prefix with a space in its path, then its desktop entry, icon, user guide and
// stripped binaries checked, the installed tool's --version run without a display, and the
// installed tool started (offscreen) on the installed simulator linked as com5 beside it, with a
// comm.set there that names COM5. The tool must open that very device: proof that comm.set and
// the link are looked up beside the installed executable.
#include "ui/windowtexts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <elf.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

using Entry = std::map<QString, QString>;

// The keys of the [Desktop Entry] group.
Entry readDesktopEntry(const QString& path)
{
    // A file that cannot be opened gives an empty map, the same as a file without the group.
    // Callers read keys with at(), which throws on a missing key instead of comparing against an
    // empty text.
    QFile file(path);
    Entry entry;
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return entry;
    bool inGroup = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        // Any line starting with a bracket switches the group on or off, so keys of a later group
        // are left out. A key line is split at its first equals sign only: "Exec=a=b" gives key
        // "Exec" and value "a=b". A repeated key keeps its last value.
        if (line.startsWith('['))
            inGroup = line == QLatin1String("[Desktop Entry]");
        else if (inGroup && line.contains('='))
            entry[line.section('=', 0, 0)] = line.section('=', 1);
    }
    return entry;
}

// Whether process pid holds a descriptor on device.
bool holdsDevice(qint64 pid, const fs::path& device)
{
    // Each entry in /proc/<pid>/fd is a symbolic link to what the descriptor has open. With an
    // error_code the iterator of a process that is gone starts at its end, so the answer is false
    // and a polling caller can simply ask again.
    std::error_code ec;
    for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        // A descriptor may be closed between the listing and this read. The link then reads as an
        // empty path, which matches no device, and the search goes on.
        std::error_code linkEc;
        if (fs::read_symlink(fd.path(), linkEc) == device)
            return true;
    }
    return false;
}

// The section names of a 64-bit ELF file; empty for anything else.
std::set<std::string> elfSections(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = file.readAll();
    Elf64_Ehdr header{};
    // The size must be checked before the copy below, which reads a whole header's worth of bytes.
    if (data.size() < static_cast<qsizetype>(sizeof header))
        return {};
    std::memcpy(&header, data.constData(), sizeof header);
    // The class byte matters as much as the magic: a 32-bit file has the same first four bytes but
    // other field sizes, so its offsets would be misread here.
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64)
        return {};
    // Copies section header i out of the file, or returns false if it would reach past the end.
    // Copying avoids reading a struct at an address that may not be aligned for it. With e_shoff
    // 1000 and headers of 64 bytes, header 2 starts at 1128 and the file must hold at least 1192
    // bytes.
    const auto sectionAt = [&data, &header](std::size_t i, Elf64_Shdr* out) {
        const std::size_t at = header.e_shoff + i * sizeof(Elf64_Shdr);
        if (at + sizeof(Elf64_Shdr) > static_cast<std::size_t>(data.size()))
            return false;
        std::memcpy(out, data.constData() + at, sizeof(Elf64_Shdr));
        return true;
    };
    Elf64_Shdr names{};
    // Section names are not in the headers themselves but in one section's content, whose index is
    // e_shstrndx. That table has to be located before any name can be looked up.
    if (!sectionAt(header.e_shstrndx, &names) ||
        names.sh_offset + names.sh_size > static_cast<std::size_t>(data.size()))
        return {};
    std::set<std::string> sections;
    for (std::size_t i = 0; i < header.e_shnum; ++i) {
        Elf64_Shdr section{};
        // sh_name is an offset into the name table, where the name runs up to its zero byte. A
        // header whose offset lies outside the table is skipped, while the others are still
        // collected.
        if (sectionAt(i, &section) && section.sh_name < names.sh_size)
            sections.insert(data.constData() + names.sh_offset + section.sh_name);
    }
    return sections;
}

} // namespace

// All slots share the one installation made by initTestCase, and QtTest runs them in the order
// they are declared. The order matters near the end: the slot that starts the tool leaves its
// comm.set in the prefix, and the command line slot overwrites that file and finally removes it.
class TestInstall : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the other slots; if a check fails here, QtTest skips them, so none of them
    // looks at a half-made installation.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_prefix = m_dir.filePath("my tools/qx7719k");
        QProcess install;
        // Merged, so that the failure message below shows what cmake wrote to either channel.
        install.setProcessChannelMode(QProcess::MergedChannels);
        install.start(QX_CMAKE, {"--install", QX_BUILD_DIR, "--prefix", m_prefix, "--strip"});
        QVERIFY(install.waitForFinished(120000));
        // The exit code means something only after a normal exit, so both are checked.
        QVERIFY2(install.exitStatus() == QProcess::NormalExit && install.exitCode() == 0,
                 install.readAll().constData());
    }

    void shouldInstallSelfContainedFolder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("executable");
        QTest::newRow("the tool") << "qx7719k-tool" << true;
        QTest::newRow("the simulated sensor") << "qx7719k-sim" << true;
        QTest::newRow("the command line") << "qx7719k-cli" << true;
        QTest::newRow("its manual page") << "share/man/man1/qx7719k-cli.1" << false;
        QTest::newRow("the icon") << "qx7719k-tool.svg" << false;
        QTest::newRow("the desktop entry") << "qx7719k-tool.desktop" << false;
    }
    void shouldInstallSelfContainedFolder()
    {
        QFETCH(QString, name);
        QFETCH(bool, executable);
        const QFileInfo file(QDir(m_prefix).filePath(name));
        QVERIFY2(file.isFile() && file.size() > 0, qPrintable(file.filePath()));
        // Rows marked false are checked for presence and content only; an execute bit on them
        // would not fail the test.
        if (executable)
            QVERIFY(file.isExecutable());
    }

    void shouldInstallStrippedBinaries_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("the tool") << "qx7719k-tool";
        QTest::newRow("the simulated sensor") << "qx7719k-sim";
        QTest::newRow("the command line") << "qx7719k-cli";
    }
    void shouldInstallStrippedBinaries()
    {
        QFETCH(QString, name);
        const std::set<std::string> sections = elfSections(QDir(m_prefix).filePath(name));
        // This check gives the next two their meaning: elfSections returns an empty set for a
        // missing or unreadable file, and an empty set would pass both absence checks.
        QVERIFY(sections.count(".text"));
        QVERIFY(!sections.count(".symtab"));
        QVERIFY(!sections.count(".debug_info"));
    }

    // The guide the 使用说明 window opens: the source tree's, with every picture it shows.
    void shouldInstallGuideWithItsScreenshots()
    {
        const QDir docs(QDir(m_prefix).filePath("docs"));
        QFile installed(docs.filePath("guide.md"));
        QFile source(QStringLiteral(QX_SOURCE_DIR "/docs/guide.md"));
        QVERIFY(installed.open(QIODevice::ReadOnly));
        QVERIFY(source.open(QIODevice::ReadOnly));
        const QByteArray guide = installed.readAll();
        QCOMPARE(guide, source.readAll());
        QVERIFY(guide.startsWith("# QX7719K传感器工具 使用说明\n"));

        // Captures the target of each Markdown picture: "![a](img/x.png)" gives "img/x.png", which
        // is then resolved against the installed docs folder. The capture stops at the first
        // closing parenthesis, so a file name containing one would be cut short.
        const QRegularExpression picture(QStringLiteral("!\\[[^\\]]*\\]\\(([^)]+)\\)"));
        int pictures = 0;
        for (const auto& match : picture.globalMatch(QString::fromUtf8(guide))) {
            const QString file = docs.filePath(match.captured(1));
            // Loading the picture catches a damaged or undecodable file as well as a missing one.
            QVERIFY2(!QImage(file).isNull(), qPrintable(file));
            ++pictures;
        }
        // Without a minimum count, a guide in which the pattern matches nothing would pass the
        // loop unchecked.
        QVERIFY(pictures >= 6);
    }

    // --version answers where there is no display at all.
    void shouldPrintVersionWithoutDisplay()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // QT_QPA_PLATFORM has to go too: a value such as "offscreen" inherited from the test run
        // would let the tool start without a display and hide that it needs one.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        QProcess tool;
        tool.setProcessEnvironment(env);
        tool.start(QDir(m_prefix).filePath("qx7719k-tool"), {"--version"});
        QVERIFY(tool.waitForFinished(10000));
        QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
        QCOMPARE(tool.exitCode(), 0);
        const QString said = QString::fromUtf8(tool.readAllStandardOutput());
        QVERIFY2(said.startsWith(QStringLiteral("qx7719k-tool " QX_PROJECT_VERSION)),
                 qPrintable(said));
        QCOMPARE(said.count('\n'), 1);
        // Standard error must stay empty, so a warning printed beside a correct version line also
        // fails.
        QCOMPARE(tool.readAllStandardError(), QByteArray());
    }

    void shouldPointDesktopEntryAtTheFolder()
    {
        const Entry entry = readDesktopEntry(QDir(m_prefix).filePath("qx7719k-tool.desktop"));
        // The length is passed along, so the conversion does not rely on a terminating zero.
        const QString caption = QString::fromUtf8(kWindowCaption.data(), kWindowCaption.size());
        const QString tool = QDir(m_prefix).filePath("qx7719k-tool");

        QCOMPARE(entry.at("Type"), QString("Application"));
        // The window caption up to the maker's part.
        QCOMPARE(entry.at("Name"), caption.section('-', 0, 0));
        QCOMPARE(entry.at("Name[zh_CN]"), entry.at("Name"));
        // Quoted, since the prefix holds a space.
        QCOMPARE(entry.at("Exec"), '"' + tool + '"');
        // TryExec is a plain path, unlike Exec, which is a command line with quoting rules; quotes
        // here would become part of the file name.
        QCOMPARE(entry.at("TryExec"), tool);
        QCOMPARE(entry.at("Path"), m_prefix);
        QCOMPARE(entry.at("Icon"), QDir(m_prefix).filePath("qx7719k-tool.svg"));
        QCOMPARE(entry.at("Terminal"), QString("false"));
        QVERIFY(entry.at("Categories").endsWith(';'));
    }

    void shouldPassDesktopEntryValidator()
    {
        const QString validator = QStandardPaths::findExecutable("desktop-file-validate");
        if (validator.isEmpty())
            QSKIP("desktop-file-validate (desktop-file-utils) is not installed");
        QProcess check;
        check.setProcessChannelMode(QProcess::MergedChannels);
        check.start(validator, {QDir(m_prefix).filePath("qx7719k-tool.desktop")});
        QVERIFY(check.waitForFinished());
        const QByteArray said = check.readAll();
        // Empty output is required as well as exit code 0, so a mere warning from the validator
        // fails the test.
        QVERIFY2(check.exitCode() == 0 && said.isEmpty(), said.constData());
    }

    void shouldInstallSquareSvgIcon()
    {
        QFile file(QDir(m_prefix).filePath("qx7719k-tool.svg"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&file);
        QVERIFY(xml.readNextStartElement());
        QCOMPARE(xml.name(), QLatin1String("svg"));
        QCOMPARE(xml.namespaceUri(), QLatin1String("http://www.w3.org/2000/svg"));
        // viewBox holds min-x, min-y, width and height, so "0 0 64 64" is square. The count is
        // checked before indexing. Width and height are compared as text, so "64" and "64.0" would
        // count as different.
        const QStringList box = xml.attributes().value("viewBox").toString().split(' ');
        QCOMPARE(box.size(), 4);
        QCOMPARE(box[2], box[3]);
        int shapes = 0;
        // The root element has already been read, so this counts the elements below it at any
        // depth, groups included. The loop also ends on a parse error, which is why hasError is
        // checked after it.
        while (!xml.atEnd())
            if (xml.readNext() == QXmlStreamReader::StartElement)
                ++shapes;
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        QVERIFY(shapes > 5);
    }

    void shouldStartInstalledToolOnInstalledSimulator()
    {
        const QDir prefix(m_prefix);
        QFile settings(prefix.filePath("comm.set"));
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write("5,9600\r\n");
        settings.close();

        QProcess sim;
        // Only the error channel is forwarded; standard output has to stay readable here, because
        // the device path is taken from it.
        sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        sim.start(prefix.filePath("qx7719k-sim"), {"--link", prefix.filePath("com5")});
        QVERIFY(sim.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(sim.canReadLine(), 10000);
        // The simulator's first line is the path of its pseudo-terminal. The link is checked right
        // after it without waiting, so it must exist by the time that line is printed.
        const fs::path pty = QString::fromUtf8(sim.readLine()).trimmed().toStdString();
        QVERIFY(QFileInfo(prefix.filePath("com5")).isSymLink());

        // Taken after comm.set is written and without symbolic links, because com5 exists now but
        // is gone when the folder is listed again at the end.
        const QStringList before = prefix.entryList(QDir::Files | QDir::NoSymLinks);
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        tool.setProcessEnvironment(env);
        tool.setProcessChannelMode(QProcess::ForwardedChannels);
        tool.start(prefix.filePath("qx7719k-tool"));
        QVERIFY(tool.waitForStarted());
        // The comparison uses the pseudo-terminal's own path, since /proc shows the device that
        // was opened and not the com5 link it was reached through.
        QTRY_VERIFY_WITH_TIMEOUT(holdsDevice(tool.processId(), pty), 10000);
        QCOMPARE(tool.state(), QProcess::Running);

        // The tool is stopped first, while its device still exists. The simulator must then answer
        // the termination request by exiting with code 0 and removing its link; being killed by
        // the signal would not pass.
        tool.terminate();
        QVERIFY(tool.waitForFinished(10000));
        sim.terminate();
        QVERIFY(sim.waitForFinished(10000));
        QCOMPARE(sim.exitCode(), 0);
        QVERIFY(!QFileInfo(prefix.filePath("com5")).isSymLink());
        // The tool wrote nothing of its own beside it: comm.set is only written by a save.
        QCOMPARE(prefix.entryList(QDir::Files | QDir::NoSymLinks), before);
    }

    // The installed command line: Qt Core and Qt SerialPort only, and on its own comm.set and
    // link beside it, with no display and no platform plugin.
    void shouldRunInstalledCliOnInstalledSimulator()
    {
        const QDir prefix(m_prefix);
        QProcess readelf;
        // "readelf -d" lists the libraries the program itself names as needed, not those that
        // these pull in on their own.
        readelf.start("readelf", {"-d", prefix.filePath("qx7719k-cli")});
        QVERIFY(readelf.waitForFinished());
        const QString needed = QString::fromUtf8(readelf.readAllStandardOutput());
        QVERIFY2(needed.contains("libQt6Core.so") && needed.contains("libQt6SerialPort.so"),
                 qPrintable(needed));
        QVERIFY2(!needed.contains("libQt6Gui") && !needed.contains("libQt6Widgets"),
                 qPrintable(needed));

        QFile settings(prefix.filePath("comm.set"));
        QVERIFY(settings.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Replaces the COM5 settings left by the previous slot. Only com6 is linked now, so a
        // command line that ignored this file and used port 5 would find no sensor.
        settings.write("6,9600\r\n");
        settings.close();
        QProcess sim;
        sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        sim.start(prefix.filePath("qx7719k-sim"),
                  {"--link", prefix.filePath("com6"), "--fixed", "--moisture", "2534"});
        QVERIFY(sim.waitForStarted());
        // The first line of output shows that the simulator is ready; starting the command line
        // earlier could find no link yet.
        QTRY_VERIFY_WITH_TIMEOUT(sim.canReadLine(), 10000);

        QProcess cli;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("QT_QPA_PLATFORM");
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        cli.setProcessEnvironment(env);
        cli.start(prefix.filePath("qx7719k-cli"), {"--json", "read"});
        QVERIFY(cli.waitForFinished(30000));
        const QByteArray out = cli.readAllStandardOutput();
        QCOMPARE(cli.exitCode(), 0);
        // The register counts hundredths, so the 2534 given to the simulator must be read back as
        // 25.34. Only the start of the JSON is compared; what follows the moisture is not checked
        // here.
        QVERIFY2(out.startsWith("{\"station\":1,\"moisture\":25.34,"), out.constData());
        sim.terminate();
        QVERIFY(sim.waitForFinished(10000));
        QVERIFY(QFile::remove(settings.fileName()));
    }

private:
    // Deletes the folder and the whole installation in it when the test object is destroyed.
    QTemporaryDir m_dir;
    QString m_prefix;
};

// No GUI application is created, so the test needs no display itself, yet there is still an event
// loop for QProcess and the QTRY macros. Loading pictures with QImage works without one.
QTEST_GUILESS_MAIN(TestInstall)
#include "tst_install.moc"
