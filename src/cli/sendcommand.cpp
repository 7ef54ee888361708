// send: one frame as the user typed it in hexadecimal (six bytes get their CRC), the reply
// printed with the line monitor's explanation and verdict.
#include "cli/jsontext.h"
#include "cli/session.h"

#include "codec/hextext.h"
#include "linemonitor/replyjudge.h"
#include "transactions/registermap.h"

#include <cctype>

namespace {

constexpr std::size_t kMaxFrame = 256;

// Separators are dropped before digits are paired, so "01 03", "0103" and "0,1:03" all give the
// bytes 01 03, and "1 2" gives the single byte 12. Any other character refuses the whole text,
// including the x of "0x01".
std::optional<std::vector<std::uint8_t>> hexBytes(std::string_view text)
{
    std::string digits;
    for (const char c : text) {
        if (c == ' ' || c == '\t' || c == ',' || c == ':')
            continue;
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
        digits += c;
    }
    // An odd digit count has no clear reading, so it is refused rather than padded. The checks
    // leave only whole pairs of hex digits for std::stoi below, so it cannot throw there.
    if (digits.empty() || digits.size() % 2 || digits.size() / 2 > kMaxFrame)
        return std::nullopt;
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < digits.size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    return bytes;
}

// What the window would have recorded as CmdType and ParamIndex for such a frame, so that the
// reply is judged and explained as the window's own request would be.
RequestContext contextOf(std::span<const std::uint8_t> f)
{
    using namespace RegisterMap;
    // Only an eight-byte frame has the layout read here: station, function, two 16-bit words with
    // the high byte first, CRC. Any other length keeps the default context.
    if (f.size() != 8)
        return {};
    const int reg = f[2] << 8 | f[3];
    const int value = f[4] << 8 | f[5];
    if (f[1] == kWriteSingle)
        return {reg == kAddressRegister ? Kind::AddressChange : Kind::ParameterWrite, 0};
    if (f[1] != kReadHolding && f[1] != kReadInput)
        return {};
    // Tested before the single read because both ask for one register; a frame matching both
    // conditions must count as the address read.
    if (f[0] == kAddressReadStation && reg == kAddressReadRegister && value == 1)
        return {Kind::AddressRead, 0};
    // The index counts from the first parameter register, so kFirstParameterOffset + 3 gives index
    // 3.
    if (value == 1 && reg >= kFirstParameterOffset && reg < kFirstParameterOffset + kParameterCount)
        return {Kind::SingleRead, static_cast<std::int16_t>(reg - kFirstParameterOffset)};
    return {Kind::Measurement, 0};
}

std::string_view verdictName(Verdict v)
{
    switch (v) {
    case Verdict::Good:
        return "good";
    case Verdict::CrcError:
        return "crc-error";
    case Verdict::Exception:
        return "exception";
    default:
        return "wrong-reply";
    }
}

} // namespace

ExitCode runSend(Session& s)
{
    std::optional<std::vector<std::uint8_t>> frame = hexBytes(s.args().value);
    if (!frame)
        return Session::refuse("你输入的帧格式有误：应为十六进制字节，例如 01 03 00 00 00 02");
    // Six bytes are taken as a frame without its CRC: 01 03 00 00 00 02 goes out as 01 03 00 00 00
    // 02 C4 0B. Any other length is sent exactly as typed, so an eight-byte frame keeps the CRC
    // the user gave it, right or wrong.
    if (frame->size() == 6) {
        FrameBytes six{};
        std::copy(frame->begin(), frame->end(), six.begin());
        frame = withCrc(six);
    }
    if (const ExitCode e = s.open(); e != ExitCode::Done)
        return e;
    // Worked out after the CRC is added, since contextOf recognises only eight-byte frames. The
    // same context serves the exchange, the explanation and the verdict, so these agree on what
    // was asked.
    const RequestContext context = contextOf(*frame);
    const Exchanged got = s.exchange(*frame, context);
    const std::string sent = requestText(*frame, HexRule::FormatHex);
    if (got.status == Exchanged::Status::PortLost) {
        Session::printError("串口已断开（设备被拔出或关闭）");
        return ExitCode::PortNotOpened;
    }
    // Standard output stays empty in quiet mode; the message on standard error and the exit code
    // report the missing reply in every mode.
    if (got.status == Exchanged::Status::NoReply) {
        if (s.mode() == OutputMode::Json)
            Session::printLine(JsonObject()
                                   .text("request", sent.substr(0, sent.size() - 1))
                                   .text("verdict", "no-reply")
                                   .str());
        else if (s.mode() == OutputMode::Human)
            Session::printLine("发 " + sent + " " + explainRequest(*frame, context));
        Session::printError("在 " + std::to_string(s.args().timeoutMs) + " 毫秒内没有应答");
        return ExitCode::NoReply;
    }
    const Judgement j = judgeReply(*frame, context, got.reply, true);
    const std::string received = replyText(got.reply).substr(1);
    // The reply is printed whatever the verdict, so a damaged or unexpected one can still be read;
    // the verdict then decides the exit code.
    switch (s.mode()) {
    case OutputMode::Json:
        Session::printLine(JsonObject()
                               .text("request", sent.substr(0, sent.size() - 1))
                               .text("reply", received)
                               .text("verdict", verdictName(j.verdict))
                               .text("explanation", j.text)
                               .str());
        break;
    case OutputMode::Quiet:
        Session::printLine(received);
        break;
    case OutputMode::Human:
        Session::printLine("发 " + sent + " " + explainRequest(*frame, context));
        Session::printLine("收 " + received + "  " + j.text);
        break;
    }
    switch (j.verdict) {
    case Verdict::Good:
        return ExitCode::Done;
    case Verdict::Exception:
        Session::printError(Session::exceptionLine(got.reply));
        return ExitCode::Exception;
    default:
        return ExitCode::WrongReply;
    }
}
