/*
 * Shows the rows of a sequence-numbered ring as a Qt table, and batches what append() brings so
 * that views hear of new rows at intervals and not one by one. The ring may run ahead of what the
 * views know: m_first and m_end mark the published range, and rowCount() and rowAt() go by that
 * range, not by the ring's own. publish() moves it forward with the matching model signals. A
 * pause holds it still while the ring goes on filling; ending the pause resets the model.
 */
#include "ui/trafficmodel.h"

#include "linemonitor/rowtext.h"

#include <QBrush>
#include <QColor>

namespace {

QString qs(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Rows that need a look are tinted; good replies and requests stay plain.
QVariant background(Verdict verdict)
{
    switch (verdict) {
    case Verdict::CrcError:
    case Verdict::Exception:
    case Verdict::WrongStationOrLength:
        return QBrush(QColor(255, 222, 222));
    case Verdict::NoReply:
        return QBrush(QColor(255, 240, 200));
    case Verdict::Stray:
    case Verdict::Echo:
    case Verdict::Partial:
        return QBrush(QColor(232, 232, 248));
    default:
        return {};
    }
}

} // namespace

TrafficModel::TrafficModel(std::size_t capacity, QObject* parent)
    : QAbstractTableModel(parent), m_ring(capacity)
{
    m_publish.setSingleShot(true);
    m_publish.setInterval(kPublishMs);
    connect(&m_publish, &QTimer::timeout, this, &TrafficModel::publish);
}

void TrafficModel::append(TrafficRow&& row)
{
    m_ring.push(std::move(row));
    // A running timer is left alone: restarting it for each row would put publishing off for as
    // long as rows came faster than kPublishMs.
    if (!m_paused && !m_publish.isActive())
        m_publish.start();
}

void TrafficModel::publish()
{
    m_publish.stop();
    if (m_paused)
        return;
    const std::uint64_t first = m_ring.firstSequence();
    const std::uint64_t end = m_ring.nextSequence();
    if (first == m_first && end == m_end)
        return;
    const int shown = static_cast<int>(m_end - m_first);
    const int now = static_cast<int>(end - first);
    const bool moved = first != m_first;
    // The ring only grows until it is full, so the count never falls here.
    if (now > shown) {
        // rowCount() is worked out from m_first and m_end, so they may change only between begin
        // and end. With sequences 0-89 shown and the ring now at 20-119, rows 90-99 are inserted.
        beginInsertRows({}, shown, now - 1);
        m_first = first;
        m_end = end;
        endInsertRows();
    } else {
        m_first = first;
        m_end = end;
    }
    // Once old rows have dropped out, each row number stands for a later sequence: row 0 was 0 and
    // is now 20. So all cells are announced as changed.
    if (moved && now > 0)
        emit dataChanged(index(0, 0), index(now - 1, kColumnCount - 1));
}

void TrafficModel::clear()
{
    m_publish.stop();
    beginResetModel();
    m_ring.clear();
    m_first = m_end = m_ring.nextSequence();
    endResetModel();
}

void TrafficModel::setPaused(bool paused)
{
    if (paused == m_paused)
        return;
    m_paused = paused;
    if (!paused) {
        m_publish.stop();
        // Rows may have come and gone in any number during the pause, so the range is taken afresh
        // under a reset and not as an insertion.
        beginResetModel();
        m_first = m_ring.firstSequence();
        m_end = m_ring.nextSequence();
        endResetModel();
    }
}

const TrafficRow* TrafficModel::rowAt(int row) const
{
    // A row inside the published count may have left the ring since, so callers must be ready for
    // null there too.
    if (row < 0 || static_cast<std::uint64_t>(row) >= m_end - m_first)
        return nullptr;
    return m_ring.bySequence(m_first + static_cast<std::uint64_t>(row));
}

int TrafficModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_end - m_first);
}

int TrafficModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant TrafficModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const TrafficRow* row = rowAt(index.row());
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        if (row == nullptr)
            return index.column() == int(Column::Explanation)
                       ? QStringLiteral("（此行已被新行挤出）")
                       : QString();
        if (role == Qt::ToolTipRole && index.column() != int(Column::Explanation) &&
            index.column() != int(Column::Bytes))
            return {};
        return qs(cellText(*row, static_cast<Column>(index.column())));
    }
    if (role == Qt::BackgroundRole && row != nullptr)
        return background(row->verdict);

    if (role == Qt::TextAlignmentRole && index.column() == int(Column::SinceRequest))
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant TrafficModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal && section >= 0 && section < kColumnCount)
        return qs(std::string(columnTitle(static_cast<Column>(section))));
    return {};
}
