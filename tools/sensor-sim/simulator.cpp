/*
 * Runs a poll loop that feeds line bytes to the frame assembler, passes complete frames to the
 * stations and queues their replies with due times. Each turn first writes what has fallen due, so
 * pacing never sleeps and control commands are still served in between. The loop wakes for a
 * signal, line bytes, control input, a waiting TCP client or the nearest deadline. Small helpers
 * choose between pseudo-terminal and TCP, so the rest sees one line. Losing the line clears the
 * queue, the assembler and the line-free time together, so nothing left over reaches the next
 * connection.
 */
#include "simulator.h"

#include "codec/hextext.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

// The pause between the chunks of a split reply: long enough that they arrive as separate reads.
constexpr std::chrono::milliseconds kSplitPause{20};
// How long the line stays out of the poll set after a read error; a descriptor that keeps
// reporting the error would otherwise wake the loop at once, over and over.
constexpr std::chrono::milliseconds kStallPause{50};

// The handler writes to the second end and run() polls the first, so a signal becomes an ordinary
// loop event.
int gSignalPipe[2] = {-1, -1};

extern "C" void onSignal(int)
{
    const char b = 1;
    // write() is allowed in a signal handler, unlike most library calls. If the non-blocking pipe
    // is full the byte is lost, but others are already waiting to wake the loop.
    [[maybe_unused]] const auto n = ::write(gSignalPipe[1], &b, 1);
}

bool installSignals()
{
    if (::pipe2(gSignalPipe, O_NONBLOCK | O_CLOEXEC) != 0)
        return false;
    struct sigaction sa
    {
    };
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    for (int s : {SIGINT, SIGTERM, SIGHUP})
        sigaction(s, &sa, nullptr);
    // Writing to a closed TCP client then returns an error for writeDue() to log instead of
    // killing the process.
    std::signal(SIGPIPE, SIG_IGN);
    return true;
}

void say(const std::string& line)
{
    std::fputs((line + "\n").c_str(), stdout);
    // Stdout is buffered in blocks when it is a pipe, so without the flush a driving program would
    // wait for its answer.
    std::fflush(stdout);
}

std::uint16_t startValue(const std::optional<std::uint16_t>& option, std::uint16_t fallback)
{
    return option ? *option : fallback;
}

RegisterTable initialTable(const Options& o)
{
    RegisterTable t;
    t.setValue(kMoistureReg, startValue(o.moisture, t.value(kMoistureReg)));
    // Must precede the resistance, which is derived from the temperature read back from the table
    // as a signed number: 65036 becomes -500, that is -5.00 degrees.
    t.setValue(kTemperatureReg, startValue(o.temperature, t.value(kTemperatureReg)));
    // Without a resistance of its own, the PT100 agrees with the starting temperature.
    const auto celsius = static_cast<std::int16_t>(t.value(kTemperatureReg));
    t.setValue(kResistanceReg, startValue(o.resistance, pt100Hundredths(celsius)));
    for (std::size_t i = 0; i < kParamCount; ++i)
        t.setValue(kFirstParamReg + i, startValue(o.params[i], t.value(kFirstParamReg + i)));
    return t;
}

} // namespace

Simulator::Simulator(const Options& options)
    : m_options(options), m_stations(options.stations, initialTable(options), options.fixed),
      m_replyDelay(options.replyDelayMs), m_controlOpen(options.control), m_echo(options.echo)
{
    m_stations.setBauds(options.bauds);
    m_stations.setFault(options.fault);
    m_stations.setAddressEcho(options.addressEcho);
    // Only stored here; the link itself is made when run() opens the line.
    m_port.setLink(options.link);
}

