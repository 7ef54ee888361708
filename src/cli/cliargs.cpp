/*
 * Turns the arguments into a CliArgs, or into one message saying why they cannot be used. A single
 * pass from left to right looks up each option in a table and stores its value at once, while
 * everything else is collected as words. Only after that pass are the words matched to a command,
 * and only then can the options be checked against it, so options may come before the command they
 * belong to. The first error ends the reading, so at most one message comes back.
 */
#include "cli/cliargs.h"

#include <charconv>
#include <map>

namespace {

// "-1" and "-.5" pass, while "-x" does not. A lone "-" is too short to pass here, so parseCli
// tests for it separately.
bool isValueWord(std::string_view w)
{
    // Negative numbers and ".5" are values of the command, never options.
    return w.size() >= 2 && w[0] == '-' && ((w[1] >= '0' && w[1] <= '9') || w[1] == '.');
}

// A plain decimal integer within [lo, hi], nothing around it.
std::optional<long> wholeNumber(std::string_view text, long lo, long hi)
{
    long v = 0;
    const char* end = text.data() + text.size();
    // from_chars takes no leading blank and no "+", so " 5" and "+5" are refused. It stops at the
    // first character that is not a digit, so "12x" leaves p short of end, and a number too large
    // for long sets ec.
    const auto [p, ec] = std::from_chars(text.data(), end, v);
    if (text.empty() || ec != std::errc() || p != end || v < lo || v > hi)
        return std::nullopt;
    return v;
}

struct OptionShape
{
    // When true, the value is the text after "=" or else the whole next argument; when false, even
    // an empty "--json=" is refused.
    bool takesValue = false;
};

// The table decides which names exist and which take a value. A new option also needs its own
// branch in parseCli, or it would be accepted and then ignored, and a row in kOwned if it belongs
// to one command.
const std::map<std::string, OptionShape, std::less<>>& optionShapes()
{
    static const std::map<std::string, OptionShape, std::less<>> shapes = {
        {"port", {true}},     {"baud", {true}},   {"station", {true}},     {"timeout", {true}},
        {"json", {false}},    {"quiet", {false}}, {"traffic-log", {true}}, {"help", {false}},
        {"version", {false}}, {"raw", {false}},   {"interval", {true}},    {"count", {true}},
        {"csv", {true}},      {"rates", {true}},  {"stations", {true}},    {"allowance", {true}},
    };
    return shapes;
}

std::string tooFew(std::string_view what)
{
    return "命令 " + std::string(what) + " 缺少参数";
}

// The command and its words, or the reason they do not form one.
std::string readCommand(const std::vector<std::string>& words, CliArgs& a)
{
    // Reached only when neither help nor version was asked for, so an empty command line ends here
    // with an error.
    if (words.empty())
        return "没有给出命令";
    const std::string& first = words[0];
    const std::size_t n = words.size();
    // The count includes the command's own words, so "param get 3" is 3. When there are too many,
    // words[count] is the first one in excess: "read a b" reports "a".
    auto exactly = [&](std::size_t count, std::string_view name) -> std::string {
        if (n < count)
            return tooFew(name);
        if (n > count)
            return "命令 " + std::string(name) + " 多了参数：" + words[count];
        return {};
    };
    if (first == "read") {
        // The command is stored before the words are counted, so it may be set although an error
        // is returned. Test the error before using the command.
        a.command = Command::Read;
        return exactly(1, "read");
    }
    if (first == "poll") {
        a.command = Command::Poll;
        return exactly(1, "poll");
    }
    if (first == "scan") {
        a.command = Command::Scan;
        return exactly(1, "scan");
    }
    if (first == "send") {
        a.command = Command::Send;
        // Only the presence of a word is checked; whether the text is valid hex is not decided
        // here. "send 01 03" stores "01 03".
        if (n < 2)
            return tooFew("send");
        // The frame may be one word ("0103000000 02") or one word a byte.
        for (std::size_t i = 1; i < n; ++i)
            a.value += (i > 1 ? " " : "") + words[i];
        return {};
    }
    if (first == "param") {
        if (n < 2)
            return tooFew("param");
        const std::string& sub = words[1];
        if (sub == "dump") {
            a.command = Command::ParamDump;
            return exactly(2, "param dump");
        }
        if (sub == "load") {
            a.command = Command::ParamLoad;
            if (const std::string e = exactly(3, "param load"); !e.empty())
                return e;
            a.value = words[2];
            return {};
        }
        // Must come before the next choice, which treats everything other than "get" as "set".
        if (sub != "get" && sub != "set")
            return "未知的 param 命令：" + sub;
        a.command = sub == "get" ? Command::ParamGet : Command::ParamSet;
        const std::string name = "param " + sub;
        // get needs three words (param, get, index) and set needs four, so words[2], and words[3]
        // for set, exist below.
        if (const std::string e = exactly(sub == "get" ? 3 : 4, name); !e.empty())
            return e;
        const auto index = wholeNumber(words[2], 0, 5);
        if (!index)
            return "参数序号应为 0 到 5：" + words[2];
        // The cast cannot lose anything, as the index is already known to be 0 to 5.
        a.paramIndex = static_cast<int>(*index);
        if (sub == "set")
            a.value = words[3];
        return {};
    }
    if (first == "address") {
        if (n < 2)
            return tooFew("address");
        if (words[1] == "get") {
            a.command = Command::AddressGet;
            return exactly(2, "address get");
        }
        if (words[1] == "set") {
            a.command = Command::AddressSet;
            if (const std::string e = exactly(3, "address set"); !e.empty())
                return e;
            a.value = words[2];
            return {};
        }
        return "未知的 address 命令：" + words[1];
    }
    return "未知的命令：" + first;
}

// Options that belong to one command only.
std::string checkCommandOptions(const CliArgs& a, const std::map<std::string, bool>& seen)
{
    // Ties an option to the single command that accepts it. Options without a row, such as --port
    // or --json, are accepted with every command.
    struct Owned
    {
        std::string_view option;
        Command command;
    };
    static constexpr Owned kOwned[] = {
        {"raw", Command::Read},       {"interval", Command::Poll}, {"count", Command::Poll},
        {"csv", Command::Poll},       {"rates", Command::Scan},    {"stations", Command::Scan},
        {"allowance", Command::Scan},
    };
    for (const Owned& o : kOwned) {
        // The map uses the default comparator, which has no lookup by string_view, so a
        // std::string is built for the key.
        if (seen.count(std::string(o.option)) && a.command != o.command)
            return "选项 --" + std::string(o.option) + " 不属于这个命令";
    }
    // Only the option's presence is tested: "--interval=" passes with an empty text.
    if (a.command == Command::Poll && !seen.count("interval"))
        return "命令 poll 需要 --interval MS";
    return {};
}

} // namespace

