// Round trip of one measurement, the tool against libmodbus, taking turns in one run.
//
// The tool: its real window, the measurement read started by a click on comDoOnce and done
// when txtValue(1) shows the new temperature (its textChanged; the reply handler has shown the
// moisture in txtValue(0) just before). libmodbus: modbus_read_registers of the same two
// registers, done when it returns. A third contender, "core", is the tool's own code without
// the window: the transactions and the Qt serial layer with a Form that only keeps texts
// (bench/mapform.h), done when txtValue(1)'s text changes; it tells the window's share.
// Each has its own simulated sensor (the same program with the same options) on its own pty,
// because the tool holds its port exclusively; before every round all sensors get a new
// moisture and temperature, so every reply brings fresh values and both texts change. The
// order of the three turns rotates from round to round; every shown value is checked.
//
// Without --line-speed: target tool/libmodbus <= 1 at the median and the 99th percentile.
// With --line-speed BAUD: every contender runs through an emulated cable at BAUD
// (bench/linewire.h) that paces both directions (with --sim-paces the simulator paces its own
// replies instead); target: the tool's median within 5 % of the line's floor, (8 + 9)
// characters of 10 bits plus the sensor's reply delay.
#include "linewire.h"
#include "mapform.h"
#include "monotonic.h"
#include "programdir.h"
#include "report.h"
#include "simchild.h"
#include "stats.h"
#include "toolwindow.h"

#include <QApplication>

#include "qtserial/qtserialcontrol.h"
#include "serial/linkstate.h"
#include "transactions/transactions.h"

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
        else {
            std::fprintf(stderr,
                         "usage: %s [--count N] [--warmup N] [--line-speed BAUD] "
                         "[--sim-paces] [--reply-delay MS] [--sim PATH]\n",
                         argv[0]);
            return false;
        }
    }
    return o.count > 0 && o.warmup >= 0;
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

