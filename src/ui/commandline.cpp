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
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        QStringLiteral("QX7719K水分温度传感器工具软件：通过串口（Modbus RTU）读取水分和温度，"
                       "读写参数，读取和修改设备地址。\n"
                       "comm.set 和端口链接 comN 放在本程序所在的文件夹；该文件夹不可写时"
                       "（例如安装在 /usr/bin），放在 $XDG_CONFIG_HOME/qx7719k/"
                       "（默认 ~/.config/qx7719k/），该文件夹在第一次保存设置时建立。"));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("显示本帮助并退出。"));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("显示版本并退出。"));
    const QCommandLineOption trend(QStringLiteral("trend"),
                                   QStringLiteral("启动时同时打开数据曲线窗口。"));
    const QCommandLineOption monitor(QStringLiteral("monitor"),
                                     QStringLiteral("启动时打开通信监视窗口。"));
    const QCommandLineOption trafficLog(QStringLiteral("traffic-log"),
                                        QStringLiteral("把通信监视的每一行追加写入文件 FILE。"),
                                        QStringLiteral("FILE"));
    parser.addOption(help);
    parser.addOption(version);
    parser.addOption(trend);
    parser.addOption(monitor);
    parser.addOption(trafficLog);

    CommandLine result;
    // Asked before QApplication has taken out Qt's own options, which the parser does not
    // know: --help and --version answer whatever else the line holds.
    const bool parsed = parser.parse(arguments);
    if (parser.isSet(help)) {
        // The parser names the program by the application object, which may not exist yet.
        const QString program =
            arguments.isEmpty() ? kProgram : QFileInfo(arguments.first()).fileName();
        const QString text = parser.helpText();
        result.answer = QStringLiteral("Usage: ") + program + QStringLiteral(" [options]") +
                        text.mid(text.indexOf('\n'));
        return result;
    }
    if (parser.isSet(version)) {
        result.answer = versionText() + '\n';
        return result;
    }
    if (!parsed) {
        const QStringList unknown = parser.unknownOptionNames();
        const bool noFile = parser.errorText().contains(QLatin1String("traffic-log"));
        result.error = noFile ? QStringLiteral("选项 --traffic-log 需要一个文件名")
                       : unknown.isEmpty() ? parser.errorText()
                                           : QStringLiteral("未知的命令行选项：") +
                                                 unknown.join(QStringLiteral("、"));
        return result;
    }
    if (!parser.positionalArguments().isEmpty()) {
        result.error = QStringLiteral("多余的命令行参数：") +
                       parser.positionalArguments().join(QLatin1Char(' '));
        return result;
    }
    result.trend = parser.isSet(trend);
    result.monitor = parser.isSet(monitor);
    if (parser.isSet(trafficLog)) {
        result.trafficLog = parser.value(trafficLog);
        if (result.trafficLog.isEmpty())
            result.error = QStringLiteral("选项 --traffic-log 需要一个文件名");
    }
    return result;
}
