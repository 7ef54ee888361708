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
            << QStringList{"--help"} << "Usage: qx7719k-tool [options]\n"
            << "";
        QTest::newRow("--help lists --version") << QStringList{"--help"} << "-v, --version"
                                                << "";
        QTest::newRow("-h lists --help") << QStringList{"-h"} << "-h, --help"
                                         << "";
        QTest::newRow("--help beats --version") << QStringList{"--version", "--help"} << "Options:"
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
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
