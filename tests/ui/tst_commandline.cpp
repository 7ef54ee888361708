// The command line as main() reads it, before any window: --help and --version answer and end
// the program, a plain start runs the window, anything unknown is refused with exit code 2. The
// version is checked against the CMake project version and, in a git checkout, against what git
// itself says of the tree.
#include "ui/commandline.h"

#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

namespace {

// `git describe --tags --always` of the source tree, or empty where git cannot tell.
QString gitDescription()
{
    QProcess git;
    git.setWorkingDirectory(QStringLiteral(QX_SOURCE_DIR));
    git.start(QStringLiteral("git"), {"describe", "--tags", "--always"});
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
        QTest::addColumn<bool>("exits");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("outputHas");
        QTest::addColumn<QString>("errorHas");

        QTest::newRow("no options: the window") << QStringList{} << false << 0 << ""
                                                << "";
        QTest::newRow("--version") << QStringList{"--version"} << true << 0 << "qx7719k-tool "
                                   << "";
        QTest::newRow("-v") << QStringList{"-v"} << true << 0 << "qx7719k-tool "
                            << "";
        QTest::newRow("--help names the program")
            << QStringList{"--help"} << true << 0 << "Usage: qx7719k-tool [options]"
            << "";
        QTest::newRow("--help lists --version")
            << QStringList{"--help"} << true << 0 << "-v, --version"
            << "";
        QTest::newRow("-h lists --help") << QStringList{"-h"} << true << 0 << "-h, --help"
                                         << "";
        QTest::newRow("--help beats --version")
            << QStringList{"--version", "--help"} << true << 0 << "Options:"
            << "";
        QTest::newRow("unknown option") << QStringList{"--bogus"} << true << 2 << ""
                                        << "未知选项：bogus";
        QTest::newRow("unknown option beside --version")
            << QStringList{"--version", "--frob"} << true << 2 << ""
            << "未知选项：frob";
        QTest::newRow("stray argument") << QStringList{"COM5"} << true << 2 << ""
                                        << "不需要参数：COM5";
        QTest::newRow("refusal points at --help") << QStringList{"-x"} << true << 2 << ""
                                                  << "--help";
    }
    void shouldAnswerOrRefuse()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, exits);
        QFETCH(int, exitCode);
        QFETCH(QString, outputHas);
        QFETCH(QString, errorHas);

        const CommandLine line =
            parseCommandLine(QStringList{"/opt/some folder/qx7719k-tool"} + arguments);
        QCOMPARE(line.exit, exits);
        QCOMPARE(line.exitCode, exitCode);
        QVERIFY2(line.output.contains(outputHas), qPrintable(line.output));
        QVERIFY2(line.error.contains(errorHas), qPrintable(line.error));
        if (outputHas.isEmpty())
            QVERIFY(line.output.isEmpty());
        if (errorHas.isEmpty())
            QVERIFY(line.error.isEmpty());
    }

    void shouldPrintProjectVersionAndGitDescription()
    {
        const CommandLine line = parseCommandLine({"qx7719k-tool", "--version"});
        const QRegularExpression form(QStringLiteral("^qx7719k-tool (\\S+)(?: \\((\\S+)\\))?\\n$"));
        const QRegularExpressionMatch match = form.match(line.output);
        QVERIFY2(match.hasMatch(), qPrintable(line.output));
        QCOMPARE(match.captured(1), QStringLiteral(QX_PROJECT_VERSION));

        const QString described = gitDescription();
        if (described.isEmpty()) {
            QVERIFY2(match.captured(2).isEmpty(), qPrintable(line.output));
            return;
        }
        // Built from this tree: the same commit, marked -dirty when it had local changes then.
        QString built = match.captured(2);
        built.remove(QRegularExpression(QStringLiteral("-dirty$")));
        QCOMPARE(built, described);
        QCOMPARE(versionText() + '\n', line.output);
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
