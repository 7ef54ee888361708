// Drives the search engine over the serial control in real time, on the caller's event loop:
// while it runs it owns the port (its own receive handler, the rate of each probe set by closing,
// setting and reopening the port), and when the engine finishes, is cancelled or the port fails,
// it puts the port back at the rate it had, open, armed as after any open (RThreshold 1, binary
// input), and hands the receive handler back. Qt Core only.
#pragma once

#include "search/searchengine.h"
#include "serial/serialcontrol.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>

class SearchRun : public QObject
{
    Q_OBJECT

public:
    explicit SearchRun(SerialControl& port, QObject* parent = nullptr);
    ~SearchRun() override;

    // Starts a search of a checked plan on the open port now at `rate`. `giveBack` sets the
    // port's usual receive handler again when the search ends. False (nothing changed) when the
    // port is closed or a search runs.
    bool start(const SearchPlan& plan, std::int32_t rate, std::function<void()> giveBack);
    // Ends the search at once; finished() follows before this returns.
    void cancel();

    bool running() const { return m_running; }
    // The engine of the running or the last search; nullptr before the first.
    const SearchEngine* engine() const { return m_engine ? &*m_engine : nullptr; }
    SearchProgress progress() const;
    // Why the last search stopped early without a cancel (the port failed), or empty.
    QString failure() const { return m_failure; }

signals:
    // After each probe is sent and whenever a finding is added.
    void progressed();
    void finished();

private:
    SearchMicros now() const { return m_clock.nsecsElapsed() / 1000; }
    void advance();
    void onComm();
    bool openAt(std::int32_t rate);
    void finish();

    SerialControl& m_port;
    std::optional<SearchEngine> m_engine;
    std::function<void()> m_giveBack;
    QElapsedTimer m_clock;
    QTimer m_wake;
    std::vector<std::uint8_t> m_buffer;
    std::int32_t m_rateBefore = 0;
    QString m_failure;
    bool m_running = false;
    bool m_advancing = false;
};
