// param get, set, dump and load: the window's parameter reads (register start + 2 + i) and
// writes (0x0A00 + 2i, the value rules of the window), the values shown as the window shows
// them, and a load that writes, reads back and compares register by register.
#include "cli/jsontext.h"
#include "cli/session.h"

#include "fileio/failurereason.h"
#include "transactions/messages.h"
#include "transactions/replydecoder.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <algorithm>
#include <array>
#include <cerrno>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct ParamValue
{
    std::string text;      // as txtsetValue(i) shows it: "1.0000", "5000"
    std::uint16_t reg = 0; // the register as it came
};

constexpr std::array<Field, 6> kParamFields = {Field::txtsetValue0, Field::txtsetValue1,
                                               Field::txtsetValue2, Field::txtsetValue3,
                                               Field::txtsetValue4, Field::txtsetValue5};

// Reads parameter i; the value, or the exit code after the reason on stderr.
std::variant<ParamValue, ExitCode> readParam(Session& s, int i, std::uint8_t station)
{
    const FrameBytes bytes = parameterReadFrame(i, std::to_string(station), WindowFields::kFunction,
                                                WindowFields::kStart);
    const Answer a = s.ask(withCrc(bytes), {Kind::SingleRead, static_cast<std::int16_t>(i)});
    if (a.code != ExitCode::Done)
        return a.code;
    ParamValue v;
    v.reg = static_cast<std::uint16_t>(a.reply[3] << 8 | a.reply[4]);
    const FieldChanges changes =
        decodeReply(a.reply, Kind::SingleRead, static_cast<std::int16_t>(i), WindowFields::kStart);
    for (const FieldChange& c : changes)
        if (!c.colourBlack && c.field == kParamFields[static_cast<std::size_t>(i)])
            v.text = c.text;
    return v;
}

std::uint16_t writtenValue(const FrameBytes& bytes)
{
    return static_cast<std::uint16_t>(bytes[4] << 8 | bytes[5]);
}

std::string paramJson(std::uint8_t station, int i, const ParamValue& v)
{
    // Both value texts ("1.0000", "5000") are JSON numbers as they stand.
    return JsonObject()
        .integer("station", station)
        .integer("index", i)
        .number("value", v.text)
        .integer("register", v.reg)
        .str();
}

} // namespace

ExitCode runParamGet(Session& s)
{
    const std::optional<std::uint8_t> station = s.stationByte();
    if (!station)
        return ExitCode::Refused;
    if (const ExitCode e = s.open(); e != ExitCode::Done)
        return e;
    const int i = s.args().paramIndex;
    const auto got = readParam(s, i, *station);
    if (const ExitCode* e = std::get_if<ExitCode>(&got))
        return *e;
    const ParamValue& v = std::get<ParamValue>(got);
    switch (s.mode()) {
    case OutputMode::Json:
        Session::printLine(paramJson(*station, i, v));
        break;
    case OutputMode::Quiet:
        Session::printLine(v.text);
        break;
    case OutputMode::Human:
        Session::printLine("参数" + std::to_string(i) + " " + v.text);
        break;
    }
    return ExitCode::Done;
}

ExitCode runParamSet(Session& s)
{
    const int i = s.args().paramIndex;
    const Checked<FrameBytes> request = parameterWriteRequest(i, s.args().value, s.args().station);
    if (const Refusal* r = std::get_if<Refusal>(&request))
        return Session::refuse(r->message);
    const FrameBytes& bytes = std::get<FrameBytes>(request);
    if (const ExitCode e = s.open(); e != ExitCode::Done)
        return e;
    const Answer a = s.ask(withCrc(bytes), {Kind::ParameterWrite, 0});
    if (a.code != ExitCode::Done)
        return a.code;
    const std::uint16_t written = writtenValue(bytes);
    switch (s.mode()) {
    case OutputMode::Json:
        Session::printLine(JsonObject()
                               .integer("station", bytes[0])
                               .integer("index", i)
                               .integer("written", written)
                               .str());
        break;
    case OutputMode::Quiet:
        Session::printLine(std::to_string(written));
        break;
    case OutputMode::Human:
        Session::printLine("参数" + std::to_string(i) + " 已写入 " + std::to_string(written));
        break;
    }
    return ExitCode::Done;
}

