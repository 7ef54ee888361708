/*
 * Carries a command from its parsed arguments to an exit code over one serial line. open()
 * resolves and opens the port, starts the traffic log if one was asked for, and builds the
 * exchange object; it must have returned Done before exchange() or ask() is called, as both use
 * what it built. exchange() hands back the raw outcome, while ask() also judges the reply and
 * prints the error for each failure. Results go to standard output and errors to standard error,
 * so output can be piped cleanly.
 */
#include "cli/session.h"

#include "codec/crc16.h"
#include "codec/hextext.h"
#include "codec/number.h"
#include "linemonitor/replyjudge.h"
#include "transactions/lineexplain.h"
#include "transactions/messages.h"
#include "transactions/registermap.h"

#include <cstdio>

// The second argument of Crc16 is the index of the last byte covered, so 5 takes in the six bytes
// 0 to 5. HiByte holds the low half of the register and goes first, the order Modbus RTU uses on
// the wire.
std::vector<std::uint8_t> withCrc(const FrameBytes& bytes)
{
    std::vector<std::uint8_t> frame(bytes.begin(), bytes.end());
    const CrcBytes crc = Crc16(frame, 5);
    frame.push_back(crc.HiByte);
    frame.push_back(crc.LoByte);
    return frame;
}

Checked<FrameBytes> measurementFrameFor(std::string_view station)
{
    return measurementRequest(
        {station, WindowFields::kFunction, WindowFields::kStart, WindowFields::kLength});
}

// When both flags are given, json wins over quiet.
Session::Session(const CliArgs& args, std::filesystem::path settingsDir, StopSignals& stop)
    : m_args(args), m_settingsDir(std::move(settingsDir)), m_stop(stop),
      m_mode(args.json    ? OutputMode::Json
             : args.quiet ? OutputMode::Quiet
                          : OutputMode::Human)
{
}

Session::~Session()
{
    // The order matters: the exchange works on the port's control, so it goes first, and the port
    // must let go of the feed before the feed closes its last frames.
    m_exchange.reset();
    if (m_port)
        m_port->setLineObserver(nullptr);
    if (m_feed)
        m_feed->finish();
}

void Session::printLine(std::string_view line)
{
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    // Flushed line by line so that a reader on a pipe sees each result at once, not when the
    // buffer fills.
    std::fflush(stdout);
}

void Session::printError(std::string_view line)
{
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

std::string Session::exceptionLine(std::span<const std::uint8_t> reply)
{
    // Only called for a judged exception reply: five bytes.
    return "异常应答：功能码 " + FormatHex(reply[1]) + "，异常码 " + FormatHex(reply[2]) + "（" +
           std::string(exceptionMeaning(reply[2])) + "）";
}

ExitCode Session::refuse(std::string_view message)
{
    printError(message);
    return ExitCode::Refused;
}

// Prints the refusal itself, so on an empty result the caller has only to return its exit code.
std::optional<std::uint8_t> Session::stationByte()
{
    // The window sends an unformable station as 0, the broadcast every sensor on the line obeys;
    // here it is refused with the window's message for a bad station.
    const std::optional<std::uint8_t> station = floorByte(m_args.station);
    if (!station)
        refuse(Msg::kBadStation);
    return station;
}

ExitCode Session::open()
{
    const ResolvedPort resolved = resolvePort(m_args.port, m_args.baud, m_settingsDir);
    if (!resolved.choice) {
        printError(resolved.error);
        return static_cast<ExitCode>(resolved.exitCode);
    }
    // The log is opened before the port, so a bad log path ends the command without touching the
    // device.
    if (!m_args.trafficLog.empty()) {
        m_feed = std::make_unique<TrafficFeed>(resolved.choice->baud, m_args.timeoutMs);
        if (!m_feed->open(m_args.trafficLog)) {
            printError("无法打开通信记录文件 " + m_args.trafficLog + "：" + m_feed->error());
            // Dropped so that the destructor does not finish a feed that has no log.
            m_feed.reset();
            return ExitCode::Usage;
        }
    }
    std::string error;
    m_port = openPort(*resolved.choice, m_settingsDir, error);
    if (!m_port) {
        printError(error);
        return ExitCode::PortNotOpened;
    }
    if (m_feed)
        m_port->setLineObserver(m_feed.get());
    m_exchange = std::make_unique<LinkExchange>(m_port->control(), m_args.timeoutMs);
    if (m_feed)
        m_exchange->setRequestContextSink([this](RequestContext c) { m_feed->setContext(c); });
    return ExitCode::Done;
}

Exchanged Session::exchange(std::span<const std::uint8_t> frame, RequestContext context)
{
    // A command may have reopened the port at another rate since the last frame, and the feed's
    // silence limit depends on the rate.
    if (m_feed)
        m_feed->setBaud(m_port->baud());
    return m_exchange->transact(frame, context);
}

// The reply is filled in only for a good verdict; every other outcome sets a code and has already
// printed its message. wallMs is set in all cases.
Answer Session::ask(std::span<const std::uint8_t> frame, RequestContext context)
{
    const Exchanged got = exchange(frame, context);
    Answer answer;
    answer.wallMs = got.wallMs;
    if (got.status == Exchanged::Status::PortLost) {
        printError("串口已断开（设备被拔出或关闭）");
        answer.code = ExitCode::PortNotOpened;
        return answer;
    }
    const std::string station = frame.empty() ? std::string() : std::to_string(frame[0]);
    if (got.status == Exchanged::Status::NoReply) {
        printError("在 " + std::to_string(m_args.timeoutMs) + " 毫秒内没有应答（站号 " + station +
                   "，请求 " + requestText(frame, HexRule::FormatHex) + "）");
        answer.code = ExitCode::NoReply;
        return answer;
    }
    const Judgement j = judgeReply(frame, context, got.reply, true);
    switch (j.verdict) {
    case Verdict::Good:
        answer.reply = got.reply;
        return answer;
    case Verdict::Exception:
        printError(exceptionLine(got.reply));
        answer.code = ExitCode::Exception;
        return answer;
    default:
        printError("应答不是所要的回答：" + j.text + "（收到" + replyText(got.reply) + "）");
        answer.code = ExitCode::WrongReply;
        return answer;
    }
}
