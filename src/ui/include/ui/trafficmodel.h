// The line monitor's rows for a QTableView: a table model over the bounded row ring, one row
// per frame, the columns of rowtext.h. New rows reach the view in batches, at most every
// kPublishMs, so a busy line costs the view one update a batch. Once the ring is full the row
// count stays and the rows move up by what came in (the view repaints; nothing is removed at
// its top, which would cost the view a pass over every row). Paused, the view stands still:
// rows keep arriving in the ring but the model shows the rows it showed when paused (a row
// pushed out of the ring meanwhile shows as gone); resuming jumps to the newest rows.
#pragma once

#include "linemonitor/rowring.h"

#include <QAbstractTableModel>
#include <QTimer>

class TrafficModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    static constexpr int kPublishMs = 1000;

    explicit TrafficModel(std::size_t capacity = RowRing::kCapacity, QObject* parent = nullptr);

    void append(TrafficRow&& row);
    // Shows the rows that wait for the next batch now.
    void publish();
    void clear();
    void setPaused(bool paused);
    bool paused() const { return m_paused; }

    // The row shown at `row`, or nullptr once it has left the ring.
    const TrafficRow* rowAt(int row) const;
    const RowRing& ring() const { return m_ring; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    RowRing m_ring;
    QTimer m_publish;
    bool m_paused = false;
    // The sequence numbers of the rows shown: [m_first, m_end).
    std::uint64_t m_first = 0;
    std::uint64_t m_end = 0;
};
