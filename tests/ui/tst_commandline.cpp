// The command line as main() reads it: --help and --version answer, also among Qt's own
// options before QApplication has taken them out; a plain start runs the window; anything
// unknown is refused with a reason in Chinese. The
// version is checked against the CMake project version and, in a git checkout, against what git
// itself says of the tree.
#include "ui/commandline.h"

#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

namespace {

// Runs git in the source tree; empty where git cannot tell (no git, not a checkout, refused).
QString git(const QStringList& arguments)
{
    QProcess git;
    git.setWorkingDirectory(QStringLiteral(QX_SOURCE_DIR));
    git.start(QStringLiteral("git"), arguments);
    if (!git.waitForFinished(10000) || git.exitStatus() != QProcess::NormalExit ||
        git.exitCode() != 0)
        return {};
    return QString::fromUtf8(git.readAllStandardOutput()).trimmed();
}

} // namespace

class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void shouldAnswerOrRefuse_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("answerHas");
        QTest::addColumn<QString>("errorHas");

        QTest::newRow("no options: the window") << QStringList{} << ""
                                                << "";
        QTest::newRow("--version") << QStringList{"--version"} << "qx7719k-tool "
                                   << "";
        QTest::newRow("-v") << QStringList{"-v"} << "qx7719k-tool "
                            << "";
        QTest::newRow("--help names the program")
            << QStringList{"--help"} << "用法: qx7719k-tool [选项]\n"
            << "";
        QTest::newRow("--help lists --version") << QStringList{"--help"} << "-v, --version"
                                                << "";
        QTest::newRow("-h lists --help") << QStringList{"-h"} << "-h, --help"
                                         << "";
        QTest::newRow("--help beats --version") << QStringList{"--version", "--help"} << "\n选项:\n"
                                                << "";
        // Before QApplication has taken them out, Qt's own options are still on the line.
        QTest::newRow("--version among Qt's options")
            << QStringList{"-platform", "offscreen", "--version"} << "qx7719k-tool "
            << "";
        QTest::newRow("unknown option") << QStringList{"--bogus"} << ""
                                        << "未知的命令行选项：bogus";
        QTest::newRow("two unknown options") << QStringList{"--frob", "-x"} << ""
                                             << "未知的命令行选项：frob、x";
        QTest::newRow("stray argument") << QStringList{"COM5"} << ""
                                        << "多余的命令行参数：COM5";
    }
    void shouldAnswerOrRefuse()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, answerHas);
        QFETCH(QString, errorHas);

        const CommandLine line =
            parseCommandLine(QStringList{"/opt/some folder/qx7719k-tool"} + arguments);
        QVERIFY2(line.answer.contains(answerHas), qPrintable(line.answer));
        QVERIFY2(line.error.contains(errorHas), qPrintable(line.error));
        if (answerHas.isEmpty())
            QVERIFY2(line.answer.isEmpty(), qPrintable(line.answer));
        if (errorHas.isEmpty())
            QVERIFY2(line.error.isEmpty(), qPrintable(line.error));
    }

    // Every text of the tool is Chinese; the parser's own headings must not show through.
    void shouldGiveHelpWithoutTheParsersEnglishHeadings()
    {
        const QString help = parseCommandLine({"qx7719k-tool", "--help"}).answer;
        for (const char* english : {"Usage", "Options:", "[options]", "Arguments:"})
            QVERIFY2(!help.contains(QLatin1String(english)), qPrintable(help));
    }

    void shouldPrintProjectVersionAndGitDescription()
    {
        const CommandLine line = parseCommandLine({"qx7719k-tool", "--version"});
        const QRegularExpression form(QStringLiteral("^qx7719k-tool (\\S+)(?: \\((\\S+)\\))?\\n$"));
        const QRegularExpressionMatch match = form.match(line.answer);
        QVERIFY2(match.hasMatch(), qPrintable(line.answer));
        QCOMPARE(match.captured(1), QStringLiteral(QX_PROJECT_VERSION));

        if (git({"rev-parse", "--verify", "HEAD"}).isEmpty()) {
            QVERIFY2(match.captured(2).isEmpty(), qPrintable(line.answer));
            return;
        }
        // A description git gives of this tree: a tag, or a tag and a count, or neither, then
        // an abbreviated commit, marked -dirty when the tree had local changes. The commit is
        // the one built, which a commit made since the build has left behind, so it need not
        // be HEAD, but it must be one of this repository's.
        const QRegularExpression describe(
            QStringLiteral("^(?:(.+)-\\d+-g)?([0-9a-f]{7,40})(?:-dirty)?$|^([^ ]+?)(?:-dirty)?$"));
        const QRegularExpressionMatch built = describe.match(match.captured(2));
        QVERIFY2(built.hasMatch(), qPrintable(line.answer));
        const QString commit = built.captured(2).isEmpty() ? built.captured(3) : built.captured(2);
        QVERIFY2(!git({"rev-parse", "--verify", "--quiet", commit + "^{commit}"}).isEmpty(),
                 qPrintable(line.answer));
        QCOMPARE(versionText() + '\n', line.answer);
    }

    // A file name is bytes: those that are not UTF-8 survive the way from argv to open().
    void shouldKeepAFileNamesBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");
        QTest::newRow("ASCII") << QByteArray("/tmp/traffic.log") << "/tmp/traffic.log";
        QTest::newRow("UTF-8 Chinese")
            << QByteArray("/tmp/\xE6\x97\xA5\xE5\xBF\x97.log") << "/tmp/日志.log";
        QTest::newRow("Latin-1 été") << QByteArray("/tmp/\xE9t\xE9.log") << "/tmp/\\xE9t\\xE9.log";
        // GBK's 志 (D6 BE) is also UTF-8's U+05BE: shown as that, and still the same bytes.
        QTest::newRow("GBK bytes that form UTF-8")
            << QByteArray("\xC8\xD5\xD6\xBE") << QString::fromUtf8("\\xC8\\xD5\u05BE");
        QTest::newRow("a lone continuation byte") << QByteArray("a\x80"
                                                                "b")
                                                  << "a\\x80b";
        QTest::newRow("overlong slash") << QByteArray("\xC0\xAF") << "\\xC0\\xAF";
        QTest::newRow("UTF-16 surrogate in UTF-8 form")
            << QByteArray("\xED\xA0\x80") << "\\xED\\xA0\\x80";
        QTest::newRow("cut at the end") << QByteArray("x\xE6\x97") << "x\\xE6\\x97";
        QTest::newRow("four-byte character") << QByteArray("\xF0\x9F\x93\x88") << "📈";
    }
    void shouldKeepAFileNamesBytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        const QString text = argumentText(bytes);
        QCOMPARE(QByteArray::fromStdString(argumentBytes(text)), bytes);
        QCOMPARE(argumentShown(text), shown);
        const CommandLine line = parseCommandLine({"qx7719k-tool", "--traffic-log", text});
        QVERIFY2(line.error.isEmpty(), qPrintable(line.error));
        QCOMPARE(QByteArray::fromStdString(argumentBytes(line.trafficLog)), bytes);
    }

    void shouldRefuseInChinese_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("error");
        QTest::newRow("--monitor=1") << QStringList{"--monitor=1"} << "选项 --monitor 不带值";
        QTest::newRow("--trend=1") << QStringList{"--trend=1"} << "选项 --trend 不带值";
        QTest::newRow("a second --traffic-log")
            << QStringList{"--traffic-log", "a", "--traffic-log", "b"}
            << "选项 --traffic-log 只能给一次（一次运行只写一个日志）";
        QTest::newRow("--traffic-log=")
            << QStringList{"--traffic-log="} << "选项 --traffic-log 需要一个文件名";
        QTest::newRow("-platform without its value")
            << QStringList{"-platform"} << "选项 -platform 需要一个值";
    }
    void shouldRefuseInChinese()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, error);
        const CommandLine line = parseCommandLine(QStringList{"qx7719k-tool"} + arguments);
        QCOMPARE(line.error, error);
        QVERIFY(line.answer.isEmpty());
    }

    // Qt's own options are known, so the whole line is read before QApplication exists.
    void shouldTakeQtsOwnOptions_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("-platform offscreen") << QStringList{"-platform", "offscreen"};
        QTest::newRow("-style Fusion and -reverse") << QStringList{"-style", "Fusion", "-reverse"};
        QTest::newRow("--platform=offscreen with --monitor")
            << QStringList{"--platform=offscreen", "--monitor"};
    }
    void shouldTakeQtsOwnOptions()
    {
        QFETCH(QStringList, arguments);
        const CommandLine line = parseCommandLine(QStringList{"qx7719k-tool"} + arguments);
        QVERIFY2(line.error.isEmpty(), qPrintable(line.error));
        QVERIFY(line.answer.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
