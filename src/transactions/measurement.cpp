// The single read's input tests and frame, and the polling interval rule.
#include "codec/number.h"
#include "transactions/messages.h"
#include "transactions/requests.h"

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
    if (count < 1 || count > 7)
        return Refusal{Msg::kLengthRange};

    // Station, function and start get no range test: a value that is no byte is sent as 0.
    return FrameBytes{toByte(integerPart(*station)).value_or(0),
                      toByte(roundHalfEven(*function)).value_or(0),
                      0,
                      toByte(integerPart(*start)).value_or(0),
                      0,
                      static_cast<std::uint8_t>(count)};
}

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
