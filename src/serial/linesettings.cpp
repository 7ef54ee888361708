/*
 * Splits the text at its commas into four views, then checks them in order and fills the result
 * field by field. The first bad field ends the parse with nullopt, so a caller never gets a
 * half-filled result.
 */
#include "serial/linesettings.h"

#include <charconv>

std::optional<LineSettings> parseLineSettings(std::string_view text) noexcept
{
    // Exactly four fields; from_chars would accept a sign or stop early, so check digits first.
    std::string_view fields[4];
    std::size_t start = 0;
    for (int i = 0; i < 4; ++i) {
        const std::size_t comma = text.find(',', start);
        // The first three fields must end at a comma and the last must not: "9600,N,8" fails at i
        // = 2, "9600,N,8,1,0" at i = 3.
        if ((i < 3) == (comma == std::string_view::npos))
            return std::nullopt;
        fields[i] = text.substr(start, i < 3 ? comma - start : std::string_view::npos);
        start = comma + 1;
    }

    const std::string_view rate = fields[0];
    if (rate.empty() || rate.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    LineSettings s;
    const auto [end, ec] = std::from_chars(rate.data(), rate.data() + rate.size(), s.baudRate);
    // Digits alone can still overflow 32 bits, which ec reports, or be "0", which the last test
    // refuses.
    if (ec != std::errc{} || end != rate.data() + rate.size() || s.baudRate <= 0)
        return std::nullopt;

    if (fields[1].size() != 1 || fields[2].size() != 1 || fields[3].size() != 1)
        return std::nullopt;
    switch (fields[1][0]) {
    case 'N':
    case 'n':
        s.parity = Parity::None;
        break;
    case 'E':
    case 'e':
        s.parity = Parity::Even;
        break;
    case 'O':
    case 'o':
        s.parity = Parity::Odd;
        break;
    default:
        return std::nullopt;
    }
    const char data = fields[2][0];
    if (data < '5' || data > '8')
        return std::nullopt;
    s.dataBits = data - '0';
    const char stop = fields[3][0];
    if (stop != '1' && stop != '2')
        return std::nullopt;
    s.stopBits = stop - '0';
    return s;
}
