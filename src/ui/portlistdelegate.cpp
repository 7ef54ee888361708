/*
 * Draws a detail text beside each entry of the combo box's popup, on top of what the view's
 * earlier delegate paints. refresh() describes the port of every row into m_ports, and painting,
 * sizing and tooltips look their row up there through port(). The match is by row number, so
 * refresh() has to run again whenever the entries change.
 */
#include "ui/portlistdelegate.h"

#include "serial/portlists.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHelpEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>

namespace {

QString qs(const std::string& s)
{
    return QString::fromStdString(s);
}

// Where the detail column starts: past the widest entry text, so the details line up.
int detailColumn(const QFontMetrics& fm)
{
    return fm.horizontalAdvance(QStringLiteral("COM16")) + 2 * fm.averageCharWidth() + fm.height();
}

} // namespace

// m_base is read from the view before the body puts this delegate in its place; read afterwards,
// it would be this object, and paint() would call itself without end.
PortListDelegate::PortListDelegate(QComboBox* list, std::filesystem::path programDir)
    : QStyledItemDelegate(list), m_list(list), m_base(list->view()->itemDelegate()),
      m_programDir(std::move(programDir))
{
    // Set on the view, not through the list, which would delete the style's painter.
    m_list->view()->setItemDelegate(this);
    refresh();
}

void PortListDelegate::refresh()
{
    const Identity who = Identity::current();
    const std::vector<AdapterInfo> adapters = systemAdapters();
    m_ports.clear();
    for (int row = 0; row < m_list->count(); ++row)
        m_ports.push_back(describePort(portOfEntry(row), m_programDir, who, adapters));

    // The popup is only as wide as the list unless told otherwise.
    QAbstractItemView* view = m_list->view();
    // The widths are measured after m_ports is filled, since sizeHint() takes the detail text from
    // there.
    QStyleOptionViewItem option;
    option.initFrom(view);
    int widest = 0;
    for (int row = 0; row < m_list->count(); ++row)
        widest = std::max(widest, sizeHint(option, m_list->model()->index(row, 0)).width());
    // Room for the scroll bar is added whether or not it shows, so it can't cover the end of the
    // widest row.
    view->setMinimumWidth(widest + view->verticalScrollBar()->sizeHint().width() +
                          2 * view->frameWidth());
    view->viewport()->update();
}

const PortDescription* PortListDelegate::port(int row) const
{
    // An invalid index has row -1, and a row added since the last refresh() lies past the end;
    // both give null. The pointer goes into m_ports and lasts only until the next refresh().
    if (row < 0 || row >= static_cast<int>(m_ports.size()))
        return nullptr;
    return &m_ports[static_cast<std::size_t>(row)];
}

void PortListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const
{
    m_base->paint(painter, option, index);
    const PortDescription* d = port(index.row());
    if (d == nullptr || d->device.empty())
        return;
    const bool selected = option.state & QStyle::State_Selected;
    // A missing device is greyed even on a selected row; the highlight colour is for the others.
    const QColor colour =
        d->access == DeviceAccess::Missing
            ? option.palette.color(QPalette::Disabled, QPalette::Text)
            : option.palette.color(QPalette::Active,
                                   selected ? QPalette::HighlightedText : QPalette::Text);

    painter->save();
    painter->setPen(colour);
    painter->setFont(option.font);
    const QRect area = option.rect.adjusted(detailColumn(option.fontMetrics), 0, 0, 0);
    painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      qs(portDetailText(*d)));
    painter->restore();
}

QSize PortListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = m_base->sizeHint(option, index);
    if (const PortDescription* d = port(index.row()); d && !d->device.empty()) {
        // With the column at 80, a text of 120 and an average character of 7, the row needs 80 +
        // 120 + 14 = 214, unless the base delegate asks for more.
        const int width = detailColumn(option.fontMetrics) +
                          option.fontMetrics.horizontalAdvance(qs(portDetailText(*d))) +
                          option.fontMetrics.averageCharWidth() * 2;
        size.setWidth(std::max(size.width(), width));
    }
    return size;
}

bool PortListDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                 const QStyleOptionViewItem& option, const QModelIndex& index)
{
    const PortDescription* d = port(index.row());
    if (event->type() != QEvent::ToolTip || d == nullptr || d->device.empty())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    // Given the row's rectangle, Qt hides the tip once the mouse leaves that row.
    QToolTip::showText(event->globalPos(), qs(portToolTip(*d)), view, option.rect);
    return true;
}
