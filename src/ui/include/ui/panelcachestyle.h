// The window's style for its one-line text boxes: the application's style, except that the panel
// of a text box (its filled, anti-aliased rounded frame) is drawn once for each size, state,
// palette and pixel ratio and then copied. Drawing that frame costs more than the text inside it,
// and the value boxes are repainted on every reply. The picture is the same as the style's own.
#pragma once

#include <QSize>
#include <QtGlobal>

class QStyle;
class QStyleOptionFrame;

// Everything of a text box panel's option that its pixels depend on, with the pixel ratio of the
// device it is drawn on: two panels of one style with equal looks have equal pictures.
struct PanelLook
{
    quint32 state = 0;
    QSize size;
    qint64 palette = 0;
    qreal ratio = 1;
    int lineWidth = 0;
    int midLineWidth = 0;
    int features = 0;
    int direction = 0;

    static PanelLook of(const QStyleOptionFrame& frame, qreal ratio);
    bool operator==(const PanelLook&) const = default;
};

// One instance for the application, made on first use and owned by qApp.
QStyle* panelCacheStyle();
