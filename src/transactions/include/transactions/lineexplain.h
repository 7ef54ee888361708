// Short Chinese explanations of the traffic shown in the two observation fields, for their
// tooltips: whether a reply's CRC-16 is right (with the received and the computed bytes when it
// is not) and what an exception reply means, and which request a frame is. They only describe
// bytes; the fields keep their texts and no reply is ever refused because of what is said here.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The bytes of an observation text: groups of one or two hexadecimal digits separated by spaces,
// as the reply text (" 01 03") and both request rules ("01 03 A ") write them. Empty for a text
// with no group; nullopt for anything else.
std::optional<std::vector<std::uint8_t>> bytesOfHexText(std::string_view text);

// The meaning of a Modbus exception code: "非法数据地址" for 02, "未知异常码" for an unlisted one.
std::string_view exceptionMeaning(std::uint8_t code);

// One or more lines, joined by '\n', about the bytes received last.
std::string explainReply(std::span<const std::uint8_t> reply);

// One line naming the kind of request, its station and its register; a frame of any length
// other than eight bytes is described by its length only.
std::string describeRequest(std::span<const std::uint8_t> frame);
