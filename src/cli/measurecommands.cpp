// read and poll: the measurement read of the window (station, function 3, start 0, two
// registers), its values by the window's decoding and, for poll, the trend's CSV rows.
#include "cli/jsontext.h"
#include "cli/session.h"

#include "codec/numbertext.h"
#include "transactions/replydecoder.h"
#include "trend/csvrecorder.h"
#include "trend/csvrow.h"
#include "trend/trendpoint.h"

#include <QDateTime>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>

namespace {

// One reply in three forms: the registers as they came, the decoder's texts for the human and
// quiet lines, and the hundredths for JSON and the CSV row.
struct Reading
{
    std::uint8_t station = 0;
    std::uint16_t moistureRegister = 0;
    std::uint16_t temperatureRegister = 0;
    std::string moistureText; // as txtValue(0) shows it
    std::string temperatureText;
    std::int32_t moisture = 0; // hundredths
    std::int32_t temperature = 0;
};

// Both callers run this before s.open(), so a refused station never touches the line.
// stationByte() prints its own refusal and only its success matters here; the second refusal is
// printed below.
std::optional<FrameBytes> measurementFrame(Session& s)
{
    if (!s.stationByte())
        return std::nullopt;
    const Checked<FrameBytes> request = measurementFrameFor(s.args().station);
    if (const Refusal* r = std::get_if<Refusal>(&request)) {
        Session::refuse(r->message);
        return std::nullopt;
    }
    return std::get<FrameBytes>(request);
}

// Reads bytes 0 to 6 without a length check, so it may be given only a reply that ask() returned
// with Done. Registers come high byte first: 01 F4 in bytes 3 and 4 gives 0x01F4, 500.
Reading readingOf(std::span<const std::uint8_t> reply)
{
    // A judged answer: nine bytes, two registers.
    Reading r;
    r.station = reply[0];
    r.moistureRegister = static_cast<std::uint16_t>(reply[3] << 8 | reply[4]);
    r.temperatureRegister = static_cast<std::uint16_t>(reply[5] << 8 | reply[6]);
    const FieldChanges changes = decodeReply(reply, Kind::Measurement, 0, WindowFields::kStart);
    for (const FieldChange& c : changes) {
        // Entries flagged colourBlack are passed over, so they cannot replace a value's text.
        if (c.colourBlack)
            continue;
        if (c.field == Field::txtValue0)
            r.moistureText = c.text;
        else if (c.field == Field::txtValue1)
            r.temperatureText = c.text;
    }
    // A value the decoder leaves out becomes 0.
    r.moisture = changes.moisture.value_or(0);
    r.temperature = changes.temperature.value_or(0);
    return r;
}

std::string hex4(std::uint16_t v)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04X", v);
    return buf;
}

// One line in the chosen form; `time` is empty for read.
std::string readingLine(const Session& s, const Reading& r, const std::string& time)
{
    // JSON takes its numbers from the hundredths, the other two forms from the decoder's texts;
    // --raw adds the registers to all three, as integers in JSON and as four hex digits elsewhere.
    const bool raw = s.args().raw;
    switch (s.mode()) {
    case OutputMode::Json: {
        JsonObject o;
        if (!time.empty())
            o.text("time", time);
        o.integer("station", r.station)
            .number("moisture", hundredthsOneDigit(r.moisture))
            .number("temperature", hundredthsOneDigit(r.temperature));
        if (raw)
            o.integer("moisture_register", r.moistureRegister)
                .integer("temperature_register", r.temperatureRegister);
        return o.str();
    }
    case OutputMode::Quiet: {
        std::string line = time.empty() ? std::string() : time + ' ';
        line += r.moistureText + ' ' + r.temperatureText;
        if (raw)
            line += ' ' + hex4(r.moistureRegister) + ' ' + hex4(r.temperatureRegister);
        return line;
    }
    case OutputMode::Human:
        break;
    }
    std::string line = time.empty() ? std::string() : time + "  ";
    line += "水分 " + r.moistureText + " %  温度 " + r.temperatureText + " ℃";
    if (raw)
        line += "  寄存器 " + hex4(r.moistureRegister) + ' ' + hex4(r.temperatureRegister);
    return line;
}

