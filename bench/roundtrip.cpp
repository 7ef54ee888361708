// Round trip of one measurement, the tool against libmodbus, taking turns in one run.
//
// The tool: its real window, the measurement read started by a click on comDoOnce and done
// when the reply is on the screen: the widgets the reply changed (lblErrCounter, txtState,
// txtValue(0), txtValue(1), imgConnected) painted and the window's backing store flushed
// (bench/paintwatch.h); its CPU time runs to the same moment. The moment txtValue(1)'s
// textChanged fires (the reply handled, nothing painted yet) is a second figure. libmodbus:
// modbus_read_registers of the same two registers, done when it returns. A third contender,
// "core", is the tool's own code without the window: the transactions and the Qt serial layer
// with a Form that only keeps texts (bench/mapform.h), done when txtValue(1)'s text changes; it
// tells the window's share.
// Each has its own simulated sensor (the same program with the same options) on its own pty,
// because the tool holds its port exclusively; before every round all sensors get a new
// moisture and temperature, so every reply brings fresh values and both texts change. The
// order of the three turns follows a table of six rounds in which each contender takes each
// place, and follows each of the others, equally often (turnOrder): right after the tool's turn
// the core and libmodbus alike are slower (its window evicts their caches), and the plain
// rotation used before put the core there twice as often as libmodbus, which flattered
// libmodbus; each contender's median after the tool's turn and after another's is printed.
// Every shown value is checked. A transaction that times out (2 s for the tool and the core,
// libmodbus's own 0.5 s for it) or
// shows a wrong value fails the run, which says how many failed, whose they were, why, and what
// each sensor counted (requests received, answered, dropped).
// --only NAME runs one contender, and every timed turn runs inside timedTurn(), so that
// bench/callgrind.sh can count the instructions of exactly that part.
// --sensors-on-cpu CPU runs all three sensors on that one CPU: most of a round trip is the
// sensor's answer, and where the scheduler put each sensor for a whole run moved the
// core/libmodbus ratio of single runs between 0.8 and 1.3; on one CPU, taken in turns, they
// are alike (a busy CPU slows all three).
//
// Targets, besides no failed transaction. Without --line-speed: the core's median at most
// libmodbus's, and the tool's CPU per round trip, its paint included, below 250 us (tool/libmodbus
// is printed as a figure). With --line-speed BAUD: every contender runs through an emulated cable
// at BAUD (bench/linewire.h) that paces both directions (with --sim-paces the simulator paces its
// own replies instead); target: the tool's median at most 100 us above libmodbus's. The line's
// floor, (8 + 9) characters of 10 bits plus the sensor's reply delay, is printed beside it, and
// each turn is split where the wire sees it: click to the request entering the line (to_line),
// and the reply's last character to the end of the turn (after_reply; for the tool also to its
// textChanged and to the start of the window's paint step, paint.after_reply), and for the tool and
// the core to the serial layer's read of it (read.after_reply, seen through an observer that stamps
// each read and hands it on to the line monitor unchanged: what the receive path adds before the
// reply handler runs).
#include "linewire.h"
#include "mapform.h"
#include "monotonic.h"
#include "paintwatch.h"
#include "programdir.h"
#include "report.h"
#include "simchild.h"
#include "stats.h"
#include "toolwindow.h"

#include <QApplication>

#include "qtserial/qtserialcontrol.h"
#include "serial/lineobserver.h"
#include "serial/linkstate.h"
#include "transactions/transactions.h"
#include "ui/mainwindow.h"
#include "ui/textbox.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <modbus.h>
#include <sched.h>
#include <string>
#include <vector>

