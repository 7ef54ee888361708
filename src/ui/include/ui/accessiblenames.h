// The names a screen reader or a UI automation tool gives the window's fields: each input field
// after the label beside it, each value box after its quantity. A label that names one field
// becomes that field's buddy; where the label's caption is not the plain name (blanks, a colon,
// a unit, one label for two fields) the field also gets the name itself. Applied by object name
// once the window is built, so it holds whatever widget class a control is made of; no text,
// place or look changes.
#pragma once

#include <string_view>
#include <vector>

class QWidget;

struct AccessibleNameRow
{
    std::string_view field; // the field's object name
    std::string_view label; // the label beside it, empty when none can be its buddy
    std::string_view name;  // the name read out
};

// Every named field of the window, in the order of the control table.
const std::vector<AccessibleNameRow>& accessibleNameTable();

// Gives the fields under window their names; a control the window lacks is passed over.
void applyAccessibleNames(QWidget& window);
