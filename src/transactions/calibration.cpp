// The two PT100 resistance reads and the computation of the slope LA and offset OF.
#include "codec/number.h"
#include "transactions/messages.h"
#include "transactions/registermap.h"
#include "transactions/requests.h"
#include "transactions/singleread.h"
#include "transactions/transactions.h"

#include <charconv>
#include <cmath>
#include <string>

namespace {

// Halfway between FLT_MAX and 2^128: from here on a double rounds to infinity in single
// precision (the tie goes to the even side, which is infinity). Tested by hand because
// converting an out-of-range double to float is undefined in C++.
constexpr double kSingleOverflow = 0x1.ffffffp+127;

float toSingle(double value)
{
    if (std::fabs(value) >= kSingleOverflow)
        return value < 0 ? -INFINITY : INFINITY;
    return static_cast<float>(value);
}

// A whole number as plain decimal digits, however large: absurd inputs give absurd results,
// which the parameter write then refuses on its own range test.
std::string wholeNumberText(double value)
{
    if (value == 0)
        value = 0; // no "-0"
    char buffer[400];
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 0);
    return ec == std::errc() ? std::string(buffer, end) : std::string();
}

} // namespace

FrameBytes resistanceReadFrame(std::string_view station, std::string_view function,
                               std::string_view start)
{
    return singleReadFrame(RegisterMap::kResistanceOffset, station, function, start);
}

Checked<CalibrationResult> calibrate(std::string_view rl, std::string_view rh, std::string_view rb,
                                     std::string_view ra)
{
    const auto RL = parseNumber(rl);
    const auto RH = parseNumber(rh);
    const auto RB = parseNumber(rb);
    const auto RA = parseNumber(ra);
    if (!RL || !RH || !RB || !RA)
        return Refusal{Msg::kCalibrationNotNumeric};

    const double num = *RH - *RL;
    const double den = *RA - *RB;
    // Greater than zero, not merely non-zero: RA below RB is refused the same way.
    if (!(den > 0))
        return Refusal{Msg::kDivisorZero};
    CalibrationResult result;
    result.LA = std::floor(10000 * (num / den));
    // The offset is taken from the low-point difference rounded to single precision, so
    // 100 - 99.87 gives 5012, not 5013.
    const float d = toSingle(*RL - *RB);
    result.OF = std::floor(static_cast<double>(d) * 100) + 5000;
    // A divisor near zero or a difference past single range gives no number to show at all.
    if (!std::isfinite(result.LA) || !std::isfinite(result.OF))
        return Refusal{Msg::kCalibrationOutOfRange};
    return result;
}

void Transactions::cmdRead0Click()
{
    const FrameBytes frame =
        resistanceReadFrame(m_form.text(Field::txtStationID), m_form.text(Field::txtFunID),
                            m_form.text(Field::txtStartID));
    portFirstSend(Kind::SingleRead, kHighPointIndex, frame, HexRule::Pattern);
}

void Transactions::txtRead100Click()
{
    const FrameBytes frame =
        resistanceReadFrame(m_form.text(Field::txtStationID), m_form.text(Field::txtFunID),
                            m_form.text(Field::txtStartID));
    portFirstSend(Kind::SingleRead, kLowPointIndex, frame, HexRule::Pattern);
}

void Transactions::cmdCataluteClick()
{
    const auto result = calibrate(m_form.text(Field::txtRL), m_form.text(Field::TXTRH),
                                  m_form.text(Field::txtRB), m_form.text(Field::txtRA));
    if (const CalibrationResult* values = acceptedOrShown(result)) {
        m_form.setText(txtsetValue(4), wholeNumberText(values->LA));
        m_form.setText(txtsetValue(5), wholeNumberText(values->OF));
    }
}