namespace {

struct Options
{
    int count = 2000;
    int warmup = 200;
    int lineBaud = 0; // 0: no line-speed emulation
    int replyDelayMs = 0;
    bool simPaces = false; // the simulator paces its replies instead of the wire
    int sensorCpu = -1;    // >= 0: every sensor process runs on this CPU alone
    std::string only;      // one contender alone (for callgrind), or all three
    std::string sim = QX_SIM_PATH;
};

bool parse(int argc, char** argv, Options& o)
{
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--count" && hasValue)
            o.count = std::atoi(argv[++i]);
        else if (a == "--warmup" && hasValue)
            o.warmup = std::atoi(argv[++i]);
        else if (a == "--line-speed" && hasValue)
            o.lineBaud = std::atoi(argv[++i]);
        else if (a == "--sim-paces")
            o.simPaces = true;
        else if (a == "--reply-delay" && hasValue)
            o.replyDelayMs = std::atoi(argv[++i]);
        else if (a == "--sim" && hasValue)
            o.sim = argv[++i];
        else if (a == "--only" && hasValue)
            o.only = argv[++i];
        else if (a == "--sensors-on-cpu" && hasValue)
            o.sensorCpu = std::atoi(argv[++i]);
        else {
            std::fprintf(stderr,
                         "usage: %s [--count N] [--warmup N] [--line-speed BAUD] "
                         "[--sim-paces] [--reply-delay MS] [--only tool|core|libmodbus] "
                         "[--sensors-on-cpu CPU] [--sim PATH]\n",
                         argv[0]);
            return false;
        }
    }
    const bool knownOnly =
        o.only.empty() || o.only == "tool" || o.only == "core" || o.only == "libmodbus";
    return o.count > 0 && o.warmup >= 0 && knownOnly;
}

// One simulated sensor, and the wire in front of it when the line is emulated.
struct Sensor
{
    SimChild sim;
    LineWire wire;

    bool start(const Options& o, std::string& error)
    {
        std::vector<std::string> args{"--fixed", "--control"};
        if (o.lineBaud > 0 && o.simPaces)
            args.push_back("--line-speed");
        if (o.replyDelayMs > 0)
            args.insert(args.end(), {"--reply-delay", std::to_string(o.replyDelayMs)});
        if (!sim.start(o.sim, args, error))
            return false;
        if (o.sensorCpu >= 0) {
            // Each contender's reply time is mostly its sensor's; left to the scheduler, one
            // sensor may sit on a busier or slower CPU than another for a whole run.
            cpu_set_t cpus;
            CPU_ZERO(&cpus);
            CPU_SET(o.sensorCpu, &cpus);
            if (sched_setaffinity(sim.pid(), sizeof cpus, &cpus) != 0) {
                error = "the sensor cannot run on CPU " + std::to_string(o.sensorCpu);
                return false;
            }
        }
        if (o.lineBaud == 0)
            return true;
        // On the emulated line the sensor is hardware too: it times the silence that ends a
        // frame by when it reads the bytes, so a sensor process held back by a busy machine for
        // 3.5 characters would drop a good request. Where allowed it runs at real-time priority.
        sched_param priority{};
        priority.sched_priority = 1;
        realTime = sched_setscheduler(sim.pid(), SCHED_FIFO, &priority) == 0;
        return wire.start(o.lineBaud, sim.slavePath(), !o.simPaces, error);
    }
    bool realTime = false;
    // The device a master opens.
    std::string device() const
    {
        return wire.masterPath().empty() ? sim.slavePath() : wire.masterPath();
    }
    // Moisture in register 0, temperature in register 1.
    bool setValues(int moisture, int temperature)
    {
        return sim.command("set 0 " + std::to_string(moisture)) == "ok" &&
               sim.command("set 1 " + std::to_string(temperature)) == "ok";
    }
};

// Stamps every read of a serial control and hands the bytes on, unchanged, to the observer that
// was there (the tool's line monitor), which it puts back when it goes.
class ReadStamp : public LineObserver
{
public:
    explicit ReadStamp(QtSerialControl& port, LineObserver* next) : m_port(port), m_next(next)
    {
        m_port.setLineObserver(this);
    }
    ~ReadStamp() override { m_port.setLineObserver(m_next); }
    ReadStamp(const ReadStamp&) = delete;
    ReadStamp& operator=(const ReadStamp&) = delete;

    void bytesRead(std::span<const std::uint8_t> bytes) override
    {
        lastReadNs = monotonicNs();
        if (m_next)
            m_next->bytesRead(bytes);
    }
    void bytesWritten(std::span<const std::uint8_t> bytes) override
    {
        if (m_next)
            m_next->bytesWritten(bytes);
    }

    std::int64_t lastReadNs = 0;

private:
    QtSerialControl& m_port;
    LineObserver* m_next;
};

