/*
 * Feeds the bytes seen on the line, with their times, to an analyser core and appends the rows it
 * yields to a log. The core works by deadlines: each event first ticks it, then arm() sets a
 * single-shot timer for the next one.
 */
#include "cli/trafficfeed.h"

#include <QDateTime>

#include <algorithm>

namespace {

constexpr int kBitsPerCharacter = 10; // 8N1

} // namespace

TrafficFeed::TrafficFeed(int baud, int timeoutMs) : m_core(silenceOf(baud, kBitsPerCharacter))
{
    m_clock.start();
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        m_core.tick(now());
        arm();
    });
    m_core.analyser().setTimeout(Micros{timeoutMs} * 1000);
    m_core.analyser().setExplaining(true);
    m_core.analyser().setSink([this](TrafficRow&& row) {
        if (m_log.isOpen())
            m_log.append(row);
    });
}

TrafficFeed::~TrafficFeed()
{
    finish();
}

bool TrafficFeed::open(const std::string& path)
{
    return m_log.open(path);
}

void TrafficFeed::setBaud(int baud)
{
    m_core.setSilence(silenceOf(baud, kBitsPerCharacter));
}

void TrafficFeed::bytesRead(std::span<const std::uint8_t> bytes)
{
    const Stamp at = now();
    // Ticking first lets a frame whose silence has already run out end before the new bytes are
    // added.
    m_core.tick(at);
    m_core.received(bytes, at);
    arm();
}

void TrafficFeed::bytesWritten(std::span<const std::uint8_t> bytes)
{
    const Stamp at = now();
    m_core.tick(at);
    m_core.sent(bytes, m_context, at);
    arm();
}

void TrafficFeed::finish()
{
    m_timer.stop();
    // Everything still open ends now: a frame that was cut by the end of the run, and a request
    // whose reply did not come.
    Stamp end = now();
    // Jumps the time to each deadline instead of waiting for it. One tick may leave another
    // deadline, hence the loop; its bound guarantees an end.
    for (int i = 0; i < 4; ++i) {
        const std::optional<Micros> due = m_core.deadline();
        if (!due)
            break;
        end.steady = std::max(end.steady, *due);
        m_core.tick(end);
    }
}

Stamp TrafficFeed::now() const
{
    return {m_clock.nsecsElapsed() / 1000, QDateTime::currentMSecsSinceEpoch()};
}

void TrafficFeed::arm()
{
    const std::optional<Micros> due = m_core.deadline();
    if (!due) {
        m_timer.stop();
        return;
    }
    const Micros wait = std::max<Micros>(0, *due - m_clock.nsecsElapsed() / 1000);
    // Rounded up so the timer is not set short of the deadline: 1200 µs gives 2 ms. The one-day
    // cap keeps the value within int.
    m_timer.start(static_cast<int>(std::min<Micros>((wait + 999) / 1000, 24 * 3600 * 1000)));
}
