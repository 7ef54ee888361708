// The line monitor's own top-level window: the statistics line with its reset button and a
// place for the adapter's latency status, the handling buttons (pause, clear, copy the selected
// rows, save all rows as text or CSV) with the settable time-out, and the rows in a QTableView
// over the feed's model. Shown, it has the feed keep rows; hidden, the feed only counts. Its
// size and place are kept in the tool's settings between runs. It only observes the line.
#pragma once

#include <QWidget>

class MonitorFeed;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableView;
class QTimer;

enum class SaveFormat
{
    Text, // tab-separated, one row a line, with a header line
    Csv,  // comma-separated, UTF-8 with a byte order mark so spreadsheets read the Chinese
};

class MonitorWindow : public QWidget
{
    Q_OBJECT

public:
    explicit MonitorWindow(MonitorFeed& feed, QWidget* parent = nullptr);
    ~MonitorWindow() override;

    // The text the adapter settings show about the line's latency, beside the statistics.
    void setLatencyStatus(const QString& text);

    // Writes every row in the ring to `path`, replacing it whole or not at all (a temporary beside
    // it, renamed over it); false with the reason, in Chinese, in `error`.
    bool saveRows(const QString& path, SaveFormat format, QString* error) const;
    // The selected rows as text lines, for the clipboard.
    QString selectedRowsText() const;

    QTableView* view() const { return m_view; }
    // True when a size and place from an earlier run were restored.
    bool hasStoredPlace() const { return m_storedPlace; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    class StatsLine;

    void updateStats();
    void copySelection();
    void saveWithDialog();
    void saveGeometryToSettings() const;

    MonitorFeed& m_feed;
    QLabel* m_stats = nullptr;
    StatsLine* m_statsLine = nullptr;
    QLabel* m_latency = nullptr;
    QPushButton* m_pause = nullptr;
    QSpinBox* m_timeout = nullptr;
    QTableView* m_view = nullptr;
    QTimer* m_statsTimer = nullptr;
    bool m_stuckToBottom = true;
    bool m_storedPlace = false;
};
