// Cyclic polling: the interval rule, the start and stop clicks and the timer tick.
#include "codec/number.h"
#include "codec/numbertext.h"
#include "transactions/messages.h"
#include "transactions/transactions.h"

Checked<int> pollingInterval(std::string_view text)
{
    const auto v = parseNumber(text);
    if (!v)
        return Refusal{Msg::kIntervalNotNumeric};
    const double whole = integerPart(*v);
    if (whole < 50 || whole > 60000)
        return Refusal{Msg::kIntervalRange};
    // 60000.9 passes the test on its integer part and then rounds to 60001.
    return static_cast<int>(roundHalfEven(*v));
}

void Transactions::cmdOneMClick()
{
    // The counters restart even when the interval is then refused.
    m_form.setText(Field::lblCounter, "1");
    m_state.RecvCount = 1;
    m_form.setText(Field::lblErrCounter, "1");
    const auto interval = pollingInterval(m_form.text(Field::txtTimerSet));
    if (const int* milliseconds = acceptedOrShown(interval)) {
        m_interval = *milliseconds;
        m_ticksToSkip = 0; // a new start is a new run, with no pause left from the last
        m_form.setTimerInterval(*milliseconds);
        m_form.setTimerEnabled(true);
    }
}

void Transactions::cmdStopOnceClick()
{
    m_form.setTimerEnabled(false);
}

namespace {

// After a tick's input box is closed the user gets about a second to reach 停止, the fields or
// the window's close button: at 50 ms the next tick's box would otherwise come back before any
// click could land. The pause is counted in ticks of the current interval, not read from a
// clock, so a loaded machine only makes it longer.
constexpr int kPauseAfterBoxMs = 1000;

int ticksInPause(int intervalMs)
{
    return intervalMs > 0 ? (kPauseAfterBoxMs - 1) / intervalMs : 0;
}

} // namespace

void Transactions::Timer2Tick()
{
    // A tick that finds an earlier tick still inside its modal message box is dropped, so a
    // bad input or a closed port shows one box at a time instead of a growing pile.
    if (m_tickRunning)
        return;
    // A tick inside the pause after a box does nothing at all: no count, no read, no box.
    if (m_ticksToSkip > 0) {
        --m_ticksToSkip;
        return;
    }
    m_tickRunning = true;
    m_tickRefused = false;

    if (!isNumeric(m_form.text(Field::txtDataLength)))
        m_form.setText(Field::txtDataLength, "1");
    double counter = parseNumber(m_form.text(Field::lblCounter)).value_or(0);
    if (counter > 65535) {
        m_form.setText(Field::lblCounter, "0");
        counter = 0;
    }
    if (m_link.CommOK) {
        m_form.setText(Field::lblCounter, integerText(static_cast<std::int64_t>(counter) + 1));
        comDoOnceClick();
    }
    if (m_tickRefused)
        m_ticksToSkip = ticksInPause(m_interval);
    m_tickRunning = false;
}
