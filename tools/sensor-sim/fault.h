// The misbehaviours the simulated sensor can be switched to, and their command-line names.
// A fault changes only what goes back on the line; the request itself is still carried out,
// except under Exception, which refuses it.
#pragma once

#include <optional>
#include <string_view>

enum class Fault
{
    None,
    Silence,   // no reply at all
    BadCrc,    // the reply with a corrupt CRC
    Short,     // the reply without its last byte
    Extra,     // the reply followed by two stray bytes
    Split,     // the reply in three chunks with a pause between them
    Exception, // exception 04 (slave device failure) instead of the reply
};

// "none", "silence", "bad-crc", "short", "extra", "split", "exception".
std::string_view faultName(Fault fault);
std::optional<Fault> faultFromName(std::string_view name);
