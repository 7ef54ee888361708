// The several-line text box: a QPlainTextEdit whose text, while nothing is selected, no caret
// is shown and no placeholder stands in, is drawn from glyph tiles (glyphtiles.h) on the box's
// ground, with the same pixels as Qt's own drawing; in every other state Qt draws it. Editing,
// selection, copy and the scroll bar are the QPlainTextEdit's own.
//
// replaceText() is how the window shows a text. A text of one line that fits the box, put in a
// box nobody is working in, is only shown: the document takes it when anything needs it (focus,
// the mouse, keys, a resize, a font, an accessibility client, a paint only Qt can draw). Laying
// out the document was most of the cost of showing every reply. Read the box with shownText();
// toPlainText() is the document, which may be behind.
#pragma once

#include "ui/deferredtext.h"

#include <QPlainTextEdit>

class PlainTextBox : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit PlainTextBox(const QString& text, QWidget* parent = nullptr);

    // Replaces the whole text, undo history included. An empty text that the document cannot
    // just be shown in is emptied on the next turn of the event loop, so a send's request is
    // not held back by a relayout; shownText() is empty at once either way.
    void replaceText(const QString& text);
    QString shownText() const;
    // Brings the document up to the shown text now.
    void syncDocument();

signals:
    // The shown text changed, whether or not the document holds it yet.
    void shownTextChanged();

protected:
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Also gives the width of `text`'s line.
    bool canOnlyShow(const QString& text, qreal& width) const;

    DeferredText m_text{[this] { syncDocument(); }};
    // The width of the shown text's line, while the document is behind it.
    qreal m_shownWidth = 0;
    // A queued syncDocument() is on its way.
    bool m_syncQueued = false;
};
