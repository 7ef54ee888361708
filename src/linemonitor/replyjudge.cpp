/*
 * Judges a reply against its request and words the result in Chinese. expectedReply() works out
 * from the request how long the reply should be, and replyComplete() uses that to decide when the
 * gathered bytes are enough to judge. judgeReply() then collects the differences, checks the CRC
 * and picks one verdict; its text joins these findings with the general explanation of the frame
 * and, for a good reply, the decoded values. Nothing is kept between calls.
 */
#include "linemonitor/replyjudge.h"

#include "codec/crc16.h"
#include "codec/hextext.h"
#include "transactions/lineexplain.h"
#include "transactions/replydecoder.h"
#include "transactions/requests.h"

#include <algorithm>
#include <vector>

namespace {

constexpr std::uint8_t kExceptionFlag = 0x80;
constexpr std::uint8_t kAddressReadStation = 250;
constexpr std::uint16_t kAddressRegister = 0x0B00;
constexpr std::size_t kExceptionLength = 5;
constexpr std::size_t kRequestLength = 8;
constexpr std::size_t kAddressChangeReplyLength = 6; // station, 06, 01, new address, CRC

// High byte first: 0B 00 gives 0x0B00. Both at and at + 1 must lie inside the frame.
std::uint16_t word(std::span<const std::uint8_t> f, std::size_t at)
{
    return static_cast<std::uint16_t>(f[at] << 8 | f[at + 1]);
}

bool isRead(std::uint8_t function)
{
    return function == 3 || function == 4;
}

// The explanations are one line in the monitor; the tooltip texts use line breaks.
std::string oneLine(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + 8);
    for (char c : text) {
        if (c == '\n')
            out += "；";
        else
            out += c;
    }
    return out;
}

std::string join(const std::vector<std::string>& parts, std::string_view separator)
{
    std::string out;
    for (const std::string& p : parts) {
        if (!out.empty())
            out += separator;
        out += p;
    }
    return out;
}

// The frame's length as the reply itself states it, as the CRC check reads it.
std::size_t statedLength(std::span<const std::uint8_t> reply)
{
    const std::size_t n = reply.size();
    // Tested first because the flag changes the function byte: 0x83 would not pass as a read. The
    // result never exceeds the bytes received, so the CRC check stays in range.
    if (n >= 2 && (reply[1] & kExceptionFlag))
        return std::min(n, kExceptionLength);
    // A byte count of 4 states 9 bytes. If 11 arrived, the CRC is checked over the first 9, so
    // surplus bytes show up as a wrong length and not as a wrong CRC.
    if (n >= 3 && isRead(reply[1]))
        return std::min(n, std::size_t{5} + reply[2]);
    return n;
}

bool crcRight(std::span<const std::uint8_t> reply)
{
    const std::size_t length = statedLength(reply);
    // Rules out frames too short to hold station, function and CRC, and keeps length - 2 from
    // wrapping round below.
    if (length < 4)
        return false;
    const std::uint16_t crc = crc16Register(reply.first(length - 2));
    // The CRC's low byte comes first on the line: a register of 0x1234 is sent as 34 12.
    return reply[length - 2] == (crc & 0xFF) && reply[length - 1] == (crc >> 8);
}

// An empty label keeps the field out of the explanation.
std::string_view valueLabel(Field field)
{
    switch (field) {
    case Field::txtValue0:
        return "水分";
    case Field::txtValue1:
        return "温度";
    case Field::txtValue2:
        return "值2";
    case Field::txtValue3:
        return "值3";
    case Field::txtsetValue0:
        return "参数0=";
    case Field::txtsetValue1:
        return "参数1=";
    case Field::txtsetValue2:
        return "参数2=";
    case Field::txtsetValue3:
        return "参数3=";
    case Field::txtsetValue4:
        return "参数4=";
    case Field::txtsetValue5:
        return "参数5=";
    case Field::txtRA:
        return "高温点电阻";
    case Field::txtRB:
        return "低温点电阻";
    case Field::txtSetID0:
        return "设备地址";
    default:
        return {};
    }
}

std::string_view valueUnit(Field field)
{
    switch (field) {
    case Field::txtValue0:
        return "%";
    case Field::txtValue1:
        return "℃";
    case Field::txtRA:
    case Field::txtRB:
        return "Ω";
    default:
        return {};
    }
}

