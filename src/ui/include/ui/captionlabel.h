// A caption, counter or statistics line: a QLabel of plain text that, while it fills its own
// plain ground, draws its text from glyph tiles (glyphtiles.h) where QLabel would, with the same
// pixels; otherwise QLabel draws it. One line of printable ASCII is placed without a layout; any
// other text of a word-wrapped label is laid out as QPainter::drawText lays it out, but once for
// each text, font and width rather than at every paint.
#pragma once

#include <QFont>
#include <QLabel>

#include <memory>

class QTextLayout;

class CaptionLabel : public QLabel
{
public:
    explicit CaptionLabel(QWidget* parent = nullptr);
    ~CaptionLabel() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Lays the text out for a box `width` wide and `boxHeight` high, unless the kept layout is
    // of the same text, font and box.
    void layOut(const QString& text, qreal width, qreal boxHeight);
    // Draws the kept layout from tiles; false when they cannot draw it, having drawn nothing.
    bool drawLaidOut(const QRectF& box, Qt::Alignment align, const QColor& ink,
                     const QColor& ground);

    std::unique_ptr<QTextLayout> m_layout;
    QString m_laidText;
    QFont m_laidFont;
    qreal m_laidWidth = -1;
    qreal m_laidBoxHeight = -1;
    qreal m_laidHeight = 0;       // of the lines laid out, as drawText counts it
    qreal m_laidNaturalWidth = 0; // the widest line
};
