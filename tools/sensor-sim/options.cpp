/*
 * Turns the arguments into an Options record in one pass from left to right that stops at the
 * first refusal. Each argument is split at '=' if it starts with two dashes, then a chain of name
 * tests picks the branch, which pulls its value through a shared lambda and checks it with one of
 * the small parsers. Those parsers return nothing for malformed text, never a partial result, and
 * the control commands use them too. How the rates match the stations is tested after the loop,
 * because the two options may come in either order.
 */
#include "options.h"

#include <algorithm>
#include <charconv>
#include <iterator>

namespace {

// A register value: 0..65535, or a negative value down to -32768 stored as its 16-bit pattern.
std::optional<std::uint16_t> parseRegister(std::string_view text)
{
    const auto v = parseInteger(text, -32768, 65535);
    if (!v)
        return std::nullopt;
    // -200 becomes 65336 (0xFF38), the two's complement pattern. -1 and 65535 therefore give the
    // same register content.
    return static_cast<std::uint16_t>(*v < 0 ? *v + 65536 : *v);
}

} // namespace

std::optional<std::vector<int>> parseStationList(std::string_view text)
{
    std::vector<int> out;
    std::size_t from = 0;
    // The test is <= so that an empty last item is still looked at. For "1," the second pass
    // starts at 2, the text's length, and parseInteger refuses the empty piece; an empty text is
    // refused the same way. After a real last item, from is the length plus one and the loop ends.
    while (from <= text.size()) {
        const std::size_t comma = std::min(text.find(',', from), text.size());
        const auto n = parseInteger(text.substr(from, comma - from), 1, 255);
        // The list is short, so a linear search for a repeated address is enough. One bad item
        // refuses the whole list.
        if (!n || std::find(out.begin(), out.end(), *n) != out.end())
            return std::nullopt;
        out.push_back(static_cast<int>(*n));
        from = comma + 1;
    }
    return out;
}

// Repeated rates are allowed, unlike repeated stations, because the list may hold one rate per
// station and two stations can share one. Order matters for the same reason.
std::optional<std::vector<int>> parseBauds(std::string_view text)
{
    constexpr int kRates[] = {1200, 2400, 4800, 9600, 14400, 19200, 38400, 57600, 115200};
    std::vector<int> out;
    std::size_t from = 0;
    while (from <= text.size()) {
        const std::size_t comma = std::min(text.find(',', from), text.size());
        const auto n = parseInteger(text.substr(from, comma - from), 1200, 115200);
        // The range given to parseInteger is only a first bound; the table decides. 5000 lies
        // within the range but is refused here.
        if (!n || std::find(std::begin(kRates), std::end(kRates), *n) == std::end(kRates))
            return std::nullopt;
        out.push_back(static_cast<int>(*n));
        from = comma + 1;
    }
    return out;
}

std::optional<long> parseInteger(std::string_view text, long lo, long hi)
{
    long v = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, v);
    // from_chars stops at the first character that is no digit, so ptr must have reached the end:
    // "12x" is refused. It accepts a minus sign but no plus sign or leading blank, and reports a
    // number too big for long through ec, in which case v is not the number written.
    if (text.empty() || ec != std::errc{} || ptr != end || v < lo || v > hi)
        return std::nullopt;
    return v;
}

