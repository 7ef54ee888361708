// The line monitor's link to the serial control: it observes every chunk read and written
// (the control's LineObserver), stamps it with the steady and the wall clock, frames and judges
// it with LineMonitorCore, and hands each row to the traffic log and, while rows are kept (the
// monitor window is open), to the table model. One timer ends frames after their silence and
// requests after their time-out; each chunk first ends what fell due before it, so the timer
// only matters once the line goes quiet, and without a log it waits a quarter of the view's
// batch longer (a polled line then never wakes it); while a frame grows by a character at a
// time the timer is not set anew for each one unless it would fire too early. Counting runs
// from start-up; while rows are not kept and no log is written the rows carry no explanation
// and go nowhere. It never calls the serial control from the observer calls and changes
// nothing the window shows.
#pragma once

#include "linemonitor/lineanalyser.h"
#include "linemonitor/trafficlog.h"
#include "qtserial/qtserialcontrol.h"
#include "ui/trafficmodel.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>

class MonitorFeed : public QObject, public LineObserver
{
    Q_OBJECT

public:
    // `context` tells the kind of the request being written (CmdType and ParamIndex).
    MonitorFeed(QtSerialControl& port, std::function<RequestContext()> context,
                QObject* parent = nullptr);
    ~MonitorFeed() override;

    // Appends every row to `path` (as argumentText() gives a file name: its bytes kept) from now
    // on; false with the reason, in Chinese, in `error`. Only a regular file is taken.
    bool openLog(const QString& path, QString* error);
    bool logging() const { return m_log.isOpen(); }

    // While kept, rows go to the model too (the monitor window is open).
    void setKeepingRows(bool keep);
    bool keepingRows() const { return m_keeping; }
    TrafficModel& model() { return m_model; }
    const TrafficModel& model() const { return m_model; }

    const TrafficStats& stats() const { return m_core.analyser().stats(); }
    void resetStats();

    // The time a request waits for its reply before it counts as unanswered.
    void setTimeoutMs(int ms);
    int timeoutMs() const;

    void bytesRead(std::span<const std::uint8_t> bytes) override;
    void bytesWritten(std::span<const std::uint8_t> bytes) override;

signals:
    // A row was counted; the statistics may have changed.
    void statsChanged();
    // Writing the log failed; it is closed.
    void logFailed(const QString& reason);

private:
    Stamp now() const;
    void onRow(TrafficRow&& row);
    void onTimer();
    // Sets the timer for what falls due next; after a read it may keep a timer that fires a
    // little early (see monitorfeed.cpp).
    enum class ArmFor
    {
        Other,
        Read,
    };
    void arm(ArmFor why = ArmFor::Other);
    void updateExplaining();

    QtSerialControl& m_port;
    std::function<RequestContext()> m_context;
    LineMonitorCore m_core;
    TrafficModel m_model;
    TrafficLog m_log;
    QElapsedTimer m_clock;
    QTimer m_timer;
    Micros m_firesAtUs = 0; // when the running timer fires, on m_clock
    bool m_keeping = false;
};
