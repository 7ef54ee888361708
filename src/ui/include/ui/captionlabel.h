// A caption or counter: a QLabel of plain text that, while its text is one line of printable
// ASCII that fits and it fills its own plain ground, draws the text from glyph tiles
// (glyphtiles.h) where QLabel would, with the same pixels; otherwise QLabel draws it.
#pragma once

#include <QLabel>

class CaptionLabel : public QLabel
{
public:
    explicit CaptionLabel(QWidget* parent = nullptr) : QLabel(parent) {}

protected:
    void paintEvent(QPaintEvent* event) override;
};
