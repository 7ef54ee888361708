/*
 * Turns the program's argument list into a CommandLine: an answer to print, an error in Chinese,
 * or the start-up choices. parseCommandLine registers the tool's options and Qt's own with one
 * parser, then checks in a fixed order: help, version, a value on a flag, other parse failures,
 * stray arguments, and last the log file. argumentText and argumentBytes convert between raw
 * argument bytes and QString without losing bytes that are not UTF-8, and argumentShown makes such
 * text printable.
 */
#include "ui/commandline.h"

#include "ui/buildinfo.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QFileInfo>

namespace {

// The size is passed on because a string_view need not end in a null character.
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
    // The bracketed part appears only when there is a description, so the text never ends in empty
    // brackets.
    if (!info.gitDescription.empty())
        text += QStringLiteral(" (") + qs(info.gitDescription) + ')';
    return text;
}

namespace {

// Qt's own options, which QApplication takes out of the line: known here so that the line is
// read whole before any window (or display) exists. Those that take a value say so.
struct QtOption
{
    const char* name;
    bool takesValue;
};
// Names stand without dashes. The second field decides whether the parser takes the next argument
// as the option's value, and also which of the two name lists in parseCommandLine the option
// joins.
constexpr QtOption kQtOptions[] = {
    {"platform", true},
    {"platformpluginpath", true},
    {"platformtheme", true},
    {"plugin", true},
    {"qwindowgeometry", true},
    {"qwindowicon", true},
    {"qwindowtitle", true},
    {"session", true},
    {"display", true},
    {"geometry", true},
    {"title", true},
    {"icon", true},
    {"name", true},
    {"style", true},
    {"stylesheet", true},
    {"qmljsdebugger", true},
    {"reverse", false},
    {"widgetcount", false},
    {"nograb", false},
    {"dograb", false},
    {"sync", false},
    {"testability", false},
};

// The first option of the line written with a value it does not take ("--monitor=1").
QString valueOnFlag(const QStringList& arguments, const QStringList& flags)
{
    // Index 0 is the program's own name.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        // After a bare "--" everything is positional, so "--trend=1" there is no option.
        if (a == QLatin1String("--"))
            break;
        for (const QString& flag : flags) {
            // Both dash forms are tested because the parser is set to accept both: "-trend=1" and
            // "--trend=1" each return "trend". The '=' in the prefix keeps a longer name from
            // matching a shorter one.
            if (a.startsWith(QLatin1String("--") + flag + '=') || a.startsWith('-' + flag + '='))
                return flag;
        }
    }
    return {};
}

} // namespace

CommandLine parseCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    // Without this mode "-platform" would be read as a cluster of one-letter options instead of
    // one name.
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
    const QCommandLineOption trafficLog(
        QStringLiteral("traffic-log"),
        QStringLiteral("把通信监视的每一行追加写入文件 FILE（普通文件；管道和设备不行）。"),
        QStringLiteral("FILE"));
    parser.addOption(help);
    parser.addOption(version);
    parser.addOption(trend);
    parser.addOption(monitor);
    const QCommandLineOption search(QStringLiteral("search"),
                                    QStringLiteral("启动时打开搜索设备窗口。"));
    parser.addOption(trafficLog);
    parser.addOption(search);
    QStringList qtWithValue;
    // Names that take no value. The option variables above are not consulted for this, so a new
    // flag of the tool has to be added here too, or a value given to it gets only the general
    // error.
    QStringList flags{QStringLiteral("h"),       QStringLiteral("help"),  QStringLiteral("v"),
                      QStringLiteral("version"), QStringLiteral("trend"), QStringLiteral("monitor"),
                      QStringLiteral("search")};
    for (const QtOption& o : kQtOptions) {
        const QString name = QLatin1String(o.name);
        // QCommandLineOption expects a value exactly when its value name is not empty.
        QCommandLineOption option(name, QString(),
                                  o.takesValue ? QStringLiteral("value") : QString());
        // The help text then lists only the tool's own options.
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
        (o.takesValue ? qtWithValue : flags) << name;
    }

    CommandLine result;
    // --help and --version answer whatever else the line holds.
    const bool parsed = parser.parse(arguments);
    if (parser.isSet(help)) {
        // The parser names the program by the application object, which may not exist yet.
        const QString program =
            arguments.isEmpty() ? kProgram : QFileInfo(arguments.first()).fileName();
        // The parser's headings are English and Qt's translation is not loaded yet: the tool's
        // own words, as the command line program says them.
        QString text = parser.helpText();
        // Cuts the parser's usage line but keeps the newline after it, so the new usage line joins
        // the rest directly.
        text = text.mid(text.indexOf('\n'));
        text.replace(QStringLiteral("\nOptions:\n"), QStringLiteral("\n选项:\n"));
        result.answer = QStringLiteral("用法: ") + program + QStringLiteral(" [选项]") + text;
        return result;
    }
    if (parser.isSet(version)) {
        result.answer = versionText() + '\n';
        return result;
    }
    // The parser's own words are English; each way a line can be wrong gets its Chinese one.
    if (const QString flag = valueOnFlag(arguments, flags); !flag.isEmpty()) {
        // The one-letter flags h and v are shown with a single dash, as "-h"; longer names get
        // two.
        const QString dashes = flag.size() == 1 ? QStringLiteral("-") : QStringLiteral("--");
        result.error = QStringLiteral("选项 %1%2 不带值").arg(dashes, flag);
        return result;
    }
    if (!parsed) {
        const QStringList unknown = parser.unknownOptionNames();
        const QString text = parser.errorText();
        QString missing;
        // The parser reports a missing value only in its message, so the name is looked for there.
        // Matching the closing quote keeps "platform" from matching "-platformtheme'", and the
        // leading quote or dash keeps "title" from matching "-qwindowtitle'".
        for (const QString& name : qtWithValue) {
            if (text.contains('\'' + name + '\'') || text.contains("-" + name + '\''))
                missing = name;
        }
        // Unknown names are reported before missing values, so a line with both faults gets the
        // first message.
        if (!unknown.isEmpty())
            result.error =
                QStringLiteral("未知的命令行选项：") + unknown.join(QStringLiteral("、"));
        else if (text.contains(QLatin1String("traffic-log")))
            result.error = QStringLiteral("选项 --traffic-log 需要一个文件名");
        else if (!missing.isEmpty())
            result.error = QStringLiteral("选项 -%1 需要一个值").arg(missing);
        else
            result.error = QStringLiteral("无法读取命令行");
        return result;
    }
    if (!parser.positionalArguments().isEmpty()) {
        result.error = QStringLiteral("多余的命令行参数：") +
                       parser.positionalArguments().join(QLatin1Char(' '));
        return result;
    }
    result.trend = parser.isSet(trend);
    result.monitor = parser.isSet(monitor);
    result.search = parser.isSet(search);
    if (parser.isSet(trafficLog)) {
        // The values come in the order given. "--traffic-log=" yields an empty one, refused below
        // like a missing name. An error set here leaves the start-up choices already filled in.
        const QStringList logs = parser.values(trafficLog);
        result.trafficLog = logs.first();
        if (logs.size() > 1)
            result.error = QStringLiteral("选项 --traffic-log 只能给一次（一次运行只写一个日志）");
        else if (result.trafficLog.isEmpty())
            result.error = QStringLiteral("选项 --traffic-log 需要一个文件名");
    }
    return result;
}

