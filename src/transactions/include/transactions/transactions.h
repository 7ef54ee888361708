// The device transactions: the transaction state, the two send sequences, the reply handler
// and the handlers of every feature button and of the polling timer. Everything runs on the
// window's UI thread, one handler at a time; the window only forwards its events here.
#pragma once

#include "codec/hextext.h"
#include "serial/linkstate.h"
#include "serial/serialcontrol.h"
#include "transactions/form.h"
#include "transactions/measurementobserver.h"
#include "transactions/requests.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct TransactionState
{
    Kind CmdType = Kind::None;   // kind of the last request sent
    std::int16_t ParamIndex = 0; // index of the last single-value read: 0..5, 7 or 8
    std::int16_t RecLen = 0;     // expected reply length, the receive threshold
    std::string CmdText;         // the request text
    std::uint8_t HiByte = 0;     // CRC byte sent first (the register's low-order byte)
    std::uint8_t LoByte = 0;     // CRC byte sent second
    std::int32_t RecvCount = 0;  // serial events counted since start or the last cyclic start
};

class Transactions
{
public:
    Transactions(Form& form, SerialControl& port, LinkState& link);

    const TransactionState& state() const { return m_state; }

    // Send sequences (sendsequence.cpp). The port-first send tests the port before anything
    // else (reads); the port-last send prepares and shows the frame first and tests the port
    // last (writes).
    void portFirstSend(Kind kind, std::optional<std::int16_t> readIndex, const FrameBytes& bytes,
                       HexRule rule);
    void portLastSend(Kind kind, const FrameBytes& bytes);

    // The serial control's event handler (replyhandler.cpp).
    void OnComm();

    // Who also sees each decoded measurement (nullptr: nobody); it must outlive its setting.
    void setMeasurementObserver(MeasurementObserver* observer) { m_observer = observer; }

    // The single read of the measurement (measurement.cpp).
    void comDoOnceClick();

    // Cyclic polling (polling.cpp).
    void cmdOneMClick();
    void cmdStopOnceClick();
    void Timer2Tick();

    // Parameters 0..5 (parameters.cpp).
    void cmdREADClick(int i);
    void cmdSetClick(int i);

    // Device address (deviceaddress.cpp).
    void cmdReadAddClick();
    void cmdChangeIDClick();

    // Two-point calibration (calibration.cpp).
    void cmdRead0Click();
    void txtRead100Click();
    void cmdCataluteClick();

private:
    // The value of an accepted request; for a refused one, its message is shown and the result
    // is nullptr. The pointer is into checked.
    template <typename T> const T* acceptedOrShown(const Checked<T>& checked);
    template <typename T> const T* acceptedOrShown(const Checked<T>&& checked) = delete;

    Form& m_form;
    SerialControl& m_port;
    LinkState& m_link;
    TransactionState m_state;
    std::vector<std::uint8_t> m_reply; // reused for every event, so a reply costs no allocation
    std::string m_replyText;           // likewise its text, which keeps its storage
    bool m_tickRunning = false;
    bool m_tickRefused = false; // the running tick's single read showed an input box
    int m_interval = 0;         // the accepted polling interval, ms
    int m_ticksToSkip = 0;      // ticks left in the pause after a tick's input box closed
    MeasurementObserver* m_observer = nullptr;
    FrameBytes m_request{}; // bytes 0 to 5 of the request sent last, for the observer
    // The texts of the last accepted single read and its bytes: nearly every click and tick
    // finds the texts of the one before, which then need no parsing before the request leaves.
    struct LastRead
    {
        std::string station, function, start, length;
        FrameBytes bytes{};
        bool valid = false;
    };
    LastRead m_lastRead;
};

template <typename T> const T* Transactions::acceptedOrShown(const Checked<T>& checked)
{
    if (const auto* refusal = std::get_if<Refusal>(&checked)) {
        m_form.showMessage(refusal->message);
        return nullptr;
    }
    return &std::get<T>(checked);
}
