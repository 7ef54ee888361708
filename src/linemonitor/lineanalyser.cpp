/*
 * Turns requests and received frames into monitor rows and counts. At most one request waits at a
 * time, in m_pending, until a complete reply, the time-out or the next request ends it. After a
 * time-out its request and whatever came of its reply stay in m_late, so that late bytes can be
 * told from the start of a frame. LineMonitorCore puts the silence framer in front: frames it cuts
 * go to the analyser, and a frame in progress is settled before a new request or a time-out is
 * looked at.
 */
#include "linemonitor/lineanalyser.h"

#include <algorithm>
#include <string>

namespace {

std::string rawBytes(std::span<const std::uint8_t> bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// Never negative: a frame stamped before the request gives 0, as a negative value in a row would
// read as "no request before".
std::int64_t since(Micros now, const Stamp& then)
{
    return std::max<std::int64_t>(0, now - then.steady);
}

// An empty prefix matches nothing; otherwise an empty request would make any frame look like its
// echo.
bool beginsWith(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> prefix)
{
    return !prefix.empty() && bytes.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

} // namespace

void LineAnalyser::requestSent(std::span<const std::uint8_t> bytes, RequestContext context,
                               Stamp at)
{
    // The unanswered request gets its closing row before the new request's row. This does not fill
    // m_late, since bytes from now on are held against the new request.
    if (m_pending)
        endPending(at, false);
    ++m_stats.requests;
    TrafficRow row;
    row.wallMs = at.wallMs;
    row.direction = Direction::Sent;
    row.verdict = Verdict::Request;
    if (bytes.size() >= 1)
        row.station = bytes[0];
    if (bytes.size() >= 2)
        row.function = bytes[1];
    row.bytes = rawBytes(bytes);
    if (m_explaining)
        row.explanation = explainRequest(bytes, context);
    m_pending = Pending{{bytes.begin(), bytes.end()}, context, at, {}, 0, false};
    m_late.reset();
    // Outlives m_pending, so stray frames can still show their distance from the last request.
    m_lastRequest = at;
    deliver(std::move(row));
}

void LineAnalyser::frameReceived(const ReceivedFrame& frame)
{
    TrafficRow row;
    row.wallMs = frame.first.wallMs;
    row.direction = Direction::Received;
    row.bytes = rawBytes(frame.bytes);
    if (m_lastRequest)
        row.sinceRequestUs = since(frame.first.steady, *m_lastRequest);

    // A frame that began after the time-out is late, not an answer.
    if (m_pending && frame.first.steady - m_pending->sent.steady >= m_timeout)
        endPending(timeoutStamp(), true);

    std::span<const std::uint8_t> bytes(frame.bytes);
    // Also reached when the time-out was noticed just above: with a time-out of 500000 µs, a frame
    // starting exactly 500000 µs after the request is already stray.
    if (!m_pending) {
        row.verdict = Verdict::Stray;
        // What goes on a reply the time-out cut short is no frame's start: it has no station.
        const bool continues =
            m_late && !m_late->reply.empty() && !replyComplete(m_late->request, m_late->reply);
        // The late bytes are gathered to know when the old reply is whole. If 4 of 9 bytes came in
        // time, late pieces of 3 and 2 both continue it; the frame after them finds 9 bytes,
        // clears them and starts anew.
        if (m_late) {
            if (!continues)
                m_late->reply.clear();
            m_late->reply.insert(m_late->reply.end(), bytes.begin(), bytes.end());
        }
        if (!continues && bytes.size() >= 1)
            row.station = bytes[0];
        if (!continues && bytes.size() >= 2)
            row.function = bytes[1];
        if (m_explaining && continues)
            row.explanation = "无请求等待应答；超时后迟到的应答后续，不是帧的开头（连同此前共" +
                              std::to_string(m_late->reply.size()) + "字节）";
        else if (m_explaining)
            row.explanation = explainStray(bytes);
        deliver(std::move(row));
        return;
    }

    // Valid only until m_pending is reset, so everything needed from it is taken before that.
    Pending& p = *m_pending;
    std::string echoNote;
    // A write's normal reply repeats the request, so eight bytes equal to a write are its reply;
    // only what comes on top of them shows an echo.
    const bool writeRequest = p.request.size() >= 2 && p.request[1] == 6;
    // An echo is looked for only in front of the first reply bytes, and once per request. A
    // 17-byte frame after an 8-byte read request loses its first 8 bytes, and the other 9 are
    // judged as the reply.
    if (p.pieces == 0 && !p.echoSeen && beginsWith(bytes, p.request) &&
        (bytes.size() > p.request.size() || !writeRequest)) {
        p.echoSeen = true;
        bytes = bytes.subspan(p.request.size());
        if (bytes.empty()) {
            // The request goes on waiting and pieces stays 0, so the next frame still counts as
            // the first piece of the reply.
            row.verdict = Verdict::Echo;
            row.station = p.request[0];
            if (p.request.size() >= 2)
                row.function = p.request[1];
            if (m_explaining)
                row.explanation = "回显：与刚发出的请求相同，应答尚未到达";
            deliver(std::move(row));
            return;
        }
        echoNote = "回显：前" + std::to_string(p.request.size()) + "字节为刚发出的请求；";
    }

    const bool firstPiece = p.pieces == 0;
    p.reply.insert(p.reply.end(), bytes.begin(), bytes.end());
    ++p.pieces;
    if (firstPiece) {
        // Needs at least one byte; a frame used up by the echo has returned already. Later pieces
        // show no station, as they do not start with one.
        row.station = bytes[0];
        if (bytes.size() >= 2)
            row.function = bytes[1];
    }

    // An incomplete reply raises no count and does not extend the time-out, which still runs from
    // the request.
    if (!replyComplete(p.request, p.reply)) {
        row.verdict = Verdict::Partial;
        if (m_explaining) {
            const ExpectedReply expected = expectedReply(p.request);
            row.explanation = echoNote + "应答第" + std::to_string(p.pieces) + "段：已收" +
                              std::to_string(p.reply.size()) + "字节，应为" +
                              std::to_string(expected.length) + "字节，等待后续";
        }
        deliver(std::move(row));
        return;
    }

    // All pieces are judged together, so a CRC that arrives in the second piece covers the first
    // one too.
    Judgement judgement = judgeReply(p.request, p.context, p.reply, m_explaining);
    row.verdict = judgement.verdict;
    if (m_explaining) {
        std::string pieces;
        if (p.pieces > 1)
            pieces = "应答第" + std::to_string(p.pieces) + "段，共" +
                     std::to_string(p.reply.size()) + "字节分" + std::to_string(p.pieces) +
                     "段到达（段间静默超过3.5字符）；";
        row.explanation = echoNote + pieces + judgement.text;
    }
    count(judgement.verdict);
    m_pending.reset();
    deliver(std::move(row));
}

// The limit is inclusive, as in deadline(): a tick at exactly that time ends the request.
void LineAnalyser::tick(Stamp now)
{
    if (m_pending && now.steady - m_pending->sent.steady >= m_timeout)
        endPending(timeoutStamp(), true);
}

// Needs a waiting request. The time-out is in microseconds and the wall time in milliseconds,
// hence the division: sent at 1000 ms with 500000 µs gives 1500 ms.
Stamp LineAnalyser::timeoutStamp() const
{
    // The row tells when the time-out passed, not when it was noticed.
    return {m_pending->sent.steady + m_timeout, m_pending->sent.wallMs + m_timeout / 1000};
}

std::optional<Micros> LineAnalyser::deadline() const
{
    if (!m_pending)
        return std::nullopt;
    return m_pending->sent.steady + m_timeout;
}

void LineAnalyser::endPending(Stamp at, bool byTimeout)
{
    Pending p = std::move(*m_pending);
    m_pending.reset();
    if (byTimeout)
        m_late = Late{p.request, p.reply};
    TrafficRow row;
    row.wallMs = at.wallMs;
    row.sinceRequestUs = since(at.steady, p.sent);
    row.direction = Direction::NoReply;
    if (p.request.size() >= 1)
        row.station = p.request[0];
    if (p.request.size() >= 2)
        row.function = p.request[1];
    const std::string when =
        byTimeout ? std::to_string(m_timeout / 1000) + " ms内" : std::string("下一请求发出前");
    // Echoed bytes never enter the reply, so a request whose echo alone came back counts as
    // unanswered.
    if (p.reply.empty()) {
        row.verdict = Verdict::NoReply;
        if (m_explaining)
            row.explanation = "无应答：" + when + "未收到应答";
    } else {
        // What came is shorter than any reply the request can have.
        row.verdict = Verdict::WrongStationOrLength;
        if (m_explaining) {
            // The judgement's own verdict is not used, since a cut-off reply could come out as a
            // CRC error. Passing the row's verdict keeps the text in step with the count.
            const Judgement judgement =
                judgeReply(p.request, p.context, p.reply, true, row.verdict);
            row.explanation = "无完整应答：" + when + "只收到" + std::to_string(p.reply.size()) +
                              "字节；" + judgement.text;
        }
    }
    count(row.verdict);
    deliver(std::move(row));
}

// Each request that ends raises one of these five counts. Requests are counted when sent; partial,
// echo and stray rows raise nothing.
void LineAnalyser::count(Verdict verdict)
{
    switch (verdict) {
    case Verdict::Good:
        ++m_stats.goodReplies;
        break;
    case Verdict::CrcError:
        ++m_stats.crcErrors;
        break;
    case Verdict::Exception:
        ++m_stats.exceptions;
        break;
    case Verdict::WrongStationOrLength:
        ++m_stats.wrongStationOrLength;
        break;
    case Verdict::NoReply:
        ++m_stats.noReply;
        break;
    default:
        break;
    }
}

void LineAnalyser::deliver(TrafficRow&& row)
{
    if (m_sink)
        m_sink(std::move(row));
}

void LineMonitorCore::sent(std::span<const std::uint8_t> bytes, RequestContext context, Stamp at)
{
    // Whatever came before the write was a frame of its own, however short the pause.
    if (auto frame = m_framer.flush())
        m_analyser.frameReceived(*frame);
    m_analyser.requestSent(bytes, context, at);
}

void LineMonitorCore::received(std::span<const std::uint8_t> bytes, Stamp at)
{
    // The frame returned is the one before these bytes, which themselves stay in the framer until
    // silence or a write ends them.
    if (auto frame = m_framer.add(bytes, at))
        m_analyser.frameReceived(*frame);
}

void LineMonitorCore::tick(Stamp now)
{
    if (auto frame = m_framer.expire(now.steady))
        m_analyser.frameReceived(*frame);
    // A frame still coming began before the time-out could pass unseen; it is judged first.
    if (!m_framer.deadline())
        m_analyser.tick(now);
}

std::optional<Micros> LineMonitorCore::deadline() const
{
    // While a frame is open, tick() leaves the request's time-out alone, so waking for that would
    // achieve nothing. Once the frame has ended, the request's deadline applies.
    if (const std::optional<Micros> frameEnd = m_framer.deadline())
        return frameEnd;
    return m_analyser.deadline();
}