// Waits until `ms` since the epoch or a stop signal; false when stopped.
bool waitUntil(Session& s, std::int64_t dueMs)
{
    if (s.stop().requested())
        return false;
    // A due time already past returns true at once, without running the event loop.
    const std::int64_t wait = dueMs - QDateTime::currentMSecsSinceEpoch();
    if (wait <= 0)
        return true;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    // Qt's default coarse timer may be off by 5 %, half a second in ten; the precise one keeps to
    // milliseconds.
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    // The handler holds a reference to the local loop, so it must be cleared before this function
    // returns. A signal that comes just before exec() is not lost: its byte waits in the pipe
    // until the loop reads it.
    s.stop().setOnRequest([&loop] { loop.quit(); });
    timer.start(static_cast<int>(wait));
    loop.exec();
    s.stop().setOnRequest({});
    return !s.stop().requested();
}

} // namespace

ExitCode runRead(Session& s)
{
    const std::optional<FrameBytes> bytes = measurementFrame(s);
    if (!bytes)
        return ExitCode::Refused;
    if (const ExitCode e = s.open(); e != ExitCode::Done)
        return e;
    const std::vector<std::uint8_t> frame = withCrc(*bytes);
    const Answer a = s.ask(frame, {Kind::Measurement, 0});
    if (a.code != ExitCode::Done)
        return a.code;
    Session::printLine(readingLine(s, readingOf(a.reply), {}));
    return ExitCode::Done;
}

// Polls until the count is reached or a stop signal comes; without a count only a signal, a lost
// port or a CSV error ends it. Interval and station are checked before the line is opened.
ExitCode runPoll(Session& s)
{
    const Checked<int> interval = pollingInterval(s.args().interval);
    if (const Refusal* r = std::get_if<Refusal>(&interval))
        return Session::refuse(r->message);
    const std::optional<FrameBytes> bytes = measurementFrame(s);
    if (!bytes)
        return ExitCode::Refused;

    // The line first: a port that will not open leaves an earlier recording of that name alone.
    if (const ExitCode e = s.open(); e != ExitCode::Done)
        return e;
    trend::CsvRecorder csv;
    if (!s.args().csv.empty()) {
        if (const auto error = csv.open(s.args().csv)) {
            Session::printError(error->message());
            return ExitCode::Usage;
        }
    }

    const std::vector<std::uint8_t> frame = withCrc(*bytes);
    const int intervalMs = std::get<int>(interval);
    ExitCode first = ExitCode::Done; // the first failure, which the run ends with
    std::int64_t due = QDateTime::currentMSecsSinceEpoch();
    for (long n = 0; !s.args().count || n < *s.args().count; ++n) {
        if (n > 0 && !waitUntil(s, due))
            break;
        // The next read is due one interval after this one was; a late reply delays it, and
        // the ones after keep their places without catching up in a burst.
        due = std::max<std::int64_t>(due + intervalMs, QDateTime::currentMSecsSinceEpoch());
        const Answer a = s.ask(frame, {Kind::Measurement, 0});
        // This code ends the run at once and takes precedence over an earlier failure kept in
        // `first`. Other failures let polling go on, so one missed reply among good ones still
        // decides the exit code.
        if (a.code == ExitCode::PortNotOpened)
            return a.code;
        if (a.code != ExitCode::Done) {
            if (first == ExitCode::Done)
                first = a.code;
            if (s.stop().requested())
                break;
            continue;
        }
        const Reading r = readingOf(a.reply);
        // The printed line and the CSV row both take a.wallMs, so they carry the same moment.
        Session::printLine(readingLine(s, r, trend::isoLocalTime(a.wallMs)));
        if (csv.isOpen()) {
            // Bytes 0, 1 and 5 of the request are the station, the function and the low byte of
            // the register count. When no point comes back, the reading is printed but gets no
            // row.
            const std::optional<trend::TrendSample> point = trend::pointFromReply(
                {a.reply, frame[0], frame[1], frame[5], r.moisture, r.temperature}, a.wallMs);
            if (point) {
                // A row that cannot be written ends the run, after its reading has already been
                // printed.
                if (const auto error = csv.append(*point)) {
                    Session::printError(error->message());
                    return ExitCode::Usage;
                }
            }
        }
        if (s.stop().requested())
            break;
    }
    // A stop signal is not a failure in itself: a run stopped after good reads only ends with
    // Done.
    return first;
}