// The values the window shows for this reply, by the same decoder.
std::string decodedValues(std::span<const std::uint8_t> request, RequestContext context,
                          std::span<const std::uint8_t> reply)
{
    // The request must have at least 4 bytes; the one call here is made only for a request of 8.
    const std::string start = std::to_string(request[3]);
    const FieldChanges changes = decodeReply(reply, context.kind, context.paramIndex, start);
    std::vector<std::string> parts;
    for (const FieldChange& change : changes) {
        const std::string_view label = valueLabel(change.field);
        if (change.colourBlack || label.empty())
            continue;
        parts.push_back(std::string(label) + change.text + std::string(valueUnit(change.field)));
    }
    // With no value to show the result is empty, without the heading, and the caller then adds
    // nothing.
    return parts.empty() ? std::string() : "值：" + join(parts, "，");
}

} // namespace

std::string explainRequest(std::span<const std::uint8_t> frame, RequestContext context)
{
    // The context tells apart reads that look alike on the line. With any other kind or index the
    // prefix stays empty and the description stands alone.
    std::string prefix;
    if (context.kind == Kind::Measurement) {
        prefix = "测量读取";
    } else if (context.kind == Kind::SingleRead) {
        if (context.paramIndex >= 0 && context.paramIndex <= 5)
            prefix = "读参数" + std::to_string(context.paramIndex);
        else if (context.paramIndex == kHighPointIndex)
            prefix = "读高温点电阻";
        else if (context.paramIndex == kLowPointIndex)
            prefix = "读低温点电阻";
    }
    // Writes and the address requests are told apart by their register already.
    const std::string described = describeRequest(frame);
    return prefix.empty() ? described : prefix + "，" + described;
}

ExpectedReply expectedReply(std::span<const std::uint8_t> request)
{
    // A length of 0 means that the reply's length is not known; replyComplete() then takes any
    // bytes as the whole reply.
    if (request.size() != kRequestLength)
        return {};
    const std::uint8_t function = request[1];
    const std::uint16_t reg = word(request, 2);
    const std::uint16_t value = word(request, 4);
    if (isRead(function)) {
        // A read of one register at 0 through station 250 may be answered by any station, so
        // judgeReply() does not compare the station.
        const bool addressRead = request[0] == kAddressReadStation && reg == 0 && value == 1;
        // Five bytes are station, function, byte count and CRC, and each register adds two: 2
        // registers give 9.
        return {std::size_t{5} + 2 * std::size_t{value}, 0, addressRead};
    }
    // A write is repeated in 8 bytes; a write to the address register may also be answered in 6.
    if (function == 6)
        return {kRequestLength, reg == kAddressRegister ? kAddressChangeReplyLength : 0, false};
    return {};
}

bool replyComplete(std::span<const std::uint8_t> request, std::span<const std::uint8_t> reply)
{
    const std::size_t n = reply.size();
    if (n == 0)
        return false;
    const ExpectedReply expected = expectedReply(request);
    if (expected.length == 0)
        return true;
    // An exception reply is whole at 5 bytes, though the normal reply would be longer; without
    // this test it would be held as partial until the time-out.
    if (n >= 2 && (reply[1] & kExceptionFlag) && n >= kExceptionLength)
        return true;
    // With two possible lengths the shorter one is enough: an address change is complete from 6
    // bytes, not 8.
    const std::size_t shortest =
        expected.otherLength ? std::min(expected.length, expected.otherLength) : expected.length;
    return n >= shortest;
}

