// Round trip of one measurement read through the serial control, over loopback TCP to the
// simulated sensor listening as a device server (--tcp) against the same simulator on a pty,
// taking turns in one run: the cost of the TCP connection beside the serial port.
//
// Each contender is a QtSerialControl with its own simulated sensor (the same program and
// options). A turn writes the poll of two registers and ends when the receive event for the
// nine-byte reply has come and input() has taken it; the event loop runs between, as in the
// window. Before every round both sensors get new values, and every reply is checked against
// them. The two take the first turn of a round in turn.
// Target: the TCP median at most 1.1 times the pty's; no failed transaction.
#include "monotonic.h"
#include "report.h"
#include "simchild.h"
#include "stats.h"
#include "turnoptions.h"

#include "codec/crc16.h"
#include "qtserial/qtserialcontrol.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using Options = TurnOptions;

struct Contender
{
    explicit Contender(const char* n) : name(n) {}
    const char* name;
    SimChild sim;
    QTemporaryDir dir;
    std::unique_ptr<QtSerialControl> control;
    std::vector<double> wall;
    int failed = 0;
    bool got = false;
};

} // namespace

int main(int argc, char** argv)
{
    Options o;
    if (!parseTurnOptions(argc, argv, o, false))
        return 2;
    QCoreApplication app(argc, argv);
    Report report("tcp");

    Contender tcp("tcp");
    Contender pty("pty");
    std::string error;
    if (!tcp.sim.start(o.sim, {"--fixed", "--control", "--tcp", "0"}, error) ||
        !pty.sim.start(o.sim, {"--fixed", "--control"}, error)) {
        report.broken(error);
        return report.exitCode();
    }
    for (Contender* c : {&tcp, &pty}) {
        c->control = std::make_unique<QtSerialControl>(c->dir.path().toStdString());
        if (c == &tcp) {
            const std::optional<Connection> to = parseTcpAddress(tcp.sim.slavePath());
            if (!to) {
                report.broken("the simulator said no tcp:// address: " + tcp.sim.slavePath());
                return report.exitCode();
            }
            c->control->setConnection(*to);
        } else {
            std::filesystem::create_symlink(
                pty.sim.slavePath(), std::filesystem::path(c->dir.path().toStdString()) / "com1");
        }
        QtSerialControl& s = *c->control;
        s.setCommPort(1);
        s.setSettings("9600,N,8,1");
        s.setOnComm([c] {
            if (c->control->commEvent() == CommEventCode::Receive)
                c->got = true;
        });
        if (!s.setPortOpen(true)) {
            report.broken(std::string(c->name) + ": the port would not open");
            return report.exitCode();
        }
    }
    // The TCP connection is made while the event loop runs.
    QTimer guard;
    guard.setSingleShot(true);
    bool timedOut = false;
    QObject::connect(&guard, &QTimer::timeout, [&timedOut] { timedOut = true; });
    guard.start(3000);
    while (!tcp.control->connected() && !timedOut)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (!tcp.control->connected()) {
        report.broken("no connection to the simulator over TCP");
        return report.exitCode();
    }

    std::vector<std::uint8_t> frame{0x01, 0x03, 0x00, 0x00, 0x00, 0x02, 0, 0};
    std::vector<std::uint8_t> reply;
    auto turn = [&](Contender& c, int moisture, int temperature) {
        QtSerialControl& s = *c.control;
        s.setInBufferCount(0);
        s.setRThreshold(0);
        c.got = false;
        timedOut = false;
        guard.start(2000);
        const std::int64_t t0 = monotonicNs();
        s.setRThreshold(9);
        s.output(frame);
        while (!c.got && !timedOut)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        s.input(reply);
        const std::int64_t t1 = monotonicNs();
        guard.stop();
        const bool right = c.got && reply.size() == 9 && (reply[3] << 8 | reply[4]) == moisture &&
                           (reply[5] << 8 | reply[6]) == temperature;
        return right ? nsToUs(t1 - t0) : -1.0;
    };
    const CrcBytes crc = Crc16(frame, 5);
    frame[6] = crc.HiByte;
    frame[7] = crc.LoByte;

    Contender* order[2] = {&tcp, &pty};
    for (int i = 0; i < o.warmup + o.count; ++i) {
        const int temperature = 1000 + i % 2000;
        const int moisture = temperature + 1000;
        for (Contender* c : order) {
            if (c->sim.command("set 0 " + std::to_string(moisture)) != "ok" ||
                c->sim.command("set 1 " + std::to_string(temperature)) != "ok") {
                report.broken("the simulated sensor did not take a command");
                return report.exitCode();
            }
        }
        for (int k = 0; k < 2; ++k) {
            Contender& c = *order[(i + k) % 2];
            const double us = turn(c, moisture, temperature);
            if (us < 0)
                ++c.failed;
            else if (i >= o.warmup)
                c.wall.push_back(us);
        }
    }

    int failures = 0;
    for (Contender* c : order) {
        const Summary w = summarize(c->wall);
        report.figure(std::string(c->name) + ".median", w.median, "us");
        report.figure(std::string(c->name) + ".p99", w.p99, "us");
        failures += c->failed;
    }
    report.atMost("failed", failures, 0, "");
    report.atMost("ratio.median", summarize(tcp.wall).median / summarize(pty.wall).median, 1.1,
                  "tcp/pty");
    return report.exitCode();
}
