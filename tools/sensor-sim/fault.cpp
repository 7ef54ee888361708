/*
 * One table pairs each fault with its name and is searched in both directions, so the two lookups
 * cannot disagree.
 */
#include "fault.h"

#include <array>
#include <utility>

namespace {

// The 7 is the number of rows; a new fault needs a row here and a larger size.
constexpr std::array<std::pair<Fault, std::string_view>, 7> kNames{{
    {Fault::None, "none"},
    {Fault::Silence, "silence"},
    {Fault::BadCrc, "bad-crc"},
    {Fault::Short, "short"},
    {Fault::Extra, "extra"},
    {Fault::Split, "split"},
    {Fault::Exception, "exception"},
}};

} // namespace

std::string_view faultName(Fault fault)
{
    for (const auto& [f, name] : kNames)
        if (f == fault)
            return name;
    return "none";
}

std::optional<Fault> faultFromName(std::string_view name)
{
    for (const auto& [f, n] : kNames)
        if (n == name)
            return f;
    return std::nullopt;
}