ExitCode runParamDump(Session& s)
{
    const std::optional<std::uint8_t> station = s.stationByte();
    if (!station)
        return ExitCode::Refused;
    if (const ExitCode e = s.open(); e != ExitCode::Done)
        return e;
    std::array<ParamValue, 6> values;
    for (int i = 0; i < 6; ++i) {
        const auto got = readParam(s, i, *station);
        if (const ExitCode* e = std::get_if<ExitCode>(&got))
            return *e;
        values[static_cast<std::size_t>(i)] = std::get<ParamValue>(got);
    }
    if (s.mode() == OutputMode::Json) {
        std::string list = "[";
        for (int i = 0; i < 6; ++i) {
            const ParamValue& v = values[static_cast<std::size_t>(i)];
            list += (i ? "," : "") + JsonObject()
                                         .integer("index", i)
                                         .number("value", v.text)
                                         .integer("register", v.reg)
                                         .str();
        }
        Session::printLine(
            JsonObject().integer("station", *station).raw("parameters", list + "]").str());
        return ExitCode::Done;
    }
    for (int i = 0; i < 6; ++i) {
        const ParamValue& v = values[static_cast<std::size_t>(i)];
        Session::printLine(
            s.mode() == OutputMode::Quiet ? v.text : "参数" + std::to_string(i) + " " + v.text);
    }
    return ExitCode::Done;
}

namespace {

struct LoadItem
{
    int index = 0;
    std::string text;
    // The register the dump read, when the file gives one and the value is still the number
    // the dump showed for it (an edited value makes the register stale and it is not kept).
    std::optional<std::uint16_t> dumpedRegister;
};

// The parameters of a `param dump --json` object (or its "parameters" array alone), or the
// reason the file cannot be used.
std::variant<std::vector<LoadItem>, std::string> loadItems(const std::string& path)
{
    // The reason in Chinese, from the errno of the open itself (Qt's own words are English).
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        return "无法读取参数文件 " + path + "：" +
               (error == ENOENT ? std::string("文件不存在") : failureReason(error));
    }
    struct stat info
    {
    };
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(fd);
        return "无法读取参数文件 " + path + "：" + failureReason(EISDIR);
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return "无法读取参数文件 " + path;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return "无法读取参数文件 " + path + "：" + failureReason(EIO);
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parseError);
    if (doc.isNull())
        // Qt's offset stands just past the byte it could not take: that byte, counted from 1.
        return "参数文件 " + path + " 不是 JSON" +
               (bytes.trimmed().isEmpty()
                    ? std::string("（文件是空的）")
                    : "（第 " + std::to_string(std::max<qsizetype>(parseError.offset, 1)) +
                          " 个字节处有误）");
    const QJsonArray list =
        doc.isArray() ? doc.array() : doc.object().value("parameters").toArray();
    if (list.isEmpty())
        return "参数文件 " + path + " 中没有参数（应为 param dump --json 的输出）";
    std::vector<LoadItem> items;
    std::array<bool, 6> seen{};
    for (const QJsonValue& entry : list) {
        const QJsonObject o = entry.toObject();
        const QJsonValue index = o.value("index");
        const QJsonValue value = o.value("value");
        const double i = index.toDouble(-1);
        if (!index.isDouble() || i != static_cast<int>(i) || i < 0 || i > 5 ||
            seen[static_cast<std::size_t>(i)])
            return "参数文件 " + path + " 中的参数序号应为 0 到 5，各一次";
        seen[static_cast<std::size_t>(i)] = true;
        LoadItem item;
        item.index = static_cast<int>(i);
        if (value.isDouble())
            // The shortest text that gives the same number back, as dump wrote it.
            item.text = QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest)
                            .toStdString();
        else if (value.isString())
            item.text = value.toString().toStdString();
        else
            return "参数文件 " + path + " 中参数" + std::to_string(item.index) + " 没有数值";
        const double reg = o.value("register").toDouble(-1);
        const double shown = item.index == 0 ? reg / 10000 : reg;
        if (reg >= 0 && reg <= 65535 && reg == static_cast<int>(reg) &&
            QString::fromStdString(item.text).toDouble() == shown)
            item.dumpedRegister = static_cast<std::uint16_t>(reg);
        items.push_back(item);
    }
    return items;
}

} // namespace

