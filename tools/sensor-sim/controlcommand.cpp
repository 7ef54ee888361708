/*
 * Splits a control line at blanks, takes the first word as the verb and picks the branch whose
 * verb and argument count both match. Each branch checks its arguments with the parsers the
 * command line also uses, and fills only the fields its kind needs. A refusal comes back with
 * error set and kind still Empty, so a caller must look at error before kind.
 */
#include "controlcommand.h"

#include "options.h"
#include "registertable.h"

#include <vector>

namespace {

// The returned views point into the text behind `line` and are valid only as long as it is. Runs
// of blanks yield no empty words.
std::vector<std::string_view> words(std::string_view line)
{
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        const std::size_t start = line.find_first_not_of(" \t\r", i);
        if (start == line.npos)
            break;
        // For the last word find_first_of gives npos; the min turns that into the line's length,
        // so i ends the loop.
        const std::size_t end = std::min(line.find_first_of(" \t\r", start), line.size());
        out.push_back(line.substr(start, end - start));
        i = end;
    }
    return out;
}

ControlCommand refused(std::string why)
{
    ControlCommand c;
    c.error = std::move(why);
    return c;
}

} // namespace

ControlCommand parseControl(std::string_view line)
{
    using Kind = ControlCommand::Kind;
    const auto w = words(line);
    ControlCommand c;
    if (w.empty())
        return c;
    const std::string_view verb = w[0];
    // n counts the words after the verb. A known verb with the wrong number of them matches no
    // branch and ends as an unknown command.
    auto arity = [&](std::size_t n) { return w.size() == n + 1; };

    if (verb == "fault" && arity(1)) {
        const auto f = faultFromName(w[1]);
        if (!f)
            return refused("unknown fault " + std::string(w[1]));
        c.kind = Kind::Fault;
        c.fault = *f;
    } else if (verb == "set" && arity(2)) {
        const auto reg = parseInteger(w[1], 0, kRegisterCount - 1);
        const auto value = parseInteger(w[2], -32768, 65535);
        if (!reg || !value)
            return refused("set needs a register 0..8 and a value -32768..65535");
        c.kind = Kind::Set;
        c.reg = static_cast<std::size_t>(*reg);
        // A negative value is stored as its 16-bit pattern: -1 becomes 65535.
        c.value = static_cast<std::uint16_t>(*value < 0 ? *value + 65536 : *value);
    } else if (verb == "station" && arity(1)) {
        const auto list = parseStationList(w[1]);
        if (!list)
            return refused("station needs addresses 1..255, comma-separated, each once");
        c.kind = Kind::Station;
        c.stations = *list;
    } else if (verb == "baud" && arity(1)) {
        // "any" becomes an empty list, which parseBauds itself never returns, so the two cannot be
        // confused.
        const auto bauds =
            w[1] == "any" ? std::optional<std::vector<int>>(std::vector<int>{}) : parseBauds(w[1]);
        if (!bauds)
            return refused("baud needs rates (1200 .. 115200, comma-separated) or any");
        c.kind = Kind::Baud;
        c.bauds = *bauds;
    } else if (verb == "delay" && arity(1)) {
        const auto ms = parseInteger(w[1], 0, 60000);
        if (!ms)
            return refused("delay needs milliseconds 0..60000");
        c.kind = Kind::Delay;
        c.value = static_cast<std::uint16_t>(*ms);
    } else if (verb == "address-echo" && arity(1) && (w[1] == "on" || w[1] == "off")) {
        c.kind = Kind::AddressEcho;
        c.on = w[1] == "on";
    } else if (verb == "echo" && arity(1) && (w[1] == "on" || w[1] == "off")) {
        c.kind = Kind::Echo;
        c.on = w[1] == "on";
    } else if (verb == "rts" && arity(0)) {
        c.kind = Kind::Rts;
    } else if (verb == "frames" && arity(0)) {
        c.kind = Kind::Frames;
    } else if (verb == "unplug" && arity(0)) {
        c.kind = Kind::Unplug;
    } else if (verb == "plug" && arity(0)) {
        c.kind = Kind::Plug;
    } else if (verb == "quit" && arity(0)) {
        c.kind = Kind::Quit;
    } else {
        return refused("unknown command: " + std::string(line));
    }
    return c;
}