// Why a turn failed.
enum class Failure
{
    None,
    TimedOut,
    WrongValue
};

// A contender's turn: the measured span and what ended it.
struct Turn
{
    double wallUs = -1;
    double cpuUs = 0;
    Failure failure = Failure::None;
    std::int64_t startNs = 0, endNs = 0; // CLOCK_MONOTONIC at the span's ends
};

// What a turn must show: the window's texts, the core's, and the registers.
struct Expected
{
    QString moisture, temperature;
    std::string moistureText, temperatureText;
    int moistureRegister = 0, temperatureRegister = 0;
};

// Every timed turn runs in here and nowhere else: callgrind's --toggle-collect names it. The
// warm-up turns run in warmupTurn(), so callgrind counts only what the figures count (noipa:
// two identical functions would otherwise be folded into one).
[[gnu::noipa]] Turn timedTurn(const std::function<Turn()>& turn)
{
    return turn();
}

[[gnu::noipa]] Turn warmupTurn(const std::function<Turn()>& turn)
{
    return turn();
}

// Which contender takes the k-th of round i's n turns. With three, six rounds go through this
// table, in which every contender takes every place twice and follows each of the others
// exactly three times (the last turn of a round included), never itself: a turn right after the
// tool's finds the caches its window evicted, and a plain rotation put the core there twice as
// often as libmodbus.
std::size_t turnOrder(int i, std::size_t k, std::size_t n)
{
    static constexpr std::size_t kOrders[6][3] = {{0, 1, 2}, {0, 2, 1}, {2, 1, 0},
                                                  {1, 0, 2}, {1, 2, 0}, {2, 0, 1}};
    if (n != 3)
        return (std::size_t(i) + k) % n;
    return kOrders[i % 6][k];
}

// Each round's moisture is its temperature plus this, so both values change every round.
constexpr int kMoistureOffset = 1000;

std::string oneDecimal(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", v);
    return text;
}

// The text the window shows for a temperature register (hundredths, two integer digits).
QString hundredths(int v)
{
    return QString::asprintf("%02d.%02d", v / 100, v % 100);
}

} // namespace