ParsedOptions parseOptions(std::span<const std::string_view> args)
{
    ParsedOptions out;
    Options& o = out.options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view name = args[i];
        std::optional<std::string_view> inlineValue;
        // Only the first '=' splits, so "--param=2=500" gives the name "--param" and the value
        // "2=500". The option's text in args is left untouched.
        if (const auto eq = name.find('='); name.starts_with("--") && eq != name.npos) {
            inlineValue = name.substr(eq + 1);
            name = name.substr(0, eq);
        }
        // Takes the option's value, from "--name=value" or from the next argument.
        auto value = [&]() -> std::optional<std::string_view> {
            if (inlineValue)
                return inlineValue;
            // Stepping i here keeps the loop from reading the value as an option of its own. The
            // next argument is taken whatever it looks like, which is what lets "--temperature
            // -500" work. Call this at most once per option, since a second call would swallow
            // another argument.
            if (i + 1 < args.size())
                return args[++i];
            return std::nullopt;
        };
        // The result carries the options read so far along with the error, so a caller must test
        // error before using them.
        auto refuse = [&](std::string_view why) {
            out.error = std::string(name) + ": " + std::string(why);
            return out;
        };
        // On failure the target is left empty, even if an earlier option had filled it.
        auto registerValue = [&](std::optional<std::uint16_t>& into) {
            const auto v = value();
            into = v ? parseRegister(*v) : std::nullopt;
            return into.has_value();
        };

        if (name == "--help" || name == "-h") {
            // Parsing goes on after this, so a bad argument further along is still refused instead
            // of the help being shown.
            o.help = true;
        } else if (name == "--version") {
            o.version = true;
        } else if (name == "--station") {
            const auto v = value();
            const auto list = v ? parseStationList(*v) : std::nullopt;
            if (!list)
                return refuse("needs station addresses 1..255, comma-separated, each once");
            // A second --station replaces the first list instead of adding to it.
            o.stations = *list;
        } else if (name == "--baud") {
            const auto v = value();
            const auto bauds = v ? parseBauds(*v) : std::nullopt;
            if (!bauds)
                return refuse("needs rates of 1200 2400 4800 9600 14400 19200 38400 57600 115200");
            o.bauds = *bauds;
        } else if (name == "--link") {
            const auto v = value();
            if (!v || v->empty())
                return refuse("needs a path");
            o.link = std::string(*v);
        } else if (name == "--moisture") {
            if (!registerValue(o.moisture))
                return refuse("needs a register value -32768..65535");
        } else if (name == "--temperature") {
            if (!registerValue(o.temperature))
                return refuse("needs a register value -32768..65535");
        } else if (name == "--resistance") {
            if (!registerValue(o.resistance))
                return refuse("needs a register value -32768..65535");
        } else if (name == "--param") {
            const auto v = value();
            // This is the value's own '=', separate from the one that may have split the option.
            // "2=-1" gives index 2 and the pattern 65535.
            const auto eq = v ? v->find('=') : std::string_view::npos;
            const auto index =
                eq != std::string_view::npos ? parseInteger(v->substr(0, eq), 0, 5) : std::nullopt;
            // Each step gives nothing when the one before it failed, so testing reg alone covers a
            // missing value, a missing '=', a bad index and a bad number. Once reg is set, index
            // is known to hold a value too.
            const auto reg = index ? parseRegister(v->substr(eq + 1)) : std::nullopt;
            if (!reg)
                return refuse("needs I=V with I 0..5 and V -32768..65535");
            o.params[static_cast<std::size_t>(*index)] = reg;
        } else if (name == "--fixed") {
            o.fixed = true;
        } else if (name == "--line-speed") {
            o.lineSpeed = true;
        } else if (name == "--reply-delay") {
            const auto v = value();
            const auto ms = v ? parseInteger(*v, 0, 60000) : std::nullopt;
            if (!ms)
                return refuse("needs milliseconds 0..60000");
            o.replyDelayMs = static_cast<int>(*ms);
        } else if (name == "--fault") {
            const auto v = value();
            const auto f = v ? faultFromName(*v) : std::nullopt;
            if (!f)
                return refuse("needs none|silence|bad-crc|short|extra|split|exception");
            o.fault = *f;
        } else if (name == "--address-echo") {
            o.addressEcho = true;
        } else if (name == "--echo") {
            o.echo = true;
        } else if (name == "--log") {
            o.log = true;
        } else if (name == "--control") {
            o.control = true;
        } else if (name == "--tcp") {
            const auto v = value();
            // Searching from the right leaves an address its own colons: "::1:5020" splits into
            // "::1" and 5020. Without a colon the whole value is the port.
            const auto colon = v ? v->rfind(':') : std::string_view::npos;
            const auto port =
                v ? parseInteger(colon == std::string_view::npos ? *v : v->substr(colon + 1), 0,
                                 65535)
                  : std::nullopt;
            // A colon in first place means an empty address, as in ":5020", and is refused.
            if (!port || (colon != std::string_view::npos && colon == 0))
                return refuse("needs [ADDRESS:]PORT with PORT 0..65535 (0: a free one)");
            o.tcpPort = static_cast<std::uint16_t>(*port);
            // A bare port leaves tcpHost as it was, which is the loopback default unless an
            // earlier --tcp gave an address.
            if (colon != std::string_view::npos)
                o.tcpHost = std::string(v->substr(0, colon));
        } else if (name == "--tcp-baud") {
            const auto v = value();
            const auto baud = v ? parseInteger(*v, 300, 921600) : std::nullopt;
            if (!baud)
                return refuse("needs a rate 300..921600");
            o.tcpBaud = static_cast<int>(*baud);
        } else {
            // Quotes the argument as it was typed, including any "=value" that was cut from name.
            out.error = "unknown option " + std::string(args[i]);
            return out;
        }
        // The flag branches never ask for a value, so without this check "--log=1" would be
        // accepted and its "1" dropped unnoticed. A new option without a value must be added to
        // this list.
        if (inlineValue &&
            (name == "--help" || name == "-h" || name == "--version" || name == "--fixed" ||
             name == "--line-speed" || name == "--address-echo" || name == "--echo" ||
             name == "--log" || name == "--control"))
            return refuse("takes no value");
    }
    // An empty list or a single rate fits any number of stations. Two rates with the one default
    // station are refused, as are two rates for three stations.
    if (o.bauds.size() > 1 && o.bauds.size() != o.stations.size())
        out.error = "--baud: one rate for all stations, or one for each";
    return out;
}

