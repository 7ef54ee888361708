/*
 * Explains raw serial bytes in Chinese text and parses typed hex into bytes. The functions share
 * no state, so they can be called in any order. explainReply derives the expected frame length
 * from the reply's own function and count bytes, then checks the CRC over that length and reports
 * missing or surplus bytes. describeRequest goes by function code, station and register alone and
 * does not check the request's CRC.
 */
#include "transactions/lineexplain.h"

#include "codec/crc16.h"
#include "codec/hextext.h"
#include "transactions/registermap.h"

#include <array>

using namespace RegisterMap;

namespace {

// Shorter replies are turned away before any indexing, which is what makes reply[1], reply[2] and
// the CRC slices in explainReply valid.
constexpr std::size_t kMinimumFrame = 4; // station, function, two CRC bytes

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

std::string hex4(std::uint16_t v)
{
    return "0x" + FormatHex(highByte(v)) + FormatHex(lowByte(v));
}

std::string stationText(std::uint8_t station)
{
    // Station 0 is the Modbus broadcast: the sensor acts on it but never answers.
    if (station == 0)
        return "站号0（广播，不会应答）";
    return "站号" + std::to_string(station);
}

// High byte first, as Modbus sends register fields: 01 2C gives 300. The caller must make sure
// that at + 1 is inside the span.
std::uint16_t word(std::span<const std::uint8_t> f, std::size_t at)
{
    return static_cast<std::uint16_t>(f[at] << 8 | f[at + 1]);
}

bool isRead(std::uint8_t function)
{
    return function == kReadHolding || function == kReadInput;
}

} // namespace

// Only spaces separate bytes, and a single digit counts as a byte, so "1 0A" gives 01 0A. Empty or
// blank text gives an empty vector, not nullopt.
std::optional<std::vector<std::uint8_t>> bytesOfHexText(std::string_view text)
{
    std::vector<std::uint8_t> bytes;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        int value = 0;
        std::size_t digits = 0;
        for (; i < text.size() && text[i] != ' '; ++i, ++digits) {
            const int d = hexDigit(text[i]);
            // A third digit in a row refuses the whole text, so "0103" must be typed as "01 03".
            // It also keeps value at 255 or less, so the cast below loses nothing.
            if (d < 0 || digits == 2)
                return std::nullopt;
            value = value * 16 + d;
        }
        bytes.push_back(static_cast<std::uint8_t>(value));
    }
    return bytes;
}

// The views point at string literals, so they stay valid after the call. A code outside the list
// gets the unknown text.
std::string_view exceptionMeaning(std::uint8_t code)
{
    switch (code) {
    case 0x01:
        return "非法功能码";
    case 0x02:
        return "非法数据地址";
    case 0x03:
        return "非法数据值";
    case 0x04:
        return "从站设备故障";
    case 0x05:
        return "已受理，正在处理";
    case 0x06:
        return "从站设备忙";
    case 0x08:
        return "存储奇偶校验错误";
    case 0x0A:
        return "网关路径不可用";
    case 0x0B:
        return "网关目标设备无响应";
    default:
        return "未知异常码";
    }
}

std::string explainReply(std::span<const std::uint8_t> reply)
{
    const std::size_t n = reply.size();
    if (n == 0)
        return "未收到应答字节";
    if (n < kMinimumFrame)
        return "应答只有" + std::to_string(n) + "字节，不足以校验CRC-16";

    const std::uint8_t function = reply[1];
    const bool exception = (function & kExceptionFlag) != 0;
    std::string out;
    // For functions other than reads the length stays n, so neither missing nor surplus bytes are
    // reported for them.
    std::size_t frameLength = n;
    if (exception) {
        const std::uint8_t code = reply[2];
        // The flag is masked off to show the function that was requested: 83 is reported as
        // function 03.
        out = "异常应答：" + stationText(reply[0]) + "，功能码" +
              FormatHex(static_cast<std::uint8_t>(function & ~kExceptionFlag)) + "，异常码" +
              FormatHex(code) + "（" + std::string(exceptionMeaning(code)) + "）";
        frameLength = kExceptionReplyLength;
    } else {
        out = stationText(reply[0]) + "，功能码" + FormatHex(function);
        if (isRead(function)) {
            out += "，数据" + std::to_string(reply[2]) + "字节";
            // The count byte covers only the data, so a count of 2 means a whole frame of 7 bytes.
            frameLength = kReadReplyOverhead + std::size_t{reply[2]};
        }
    }
    if (frameLength > n) {
        // The CRC of a cut-off frame is not in the buffer; the last two bytes are all we have.
        out += "\n应答不完整：应有" + std::to_string(frameLength) + "字节，只收到" +
               std::to_string(n) + "字节";
        frameLength = n;
    }

    // Bytes past the frame are left out, so a good reply followed by noise still passes.
    // frameLength is at least 4 here, so the subtraction cannot wrap. The register's low byte
    // travels first, hence the order in computed.
    const std::uint16_t crc = crc16Register(reply.first(frameLength - 2));
    const std::array<std::uint8_t, 2> computed = {static_cast<std::uint8_t>(crc & 0xFF),
                                                  static_cast<std::uint8_t>(crc >> 8)};
    const auto received = reply.subspan(frameLength - 2, 2);
    if (received[0] == computed[0] && received[1] == computed[1])
        out += "\nCRC-16正确（" + FormatHex(computed[0]) + " " + FormatHex(computed[1]) + "）";
    else
        out += "\nCRC-16错误：收到" + replyText(received) + "，计算应为" + replyText(computed);
    if (frameLength < n)
        out += "\n帧后多出" + std::to_string(n - frameLength) + "字节";
    return out;
}

std::string describeRequest(std::span<const std::uint8_t> frame)
{
    // All fixed positions read below depend on this length test.
    if (frame.size() != 8)
        return "请求" + std::to_string(frame.size()) + "字节";
    const std::uint8_t station = frame[0];
    const std::uint8_t function = frame[1];
    const std::uint16_t reg = word(frame, 2);
    const std::uint16_t value = word(frame, 4);
    const std::string regAndCount =
        "，起始寄存器" + std::to_string(reg) + "，数量" + std::to_string(value);

    // Must come before the general holding read, which would otherwise claim this request too.
    if (function == kReadHolding && station == kAddressReadStation && reg == kAddressReadRegister &&
        value == 1)
        return "读设备地址：发往站号250，任何地址的传感器都应答";
    if (function == kReadHolding)
        return "读保持寄存器：" + stationText(station) + regAndCount;
    if (function == kReadInput)
        return "读输入寄存器：" + stationText(station) + regAndCount;
    // Tested before the parameter writes so that the value is described as the new station.
    if (function == kWriteSingle && reg == kAddressRegister)
        return "修改设备地址：" + stationText(station) + "改为" + std::to_string(value) +
               "，寄存器" + hex4(reg);
    if (function == kWriteSingle) {
        // Signed, so a register below the first parameter gives a negative offset and fails the
        // range test. Parameters lie two registers apart: offset 4 is parameter 2, while offset 3
        // is an ordinary single-register write.
        const int offset = reg - kFirstParameterWrite;
        const std::string what = (offset >= 0 && offset < 2 * kParameterCount && offset % 2 == 0)
                                     ? "写参数" + std::to_string(offset / 2)
                                     : std::string("写单个寄存器");
        return what + "：" + stationText(station) + "，寄存器" + hex4(reg) + "，值" +
               std::to_string(value);
    }
    return "功能码" + FormatHex(function) + "：" + stationText(station) + "，字段" + hex4(reg) +
           "、" + hex4(value);
}
