// The entries of the 帮助(H) menu: 使用说明 (F1) opens the user guide in its own window, 关于
// shows what this build is (version, Qt's version, build date) and the folder that holds
// comm.set in use (the program's own, or the user's configuration folder). Both only show; neither
// touches the port, a field or a counter of the main window.
#pragma once

#include <QString>

#include <filesystem>

class QMenu;
class QWidget;

// Adds the two entries, named actGuide and actAbout, to help; their windows belong to window.
// The guide is looked for from programDir; settingsDir is the folder of comm.set in use.
void addHelpEntries(QMenu* help, QWidget* window, const std::filesystem::path& programDir,
                    const std::filesystem::path& settingsDir);

// The lines of the 关于 box, for comm.set in settingsDir.
QString aboutText(const std::filesystem::path& settingsDir);
