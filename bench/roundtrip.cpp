// Round trip of one measurement read, the tool against libmodbus, taking turns in one run.
//
// The tool: its real window (offscreen), the read started by a click on comDoOnce and done when
// the reply is on the screen: the widgets the reply changed painted and the window's backing
// store flushed (bench/paintwatch.h). libmodbus: modbus_read_registers of the same two registers,
// done when it returns. Each has its own simulated sensor (the same program, the same options)
// on its own pty, because the tool holds its port exclusively. Before every round both sensors
// get a new moisture and temperature, so every reply changes both values, and every shown value
// is checked. The two take the first turn of a round in turn.
//
// With --line-speed BAUD each master talks to its sensor through an emulated cable at BAUD
// (bench/linewire.h): the request costs its wire time and each reply character comes one
// character time after the one before, as on a real line. The line's floor, 17 characters of 10
// bits, is printed beside the figures.
//
// A transaction that times out (2 s for the tool, libmodbus's own 0.5 s) or shows a wrong value
// fails the run, which says whose it was and what each sensor counted.
// Targets: no failed transaction; through the emulated line, the tool's median at most 1.03
// times libmodbus's. On the bare pty the ratio is a figure only: there the round trip is a few
// hundred microseconds, far below anything a user sees.
#include "linewire.h"
#include "monotonic.h"
#include "paintwatch.h"
#include "programdir.h"
#include "report.h"
#include "simchild.h"
#include "stats.h"
#include "toolwindow.h"
#include "turnoptions.h"

#include <QApplication>

#include <cstdio>
#include <cstring>
#include <functional>
#include <modbus.h>
#include <sched.h>
#include <string>
#include <vector>

namespace {

using Options = TurnOptions;

// One simulated sensor, and the wire in front of it when the line is emulated.
struct Sensor
{
    SimChild sim;
    LineWire wire;
    bool realTime = false;