// Decodes UTF-8 and maps each byte outside a well-formed sequence to a lone low surrogate, 0xDC00
// plus the byte: 0xFF becomes U+DCFF. Valid UTF-8 never decodes to a lone surrogate, so
// argumentBytes can tell these apart and restore the bytes.
QString argumentText(const QByteArray& bytes)
{
    QString out;
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        // The length of a well-formed UTF-8 sequence at i, or 0.
        qsizetype length = 0;
        // The lead bytes C0 and C1 could only start overlong forms, and F5 and above would pass
        // U+10FFFF, so they keep length 0.
        if (b[i] < 0x80)
            length = 1;
        else if (b[i] >= 0xC2 && b[i] <= 0xDF)
            length = 2;
        else if (b[i] >= 0xE0 && b[i] <= 0xEF)
            length = 3;
        else if (b[i] >= 0xF0 && b[i] <= 0xF4)
            length = 4;
        if (length > 1) {
            // Setting 0 before the loop also stops it from reading past the end of the bytes.
            if (i + length > n)
                length = 0;
            for (qsizetype k = 1; k < length; ++k) {
                if ((b[i + k] & 0xC0) != 0x80)
                    length = 0;
            }
            // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
            if ((length == 3 &&
                 ((b[i] == 0xE0 && b[i + 1] < 0xA0) || (b[i] == 0xED && b[i + 1] >= 0xA0))) ||
                (length == 4 &&
                 ((b[i] == 0xF0 && b[i + 1] < 0x90) || (b[i] == 0xF4 && b[i + 1] >= 0x90))))
                length = 0;
        }
        if (length == 0) {
            // ASCII bytes have length 1 above, so only bytes from 0x80 up come here and the result
            // lies in U+DC80 to U+DCFF. Just one byte is consumed: in E4 41 the E4 is mapped and
            // the 41 still decodes as "A".
            out += QChar(char16_t(0xDC00 + b[i]));
            ++i;
        } else {
            out += QString::fromUtf8(bytes.constData() + i, length);
            i += length;
        }
    }
    return out;
}

std::string argumentBytes(const QString& text)
{
    std::string out;
    qsizetype run = 0; // start of the text not yet converted
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // A low surrogate after a high one belongs to a real character. U+1F4A9 is D83D DCA9,
        // whose second unit lies in this range but must not become a raw byte.
        const bool lowAlone =
            c >= 0xDC80 && c <= 0xDCFF && (i == 0 || !text[i - 1].isHighSurrogate());
        if (!lowAlone)
            continue;
        // The ordinary text before the byte is converted first to keep the order, and as whole
        // runs, so surrogate pairs are never split.
        out += text.mid(run, i - run).toStdString();
        out += static_cast<char>(c - 0xDC00);
        run = i + 1;
    }
    out += text.mid(run).toStdString();
    return out;
}

// Writes each mapped byte as a visible escape, U+DCFF as \xFF, and leaves other text as it is.
// This is for display only: a backslash in the text is not escaped, so the result cannot be turned
// back into bytes.
QString argumentShown(const QString& text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 0xDC80 && c <= 0xDCFF && (i == 0 || !text[i - 1].isHighSurrogate()))
            out += QStringLiteral("\\x") +
                   QStringLiteral("%1").arg(int(c - 0xDC00), 2, 16, QLatin1Char('0')).toUpper();
        else
            out += text[i];
    }
    return out;
}
