// The one interface through which the transactions change what the window shows: texts of
// named fields, a text colour, which status lamp is in front, modal messages and the polling
// timer. The Qt window implements it; tests implement it with a map.
#pragma once

#include "serial/messagebox.h"

#include <cstdint>
#include <string>
#include <string_view>

enum class Field : std::uint8_t
{
    txtStationID,
    txtFunID,
    txtStartID,
    txtDataLength,
    txtTimerSet,
    txtCommand,
    txtState,
    lblCounter,
    lblErrCounter,
    txtValue0,
    txtValue1,
    txtValue2,
    txtValue3,
    txtsetValue0,
    txtsetValue1,
    txtsetValue2,
    txtsetValue3,
    txtsetValue4,
    txtsetValue5,
    txtSetID0,
    txtSetID1,
    txtRL,
    TXTRH,
    txtRA,
    txtRB,
    Count
};

inline constexpr int kFieldCount = static_cast<int>(Field::Count);
inline constexpr int kValueBoxes = 4;     // txtValue(0..3)
inline constexpr int kParameterBoxes = 6; // txtsetValue(0..5)

constexpr Field txtValue(int i)
{
    return static_cast<Field>(static_cast<int>(Field::txtValue0) + i);
}
constexpr Field txtsetValue(int i)
{
    return static_cast<Field>(static_cast<int>(Field::txtsetValue0) + i);
}
constexpr Field txtSetID(int i)
{
    return static_cast<Field>(static_cast<int>(Field::txtSetID0) + i);
}

// The control's objectName in the window: "txtStationID", "txtValue(2)", ...
std::string_view fieldName(Field field);

enum class Lamp : std::uint8_t
{
    Connected,    // imgConnected, green
    Yellow,       // ImgYellow, request under way
    NotConnected, // imgNotConnected, red
};

inline constexpr std::uint32_t kBlack = 0x000000;

class Form : public MessagePresenter
{
public:
    virtual std::string text(Field field) const = 0;
    virtual void setText(Field field, std::string_view text) = 0;
    virtual void setTextColor(Field field, std::uint32_t rgb) = 0;
    virtual void bringToFront(Lamp lamp) = 0;
    virtual void setTimerInterval(int milliseconds) = 0;
    virtual void setTimerEnabled(bool enabled) = 0;
};
