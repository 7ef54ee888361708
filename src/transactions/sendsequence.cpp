// The two send sequences. Their step order is what the sensor's users see on the line and in
// the window (which lamp, which text, whether CommOK drops), so it is kept exactly; a step the
// serial control refuses is skipped and the sequence goes on.
#include "codec/crc16.h"
#include "codec/hextext.h"
#include "transactions/messages.h"
#include "transactions/registermap.h"
#include "transactions/transactions.h"

namespace {

using Frame = std::array<std::uint8_t, 8>;

void prepareControl(SerialControl& port)
{
    // Discard a late reply of an older request and disarm the receive event while we build.
    (void)port.setInBufferCount(0);
    (void)port.setInputLen(0);
    (void)port.setInputMode(InputMode::Binary);
    (void)port.setRThreshold(0);
}

Frame completeFrame(const FrameBytes& bytes, TransactionState& state)
{
    Frame frame{};
    std::copy(bytes.begin(), bytes.end(), frame.begin());
    const CrcBytes crc = Crc16(frame, 5);
    state.HiByte = crc.HiByte;
    state.LoByte = crc.LoByte;
    frame[6] = state.HiByte;
    frame[7] = state.LoByte;
    return frame;
}

} // namespace

void Transactions::portFirstSend(Kind kind, std::optional<std::int16_t> readIndex,
                                 const FrameBytes& bytes, HexRule rule)
{
    m_state.CmdText.clear();
    m_form.setText(Field::txtState, "");
    if (readIndex)
        m_state.ParamIndex = *readIndex;

    if (!m_port.portOpen()) {
        m_form.showMessage(Msg::kPortNotOpen);
        m_form.bringToFront(Lamp::NotConnected);
        m_link.CommOK = false;
        return;
    }

    m_form.bringToFront(Lamp::Yellow);
    prepareControl(m_port);
    const Frame frame = completeFrame(bytes, m_state);
    m_request = bytes;
    m_state.RecLen = static_cast<std::int16_t>(RegisterMap::readReplyLength(frame[5]));
    (void)m_port.setRThreshold(m_state.RecLen);
    m_state.CmdType = kind;
    (void)m_port.output(frame);
    assignRequestText(m_state.CmdText, frame, rule);
    m_form.setText(Field::txtCommand, m_state.CmdText);
}

void Transactions::portLastSend(Kind kind, const FrameBytes& bytes)
{
    m_state.CmdType = kind;
    m_state.CmdText.clear();
    m_form.setText(Field::txtState, "");
    prepareControl(m_port);
    const Frame frame = completeFrame(bytes, m_state);
    m_request = bytes;
    assignRequestText(m_state.CmdText, frame, HexRule::FormatHex);
    if (kind == Kind::AddressChange)
        m_state.RecLen = RegisterMap::kWriteReplyThreshold;
    (void)m_port.setRThreshold(RegisterMap::kWriteReplyThreshold);
    m_form.setText(Field::txtCommand, m_state.CmdText);

    if (m_port.portOpen()) {
        m_form.bringToFront(Lamp::Connected);
        (void)m_port.output(frame);
    } else {
        m_form.bringToFront(Lamp::NotConnected);
    }
}