// Each round's moisture is its temperature plus this, so both values change every round.
constexpr int kMoistureOffset = 1000;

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
    QLineEdit* moisture = window.lineEdit("txtValue(0)");
    QLineEdit* temperature = window.lineEdit("txtValue(1)");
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

    modbus_t* ctx = modbus_new_rtu(modbusSensor.device().c_str(), baud, 'N', 8, 1);
    if (!ctx || modbus_set_slave(ctx, 1) != 0 || modbus_connect(ctx) != 0) {
        report.broken(std::string("libmodbus: ") + modbus_strerror(errno));
        return report.exitCode();
    }
    modbus_flush(ctx);

    // A turn of the tool or the core ends inside the event loop, at the text change.
    std::int64_t doneAt = 0, doneCpu = 0;
    auto done = [&] {
        doneAt = monotonicNs();
        doneCpu = threadCpuNs();
    };
    QObject::connect(temperature, &QLineEdit::textChanged, temperature, done);
    form.onChange = [&](Field f) {
        if (f == txtValue(1))
            done();
    };
    QTimer guard;
    guard.setSingleShot(true);
    bool timedOut = false;
    QObject::connect(&guard, &QTimer::timeout, [&timedOut] { timedOut = true; });

    // Each turn returns its wall time in us, or -1; the CPU time this thread spent in the same
    // span goes to cpuUs.
    double cpuUs = 0;
    auto eventLoopTurn = [&](const std::function<void()>& start) -> double {
        doneAt = 0;
        timedOut = false;
        guard.start(2000);
        const std::int64_t c0 = threadCpuNs();
        const std::int64_t t0 = monotonicNs();
        start();
        while (doneAt == 0 && !timedOut)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        guard.stop();
        // Like a user's next click, the next request finds the window idle: what this reply
        // left to repaint is painted now, outside the timing.
        settleWindow();
        cpuUs = nsToUs(doneCpu - c0);
        return timedOut ? -1 : nsToUs(doneAt - t0);
    };
    auto toolTurn = [&](int expected) {
        const double t = eventLoopTurn([once] { once->click(); });
        return moisture->text() == hundredths(expected + kMoistureOffset) &&
                       temperature->text() == hundredths(expected)
                   ? t
                   : -1;
    };
    auto coreTurn = [&](int expected) {
        const double t = eventLoopTurn([&core] { core.comDoOnceClick(); });
        return form.text(txtValue(0)) == hundredths(expected + kMoistureOffset).toStdString() &&
                       form.text(txtValue(1)) == hundredths(expected).toStdString()
                   ? t
                   : -1;
    };
    auto modbusTurn = [&](int expected) -> double {
        std::uint16_t regs[2] = {};
        const std::int64_t c0 = threadCpuNs();
        const std::int64_t t0 = monotonicNs();
        const int rc = modbus_read_registers(ctx, 0, 2, regs);
        const std::int64_t t1 = monotonicNs();
        cpuUs = nsToUs(threadCpuNs() - c0);
        return rc == 2 && regs[0] == expected + kMoistureOffset && regs[1] == expected
                   ? nsToUs(t1 - t0)
                   : -1;
    };

    // Let the window settle (first paint, port open) before the first request.
    for (int i = 0; i < 10; ++i)
        settleWindow();

    struct Contender
    {
        const char* name;
        std::function<double(int)> turn;
        std::vector<double> wall, cpu;
        int failed = 0;
    };
    std::array<Contender, 3> contenders{Contender{"tool", toolTurn, {}, {}, 0},
                                        Contender{"core", coreTurn, {}, {}, 0},
                                        Contender{"libmodbus", modbusTurn, {}, {}, 0}};
    for (auto& c : contenders) {
        c.wall.reserve(std::size_t(o.count));
        c.cpu.reserve(std::size_t(o.count));
    }
    int failures = 0;
    for (int i = 0; i < o.warmup + o.count; ++i) {
        // Never the value shown now, so the text changes on every reply.
        const int value = 1000 + i % 2000;
        const int moistureValue = value + kMoistureOffset;
        if (!toolSensor.setValues(moistureValue, value) ||
            !coreSensor.setValues(moistureValue, value) ||
            !modbusSensor.setValues(moistureValue, value)) {
            report.broken("the simulated sensor did not take a command");
            return report.exitCode();
        }
        for (int k = 0; k < 3; ++k) {
            Contender& c = contenders[std::size_t((i + k) % 3)];
            const double t = c.turn(value);
            if (t < 0) {
                ++failures;
                ++c.failed;
            } else if (i >= o.warmup) {
                c.wall.push_back(t);
                c.cpu.push_back(cpuUs);
            }
        }
    }
    modbus_close(ctx);
    modbus_free(ctx);

    const Summary ts = summarize(contenders[0].wall), cs = summarize(contenders[1].wall),
                  ls = summarize(contenders[2].wall);
    report.figure("transactions", double(ts.n), "each");
    report.figure("failed", failures, "");
    for (const auto& c : contenders) {
        const Summary w = summarize(c.wall);
        report.figure(std::string(c.name) + ".failed", c.failed, "");
        report.figure(std::string(c.name) + ".median", w.median, "us");
        report.figure(std::string(c.name) + ".p99", w.p99, "us");
        report.figure(std::string(c.name) + ".max", w.max, "us");
        // What it spent on the CPU itself within its round trip, the waiting excluded.
        report.figure(std::string(c.name) + ".cpu.median", summarize(c.cpu).median, "us");
    }
    if (failures > 0)
        report.broken(std::to_string(failures) + " transactions timed out or showed a wrong value");
    if (o.lineBaud == 0) {
        report.figure("core_ratio.median", cs.median / ls.median, "core/libmodbus");
        report.figure("core_ratio.p99", cs.p99 / ls.p99, "core/libmodbus");
        report.atMost("ratio.median", ts.median / ls.median, 1.0, "tool/libmodbus");
        report.atMost("ratio.p99", ts.p99 / ls.p99, 1.0, "tool/libmodbus");
    } else {
        const double floorUs = nsToUs(17 * toolSensor.wire.characterNs()) + o.replyDelayMs * 1000.0;
        report.figure("floor", floorUs, "us");
        if (!toolSensor.realTime)
            report.note("the sensors run at normal priority (no permission for real-time)");
        report.figure("libmodbus.over_floor", ls.median / floorUs - 1, "fraction");
        report.figure("core.over_floor", cs.median / floorUs - 1, "fraction");
        report.figure("tool.p99_over_floor", ts.p99 / floorUs - 1, "fraction");
        report.atMost("tool.median_over_floor", std::abs(ts.median / floorUs - 1), 0.05,
                      "fraction");
    }
    return report.exitCode();
}
