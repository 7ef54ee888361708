// What this machine charges any program, to read the round trip figures by. First, what a wait
// costs the next piece of work: the same fixed work timed right after the one before, after
// sleeping for a line's time, and after spinning on the clock for that time without touching
// memory. The work is a read of 1 MiB, one byte a cache line (what a reply's handler and repaint
// do to caches and page tables, in bulk), and a chain of arithmetic that lives in registers. A
// line-speed round trip waits about 9 ms at 9600 baud between the request and the reply's last
// character; --wait-us sets the wait. Second, handing an event to a thread blocked in poll() (an
// eventfd written here, the time until that thread runs): what a serial thread that blocks as
// libmodbus does would add to each reply it hands to the window's thread. No targets.
#include "countoption.h"
#include "monotonic.h"
#include "report.h"
#include "stats.h"

#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <poll.h>
#include <string>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t kBytes = std::size_t(1) << 20;
constexpr std::size_t kLine = 64;
constexpr int kTurns = 200;

volatile std::uint64_t g_sink = 0;

[[gnu::noinline]] void readAll(const std::vector<std::uint8_t>& bytes)
{
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < bytes.size(); i += kLine)
        sum += bytes[i];
    g_sink = g_sink + sum;
}

[[gnu::noinline]] void arithmetic()
{
    std::uint64_t x = g_sink | 1;
    for (int i = 0; i < 20000; ++i)
        x = x * 6364136223846793005ULL + 1442695040888963407ULL;
    g_sink = x;
}

enum class Before
{
    Nothing,
    Sleep,
    Spin
};

void waitFor(Before before, std::int64_t waitNs)
{
    if (before == Before::Sleep) {
        timespec ts{static_cast<time_t>(waitNs / 1'000'000'000),
                    static_cast<long>(waitNs % 1'000'000'000)};
        while (clock_nanosleep(CLOCK_MONOTONIC, 0, &ts, &ts) != 0) {
        }
    } else if (before == Before::Spin) {
        const std::int64_t until = monotonicNs() + waitNs;
        while (monotonicNs() < until) {
        }
    }
}

template <typename Work> double medianUs(Before before, std::int64_t waitNs, Work work)
{
    std::vector<double> samples;
    samples.reserve(kTurns);
    work(); // the first turn brings the pages in
    for (int i = 0; i < kTurns; ++i) {
        waitFor(before, waitNs);
        const std::int64_t t0 = monotonicNs();
        work();
        samples.push_back(nsToUs(monotonicNs() - t0));
    }
    return summarize(std::move(samples)).median;
}

// From the write of an eventfd to the moment a thread blocked in poll() on it runs, each time
// after a pause that lets it fall asleep; the thread answers on a second eventfd.
double handOverMedianUs()
{
    const int to = eventfd(0, EFD_CLOEXEC), back = eventfd(0, EFD_CLOEXEC);
    if (to < 0 || back < 0)
        return -1;
    std::atomic<std::int64_t> woke{0};
    std::atomic<bool> stop{false};
    std::thread waiter([&] {
        while (!stop) {
            pollfd p{to, POLLIN, 0};
            if (poll(&p, 1, -1) <= 0)
                continue;
            woke = monotonicNs();
            std::uint64_t v = 0;
            if (read(to, &v, sizeof v) != sizeof v)
                break;
            v = 1;
            if (write(back, &v, sizeof v) != sizeof v)
                break;
        }
    });
    std::vector<double> samples;
    for (int i = 0; i < 20 * kTurns; ++i) {
        usleep(200);
        const std::int64_t t0 = monotonicNs();
        std::uint64_t v = 1;
        if (write(to, &v, sizeof v) != sizeof v || read(back, &v, sizeof v) != sizeof v)
            break;
        samples.push_back(nsToUs(woke - t0));
    }
    stop = true;
    std::uint64_t v = 1;
    (void)!write(to, &v, sizeof v);
    waiter.join();
    close(to);
    close(back);
    return samples.empty() ? -1 : summarize(std::move(samples)).median;
}

} // namespace

int main(int argc, char** argv)
{
    const std::optional<int> waitUs = countOption(argc, argv, "--wait-us", 9000);
    if (!waitUs)
        return 2;
    const std::int64_t waitNs = std::int64_t(*waitUs) * 1000;
    Report report("machine");
    report.note("the same work timed back to back, after a sleep of " + std::to_string(*waitUs) +
                " us, and after spinning that long on the clock");

    const std::vector<std::uint8_t> bytes(kBytes, 1);
    struct Work
    {
        const char* name;
        std::function<void()> run;
    };
    const Work works[] = {{"read_1mib", [&bytes] { readAll(bytes); }}, {"arithmetic", arithmetic}};
    for (const Work& w : works) {
        const double warm = medianUs(Before::Nothing, 0, w.run);
        const double slept = medianUs(Before::Sleep, waitNs, w.run);
        const double spun = medianUs(Before::Spin, waitNs, w.run);
        const std::string name = w.name;
        report.figure(name + ".warm.median", warm, "us");
        report.figure(name + ".after_sleep.median", slept, "us");
        report.figure(name + ".after_spin.median", spun, "us");
        report.figure(name + ".after_sleep.times_warm", slept / warm, "");
        report.figure(name + ".after_spin.times_warm", spun / warm, "");
    }
    const double handOver = handOverMedianUs();
    if (handOver < 0)
        report.broken("eventfd hand-over failed");
    else
        report.figure("handover.to_polling_thread.median", handOver, "us");
    return report.exitCode();
}