    bool start(const Options& o, std::string& error)
    {
        if (!sim.start(o.sim, {"--fixed", "--control"}, error))
            return false;
        if (o.lineBaud == 0)
            return true;
        // On the emulated line the sensor is hardware too: it times the silence that ends a
        // frame by when it reads the bytes, so a sensor process held back by a busy machine for
        // 3.5 characters would drop a good request. Where allowed it runs at real-time priority.
        sched_param priority{};
        priority.sched_priority = 1;
        realTime = sched_setscheduler(sim.pid(), SCHED_FIFO, &priority) == 0;
        return wire.start(o.lineBaud, sim.slavePath(), true, error);
    }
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

enum class Failure
{
    None,
    TimedOut,
    WrongValue
};

struct Turn
{
    double wallUs = -1;
    Failure failure = Failure::None;
};

// What a turn must show: the window's texts and the registers.
struct Expected
{
    QString moisture, temperature;
    int moistureRegister = 0, temperatureRegister = 0;
};

// Each round's moisture is its temperature plus this, so both values change every round.
constexpr int kMoistureOffset = 1000;

// The text the window shows for a register of hundredths below 100.00.
QString hundredths(int v)
{
    return QString::asprintf("%02d.%02d", v / 100, v % 100);
}

} // namespace

int main(int argc, char** argv)
{
    Options o;
    if (!parseTurnOptions(argc, argv, o, true))
        return 2;
    useOffscreenPlatform();
    QApplication app(argc, argv);
    Report report(o.lineBaud ? "line" + std::to_string(o.lineBaud) : std::string("roundtrip"));

    const int baud = o.lineBaud ? o.lineBaud : 9600;
    Sensor toolSensor, modbusSensor;
    std::string error;
    if (!toolSensor.start(o, error) || !modbusSensor.start(o, error)) {
        report.broken(error);
        return report.exitCode();
    }
    ProgramDir dir;
    dir.writeSettings(5, baud);
    dir.linkPort(5, toolSensor.device());
    ToolWindow window(dir.path());
    QAbstractButton* once = window.button("comDoOnce");
    auto* moisture = window.lineEdit("txtValue(0)");
    auto* temperature = window.lineEdit("txtValue(1)");
    if (!once || !moisture || !temperature) {
        report.broken("the window has no comDoOnce, txtValue(0) or txtValue(1)");
        return report.exitCode();
    }

    modbus_t* ctx = modbus_new_rtu(modbusSensor.device().c_str(), baud, 'N', 8, 1);
    if (!ctx || modbus_set_slave(ctx, 1) != 0 || modbus_connect(ctx) != 0) {
        report.broken(std::string("libmodbus: ") + modbus_strerror(errno));
        return report.exitCode();
    }
    modbus_flush(ctx);

    PaintWatch painted(window.widget(), replyWidgets(window));
    QObject::connect(temperature, &QLineEdit::textChanged, temperature, [&] { painted.arm(); });
    QTimer guard;
    guard.setSingleShot(true);
    bool timedOut = false;
    QObject::connect(&guard, &QTimer::timeout, [&timedOut] { timedOut = true; });

    auto toolTurn = [&](const Expected& expected) {
        painted.clear();
        timedOut = false;
        guard.start(2000);
        const std::int64_t t0 = monotonicNs();
        once->click();
        while (!painted.done() && !timedOut)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        guard.stop();
        if (timedOut)
            return Turn{-1, Failure::TimedOut};
        Turn t{nsToUs(painted.doneAt() - t0), Failure::None};
        if (moisture->text() != expected.moisture || temperature->text() != expected.temperature)
            t.failure = Failure::WrongValue;
        return t;
    };
    auto modbusTurn = [&](const Expected& expected) {
        std::uint16_t regs[2] = {};
        const std::int64_t t0 = monotonicNs();
        const int rc = modbus_read_registers(ctx, 0, 2, regs);
        Turn t{nsToUs(monotonicNs() - t0), Failure::None};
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
        std::vector<double> wall = {};
        int timedOut = 0, wrongValue = 0;
        int failed() const { return timedOut + wrongValue; }
    };
    Contender contenders[2] = {{"tool", &toolSensor, toolTurn},
                               {"libmodbus", &modbusSensor, modbusTurn}};
    for (auto& c : contenders)
        c.wall.reserve(std::size_t(o.count));
    for (int i = 0; i < o.warmup + o.count; ++i) {
        // Never the value shown now, so the texts change on every reply.
        const int value = 1000 + i % 2000;
        const int moistureValue = value + kMoistureOffset;
        for (Contender& c : contenders) {
            if (!c.sensor->setValues(moistureValue, value)) {
                report.broken("the simulated sensor did not take a command");
                return report.exitCode();
            }
        }
        // The texts to check are made before the clock runs.
        const Expected expected{hundredths(moistureValue), hundredths(value), moistureValue, value};
        for (int k = 0; k < 2; ++k) {
            Contender& c = contenders[(i + k) % 2];
            const Turn t = c.turn(expected);
            // Like a user's next click, the next request finds the window idle.
            settleWindow();
            if (t.failure == Failure::TimedOut)
                ++c.timedOut;
            else if (t.failure == Failure::WrongValue)
                ++c.wrongValue;
            else if (i >= o.warmup)
                c.wall.push_back(t.wallUs);
        }
    }
    modbus_close(ctx);
    modbus_free(ctx);

    int failures = 0;
    std::string failedWhom;
    for (const auto& c : contenders) {
        const Summary w = summarize(c.wall);
        report.figure(std::string(c.name) + ".median", w.median, "us");
        report.figure(std::string(c.name) + ".p99", w.p99, "us");
        // The sensor's own count says whether the request reached it whole.
        report.note(std::string(c.name) + "'s sensor: " + c.sensor->sim.command("frames") +
                    " (requests received, answered, dropped as cut short)");
        failures += c.failed();
        if (c.failed() > 0)
            failedWhom += " " + std::string(c.name) + " " + std::to_string(c.failed()) + " (" +
                          std::to_string(c.timedOut) + " without a reply in time, " +
                          std::to_string(c.wrongValue) + " with a wrong value);";
    }
    const int attempted = (o.warmup + o.count) * 2;
    report.figure("transactions", attempted, "");
    report.atMost("failed", failures, 0, "");
    if (failures > 0)
        report.broken(std::to_string(failures) + " of " + std::to_string(attempted) +
                      " transactions failed:" + failedWhom);
    const double ratio =
        summarize(contenders[0].wall).median / summarize(contenders[1].wall).median;
    if (o.lineBaud == 0) {
        report.figure("ratio.median", ratio, "tool/libmodbus");
        return report.exitCode();
    }
    report.figure("floor", nsToUs(17 * toolSensor.wire.characterNs()), "us");
    if (!toolSensor.realTime)
        report.note("the sensors run at normal priority (no permission for real-time)");
    report.atMost("ratio.median", ratio, 1.03, "tool/libmodbus");
    return report.exitCode();
}
