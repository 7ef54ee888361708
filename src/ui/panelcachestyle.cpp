#include "ui/panelcachestyle.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace {

class PanelCacheStyle : public QProxyStyle
{
public:
    explicit PanelCacheStyle(QStyle* base) : QProxyStyle(base) {}

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
        if (element != PE_PanelLineEdit || frame == nullptr || option->rect.isEmpty()) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        const PanelLook key =
            PanelLook::of(*frame, painter->device() ? painter->device()->devicePixelRatio() : 1.0);
        painter->drawPixmap(option->rect.topLeft(), panel(key, *frame, widget));
    }

private:
    const QPixmap& panel(const PanelLook& key, const QStyleOptionFrame& frame,
                         const QWidget* widget) const
    {
        const auto found = std::find_if(m_panels.begin(), m_panels.end(),
                                        [&key](const auto& p) { return p.first == key; });
        if (found != m_panels.end())
            return found->second;
        // A window has a few sizes and states of text box; a bound keeps a palette that keeps
        // changing from growing the list.
        if (m_panels.size() >= kMaxPanels)
            m_panels.erase(m_panels.begin());
        QPixmap picture(key.size * key.ratio);
        picture.setDevicePixelRatio(key.ratio);
        picture.fill(Qt::transparent);
        QStyleOptionFrame atOrigin = frame;
        atOrigin.rect = QRect(QPoint(0, 0), key.size);
        QPainter onPicture(&picture);
        QProxyStyle::drawPrimitive(PE_PanelLineEdit, &atOrigin, &onPicture, widget);
        onPicture.end();
        m_panels.emplace_back(key, picture);
        return m_panels.back().second;
    }

    static constexpr std::size_t kMaxPanels = 64;
    mutable std::vector<std::pair<PanelLook, QPixmap>> m_panels;
};

} // namespace

PanelLook PanelLook::of(const QStyleOptionFrame& frame, qreal ratio)
{
    return {
        quint32(frame.state), frame.rect.size(),  frame.palette.cacheKey(), ratio,
        frame.lineWidth,      frame.midLineWidth, int(frame.features),      int(frame.direction)};
}

QStyle* panelCacheStyle()
{
    // Guarded: it goes with the application, and a process may make another one.
    static QPointer<QStyle> style;
    if (style.isNull()) {
        // A style of the application's own kind, so that the boxes look like the rest.
        style = new PanelCacheStyle(QStyleFactory::create(QApplication::style()->name()));
        style->setParent(qApp);
    }
    return style.data();
}
