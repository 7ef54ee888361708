// The single read: its input tests, its frame and the click of comDoOnce.
#include "codec/number.h"
#include "transactions/messages.h"
#include "transactions/registermap.h"
#include "transactions/requests.h"
#include "transactions/transactions.h"

// The first field that fails decides the message, so a click shows one refusal at most. The result
// has no CRC yet; portFirstSend appends it.
Checked<FrameBytes> measurementRequest(const MeasurementTexts& t)
{
    const auto station = parseNumber(t.station);
    if (!station)
        return Refusal{Msg::kBadStation};
    const auto function = parseNumber(t.function);
    if (!function)
        return Refusal{Msg::kBadFunction};
    const auto length = parseNumber(t.length);
    if (!length)
        return Refusal{Msg::kBadLength};
    const auto start = parseNumber(t.start);
    if (!start)
        return Refusal{Msg::kBadStart};
    const double count = integerPart(*length);
    // The test sees the integer part, so a fraction is dropped rather than refused. The narrowing
    // cast of count below relies on both limits fitting in a byte.
    if (count < RegisterMap::kMinMeasurementCount || count > RegisterMap::kMaxMeasurementCount)
        return Refusal{Msg::kLengthRange};

    // Station, function and start get no range test: a value that is no byte is sent as 0.
    return FrameBytes{toByte(integerPart(*station)).value_or(0),
                      toByte(roundHalfEven(*function)).value_or(0),
                      0,
                      toByte(integerPart(*start)).value_or(0),
                      0,
                      static_cast<std::uint8_t>(count)};
}

void Transactions::comDoOnceClick()
{
    // portFirstSend clears this as well, but a refused input never gets that far.
    m_state.CmdText.clear();
    const std::string station = m_form.text(Field::txtStationID);
    const std::string function = m_form.text(Field::txtFunID);
    const std::string start = m_form.text(Field::txtStartID);
    const std::string length = m_form.text(Field::txtDataLength);
    LastRead& last = m_lastRead;
    // All four texts must match, since each one can change the frame or cause a refusal.
    if (last.valid && station == last.station && function == last.function && start == last.start &&
        length == last.length) {
        portFirstSend(Kind::Measurement, std::nullopt, last.bytes, HexRule::FormatHex);
        return;
    }
    const auto request = measurementRequest({station, function, start, length});
    if (const FrameBytes* frame = acceptedOrShown(request)) {
        // Only accepted texts are stored, so a refusal leaves the earlier entry usable. It records
        // the parsing, not the sending, and holds even if the port turns out to be closed.
        last = LastRead{station, function, start, length, *frame, true};
        portFirstSend(Kind::Measurement, std::nullopt, *frame, HexRule::FormatHex);
    } else {
        // Timer2Tick reads this after the call to start its pause; a click outside a tick leaves
        // it false.
        m_tickRefused = m_tickRunning; // a tick's box, closed by now
    }
}
