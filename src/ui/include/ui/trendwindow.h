// The trend window (数据曲线): moisture and temperature over time on two y-axes, from the
// points of a TrendFeed, a span selector that follows the newest point (mouse drag and wheel
// stop the following, 跟随最新 resumes it; the mouse reaches from a second to the span held, on
// the points, with tick labels that tell ticks apart), a read-out of the point under the cursor
// (cleared when the mouse leaves the plot), the
// minimum, maximum and mean of the visible span, and the recording's start, stop and state.
// It is its own top-level window, remembers its place and size, and only observes: it takes
// its points from the feed and never reaches the line. While hidden it does no work.
#pragma once

#include <QElapsedTimer>
#include <QWidget>

#include <cstdint>

class QComboBox;
class QCustomPlot;
class QCPItemStraightLine;
class QCPRange;
class QLabel;
class QMouseEvent;
class QPushButton;
class QTimer;
class TrendFeed;

class TrendWindow : public QWidget
{
    Q_OBJECT

public:
    enum class Span
    {
        Minute,
        TenMinutes,
        Hour,
        All
    };

    explicit TrendWindow(TrendFeed& feed, QWidget* parent = nullptr);
    ~TrendWindow() override;

    void setSpan(Span span);
    bool following() const { return m_following; }
    // Back to following the newest point.
    void follow();
    // The visible span's points to the plot, the axes and the statistics, painted at once.
    void redraw();
    // Starts a recording into path; a failure is shown in a message box.
    void startRecording(const QString& path);
    void stopRecording();

    QCustomPlot* plot() const { return m_plot; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void pointAdded();
    // A redraw delayMs from now (0: on the next turn of the event loop, right after the reply or
    // the mouse that asked for it).
    void scheduleRedraw(int delayMs = 0);
    // The redraw a new point asks for, at most once a pixel column of time.
    void schedulePointRedraw();
    void stopFollowing();
    void showCursor(QMouseEvent* event);
    void hideCursor();
    // Sets the time axis back within what can be labelled and shows points; true when it did.
    bool keepViewInLimits(const QCPRange& range);
    void recordClicked();
    void recordingFailed(const QString& message);
    void showRecordState();
    void visibleRange(std::int64_t& fromMs, std::int64_t& toMs) const;

    TrendFeed& m_feed;
    QComboBox* m_span = nullptr;
    QPushButton* m_follow = nullptr;
    QPushButton* m_record = nullptr;
    QCustomPlot* m_plot = nullptr;
    QCPItemStraightLine* m_cursorLine = nullptr;
    QLabel* m_cursor = nullptr;
    QLabel* m_stats = nullptr;
    QLabel* m_recordState = nullptr;
    QTimer* m_recordTimer = nullptr;
    bool m_following = true;
    QTimer* m_redrawTimer = nullptr;
    QElapsedTimer m_sinceRedraw;
    bool m_inRedraw = false;
    QString m_lastFailure;
};

// The one trend window of owner, made on the first call, shown and raised. The window must go
// before the feed does: owner is the feed's owner, or lives no longer than the feed.
TrendWindow* showTrendWindow(QWidget* owner, TrendFeed& feed);