ExitCode runParamLoad(Session& s)
{
    const auto loaded = loadItems(s.args().value);
    if (const std::string* error = std::get_if<std::string>(&loaded)) {
        Session::printError(*error);
        return ExitCode::Usage;
    }
    const std::vector<LoadItem>& items = std::get<std::vector<LoadItem>>(loaded);
    // Every value meets the window's rules before the first is written: a file with one bad
    // value changes nothing.
    std::vector<FrameBytes> frames;
    for (const LoadItem& item : items) {
        const Checked<FrameBytes> request =
            parameterWriteRequest(item.index, item.text, s.args().station);
        if (const Refusal* r = std::get_if<Refusal>(&request)) {
            Session::printError("参数" + std::to_string(item.index) + "（" + item.text + "）：");
            return Session::refuse(r->message);
        }
        frames.push_back(std::get<FrameBytes>(request));
    }
    if (const ExitCode e = s.open(); e != ExitCode::Done)
        return e;

    int differences = 0;
    std::string list = "[";
    for (std::size_t k = 0; k < items.size(); ++k) {
        const int i = items[k].index;
        const FrameBytes& bytes = frames[k];
        const Answer a = s.ask(withCrc(bytes), {Kind::ParameterWrite, 0});
        if (a.code != ExitCode::Done)
            return a.code;
        const auto got = readParam(s, i, bytes[0]);
        if (const ExitCode* e = std::get_if<ExitCode>(&got))
            return *e;
        const std::uint16_t written = writtenValue(bytes);
        const std::uint16_t readBack = std::get<ParamValue>(got).reg;
        // The window's rules cannot give every register back (parameter 3 shows 4 for a
        // register of 4 but writes 4 as 14), so a dumped register that did not come back is a
        // difference too, not a quiet change of the sensor.
        const std::optional<std::uint16_t> dumped = items[k].dumpedRegister;
        const bool same = written == readBack && (!dumped || *dumped == readBack);
        if (!same) {
            ++differences;
            Session::printError(
                "参数" + std::to_string(i) + " 不同：" +
                (dumped && *dumped != written ? "文件中的寄存器为 " + std::to_string(*dumped) + "，"
                                              : std::string()) +
                "写入 " + std::to_string(written) + "，读回 " + std::to_string(readBack));
        }
        const std::string name = "参数" + std::to_string(i);
        if (s.mode() == OutputMode::Json)
            list += (k ? "," : "") + JsonObject()
                                         .integer("index", i)
                                         .integer("written", written)
                                         .integer("read", readBack)
                                         .boolean("same", same)
                                         .str();
        else if (s.mode() == OutputMode::Quiet)
            Session::printLine(std::to_string(readBack));
        else
            Session::printLine(name + " 写入 " + std::to_string(written) + " 读回 " +
                               std::to_string(readBack) + (same ? "" : "  不同"));
    }
    if (s.mode() == OutputMode::Json)
        Session::printLine(JsonObject()
                               .integer("station", frames.front()[0])
                               .raw("parameters", list + "]")
                               .integer("differences", differences)
                               .str());
    return differences ? ExitCode::Difference : ExitCode::Done;
}