int Simulator::run()
{
    // Handlers go in before the line opens, so a signal arriving just after the link is made still
    // leads to the clean-up below.
    if (!installSignals()) {
        std::perror("qx7719k-sim: pipe");
        return 1;
    }
    std::string error;
    if (!openLine(error)) {
        std::fprintf(stderr, "qx7719k-sim: %s\n", error.c_str());
        return 1;
    }
    say(lineName());
    m_start = Clock::now();

    while (!m_quit) {
        // One time for the whole first half of the turn, so writes, expiry and the timeout agree.
        Clock::time_point now = Clock::now();
        writeDue(now);
        // Silence can end a frame with no new bytes to trigger readLine(). This comes before the
        // deadline is worked out, so a reply queued here is counted in it.
        if (auto cut = m_assembler.expire(now))
            handle(*cut, now);

        // An empty wake means waiting without a limit; value_or(max) lets the other time win when
        // there is no deadline yet.
        std::optional<Clock::time_point> wake = m_assembler.deadline();
        if (!m_outgoing.empty())
            wake = std::min(wake.value_or(Clock::time_point::max()), m_outgoing.front().due);
        const bool lineUsable = lineFd() >= 0 && now >= m_lineStall;
        if (lineFd() >= 0 && !lineUsable)
            wake = std::min(wake.value_or(Clock::time_point::max()), m_lineStall);

        // Each source has a fixed slot, and poll skips a slot whose descriptor is negative, so the
        // checks below need not know what is open.
        pollfd fds[4] = {
            {gSignalPipe[0], POLLIN, 0}, {-1, POLLIN, 0}, {-1, POLLIN, 0}, {-1, POLLIN, 0}};
        if (lineUsable)
            fds[1].fd = lineFd();
        if (m_controlOpen)
            fds[2].fd = STDIN_FILENO;
        fds[3].fd = m_tcp.listenerFd();
        timespec timeout{};
        if (wake) {
            // A deadline already past becomes zero, an immediate return; ppoll would reject a
            // negative timeout.
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                std::max(*wake - now, Clock::duration::zero()));
            // The nanosecond field must stay below one second: 1.5 s is split into 1 and
            // 500000000. The fine resolution matters because a 10-bit character at 115200 baud
            // lasts only about 87 microseconds.
            timeout.tv_sec = static_cast<time_t>(ns.count() / 1'000'000'000);
            timeout.tv_nsec = static_cast<long>(ns.count() % 1'000'000'000);
        }
        // An interrupted wait is not a failure; the next turn finds the handler's byte in the
        // pipe.
        if (::ppoll(fds, 4, wake ? &timeout : nullptr, nullptr) < 0 && errno != EINTR) {
            std::perror("qx7719k-sim: poll");
            break;
        }
        if (fds[0].revents & POLLIN)
            break;
        // Tests for any event, not just input, because a hang-up or error shows itself through the
        // read.
        if (fds[1].revents)
            readLine(Clock::now());
        if (fds[2].revents)
            readControl();
        // Comes after readLine(), so a client that has left is dropped before a waiting one is
        // accepted.
        if (fds[3].revents)
            m_tcp.acceptWaiting();
    }
    m_port.close();
    m_tcp.close();
    return 0;
}

void Simulator::readLine(Clock::time_point now)
{
    std::uint8_t buf[512];
    const ssize_t n = ::read(lineFd(), buf, sizeof buf);
    // On TCP a read of 0 means the client closed its end. EAGAIN and EINTR only mean that there is
    // nothing to read yet.
    if (m_tcp.hasClient() && (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))) {
        clientGone();
        return;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) {
        // With our own slave descriptor open this should not happen; don't spin if it does.
        m_lineStall = now + kStallPause;
        return;
    }
    if (n <= 0)
        return;
    // Echoing comes before the rate check, so even bytes that no station can hear are echoed.
    if (m_echo) {
        // A two-wire adapter reads back each byte as it leaves: ahead of any reply, and before
        // the frame is even complete.
        const std::vector<std::uint8_t> echo(buf, buf + n);
        if (::write(lineFd(), buf, static_cast<std::size_t>(n)) != n)
            log("tx", echo, "echo not written: the line is full or gone");
        else
            log("tx", echo, "echo");
    }
    // Asked afresh for each read, since the master may change the port's rate at any time.
    const LineRate rate = lineRate();
    if (!m_stations.anyHears(rate.baud)) {
        // Bytes sent at another rate reach a receiver as noise it cannot frame.
        log("rx", std::vector<std::uint8_t>(buf, buf + n),
            "heard at " + std::to_string(rate.baud) + " baud: no station listens at that rate");
        return;
    }
    // The silence that ends a frame depends on the character time, so it is brought up to date
    // before these bytes go in.
    m_assembler.setSilence(silenceFor(rate.baud, rate.bitsPerChar));
    // One read may complete several frames or none.
    for (const Cut& cut : m_assembler.push({buf, static_cast<std::size_t>(n)}, now))
        handle(cut, now);
}

