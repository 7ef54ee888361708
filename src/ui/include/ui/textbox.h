// The one-line text box: a QLineEdit whose text, while the box has no focus, nothing is selected
// and the text fits, is drawn from glyph tiles (glyphtiles.h) where Qt would draw it, with the
// same pixels; in every other state, and wherever a tile cannot be exact, Qt draws it.
#pragma once

#include <QLineEdit>

class QPainter;

class TextBox : public QLineEdit
{
public:
    explicit TextBox(const QString& text, QWidget* parent = nullptr) : QLineEdit(text, parent) {}

    // For a box that lies on nothing but its container's plain filled ground: the box paints
    // that ground under its rounded corners itself, so a change of its text repaints the box
    // alone and not the container beneath it.
    void setPaintsContainerGround(bool on);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paintGround(QPainter& painter, const QPaintEvent* event) const;
    void paintByQt(QPaintEvent* event);

    bool m_paintsGround = false;
};
