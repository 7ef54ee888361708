// Help the window gives beyond its own texts: beside each port entry the device it opens here
// (popup rows and the port list's tooltip), and tooltips that explain the last reply and name
// the last request, made when they are asked for. Only tooltips and the popup's painting are added;
// no text, entry, selection or frame of the window changes.
#pragma once

#include "serial/portform.h"

#include <QString>

#include <filesystem>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;

// The controls that get the help; ports tells which port entry is selected.
struct HelpedControls
{
    QComboBox* portList = nullptr;   // Combo1
    QPlainTextEdit* reply = nullptr; // txtState
    QLineEdit* request = nullptr;    // txtCommand
};

void installWindowHelp(const HelpedControls& controls, const PortForm& ports,
                       const std::filesystem::path& settingsDir);

// The tooltips of txtState and txtCommand for the texts they show; empty for an empty text or
// one that is not hexadecimal groups.
QString replyToolTip(const QString& txtStateText);
QString requestToolTip(const QString& txtCommandText);
