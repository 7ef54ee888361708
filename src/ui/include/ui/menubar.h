// The menu bar above the main window's client area. It holds the 帮助(H) menu (helpmenu.h);
// further menus of the tool join it here. Every entry opens a window of its own or only shows.
#pragma once

#include <filesystem>

class QMenuBar;
class QWidget;

// The bar, owned by window; named menuBar.
QMenuBar* createMenuBar(QWidget* window, const std::filesystem::path& programDir);
