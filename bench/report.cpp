/*
 * Prints benchmark results on stdout and remembers whether any of them failed. Both comparisons
 * pass through verdict(), which, like broken(), can set the failure flag; nothing here clears it,
 * so one miss decides the exit code. Each line is flushed at once, so it is out even if the run
 * dies later.
 */
#include "report.h"

#include <cstdio>

void Report::figure(std::string_view name, double value, std::string_view unit)
{
    // A string_view need not end in a null, so the precision bounds what printf reads.
    std::printf("%s.%.*s %.3f %.*s\n", m_prefix.c_str(), int(name.size()), name.data(), value,
                int(unit.size()), unit.data());
    std::fflush(stdout);
}

void Report::note(std::string_view text)
{
    std::printf("# %s: %.*s\n", m_prefix.c_str(), int(text.size()), text.data());
    std::fflush(stdout);
}

bool Report::atMost(std::string_view name, double value, double limit, std::string_view unit)
{
    // A value equal to its limit passes here but fails in below(): 0 against 0 is PASS. A NaN
    // fails both.
    return verdict(name, value, "<=", limit, unit, value <= limit);
}

bool Report::below(std::string_view name, double value, double limit, std::string_view unit)
{
    return verdict(name, value, "<", limit, unit, value < limit);
}

void Report::broken(std::string_view what)
{
    m_failed = true;
    std::printf("%s.run broken: %.*s FAIL\n", m_prefix.c_str(), int(what.size()), what.data());
    std::fflush(stdout);
}

bool Report::verdict(std::string_view name, double value, std::string_view op, double limit,
                     std::string_view unit, bool pass)
{
    if (!pass)
        m_failed = true;
    std::printf("%s.%.*s %.3f %.*s (target %.*s %.3f) %s\n", m_prefix.c_str(), int(name.size()),
                name.data(), value, int(unit.size()), unit.data(), int(op.size()), op.data(), limit,
                pass ? "PASS" : "FAIL");
    std::fflush(stdout);
    return pass;
}
