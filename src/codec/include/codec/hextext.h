// Hexadecimal texts of the observation fields: the request text shown in txtCommand and the
// reply text shown in txtState.
#pragma once

#include <cstdint>
#include <span>
#include <string>

// Which byte-to-text rule a sender uses for its request text.
enum class HexRule
{
    FormatHex, // always two upper-case digits: 0A
    Pattern,   // the hex digits through the numeric pattern "#00": 0A becomes A, 09 stays 09
};

// Two upper-case hexadecimal digits, with a leading zero where needed.
std::string FormatHex(std::uint8_t bb);

// One or two characters: 00..09, then the single letters A..F, then 10..FF.
std::string patternHex(std::uint8_t bb);

// Each byte by the rule, each followed by one space.
std::string requestText(std::span<const std::uint8_t> frame, HexRule rule);

// Each byte as one space followed by two digits; empty for no bytes.
std::string replyText(std::span<const std::uint8_t> bytes);

// The same two texts written over out, whose storage is kept: a sender or the reply handler
// that reuses one string makes no allocation per request.
void assignRequestText(std::string& out, std::span<const std::uint8_t> frame, HexRule rule);
void assignReplyText(std::string& out, std::span<const std::uint8_t> bytes);
