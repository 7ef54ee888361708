// The popup rows of the port list: each entry keeps its own text ("COM5") and gets, beside it,
// the device it opens here and the adapter's facts, greyed where the device is missing, with the
// full story (and the fix for a missing permission) as the row's tooltip. It only paints and
// tells; the list's entries, their order and what selecting one does stay untouched, and the
// list's model is never written to.
#pragma once

#include "qtserial/portinfo.h"

#include <QStyledItemDelegate>

#include <filesystem>
#include <vector>

class QComboBox;

class PortListDelegate final : public QStyledItemDelegate
{
    Q_OBJECT

public:
    // Takes over the rows of list's popup; base keeps painting each row's own text.
    PortListDelegate(QComboBox* list, std::filesystem::path programDir);

    // Looks at the devices again: links, adapters plugged in or out, permissions.
    void refresh();

    // What row (entry index) shows beside its text; nullptr outside the list.
    const PortDescription* port(int row) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

private:
    QComboBox* m_list;
    QAbstractItemDelegate* m_base; // the style's own row painter, still owned by the list
    std::filesystem::path m_programDir;
    std::vector<PortDescription> m_ports;
};