void Simulator::handle(const Cut& cut, Clock::time_point now)
{
    if (!cut.complete) {
        ++m_dropped;
        log("rx", cut.bytes, "incomplete, dropped");
        return;
    }
    ++m_received;
    const Reply reply = m_stations.respond(cut.bytes, lineRate().baud,
                                           std::chrono::duration<double>(now - m_start).count());
    // `ignored` is null when there is an answer, and a string_view must not be built from a null
    // pointer.
    log("rx", cut.bytes, reply.ignored ? reply.ignored : "");
    // A frame met with silence counts as received but not as answered.
    if (reply.chunks.empty())
        return;
    ++m_answered;
    schedule(reply, now);
}

void Simulator::schedule(const Reply& reply, Clock::time_point now)
{
    Clock::duration byteTime{};
    if (m_options.lineSpeed) {
        const LineRate rate = lineRate();
        // 10 bits at 9600 baud take about 1.04 ms, so an 8-byte reply occupies the line for about
        // 8.3 ms.
        byteTime = std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(double(rate.bitsPerChar) / rate.baud));
    }
    // Replies queue behind each other: with the line busy until 100 ms, a frame handled at 80 ms
    // with a 10 ms delay starts at 110 ms. This also keeps m_outgoing in due order, which lets the
    // loop look only at its front.
    Clock::time_point t = std::max(now, m_lineFree) + m_replyDelay;
    for (std::size_t i = 0; i < reply.chunks.size(); ++i) {
        const auto& chunk = reply.chunks[i];
        if (i > 0)
            t += kSplitPause;
        if (byteTime == Clock::duration::zero()) {
            // Without pacing the chunk goes out in a single write, so it is both the bytes and the
            // log text.
            m_outgoing.push_back({t, chunk, chunk});
            continue;
        }
        // Each byte leaves once its start, data, parity and stop bits have passed.
        for (std::size_t k = 0; k < chunk.size(); ++k) {
            t += byteTime;
            // Only the last byte carries the whole chunk for the log, which gives one line per
            // chunk instead of one per byte.
            m_outgoing.push_back(
                {t, {chunk[k]}, k + 1 == chunk.size() ? chunk : std::vector<std::uint8_t>{}});
        }
    }
    m_lineFree = t;
}

void Simulator::writeDue(Clock::time_point now)
{
    while (!m_outgoing.empty() && m_outgoing.front().due <= now) {
        const Outgoing& out = m_outgoing.front();
        const ssize_t n = lineFd() < 0 ? -1 : ::write(lineFd(), out.bytes.data(), out.bytes.size());
        // A short write counts as failed too. The entry is dropped either way, never retried, so
        // the bytes behind it keep their times.
        if (n != static_cast<ssize_t>(out.bytes.size()))
            log("tx", out.bytes, "not written: the line is full or gone");
        else if (!out.logged.empty())
            log("tx", out.logged);
        m_outgoing.pop_front();
    }
}

void Simulator::readControl()
{
    char buf[512];
    const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
    if (n < 0 && (errno == EAGAIN || errno == EINTR))
        return;
    if (n <= 0) {
        m_quit = true; // whoever drove us is gone
        m_controlOpen = false;
        return;
    }
    // A command may arrive in pieces, so text after the last newline waits here for the rest.
    m_controlInput.append(buf, static_cast<std::size_t>(n));
    std::size_t end;
    // Testing m_quit each time keeps commands that follow "quit" in the same read from running.
    while (!m_quit && (end = m_controlInput.find('\n')) != std::string::npos) {
        std::string line = m_controlInput.substr(0, end);
        m_controlInput.erase(0, end + 1);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        execute(parseControl(line));
    }
}

