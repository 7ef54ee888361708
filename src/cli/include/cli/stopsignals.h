// SIGINT and SIGTERM as a request to stop, for qx7719k-cli: the handler only writes a byte to a
// pipe, and the event loop reads it, so a signal never ends a transaction or a row of a file
// half-way; the program stops after the transaction in hand. A second signal while the first
// is still being honoured changes nothing.
#pragma once

#include <functional>
#include <memory>

class QSocketNotifier;

class StopSignals
{
public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    bool requested() const { return m_requested; }
    // Called from the event loop when the first signal has come.
    void setOnRequest(std::function<void()> handler) { m_onRequest = std::move(handler); }

private:
    bool m_requested = false;
    std::function<void()> m_onRequest;
    std::unique_ptr<QSocketNotifier> m_notifier;
};
