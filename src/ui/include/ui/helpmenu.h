// The entries of the 帮助(H) menu: 使用说明 (F1) opens the user guide in its own window, 关于
// shows what this build is (version, Qt's version, build date) and the folder that holds
// comm.set. Both only show; neither touches the port, a field or a counter of the main window.
#pragma once

#include <QString>

#include <filesystem>

class QMenu;
class QWidget;

// Adds the two entries, named actGuide and actAbout, to help; their windows belong to window.
void addHelpEntries(QMenu* help, QWidget* window, const std::filesystem::path& programDir);

// The lines of the 关于 box.
QString aboutText(const std::filesystem::path& programDir);