// Answers each command with a single "error:" line or with "ok", after any result line; an empty
// line gets no answer. The error paths return early so that "ok" is not printed as well.
void Simulator::execute(const ControlCommand& c)
{
    using Kind = ControlCommand::Kind;
    if (!c.error.empty()) {
        say("error: " + c.error);
        return;
    }
    switch (c.kind) {
    case Kind::Empty:
        return;
    case Kind::Fault:
        m_stations.setFault(c.fault);
        break;
    case Kind::Set:
        m_stations.setValue(c.reg, c.value);
        break;
    case Kind::Station:
        m_stations.setStations(c.stations);
        break;
    case Kind::Baud:
        if (!m_stations.setBauds(c.bauds)) {
            say("error: one rate for all stations, or one for each");
            return;
        }
        break;
    case Kind::Delay:
        // Replies already queued keep the times they were given.
        m_replyDelay = std::chrono::milliseconds(c.value);
        break;
    case Kind::AddressEcho:
        m_stations.setAddressEcho(c.on);
        break;
    case Kind::Echo:
        m_echo = c.on;
        break;
    case Kind::Rts: {
        bool on = false;
        // A TCP line has no modem lines to ask, so it reports ENOTTY without touching the
        // pseudo-terminal.
        if (const int error = m_options.tcpPort ? ENOTTY : m_port.rts(on)) {
            say(std::string("error: this line reports no RTS (") + std::strerror(error) + ")");
            return;
        }
        say(on ? "rts on" : "rts off");
        break;
    }
    case Kind::Frames:
        say("frames " + std::to_string(m_received) + " " + std::to_string(m_answered) + " " +
            std::to_string(m_dropped));
        break;
    case Kind::Unplug:
        if (!lineOpen()) {
            say("error: already unplugged");
            return;
        }
        unplug();
        break;
    case Kind::Plug: {
        if (lineOpen()) {
            say("error: already plugged");
            return;
        }
        std::string error;
        if (!openLine(error)) {
            say("error: " + error);
            return;
        }
        // The new pair may have a different path, so the name is announced again.
        say(lineName());
        break;
    }
    case Kind::Quit:
        m_quit = true;
        break;
    }
    say("ok");
}

void Simulator::unplug()
{
    m_port.close();
    m_tcp.close();
    m_outgoing.clear();
    m_assembler.reset();
    // The clock's zero point lies before now, so the next reply is timed from its own frame and
    // not from traffic on the old line.
    m_lineFree = {};
}

void Simulator::clientGone()
{
    m_tcp.dropClient();
    m_outgoing.clear();
    m_assembler.reset();
    m_lineFree = {};
}

bool Simulator::openLine(std::string& error)
{
    if (m_options.tcpPort)
        return m_tcp.listen(m_options.tcpHost, *m_options.tcpPort, error);
    return m_port.open(error);
}

bool Simulator::lineOpen() const
{
    return m_options.tcpPort ? m_tcp.isListening() : m_port.isOpen();
}

int Simulator::lineFd() const
{
    return m_options.tcpPort ? m_tcp.clientFd() : m_port.masterFd();
}

std::string Simulator::lineName() const
{
    return m_options.tcpPort ? m_tcp.address() : m_port.slavePath();
}

LineRate Simulator::lineRate() const
{
    // Behind a device server the serial side's rate is the server's setting, not the master's.
    if (m_options.tcpPort)
        return {m_options.tcpBaud, 10};
    return m_port.rate();
}

void Simulator::log(std::string_view direction, const std::vector<std::uint8_t>& bytes,
                    std::string_view note) const
{
    if (!m_options.log)
        return;
    const auto wall = std::chrono::system_clock::now();
    const std::time_t secs = std::chrono::system_clock::to_time_t(wall);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(wall.time_since_epoch()).count() %
        1000;
    std::tm tm{};
    localtime_r(&secs, &tm);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%02d:%02d:%02d.%03d", tm.tm_hour, tm.tm_min, tm.tm_sec,
                  static_cast<int>(ms));
    std::string line = std::string(stamp) + " " + std::string(direction) + replyText(bytes);
    if (!note.empty())
        line += " (" + std::string(note) + ")";
    // The log goes to stderr, which leaves stdout to the line name and command answers.
    std::fprintf(stderr, "%s\n", line.c_str());
}
