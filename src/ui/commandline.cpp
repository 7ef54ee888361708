#include "ui/commandline.h"

#include "ui/buildinfo.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QFileInfo>

namespace {

QString qs(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

const QString kProgram = QStringLiteral("qx7719k-tool");

} // namespace

QString versionText()
{
    const BuildInfo info = buildInfo();
    QString text = kProgram + ' ' + qs(info.version);
    if (!info.gitDescription.empty())
        text += QStringLiteral(" (") + qs(info.gitDescription) + ')';
    return text;
}

CommandLine parseCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("QX7719K水分温度传感器工具软件：通过串口（Modbus RTU）读取水分和温度，"
                       "读写参数，读取和修改设备地址。\n"
                       "comm.set 和端口链接 comN 放在本程序所在的文件夹。"));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("显示本帮助并退出。"));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("显示版本并退出。"));
    parser.addOption(help);
    parser.addOption(version);

    CommandLine result;
    const auto refuse = [&result](const QString& why) {
        result.exit = true;
        result.exitCode = 2;
        result.error =
            kProgram + QStringLiteral("：") + why + QStringLiteral("\n（--help 列出全部选项）\n");
        return result;
    };
    if (!parser.parse(arguments)) {
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty())
            return refuse(QStringLiteral("未知选项：") + unknown.join(QStringLiteral("、")));
        return refuse(parser.errorText());
    }
    if (parser.isSet(help)) {
        // The parser names the program by the application object, which does not exist yet.
        const QString program =
            arguments.isEmpty() ? kProgram : QFileInfo(arguments.first()).fileName();
        const QString help = parser.helpText();
        result.exit = true;
        result.output = QStringLiteral("Usage: ") + program + QStringLiteral(" [options]") +
                        help.mid(help.indexOf('\n'));
        return result;
    }
    if (parser.isSet(version)) {
        result.exit = true;
        result.output = versionText() + '\n';
        return result;
    }
    if (!parser.positionalArguments().isEmpty())
        return refuse(QStringLiteral("不需要参数：") + parser.positionalArguments().join(' '));
    return result;
}
