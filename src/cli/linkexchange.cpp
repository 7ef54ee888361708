#include "cli/linkexchange.h"

#include "transactions/registermap.h"

#include <QDateTime>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>

namespace {

// After some bytes, this long without more ends the wait: a reply cut short or of a length no
// rule knows is then judged at once instead of at the time-out.
constexpr int kQuietAfterBytesMs = 100;

} // namespace

bool replyWhole(std::span<const std::uint8_t> request, std::span<const std::uint8_t> reply)
{
    const std::size_t n = reply.size();
    const ExpectedReply expected = expectedReply(request);
    if (n == 0 || expected.length == 0)
        return false;
    if (n >= RegisterMap::kExceptionReplyLength && (reply[1] & RegisterMap::kExceptionFlag))
        return true;
    if (expected.otherLength != 0 && n >= expected.otherLength && n < expected.length)
        // The address change's own answer has 01 where the echo has the register's high byte.
        return reply[2] == 1;
    return n >= expected.length;
}

LinkExchange::LinkExchange(SerialControl& port, int timeoutMs)
    : m_port(port), m_timeoutMs(timeoutMs)
{
}

LinkExchange::~LinkExchange()
{
    m_port.setOnComm({});
}

Exchanged LinkExchange::transact(std::span<const std::uint8_t> frame, RequestContext context)
{
    Exchanged result;
    QEventLoop loop;
    QTimer deadline;
    QTimer quiet;
    deadline.setSingleShot(true);
    quiet.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&quiet, &QTimer::timeout, &loop, &QEventLoop::quit);

    std::vector<std::uint8_t> chunk;
    bool done = false;
    m_port.setOnComm([&] {
        if (done)
            return;
        const std::int16_t event = m_port.commEvent();
        if (event == CommEventCode::DeviceRemoved || !m_port.portOpen()) {
            result.status = Exchanged::Status::PortLost;
            done = true;
            loop.quit();
            return;
        }
        if (event != CommEventCode::Receive || !m_port.input(chunk) || chunk.empty())
            return;
        result.reply.insert(result.reply.end(), chunk.begin(), chunk.end());
        result.wallMs = QDateTime::currentMSecsSinceEpoch();
        result.status = Exchanged::Status::Replied;
        if (replyWhole(frame, result.reply)) {
            done = true;
            loop.quit();
            return;
        }
        quiet.start(std::min(kQuietAfterBytesMs, m_timeoutMs));
    });

    // As the window's sends: nothing older than this request is taken for its reply.
    m_port.setRThreshold(0);
    m_port.setInBufferCount(0);
    m_port.setInputLen(0);
    if (m_contextSink)
        m_contextSink(context);
    m_port.setRThreshold(1);
    if (!m_port.output(frame)) {
        m_port.setOnComm({});
        result.status =
            m_port.portOpen() ? Exchanged::Status::NoReply : Exchanged::Status::PortLost;
        result.wallMs = QDateTime::currentMSecsSinceEpoch();
        return result;
    }
    deadline.start(m_timeoutMs);
    loop.exec();
    done = true;
    m_port.setOnComm({});
    if (result.status == Exchanged::Status::NoReply)
        result.wallMs = QDateTime::currentMSecsSinceEpoch();
    return result;
}
