// Fuzzes the search engine with the plan and everything the line brings back taken from the
// input. Each reply is handed over as an exact-size heap copy, so reading past it is an
// AddressSanitizer report.
//
// Input: a rate mask (low four bits: 4800, 9600, 14400, 19200; none means 9600), a flags byte
// (bit 0: scan the stations, bit 1: cancel when the input runs out), first and last station,
// the allowance as one byte (0..255 over 20..2000 ms), then for each probe a length byte (0:
// silence) and that many reply bytes, arriving at a time taken from the next byte. Missing bytes
// count as 0.
//
// Checked for every input, against a model written here: every frame sent is a read of the
// station its kind asks, with a CRC worked out bit by bit; no frame leaves before the previous
// probe's wait (request, reply of 7 or 9 characters, allowance) is over, nor sooner than 3.5
// characters after the last byte heard; a probe that heard nothing adds no row, one whose bytes
// fail the bitwise CRC adds a CRC error row, one that passes it never does; the search ends,
// with no more probes than the plan can hold.
#include "search/searchengine.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

[[noreturn]] void fail(const char* why, const std::string& detail = {})
{
    std::fprintf(stderr, "fuzz_search: %s %s\n", why, detail.c_str());
    std::abort();
}

void check(bool ok, const char* why, const std::string& detail = {})
{
    if (!ok)
        fail(why, detail);
}

std::uint16_t crcOf(const std::uint8_t* p, std::size_t n)
{
    std::uint16_t reg = 0xFFFF;
    for (std::size_t i = 0; i < n; ++i) {
        reg ^= p[i];
        for (int bit = 0; bit < 8; ++bit)
            reg = (reg & 1) ? static_cast<std::uint16_t>((reg >> 1) ^ 0xA001)
                            : static_cast<std::uint16_t>(reg >> 1);
    }
    return reg;
}

bool crcRight(const std::vector<std::uint8_t>& b)
{
    if (b.size() < 3)
        return false;
    const std::uint16_t reg = crcOf(b.data(), b.size() - 2);
    return b[b.size() - 2] == (reg & 0xFF) && b[b.size() - 1] == (reg >> 8);
}

struct Input
{
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    std::uint8_t next() { return at < size ? data[at++] : 0; }
    bool done() const { return at >= size; }
};

// Microseconds of `chars` characters at `rate`, 10 bits each, rounded down.
std::int64_t charsUs(int chars, int rate)
{
    return std::int64_t{chars} * 10 * 1'000'000 / rate;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Input in{data, size};
    const std::uint8_t mask = in.next();
    const std::uint8_t flags = in.next();
    SearchPlan plan;
    plan.rates.clear();
    const int rates[] = {4800, 9600, 14400, 19200};
    for (int i = 0; i < 4; ++i) {
        if (mask & (1 << i))
            plan.rates.push_back(rates[i]);
    }
    if (plan.rates.empty())
        plan.rates.push_back(9600);
    plan.scanStations = flags & 1;
    const int a = in.next();
    const int b = in.next();
    plan.firstStation = std::min(a, b);
    plan.lastStation = std::max(a, b);
    plan.allowanceMs = 20 + in.next() * 1980 / 255;
    check(planError(plan).empty(), "a valid plan refused");

    SearchEngine engine(plan);
    const std::size_t stations = std::size_t(plan.lastStation - plan.firstStation + 1);
    const std::size_t most = plan.rates.size() * (2 + stations);

    std::int64_t now = 0;
    std::int32_t lineRate = 0;
    std::int64_t earliestNext = 0; // the model's: when the next frame may leave
    std::int64_t lastHeard = -1;
    std::vector<std::uint8_t> heard;
    std::size_t rowsBefore = 0;
    std::size_t sends = 0;
    bool probing = false;
    bool delivered = false;
    bool detail = false;
    std::int32_t probeRate = 0;

    // What the model expects of the rows once a probe is over.
    const auto probeOver = [&] {
        const std::size_t rows = engine.findings().size();
        // The measurement read of a station just found fills that station's row.
        if (detail)
            check(rows == rowsBefore, "a detail read added a row");
        else if (heard.empty())
            check(rows == rowsBefore, "a silent probe added a row");
        else if (!crcRight(heard))
            check(rows == rowsBefore + 1 &&
                      engine.findings().back().judgement.verdict == SearchVerdict::CrcError,
                  "a wrong CRC did not give one CRC error row");
        else
            check(rows <= rowsBefore + 1 &&
                      (rows == rowsBefore ||
                       engine.findings().back().judgement.verdict != SearchVerdict::CrcError),
                  "a right CRC gave a CRC error row");
    };

    for (int guard = 0; guard < 200000; ++guard) {
        if ((flags & 2) && in.done())
            engine.cancel();
        const SearchStep s = engine.step(now);
        if (s.action == SearchStep::Action::Finished) {
            if (probing && !engine.cancelled())
                probeOver();
            check(engine.finished(), "Finished but not finished()");
            check(sends <= most, "more probes than the plan holds");
            return 0;
        }
        if (s.action == SearchStep::Action::SetRate) {
            check(s.rate != lineRate, "a rate set twice");
            lineRate = s.rate;
            continue;
        }
        if (s.action == SearchStep::Action::Send) {
            if (probing)
                probeOver();
            check(now >= earliestNext, "a frame left before the previous probe was over");
            if (lastHeard >= 0)
                check(now - lastHeard >= charsUs(35, probeRate) / 10,
                      "less than 3.5 characters of silence");
            const std::vector<std::uint8_t> f(s.frame.begin(), s.frame.end());
            const std::uint16_t reg = crcOf(f.data(), 6);
            check(f[6] == (reg & 0xFF) && f[7] == (reg >> 8), "a frame with a wrong CRC");
            check(f[1] == 3 && f[2] == 0 && f[3] == 0 && f[4] == 0, "not a read at 0");
            const bool addressRead = f[0] == 250 && f[5] == 1;
            check(addressRead || f[5] == 2, "neither an address nor a measurement read");
            check(s.rate == lineRate, "sent at a rate not set");
            earliestNext = now + charsUs(8 + (addressRead ? 7 : 9), lineRate) +
                           std::int64_t{plan.allowanceMs} * 1000;
            ++sends;
            rowsBefore = engine.findings().size();
            heard.clear();
            lastHeard = -1;
            probing = true;
            delivered = false;
            probeRate = lineRate;
            detail = engine.progress(now).kind == ProbeKind::Detail;
            continue;
        }
        // Wait: the probe's reply once, at a time within (or just past) the wait, then time.
        check(s.until > now || !delivered, "a wait that does not move on");
        if (!delivered) {
            delivered = true;
            const std::size_t n = in.next();
            if (n > 0) {
                auto exact = std::make_unique<std::uint8_t[]>(n);
                for (std::size_t i = 0; i < n; ++i)
                    exact[i] = in.next();
                const std::int64_t when = now + (s.until - now) * in.next() / 200;
                now = std::max(now, when);
                engine.received(std::span(exact.get(), n), now);
                heard.insert(heard.end(), exact.get(), exact.get() + n);
                if (heard.size() > SearchEngine::kMaxHeard)
                    heard.resize(SearchEngine::kMaxHeard);
                lastHeard = now;
                continue;
            }
        }
        now = std::max(now, s.until);
    }
    fail("the search never ended");
}
