/*
 * Gives each field its control name by using the enum value as an index into a table.
 */
#include "transactions/form.h"

#include <array>

std::string_view fieldName(Field field)
{
    // The order must follow the Field enum: txtRA is 23 and txtRB 24 in both. A swapped pair would
    // still compile.
    static constexpr std::array<std::string_view, kFieldCount> kNames = {
        "txtStationID",   "txtFunID",       "txtStartID",     "txtDataLength",  "txtTimerSet",
        "txtCommand",     "txtState",       "lblCounter",     "lblErrCounter",  "txtValue(0)",
        "txtValue(1)",    "txtValue(2)",    "txtValue(3)",    "txtsetValue(0)", "txtsetValue(1)",
        "txtsetValue(2)", "txtsetValue(3)", "txtsetValue(4)", "txtsetValue(5)", "txtSetID(0)",
        "txtSetID(1)",    "txtRL",          "TXTRH",          "txtRA",          "txtRB"};
    const auto i = static_cast<std::size_t>(field);
    // Field::Count or a larger value gives an empty name.
    return i < kNames.size() ? kNames[i] : std::string_view{};
}