ParsedCli parseCli(std::span<const std::string> args)
{
    ParsedCli result;
    // A reference into the result, so an early return still carries the values read before the
    // error.
    CliArgs& a = result.args;
    std::vector<std::string> words;
    // Holds long option names without the dashes. It catches a second --csv or --traffic-log and
    // later feeds checkCommandOptions; -h is not entered.
    std::map<std::string, bool> seen;
    bool optionsEnded = false;

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // The empty test must come before arg[0] is looked at. After "--" everything is a word,
        // even another "--" or "--json".
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-" || isValueWord(arg)) {
            words.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == "-h") {
            a.help = true;
            continue;
        }
        if (arg.rfind("--", 0) != 0) {
            result.error = "未知的命令行选项：" + arg;
            return result;
        }
        std::string name = arg.substr(2);
        std::optional<std::string> value;
        // Splits at the first "=", so later ones stay in the value: "--csv=a=b" gives "a=b". The
        // value is copied before the name is cut, since the cut drops it.
        if (const std::size_t eq = name.find('='); eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
        }
        const auto shape = optionShapes().find(name);
        if (shape == optionShapes().end()) {
            result.error = "未知的命令行选项：--" + name;
            return result;
        }
        if (shape->second.takesValue && !value) {
            if (i + 1 >= args.size()) {
                result.error = "选项 --" + name + " 需要一个值";
                return result;
            }
            // Takes the next argument whatever it looks like, and the increment keeps the loop
            // from reading it again. "--station -1" works, but "--port --json" makes "--json" the
            // port.
            value = args[++i];
        }
        if (!shape->second.takesValue && value) {
            result.error = "选项 --" + name + " 不带值";
            return result;
        }
        // A second file would silently replace the first, and one of them would never be written.
        if ((name == "traffic-log" || name == "csv") && seen.count(name)) {
            result.error = "选项 --" + name + " 只能给一次（一次运行只写一个文件）";
            return result;
        }
        // Set only after the test for a second file, which would otherwise refuse the first one
        // too. Other options may be repeated, and the last value wins.
        seen[name] = true;
        const std::string v = value.value_or(std::string());
        if (name == "port") {
            if (v.empty()) {
                result.error = "选项 --port 需要一个端口";
                return result;
            }
            a.port = v;
        } else if (name == "baud") {
            const auto rate = wholeNumber(v, 0, 1000000);
            // The null test comes first, as *rate may be read only when the text was a number.
            if (!rate || (*rate != 4800 && *rate != 9600 && *rate != 14400 && *rate != 19200)) {
                result.error = "波特率应为 4800、9600、14400 或 19200：" + v;
                return result;
            }
            a.baud = static_cast<int>(*rate);
        } else if (name == "station") {
            a.station = v;
        } else if (name == "timeout") {
            const auto ms = wholeNumber(v, 1, 600000);
            if (!ms) {
                result.error = "超时应为 1 到 600000 毫秒：" + v;
                return result;
            }
            a.timeoutMs = static_cast<int>(*ms);
        } else if (name == "json") {
            a.json = true;
        } else if (name == "quiet") {
            a.quiet = true;
        } else if (name == "traffic-log") {
            if (v.empty()) {
                result.error = "选项 --traffic-log 需要一个文件名";
                return result;
            }
            a.trafficLog = v;
        } else if (name == "help") {
            a.help = true;
        } else if (name == "version") {
            a.version = true;
        } else if (name == "raw") {
            a.raw = true;
        } else if (name == "interval") {
            a.interval = v;
        } else if (name == "count") {
            // The upper bound fits a long of 32 bits, so the range is the same on every platform.
            const auto count = wholeNumber(v, 1, 1000000000);
            if (!count) {
                result.error = "次数应为 1 到 1000000000：" + v;
                return result;
            }
            a.count = *count;
        } else if (name == "csv") {
            if (v.empty()) {
                result.error = "选项 --csv 需要一个文件名";
                return result;
            }
            a.csv = v;
        } else if (name == "rates") {
            a.rates = v;
        } else if (name == "stations") {
            a.stations = v;
        } else if (name == "allowance") {
            a.allowance = v;
        }
    }
    // Returns before the words are read, so "--help" needs no command. A bad option anywhere in
    // the line is still reported, as the loop has already returned with its error.
    if (a.help || a.version)
        return result;
    if (a.json && a.quiet) {
        result.error = "--json 和 --quiet 不能同时使用";
        return result;
    }
    result.error = readCommand(words, a);
    // Runs only when the command was recognised, because the check compares each option with
    // a.command.
    if (result.error.empty())
        result.error = checkCommandOptions(a, seen);
    return result;
}