Judgement judgeReply(std::span<const std::uint8_t> request, RequestContext context,
                     std::span<const std::uint8_t> reply, bool withText,
                     std::optional<Verdict> shownAs)
{
    const std::size_t n = reply.size();
    const ExpectedReply expected = expectedReply(request);
    // Only an 8-byte request is compared with the reply. For others no differences are collected,
    // and the verdict rests on the reply's length and CRC.
    const bool known = request.size() == kRequestLength;
    std::vector<std::string> differences;
    bool exception = false;

    if (known && n >= 1 && !expected.anyStation && reply[0] != request[0])
        differences.push_back("站号不符（请求" + std::to_string(request[0]) + "，应答" +
                              std::to_string(reply[0]) + "）");
    if (known && n >= 2) {
        // The flag is masked off before comparing: 0x83 in reply to function 3 is an exception,
        // while 0x86 is a different function and counts as a difference.
        const std::uint8_t function = reply[1] & ~kExceptionFlag;
        if (function != request[1])
            differences.push_back("功能码不符（请求" + FormatHex(request[1]) + "，应答" +
                                  FormatHex(reply[1]) + "）");
        else
            exception = (reply[1] & kExceptionFlag) != 0;
    }
    if (known && exception) {
        if (n != kExceptionLength)
            differences.push_back("长度不符（异常应答应为5字节，收到" + std::to_string(n) +
                                  "字节）");
    } else if (known && expected.length > 0) {
        if (isRead(request[1]) && n >= 3 && reply[2] != expected.length - 5)
            differences.push_back("字节数不符（应为" + std::to_string(expected.length - 5) +
                                  "，应答为" + std::to_string(reply[2]) + "）");
        // The contents are compared only once the length fits, which also keeps the reads of the
        // reply below in range.
        if (n != expected.length && n != expected.otherLength) {
            const std::string lengths =
                expected.otherLength
                    ? std::to_string(expected.otherLength) + "或" + std::to_string(expected.length)
                    : std::to_string(expected.length);
            differences.push_back("长度不符（应为" + lengths + "字节，收到" + std::to_string(n) +
                                  "字节）");
        } else if (request[1] == 6 && n == kRequestLength &&
                   !std::equal(reply.begin(), reply.end(), request.begin())) {
            // The whole frame is compared, CRC included, since a normal write reply repeats the
            // request byte for byte.
            differences.push_back("回送的寄存器或值与请求不同");
        } else if (request[1] == 6 && n == kAddressChangeReplyLength &&
                   (reply[2] != 1 || reply[3] != request[5])) {
            differences.push_back("应答的新地址与请求不同");
        }
    }

    Judgement judgement;
    // The order decides the verdict. Short replies go first, as crcRight() would fail them too and
    // make them CRC errors. A wrong CRC outranks the differences, because damaged bytes can
    // themselves cause a wrong station or length.
    if (n < 4)
        judgement.verdict = Verdict::WrongStationOrLength;
    else if (!crcRight(reply))
        judgement.verdict = Verdict::CrcError;
    else if (!differences.empty())
        judgement.verdict = Verdict::WrongStationOrLength;
    else if (exception)
        judgement.verdict = Verdict::Exception;
    else
        judgement.verdict = Verdict::Good;
    if (!withText)
        return judgement;
    // shownAs changes only the wording; the returned verdict stays the one found above.
    const Verdict shown = shownAs.value_or(judgement.verdict);

    // The verdict comes first and says what is wrong; only a whole, right reply to this request
    // is called 与请求相符. A wrong CRC leads, with the received and the computed bytes.
    std::vector<std::string> lines;
    {
        const std::string explained = explainReply(reply);
        std::size_t from = 0;
        // Splits at line breaks. "a\nb" gives two lines: from goes 0, 2, 4 and then passes the
        // size of 3. An empty text gives one empty line.
        while (from <= explained.size()) {
            const std::size_t to = std::min(explained.find('\n', from), explained.size());
            lines.push_back(explained.substr(from, to - from));
            from = to + 1;
        }
    }
    std::vector<std::string> parts;
    if (shown == Verdict::CrcError) {
        const auto crc = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.starts_with("CRC-16错误");
        });
        if (crc != lines.end()) {
            parts.push_back(*crc);
            // Removed from the rest so that the CRC line, now leading, does not appear twice.
            lines.erase(crc);
        } else {
            parts.push_back("CRC-16错误");
        }
    }
    // Concrete differences replace the general sentence. The bare length note is left for short
    // replies where nothing could be compared, such as 3 bytes after a request of unknown reply
    // length.
    if (!differences.empty())
        parts.push_back(join(differences, "，"));
    else if (shown == Verdict::Exception)
        parts.push_back("对本请求的异常应答");
    else if (shown == Verdict::Good)
        parts.push_back("与请求相符");
    else if (shown == Verdict::WrongStationOrLength)
        parts.push_back("长度不符（收到" + std::to_string(n) + "字节）");
    parts.insert(parts.end(), lines.begin(), lines.end());
    judgement.text = join(parts, "；");
    // Values are decoded only from a good reply to an 8-byte request, so damaged or foreign bytes
    // never appear as readings.
    if (shown == Verdict::Good && known) {
        const std::string values = decodedValues(request, context, reply);
        if (!values.empty())
            judgement.text += "；" + values;
    }
    return judgement;
}

std::string explainStray(std::span<const std::uint8_t> bytes)
{
    return "无请求等待应答；" + oneLine(explainReply(bytes));
}
