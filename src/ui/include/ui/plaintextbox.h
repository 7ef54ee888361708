// The several-line text box: a QPlainTextEdit whose text, while nothing is selected, no caret
// is shown and no placeholder stands in, is drawn from glyph tiles (glyphtiles.h) on the box's
// ground, with the same pixels as Qt's own drawing; in every other state Qt draws it. Editing,
// selection, copy and the scroll bar are the QPlainTextEdit's own.
#pragma once

#include <QPlainTextEdit>

class PlainTextBox : public QPlainTextEdit
{
public:
    explicit PlainTextBox(const QString& text, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