std::string usageText()
{
    // In this raw literal line breaks and blanks are printed as they stand. A closing parenthesis
    // directly followed by a double quote would end the text early.
    return R"(用法: qx7719k-cli [--port COMn|DEVICE|tcp://HOST:PORT] [--baud 4800|9600|14400|19200] [--station N]
                   [--timeout MS] [--json] [--quiet] [--traffic-log FILE] COMMAND ...

QX7719K 水分温度传感器的命令行工具（Modbus RTU），规则与工具软件的窗口相同。

命令:
  read [--raw]                        读取水分和温度（--raw：同时给出寄存器）
  poll --interval MS [--count N] [--csv FILE]
                                      循环读取，每次一行，带本地时间（ISO 8601，毫秒）；
                                      --csv 把每一行写入 CSV 文件；Ctrl+C 或 SIGTERM
                                      在当前这次读取结束后停止
  param get I                         读出参数 I（0 到 5）
  param set I VALUE                   写入参数 I
  param dump                          读出全部六个参数（--json 的输出可给 param load）
  param load FILE                     写入 param dump --json 写下的参数，逐个读回并报告不同
  address get                         读设备地址（向站号 250 询问）
  address set NEW                     把 --station 的设备地址改为 NEW，并在新地址读回
  scan [--rates LIST] [--stations A-B] [--allowance MS]
                                      查找线上的传感器：在每个波特率（LIST，例如
                                      9600,19200；默认四个，当前的先试）向站号 250 读地址；
                                      给出 --stations 时在每个波特率逐个询问 A 到 B 的站号；
                                      --allowance 为每次询问多等的毫秒数（20-2000，默认
                                      100）。每找到一个打印一行；--json 在最后打印一个数组，
                                      每项有 station、baud、status
  send HEX                            发送一帧（6 个字节时自动加 CRC），打印应答及其解释

选项:
  --port COMn|DEVICE|tcp://HOST:PORT
                        端口：COM1 到 COM16 与窗口的映射相同（comm.set 所在文件夹中的链接
                        comN，否则 COM1-4 为 /dev/ttyS0-3，COM5-16 为 /dev/ttyUSB0-11）；
                        tcp://主机:端口 为透传模式的网络串口服务器（RTU 帧经 TCP 收发，
                        最多等 3 秒连接；--baud 是服务器串口一侧的波特率，在服务器上设置）；
                        其他文字作为设备路径原样使用。默认取 comm.set 中的端口。
                        comm.set 在本程序所在的文件夹；该文件夹不可写时在
                        $XDG_CONFIG_HOME/qx7719k（默认 ~/.config/qx7719k），与窗口相同
  --baud RATE           波特率；默认取 comm.set，没有时为 9600
  --station N           站号（设备地址），默认 1
  --timeout MS          每次请求等待应答的时间，默认 1000 毫秒
  --json                每个读数或结果一行 JSON（英文键名）
  --quiet               只打印数值
  --traffic-log FILE    把每一帧及其判断追加写入 FILE（与通信监视的记录相同）
  -h, --help            显示本帮助并退出
  --version             显示版本并退出

退出码:
  0  完成
  1  用法错误（命令行，或命令行指定的文件无法读写）
  2  端口无法打开
  3  在超时时间内没有应答（scan：没有找到传感器）
  4  应答不是所要的回答（CRC、站号、功能码、长度）
  5  异常应答（异常码及其含义写到标准错误）
  6  数值在发送前被拒绝（窗口的提示写到标准错误，什么也不发送）
  7  param load 或 address set 发现不同
)";
}