// The raw string is printed as it stands, so its line breaks and columns are what the user sees.
// The ranges in it are written by hand and must be changed together with the checks in
// parseOptions.
std::string usageText()
{
    return R"(usage: qx7719k-sim [options]
A simulated QX7719K sensor: a Modbus RTU slave on a pseudo-terminal. The first line on stdout
is the slave's path; point the tool (or any Modbus master) at it. With --tcp it is a sensor
behind a transparent serial device server instead, and the first line is tcp://ADDRESS:PORT.

  --station N[,M...]   station address, 1..255 (default 1); several, comma-separated, put
                       several sensors on the line, each with registers of its own; when
                       more than one answers (the address read to 250) their replies are
                       overlaid bit by bit and the CRC comes out wrong, as on a real bus
  --baud RATE[,...]    hear and answer only when the master has set RATE on the port; at
                       any other rate stay silent (by default any rate is heard); one rate
                       for all stations, or one for each station of --station, in order
  --link PATH          also make PATH a symbolic link to the slave (e.g. DIR/com5, which the
                       tool opens as COM5); a stale link is replaced, the link removed on exit
  --moisture X100      moisture register, hundredths of a percent (default 2534 = 25.34 %)
  --temperature X100   temperature register, hundredths of a degree, may be negative
                       (default 2150 = 21.50)
  --resistance X100    PT100 resistance register, hundredths of an ohm (default 10838)
  --param I=V          parameter I (0..5) starts as V; repeatable
                       (defaults 10000, 0, 10000, 0, 10000, 5000)
  --fixed              moisture, temperature and resistance stay where they start; otherwise
                       they move slowly around their start values
  --line-speed         send each reply byte after its wire time (start, data, parity and stop
                       bits at the baud rate the master set on the port)
  --reply-delay MS     wait MS milliseconds before every reply
  --fault NAME         spoil every reply: silence, bad-crc, short (last byte missing),
                       extra (two stray bytes after it), split (three chunks, 20 ms apart),
                       exception (exception 04, the request not carried out); none by default
  --address-echo       answer the address change (write to 0x0B00) with the 8-byte echo
                       instead of the 6-byte reply: station, 06, 01, new address, CRC
  --echo               write every byte received straight back before any reply, as a
                       two-wire adapter (or a receiver left on) shows the master its request
  --log                print every frame received and sent, timestamped, on stderr
  --control            read commands from stdin, one a line; each is answered by "ok" or by
                       a line starting with "error":
                         fault NAME | fault none      switch the fault
                         set REG VALUE                set register 0..8 on every station;
                                                      it stops moving
                         station N[,M...]             change the stations (one that stays
                                                      keeps its registers)
                         baud RATE[,...] | baud any   change the rates it listens at (one
                                                      for all, or one a station)
                         delay MS                     change the reply delay
                         address-echo on|off          choose the address-change reply
                         echo on|off                  switch the echo of every byte heard
                         rts                          print "rts on" or "rts off": the RTS
                                                      line of the master as the pty reports
                                                      it; an error where it reports none
                         frames                       print "frames RECEIVED ANSWERED DROPPED":
                                                      whole frames heard, replies sent,
                                                      partial frames dropped
                         unplug                       close the pty and remove the link
                         plug                         open a fresh pty, relink, print its path
                         quit                         end (so does the end of stdin)
  --tcp [ADDR:]PORT    listen on TCP (address 127.0.0.1 unless given; port 0 takes a free
                       one) as a transparent serial device server: RTU frames as on the line,
                       one client at a time (a second is closed at once); the faults apply,
                       and split sends the chunks as separate segments; unplug drops the
                       client and stops listening, plug listens again on the same port
  --tcp-baud N         under --tcp, the rate of the server's serial side, for --line-speed
                       and the framing silence (default 9600)
  --help               this text
  --version            print the version and exit

Registers (function 3 or 4): 0 moisture, 1 temperature, 2..7 parameters 0..5, 8 resistance.
Writes (function 6): 0x0A00 + 2i stores parameter i, 0x0B00 sets the station address.
A read sent to station 250 is answered with the station address as its first byte.
SIGINT or SIGTERM ends it cleanly.
)";
}

std::string versionText()
{
    // QX_VERSION has to be a string for this concatenation. The newline belongs to the text
    // because main prints it with fputs, which adds none.
    return std::string("qx7719k-sim ") + QX_VERSION + "\n";
}