int main(int argc, char** argv)
{
    Options o;
    if (!parse(argc, argv, o))
        return 2;
    useOffscreenPlatform();
    QApplication app(argc, argv);
    Report report(o.lineBaud ? "line" + std::to_string(o.lineBaud) : std::string("roundtrip"));

    const int baud = o.lineBaud ? o.lineBaud : 9600;
    Sensor toolSensor, coreSensor, modbusSensor;
    std::string error;
    if (!toolSensor.start(o, error) || !coreSensor.start(o, error) ||
        !modbusSensor.start(o, error)) {
        report.broken(error);
        return report.exitCode();
    }
    ProgramDir dir;
    dir.writeSettings(5, baud);
    dir.linkPort(5, toolSensor.device());
    dir.linkPort(6, coreSensor.device());
    ToolWindow window(dir.path());
    QAbstractButton* once = window.button("comDoOnce");
    auto* moisture = qobject_cast<TextBox*>(window.lineEdit("txtValue(0)"));
    auto* temperature = qobject_cast<TextBox*>(window.lineEdit("txtValue(1)"));
    if (!once || !moisture || !temperature) {
        report.broken("the window has no comDoOnce, txtValue(0) or txtValue(1)");
        return report.exitCode();
    }

    // The core: what the window's start-up does to the port, without the window.
    MapForm form;
    QtSerialControl serial(dir.path());
    LinkState link;
    Transactions core(form, serial, link);
    serial.setOnComm([&core] { core.OnComm(); });
    if (!serial.setCommPort(6) || !serial.setSettings(settingsText(baud)) ||
        !serial.setPortOpen(true)) {
        report.broken("the core's port did not open");
        return report.exitCode();
    }
    serial.setRThreshold(1);
    serial.setInputMode(InputMode::Binary);
    link.CommOK = true;

    // On the emulated line: when the tool's and the core's serial layers read the reply's last
    // character.
    auto* main = qobject_cast<MainWindow*>(window.widget());
    if (!main) {
        report.broken("the tool's window is not a MainWindow");
        return report.exitCode();
    }
    std::unique_ptr<ReadStamp> toolReads, coreReads;
    if (o.lineBaud > 0) {
        toolReads = std::make_unique<ReadStamp>(main->serialControl(), &main->monitorFeed());
        coreReads = std::make_unique<ReadStamp>(serial, nullptr);
    }

    modbus_t* ctx = modbus_new_rtu(modbusSensor.device().c_str(), baud, 'N', 8, 1);
    if (!ctx || modbus_set_slave(ctx, 1) != 0 || modbus_connect(ctx) != 0) {
        report.broken(std::string("libmodbus: ") + modbus_strerror(errno));
        return report.exitCode();
    }
    modbus_flush(ctx);

    // The core's turn ends inside the event loop, at the text change. The tool's ends once the
    // widgets the reply changed are painted and flushed; its text change is stamped on the way.
    std::int64_t doneAt = 0, doneCpu = 0, textChangedAt = 0;
    auto done = [&] {
        doneAt = monotonicNs();
        doneCpu = threadCpuNs();
    };
    PaintWatch painted(window.widget(),
                       {window.widget()->findChild<QWidget*>(QStringLiteral("lblErrCounter")),
                        window.widget()->findChild<QWidget*>(QStringLiteral("txtState")), moisture,
                        temperature,
                        window.widget()->findChild<QWidget*>(QStringLiteral("imgConnected"))});
    QObject::connect(temperature, &TextBox::shownTextChanged, temperature, [&] {
        textChangedAt = monotonicNs();
        painted.arm();
    });
    form.onChange = [&](Field f) {
        if (f == txtValue(1))
            done();
    };
    QTimer guard;
    guard.setSingleShot(true);
    bool timedOut = false;
    QObject::connect(&guard, &QTimer::timeout, [&timedOut] { timedOut = true; });

    // The tool's and the core's turns run the event loop until `finished` says so.
    auto eventLoopTurn = [&](const std::function<void()>& start,
                             const std::function<bool()>& finished) -> Turn {
        doneAt = 0;
        timedOut = false;
        const std::int64_t c0 = threadCpuNs();
        const std::int64_t t0 = monotonicNs();
        start();
        while (!finished() && !timedOut)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (timedOut)
            return Turn{-1, 0, Failure::TimedOut};
        return Turn{nsToUs(doneAt - t0), nsToUs(doneCpu - c0), Failure::None, t0, doneAt};
    };
    double textChangedUs = 0;
    auto toolTurn = [&](const Expected& expected) {
        textChangedAt = 0;
        painted.clear();
        std::int64_t t0 = 0;
        Turn t = eventLoopTurn(
            [&] {
                t0 = monotonicNs();
                once->click();
            },
            [&] {
                if (!painted.done())
                    return false;
                doneAt = painted.doneAt();
                doneCpu = painted.doneCpu();
                return true;
            });
        textChangedUs = nsToUs(textChangedAt - t0);
        if (t.failure == Failure::None && (moisture->shownText() != expected.moisture ||
                                           temperature->shownText() != expected.temperature))
            t.failure = Failure::WrongValue;
        return t;
    };
    auto coreTurn = [&](const Expected& expected) {
        Turn t = eventLoopTurn([&core] { core.comDoOnceClick(); }, [&] { return doneAt != 0; });
        if (t.failure == Failure::None && (form.text(txtValue(0)) != expected.moistureText ||
                                           form.text(txtValue(1)) != expected.temperatureText))
            t.failure = Failure::WrongValue;
        return t;
    };
    auto modbusTurn = [&](const Expected& expected) {
        std::uint16_t regs[2] = {};
        const std::int64_t c0 = threadCpuNs();
        const std::int64_t t0 = monotonicNs();
        const int rc = modbus_read_registers(ctx, 0, 2, regs);
        const std::int64_t t1 = monotonicNs();
        Turn t{nsToUs(t1 - t0), nsToUs(threadCpuNs() - c0), Failure::None, t0, t1};
        if (rc != 2)
            t.failure = Failure::TimedOut;
        else if (regs[0] != expected.moistureRegister || regs[1] != expected.temperatureRegister)
            t.failure = Failure::WrongValue;
        return t;
    };

    // Let the window settle (first paint, port open) before the first request.
    for (int i = 0; i < 10; ++i)
        settleWindow();

    struct Contender
    {
        const char* name;
        Sensor* sensor;
        std::function<Turn(const Expected&)> turn;
        std::vector<double> wall, cpu, textChanged;
        // On the emulated line: click to the request entering the line, and the reply's last
        // character to the end of the turn (for the tool also to its textChanged and to the start
        // of its paint step).
        std::vector<double> toLine, afterReply, textChangedAfterReply, readAfterReply,
            paintAfterReply;
        // The round trips split by the turn before: the tool's, or another contender's.
        std::vector<double> afterTool, afterOther;
        int timedOut = 0, wrongValue = 0;
        int failed() const { return timedOut + wrongValue; }
    };
    std::vector<Contender> contenders;
    for (Contender c :
         {Contender{"tool", &toolSensor, toolTurn, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}},
          Contender{"core", &coreSensor, coreTurn, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}},
          Contender{
              "libmodbus", &modbusSensor, modbusTurn, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}}}) {
        if (o.only.empty() || o.only == c.name)
            contenders.push_back(std::move(c));
    }
    for (auto& c : contenders) {
        c.wall.reserve(std::size_t(o.count));
        c.cpu.reserve(std::size_t(o.count));
        c.textChanged.reserve(std::size_t(o.count));
    }
    const std::size_t n = contenders.size();
    const Contender* previous = nullptr; // whose turn came last
    for (int i = 0; i < o.warmup + o.count; ++i) {
        // Never the value shown now, so the text changes on every reply.
        const int value = 1000 + i % 2000;
        const int moistureValue = value + kMoistureOffset;
        for (Contender& c : contenders) {
            if (!c.sensor->setValues(moistureValue, value)) {
                report.broken("the simulated sensor did not take a command");
                return report.exitCode();
            }
        }
        // The texts to check are made before the clock runs.
        const Expected expected{hundredths(moistureValue),
                                hundredths(value),
                                hundredths(moistureValue).toStdString(),
                                hundredths(value).toStdString(),
                                moistureValue,
                                value};
        for (std::size_t k = 0; k < n; ++k) {
            const std::size_t who = turnOrder(i, k, n);
            Contender& c = contenders[who];
            // The guard is the benchmark's, not the contender's: armed outside timedTurn, so
            // that callgrind does not count its timer's start and stop.
            guard.start(2000);
            const auto run = [&] { return c.turn(expected); };
            const Turn t = i < o.warmup ? warmupTurn(run) : timedTurn(run);
            guard.stop();
            // Like a user's next click, the next request finds the window idle.
            settleWindow();
            const Contender* const before = previous;
            previous = &c;
            if (t.failure == Failure::TimedOut)
                ++c.timedOut;
            else if (t.failure == Failure::WrongValue)
                ++c.wrongValue;
            else if (i >= o.warmup) {
                c.wall.push_back(t.wallUs);
                c.cpu.push_back(t.cpuUs);
                (before && before->sensor == &toolSensor ? c.afterTool : c.afterOther)
                    .push_back(t.wallUs);
                if (c.sensor == &toolSensor)
                    c.textChanged.push_back(textChangedUs);
                if (o.lineBaud > 0) {
                    const LineWire& wire = c.sensor->wire;
                    c.toLine.push_back(nsToUs(wire.lastFromMasterNs() - t.startNs));
                    c.afterReply.push_back(nsToUs(t.endNs - wire.lastToMasterNs()));
                    if (c.sensor == &toolSensor) {
                        c.textChangedAfterReply.push_back(
                            nsToUs(textChangedAt - wire.lastToMasterNs()));
                        c.paintAfterReply.push_back(
                            nsToUs(painted.stepStartedAt() - wire.lastToMasterNs()));
                    }
                    const ReadStamp* reads = c.sensor == &toolSensor   ? toolReads.get()
                                             : c.sensor == &coreSensor ? coreReads.get()
                                                                       : nullptr;
                    if (reads)
                        c.readAfterReply.push_back(
                            nsToUs(reads->lastReadNs - wire.lastToMasterNs()));
                }
            }
        }
    }
    modbus_close(ctx);
    modbus_free(ctx);

    int failures = 0;
    std::string failedWhom;
    for (const auto& c : contenders) {
        const Summary w = summarize(c.wall);
        report.figure(std::string(c.name) + ".failed", c.failed(), "");
        report.figure(std::string(c.name) + ".median", w.median, "us");
        report.figure(std::string(c.name) + ".p99", w.p99, "us");
        report.figure(std::string(c.name) + ".max", w.max, "us");
        // What it spent on the CPU itself within its round trip, the waiting excluded.
        report.figure(std::string(c.name) + ".cpu.median", summarize(c.cpu).median, "us");
        if (!c.textChanged.empty()) {
            const Summary tc = summarize(c.textChanged);
            report.figure(std::string(c.name) + ".textchanged.median", tc.median, "us");
            report.figure(std::string(c.name) + ".textchanged.p99", tc.p99, "us");
        }
        if (!c.afterTool.empty() && !c.afterOther.empty())
            report.note(std::string(c.name) + "'s median right after the tool's turn " +
                        oneDecimal(summarize(c.afterTool).median) + " us (" +
                        std::to_string(c.afterTool.size()) + " turns), after another's " +
                        oneDecimal(summarize(c.afterOther).median) + " us (" +
                        std::to_string(c.afterOther.size()) + ")");
        if (!c.toLine.empty()) {
            report.figure(std::string(c.name) + ".to_line.median", summarize(c.toLine).median,
                          "us");
            report.figure(std::string(c.name) + ".after_reply.median",
                          summarize(c.afterReply).median, "us");
        }
        if (!c.readAfterReply.empty())
            report.figure(std::string(c.name) + ".read.after_reply.median",
                          summarize(c.readAfterReply).median, "us");
        if (!c.textChangedAfterReply.empty())
            report.figure(std::string(c.name) + ".textchanged.after_reply.median",
                          summarize(c.textChangedAfterReply).median, "us");
        if (!c.paintAfterReply.empty())
            report.figure(std::string(c.name) + ".paint.after_reply.median",
                          summarize(c.paintAfterReply).median, "us");
        // The sensor's own count says whether the request reached it whole.
        report.note(std::string(c.name) + "'s sensor: " + c.sensor->sim.command("frames") +
                    " (requests received, answered, dropped as cut short)");
        failures += c.failed();
        if (c.failed() > 0)
            failedWhom += " " + std::string(c.name) + " " + std::to_string(c.failed()) + " (" +
                          std::to_string(c.timedOut) + " without a reply in time, " +
                          std::to_string(c.wrongValue) + " with a wrong value);";
    }
    const int attempted = (o.warmup + o.count) * int(n);
    report.figure("transactions", double(contenders.front().wall.size()), "each");
    report.atMost("failed", failures, 0, "of " + std::to_string(attempted));
    if (failures > 0)
        report.broken(std::to_string(failures) + " of " + std::to_string(attempted) +
                      " transactions failed:" + failedWhom);
    if (n < 3)
        return report.exitCode();
    const Summary ts = summarize(contenders[0].wall), cs = summarize(contenders[1].wall),
                  ls = summarize(contenders[2].wall);
    if (o.lineBaud == 0) {
        report.figure("ratio.p99", ts.p99 / ls.p99, "tool/libmodbus");
        report.figure("ratio.median", ts.median / ls.median, "tool/libmodbus");
        report.figure("core_ratio.p99", cs.p99 / ls.p99, "core/libmodbus");
        report.atMost("core_ratio.median", cs.median / ls.median, 1.0, "core/libmodbus");
        report.atMost("tool.cpu.median", summarize(contenders[0].cpu).median, 250, "us");
    } else {
        const double floorUs = nsToUs(17 * toolSensor.wire.characterNs()) + o.replyDelayMs * 1000.0;
        report.figure("floor", floorUs, "us");
        if (!toolSensor.realTime)
            report.note("the sensors run at normal priority (no permission for real-time)");
        report.figure("libmodbus.over_floor", ls.median - floorUs, "us");
        report.figure("core.over_libmodbus", cs.median - ls.median, "us");
        report.figure("tool.p99_over_libmodbus", ts.p99 - ls.p99, "us");
        report.atMost("tool.median_over_libmodbus", ts.median - ls.median, 100, "us");
    }
    return report.exitCode();
}
