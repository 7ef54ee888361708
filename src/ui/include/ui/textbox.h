// The one-line text box: a QLineEdit whose text, while the box has no focus, nothing is selected
// and the text fits, is drawn from glyph tiles (glyphtiles.h) where Qt would draw it, with the
// same pixels; in every other state, and wherever a tile cannot be exact, Qt draws it.
//
// replaceText() is how the window shows a text. A text that fits, put in a box nobody is working
// in, is only shown: the QLineEdit takes it when anything needs it (deferredtext.h), or an
// accessibility client is about. Setting a QLineEdit's text lays it out and tells its whole
// machinery; the value boxes get a new text with every reply. Read the box with shownText();
// text() is the QLineEdit's, which may be behind.
#pragma once

#include "ui/deferredtext.h"
#include "ui/panelcachestyle.h"

#include <QBrush>
#include <QImage>
#include <QLineEdit>

#include <optional>

class QPainter;
class QStyle;
class QStyleOptionFrame;

class TextBox : public QLineEdit
{
    Q_OBJECT

public:
    explicit TextBox(const QString& text, QWidget* parent = nullptr);

    void replaceText(const QString& text);
    QString shownText() const { return m_text.behind ? m_text.shown : text(); }
    // Brings the QLineEdit up to the shown text now.
    void syncText();

    // For a box that lies on nothing but its container's plain filled ground: the box paints
    // that ground under its rounded corners itself, so a change of its text repaints the box
    // alone and not the container beneath it.
    void setPaintsContainerGround(bool on);

signals:
    // The shown text changed, whether or not the QLineEdit holds it yet.
    void shownTextChanged();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Everything the container's ground and the box's panel look like depends on.
    struct GroundKey
    {
        PanelLook panel;
        QBrush ground;
        const QStyle* style = nullptr;
        bool operator==(const GroundKey&) const = default;
    };

    // Where the tiles put the top left of `text`'s line inside `contents` (the panel's text
    // rectangle), if the text is drawn from them and fits unscrolled.
    std::optional<QPoint> tiledLine(const QString& text, const QStyleOptionFrame& panel,
                                    QRect& contents) const;
    void paintGround(QPainter& painter, const QPaintEvent* event) const;
    void paintByQt(QPaintEvent* event);
    // The ground and the panel in one opaque picture, drawn once per look.
    const QImage& groundPicture(const QStyleOptionFrame& panel, const QBrush& ground);

    DeferredText m_text{[this] { syncText(); }};
    bool m_paintsGround = false;
    QImage m_groundPicture;
    GroundKey m_groundKey;
};
