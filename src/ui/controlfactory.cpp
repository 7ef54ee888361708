/*
 * Builds one Qt widget from one ControlRow and gives it the look the row asks for. createControl
 * calls makeWidget, which picks a maker by the row's kind. The maker returns a Made record saying
 * whether the widget paints its background and which palette role colours its text. createControl
 * then applies place, background, font, colour, tool tip and enabled state in one way for all
 * kinds. Every widget is created with the container as its parent, which therefore owns it.
 */
#include "ui/controlfactory.h"

#include "ui/framebox.h"
#include "ui/linewidget.h"
#include "ui/pictures.h"

#include <QComboBox>
#include <QFont>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

const QColor kRed(255, 0, 0);
const QColor kBlackText(0, 0, 0);

// A new widget of one kind, with what the common look needs to know of it.
struct Made
{
    // The defaults suit a widget that paints no background and draws with WindowText; makers
    // override what differs.
    QWidget* widget = nullptr;
    bool fillsBackground = false;
    QPalette::ColorRole textRole = QPalette::WindowText;
};

QString qs(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Default returns the inherited font untouched. The other faces start from a new QFont, so no size
// or weight carries over from the container.
QFont fontOf(FontFace face, const QFont& inherited)
{
    QFont font = inherited;
    switch (face) {
    case FontFace::SongBold14:
        font = QFont(QStringLiteral("宋体"));
        font.setPointSizeF(14.25);
        font.setBold(true);
        break;
    case FontFace::SansSerif18:
        font = QFont(QStringLiteral("MS Sans Serif"));
        font.setPointSizeF(18);
        break;
    case FontFace::Song15:
        font = QFont(QStringLiteral("宋体"));
        font.setPointSizeF(15);
        break;
    case FontFace::Default:
        break;
    }
    return font;
}

Made makeLabel(const ControlRow& row, QWidget* container)
{
    auto* label = new QLabel(container);
    // Plain text keeps Qt from reading characters such as "<" in a caption as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment((row.look.centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop);
    label->setText(qs(row.text));
    // Sets the application's window colour on the label itself, so it does not take the
    // container's.
    if (row.look.background == Background::System)
        setColour(label, QPalette::Window, QGuiApplication::palette().color(QPalette::Window));
    return {label, row.look.background != Background::Transparent};
}

Made makeTextBox(const ControlRow& row, QWidget* container)
{
    auto* edit = new QLineEdit(qs(row.text), container);
    // The | binds tighter than the ?:, so both outcomes centre vertically and only the horizontal
    // place differs.
    edit->setAlignment(row.look.centred ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
    return {edit, false, QPalette::Text};
}

Made makeMultiLineTextBox(const ControlRow& row, QWidget* container)
{
    auto* edit = new QPlainTextEdit(qs(row.text), container);
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab moves on to the next control instead of being typed into the text.
    edit->setTabChangesFocus(true);
    return {edit, false, QPalette::Text};
}

Made makeComboBox(const ControlRow& row, QWidget* container)
{
    auto* combo = new QComboBox(container);
    // Has to come before setEditText, which needs the line edit that an editable box has. The text
    // then need not be an entry of the list.
    combo->setEditable(true);
    combo->setEditText(qs(row.text));
    return {combo, false, QPalette::Text};
}

Made makePicture(const ControlRow& row, QWidget* container)
{
    auto* picture = new QFrame(container);
    if (row.look.border) {
        picture->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        picture->setLineWidth(2);
    }
    return {picture, true};
}

Made makeImage(const ControlRow& row, QWidget* container)
{
    auto* image = new QLabel(container);
    image->setPixmap(lampPixmap(row.look.picture));
    // The picture stretches to the size createControl fixes for the widget.
    image->setScaledContents(true);
    // An opaque ground, so the lamp in front hides the ones behind it.
    return {image, true};
}

Made makeLine(const ControlRow& row, QWidget* container)
{
    // For a line, the row's width and height hold the second end point, not a size.
    return {new LineWidget(QPoint(twipsToPixels(row.left), twipsToPixels(row.top)),
                           QPoint(twipsToPixels(row.width), twipsToPixels(row.height)), container)};
}

Made makeWidget(const ControlRow& row, QWidget* container)
{
    // Without a default case the compiler can warn when a new kind is not handled; such a value
    // ends up as the plain QWidget below.
    switch (row.kind) {
    case ControlKind::Frame:
        return {new FrameBox(qs(row.text), container), true};
    case ControlKind::Label:
        return makeLabel(row, container);
    case ControlKind::TextBox:
        return makeTextBox(row, container);
    case ControlKind::MultiLineTextBox:
        return makeMultiLineTextBox(row, container);
    case ControlKind::Button:
        return {new QPushButton(qs(row.text), container), false, QPalette::ButtonText};
    case ControlKind::ComboBox:
        return makeComboBox(row, container);
    case ControlKind::Picture:
        return makePicture(row, container);
    case ControlKind::Image:
        return makeImage(row, container);
    case ControlKind::Line:
        return makeLine(row, container);
    }
    return {new QWidget(container)};
}

} // namespace

// Changes one role in all colour groups, so the colour also holds while the widget is disabled.
// The other roles are kept.
void setColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

QWidget* createControl(const ControlRow& row, QWidget* container)
{
    const ControlLook& look = row.look;
    const Made made = makeWidget(row, container);
    QWidget* widget = made.widget;
    // A line gets its geometry from its two end points in makeLine; using them here as size and
    // place would misplace it.
    if (row.kind != ControlKind::Line) {
        // A fixed size also spares every later setText a layout request to the container.
        widget->setFixedSize(twipsToPixels(row.width), twipsToPixels(row.height));
        widget->move(twipsToPixels(row.left), twipsToPixels(row.top));
    }
    widget->setAutoFillBackground(made.fillsBackground);
    if (look.font != FontFace::Default)
        widget->setFont(fontOf(look.font, widget->font()));
    // Any other colour value leaves the palette alone. The role comes from the maker because an
    // edit field draws with Text and a button with ButtonText.
    if (look.colour == TextColour::Red)
        setColour(widget, made.textRole, kRed);
    else if (look.colour == TextColour::Black)
        setColour(widget, made.textRole, kBlackText);
    if (!look.toolTip.empty())
        widget->setToolTip(qs(look.toolTip));
    if (look.disabled)
        widget->setEnabled(false);
    return widget;
}
