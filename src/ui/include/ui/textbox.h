// The one-line text box: a QLineEdit whose text, while the box has no focus, nothing is selected
// and the text fits, is drawn from glyph tiles (glyphtiles.h) where Qt would draw it, with the
// same pixels; in every other state, and wherever a tile cannot be exact, Qt draws it.
#pragma once

#include <QBrush>
#include <QImage>
#include <QLineEdit>

class QPainter;
class QStyle;
class QStyleOptionFrame;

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
    // Everything the container's ground and the box's panel look like depends on.
    struct GroundKey
    {
        QSize size;
        qreal ratio = 0;
        QBrush ground;
        qint64 palette = 0;
        quint32 state = 0;
        int lineWidth = 0;
        int midLineWidth = 0;
        int features = 0;
        int direction = 0;
        const QStyle* style = nullptr;
        bool operator==(const GroundKey&) const = default;
    };

    void paintGround(QPainter& painter, const QPaintEvent* event) const;
    void paintByQt(QPaintEvent* event);
    // The ground and the panel in one opaque picture, drawn once per look.
    const QImage& groundPicture(const QStyleOptionFrame& panel, const QBrush& ground);

    bool m_paintsGround = false;
    QImage m_groundPicture;
    GroundKey m_groundKey;
};
