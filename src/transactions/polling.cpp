// The single read, cyclic polling and its timer tick.
#include "codec/number.h"
#include "codec/numbertext.h"
#include "transactions/messages.h"
#include "transactions/transactions.h"

void Transactions::comDoOnceClick()
{
    m_state.CmdText.clear();
    const std::string station = m_form.text(Field::txtStationID);
    const std::string function = m_form.text(Field::txtFunID);
    const std::string start = m_form.text(Field::txtStartID);
    const std::string length = m_form.text(Field::txtDataLength);
    const auto request = measurementRequest({station, function, start, length});
    if (const auto* refusal = std::get_if<Refusal>(&request)) {
        m_form.showMessage(refusal->message);
        return;
    }
    portFirstSend(Kind::Measurement, std::nullopt, std::get<FrameBytes>(request),
                  HexRule::FormatHex);
}

void Transactions::cmdOneMClick()
{
    // The counters restart even when the interval is then refused.
    m_form.setText(Field::lblCounter, "1");
    m_state.RecvCount = 1;
    m_form.setText(Field::lblErrCounter, "1");
    const auto interval = pollingInterval(m_form.text(Field::txtTimerSet));
    if (const auto* refusal = std::get_if<Refusal>(&interval)) {
        m_form.showMessage(refusal->message);
        return;
    }
    m_form.setTimerInterval(std::get<int>(interval));
    m_form.setTimerEnabled(true);
}

void Transactions::cmdStopOnceClick()
{
    m_form.setTimerEnabled(false);
}

void Transactions::Timer2Tick()
{
    // A tick that finds an earlier tick still inside its modal message box is dropped, so a
    // bad input or a closed port shows one box at a time instead of a growing pile.
    if (m_tickRunning)
        return;
    m_tickRunning = true;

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
    m_tickRunning = false;
}
