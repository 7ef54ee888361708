// How every benchmark speaks: one line a figure ("name value unit"), and for a target the figure,
// the comparison and PASS or FAIL. exitCode() is non-zero once any target failed, so a benchmark
// can be run as a check.
#pragma once

#include <string>
#include <string_view>

class Report
{
public:
    explicit Report(std::string prefix) : m_prefix(std::move(prefix)) {}

    void figure(std::string_view name, double value, std::string_view unit);
    void note(std::string_view text);
    // value must be <= limit (atMost) or < limit (below); prints both and the verdict.
    bool atMost(std::string_view name, double value, double limit, std::string_view unit);
    bool below(std::string_view name, double value, double limit, std::string_view unit);
    // A failure that has no figure (a broken run): always FAIL.
    void broken(std::string_view what);

    int exitCode() const { return m_failed ? 1 : 0; }

private:
    bool verdict(std::string_view name, double value, std::string_view op, double limit,
                 std::string_view unit, bool pass);

    std::string m_prefix;
    bool m_failed = false;
};
