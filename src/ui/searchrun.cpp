/*
 * Carries out a search plan on the serial port: advance() takes steps from the engine, does rate
 * changes and sends at once, and on a wait returns until the single-shot timer calls it again.
 * Input arriving meanwhile goes through onComm() to the engine. Any other step ends the run in
 * finish(), which reopens the port at its earlier rate and calls the caller's giveBack.
 */
#include "ui/searchrun.h"

SearchRun::SearchRun(SerialControl& port, QObject* parent) : QObject(parent), m_port(port)
{
    m_wake.setSingleShot(true);
    m_wake.setTimerType(Qt::PreciseTimer);
    connect(&m_wake, &QTimer::timeout, this, &SearchRun::advance);
}

SearchRun::~SearchRun()
{
    // Finishes directly, without another engine step, so that giveBack still runs before the
    // object is gone.
    if (m_running) {
        m_engine->cancel();
        finish();
    }
}

bool SearchRun::start(const SearchPlan& plan, std::int32_t rate, std::function<void()> giveBack)
{
    if (m_running || !m_port.portOpen() || !planError(plan).empty())
        return false;
    m_engine.emplace(plan);
    m_giveBack = std::move(giveBack);
    m_rateBefore = rate;
    m_failure.clear();
    m_running = true;
    m_port.setOnComm([this] { onComm(); });
    m_clock.start();
    advance();
    return true;
}

void SearchRun::cancel()
{
    if (!m_running)
        return;
    m_engine->cancel();
    advance();
}

SearchProgress SearchRun::progress() const
{
    // The engine outlives its run, so the last progress stays readable until the next start().
    return m_engine ? m_engine->progress(now()) : SearchProgress{};
}

bool SearchRun::openAt(std::int32_t rate)
{
    m_port.setPortOpen(false);
    const bool set = m_port.setSettings(settingsText(rate));
    const bool opened = m_port.setPortOpen(true);
    // As every open leaves the port: binary input, each arrival raising the receive event.
    m_port.setInputMode(InputMode::Binary);
    m_port.setInputLen(0);
    m_port.setInBufferCount(0);
    m_port.setRThreshold(1);
    return set && opened;
}

void SearchRun::advance()
{
    // A cancel from a slot of progressed() lands here again: the running loop takes it.
    if (m_advancing || !m_running)
        return;
    m_advancing = true;
    m_wake.stop();
    for (;;) {
        const SearchStep step = m_engine->step(now());
        if (step.action == SearchStep::Action::SetRate) {
            if (!openAt(step.rate)) {
                m_failure = QStringLiteral("无法以 %1 波特打开串口，搜索已停止").arg(step.rate);
                // The loop goes on after the cancel, so the engine's own next step leads to the
                // end.
                m_engine->cancel();
            }
            continue;
        }
        if (step.action == SearchStep::Action::Send) {
            if (!m_port.output(step.frame)) {
                m_failure = QStringLiteral("串口写入失败，搜索已停止");
                m_engine->cancel();
            }
            continue;
        }
        if (step.action == SearchStep::Action::Wait) {
            const SearchMicros left = std::max<SearchMicros>(0, step.until - now());
            // Rounded up so the timer isn't set short of the deadline: 1500 left gives (1500 +
            // 999) / 1000 = 2 ms.
            m_wake.start(static_cast<int>((left + 999) / 1000));
            // Cleared before the signal, so a slot calling cancel() can step the engine right
            // there; nothing is touched after the emit.
            m_advancing = false;
            emit progressed();
            return;
        }
        break;
    }
    m_advancing = false;
    finish();
}

void SearchRun::onComm()
{
    if (!m_running)
        return;
    if (m_port.commEvent() == CommEventCode::DeviceRemoved) {
        m_failure = QStringLiteral("串口已断开，搜索已停止");
        m_engine->cancel();
        // From the event loop, not from inside the serial control's own handler call.
        QTimer::singleShot(0, this, &SearchRun::advance);
        return;
    }
    if (m_port.commEvent() != CommEventCode::Receive || !m_port.input(m_buffer))
        return;
    // This doesn't step the engine; the pending timer does.
    m_engine->received(m_buffer, now());
}

void SearchRun::finish()
{
    // Cleared first, so onComm() ignores events raised by the reopening, and a slot of finished()
    // can start a new run.
    m_running = false;
    m_wake.stop();
    // Back at the rate it had, and the receive events back with their usual handler.
    openAt(m_rateBefore);
    m_port.setRThreshold(1);
    if (m_giveBack)
        m_giveBack();
    emit finished();
}
