// The 帮助(H) menu: 使用说明 (F1) opens the user guide in its own window, 关于 shows what this
// build is (version, Qt's version, build date) and the folder that holds comm.set. Both only
// show; neither touches the port, a field or a counter of the main window.
#pragma once

#include <QString>

#include <filesystem>

class QMenu;
class QWidget;

// The menu, owned by window; its actions are named actGuide and actAbout.
QMenu* createHelpMenu(QWidget* window, const std::filesystem::path& programDir);

// The lines of the 关于 box.
QString aboutText(const std::filesystem::path& programDir);
