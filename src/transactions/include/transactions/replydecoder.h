// Decoding of one reply into field changes, by the kind of the request sent last. A pure
// function: it reads no byte beyond those it is given, writes only fields that exist, and makes
// no check of the reply (station, function, byte count and CRC are taken as they come), with
// one exception: an address-read reply whose CRC is wrong changes no field, because its first
// byte would become the station of every later request.
#pragma once

#include "transactions/form.h"
#include "transactions/requests.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

struct FieldChange
{
    Field field = Field::txtState;
    bool colourBlack = false; // true: set the text colour to black; false: set the text
    std::string text;
};

// At most eight changes: four value texts and four colours for a measurement reply.
struct FieldChanges
{
    static constexpr std::size_t kCapacity = 8;
    std::array<FieldChange, kCapacity> items;
    std::size_t count = 0;
    // The hundredths given to txtValue(0) and txtValue(1), for the observers of measurements.
    std::optional<std::int32_t> moisture;
    std::optional<std::int32_t> temperature;

    // Filled in place: this runs for every reply.
    void setText(Field f, std::string t)
    {
        if (count < kCapacity) {
            FieldChange& c = items[count++];
            c.field = f;
            c.text = std::move(t);
        }
    }
    void colourBlack(Field f)
    {
        if (count < kCapacity) {
            FieldChange& c = items[count++];
            c.field = f;
            c.colourBlack = true;
        }
    }
    const FieldChange* begin() const { return items.data(); }
    const FieldChange* end() const { return items.data() + count; }
};

FieldChanges decodeReply(std::span<const std::uint8_t> reply, Kind cmdType, std::int16_t paramIndex,
                         std::string_view startText);
