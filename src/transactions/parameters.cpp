// The six parameter reads and writes: their frames and the two click handlers.
#include "codec/number.h"
#include "transactions/messages.h"
#include "transactions/registermap.h"
#include "transactions/requests.h"
#include "transactions/singleread.h"
#include "transactions/transactions.h"

namespace {

bool isParameter(int i)
{
    return i >= 0 && i < kParameterBoxes;
}

// Parameter 3 stores the codes 12..15 for the minimum settings 1, 2, 4 and 8. The test is on
// the text's own value, so "1.00000001" (which is 1 only in single precision) stays 1.
std::optional<float> minimumCode(std::string_view text)
{
    const auto exact = parseNumber(text);
    if (!exact)
        return std::nullopt;
    if (*exact == 1)
        return 12.0f;
    if (*exact == 2)
        return 13.0f;
    if (*exact == 4)
        return 14.0f;
    if (*exact == 8)
        return 15.0f;
    return std::nullopt;
}

} // namespace

FrameBytes parameterReadFrame(int i, std::string_view station, std::string_view function,
                              std::string_view start)
{
    return singleReadFrame(RegisterMap::parameterReadOffset(i), station, function, start);
}

Checked<FrameBytes> parameterWriteRequest(int i, std::string_view value, std::string_view station)
{
    if (!isParameter(i))
        return Refusal{Msg::kBadValue};
    // Every step is single precision: 0.2 scales to exactly 2000, and 65535.001 is 65535
    // before the range test sees it.
    const auto parsed = parseSingle(value);
    if (!parsed)
        return Refusal{Msg::kBadValue};
    float v = *parsed;
    if (v > 65535.0f || v < -65535.0f)
        return Refusal{Msg::kBadValue};
    if (i == 0)
        v = v * 10000.0f;
    if (i == 3) {
        if (const auto code = minimumCode(value))
            v = *code;
    }
    if (v < 0.0f)
        v = v + 65536.0f;
    const double n = roundHalfEven(v);
    if (!(n >= 0 && n <= 65535))
        return Refusal{Msg::kBadValue};

    // A station we cannot form is refused rather than sent as 0 or a guess: a write to the
    // wrong device would reconfigure it.
    const auto stationByte = floorByte(station);
    if (!stationByte)
        return Refusal{Msg::kBadStation};

    using namespace RegisterMap;
    const auto word = static_cast<std::uint16_t>(n);
    const std::uint16_t reg = parameterWriteRegister(i);
    return FrameBytes{*stationByte, kWriteSingle,   highByte(reg),
                      lowByte(reg), highByte(word), lowByte(word)};
}

void Transactions::cmdREADClick(int i)
{
    if (!isParameter(i))
        return;
    const FrameBytes frame =
        parameterReadFrame(i, m_form.text(Field::txtStationID), m_form.text(Field::txtFunID),
                           m_form.text(Field::txtStartID));
    portFirstSend(Kind::SingleRead, static_cast<std::int16_t>(i), frame, HexRule::Pattern);
}

void Transactions::cmdSetClick(int i)
{
    if (!isParameter(i))
        return;
    const auto request =
        parameterWriteRequest(i, m_form.text(txtsetValue(i)), m_form.text(Field::txtStationID));
    if (const FrameBytes* frame = acceptedOrShown(request))
        portLastSend(Kind::ParameterWrite, *frame);
}
