// The window's controls as data: one row per control with its name, kind, container, caption
// or initial text, place and look, in twips, in the order the window creates them. A later row
// lies in front of an earlier one in the same container, except that labels, lines and lamp
// pictures always lie beneath the boxes, buttons and lists. A container's row comes before its
// children's. Nothing here knows Qt; mainwindow.cpp turns the rows into widgets.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

enum class ControlKind : std::uint8_t
{
    Frame,            // a captioned frame; its children are placed from its outer corner
    Label,            // a caption; wraps at word boundaries, text at the top
    TextBox,          // one-line text box
    MultiLineTextBox, // several lines, vertical scroll bar
    Button,
    ComboBox, // drop-down list with an editable text field
    Picture,  // a picture area that clips its children
    Image,    // a lamp picture, scaled to its rectangle
    Line,     // left, top, width, height hold the two end points x1, y1, x2, y2
};

enum class TextColour : std::uint8_t
{
    Default,
    Black,
    Red,
};

enum class FontFace : std::uint8_t
{
    Default,
    SongBold14,  // "宋体" 14.25 pt bold: the polling buttons
    SansSerif18, // "MS Sans Serif" 18 pt: the unit labels
    Song15,      // "宋体" 15 pt: the value boxes
};

enum class LampPicture : std::uint8_t
{
    None,
    Green,
    Yellow,
    Red,
};

enum class Background : std::uint8_t
{
    Window,      // the window's grey, (224, 224, 224)
    Transparent, // a label that shows its container through
    System,      // a label that keeps the style's own background
};

struct ControlLook
{
    TextColour colour = TextColour::Default;
    FontFace font = FontFace::Default;
    bool centred = false;
    std::string_view toolTip{};
    Background background = Background::Window; // labels and picture areas only
    bool border = false;                        // picture areas only
    bool disabled = false;
    LampPicture picture = LampPicture::None;
};

struct ControlRow
{
    std::string_view name; // the objectName: "txtValue(2)"
    ControlKind kind;
    std::string_view container; // empty: the window itself
    std::string_view text;      // caption or initial text
    int left;                   // twips, from the container's outer top-left corner
    int top;
    int width;
    int height;
    ControlLook look{};
};

// The window's client area in twips.
inline constexpr int kClientWidthTwips = 12900;
inline constexpr int kClientHeightTwips = 7335;

inline constexpr int kTwipsPerPixel = 15;

// Twips to device-independent pixels, rounded to the nearest pixel.
constexpr int twipsToPixels(int twips)
{
    return twips >= 0 ? (twips + kTwipsPerPixel / 2) / kTwipsPerPixel
                      : -((-twips + kTwipsPerPixel / 2) / kTwipsPerPixel);
}

std::span<const ControlRow> controlTable();

// The caption or initial text of the control of that name; empty when there is none.
std::string_view controlText(std::string_view name);
