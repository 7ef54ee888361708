// The serial control's event handler: count, read, show, decode, green lamp.
#include "codec/hextext.h"
#include "codec/numbertext.h"
#include "transactions/replydecoder.h"
#include "transactions/transactions.h"

#include <limits>

void Transactions::OnComm()
{
    // Every event counts, receive or not. Past the 32-bit limit the count starts again at 0.
    m_state.RecvCount =
        m_state.RecvCount == std::numeric_limits<std::int32_t>::max() ? 0 : m_state.RecvCount + 1;
    m_form.setText(Field::lblErrCounter, integerText(m_state.RecvCount));
    if (m_port.commEvent() != CommEventCode::Receive)
        return;

    if (!m_port.input(m_reply))
        m_reply.clear();
    (void)m_port.setInBufferCount(0);

    // An empty read shows an empty reply text and decodes nothing; the lamp still turns green.
    assignReplyText(m_replyText, m_reply);
    m_form.setText(Field::txtState, m_replyText);
    const FieldChanges changes =
        decodeReply(m_reply, m_state.CmdType, m_state.ParamIndex, m_form.text(Field::txtStartID));
    for (const FieldChange& change : changes) {
        if (change.colourBlack)
            m_form.setTextColor(change.field, kBlack);
        else
            m_form.setText(change.field, change.text);
    }
    m_form.bringToFront(Lamp::Connected);
    if (m_observer && m_state.CmdType == Kind::Measurement)
        m_observer->measurementDecoded(
            MeasurementSeen{m_reply, m_request, changes.moisture, changes.temperature});
}
