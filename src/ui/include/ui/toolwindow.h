// The tool's top-level window as main() shows it: the menu bar above, and below it the main
// window frmMain as the client area, which keeps its size and every control its place. The
// caption, icon and border buttons are frmMain's; closing this window ends the tool.
#pragma once

#include "ui/mainwindow.h"

#include <QMainWindow>

#include <filesystem>

class ToolWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit ToolWindow(const std::filesystem::path& programDir, QWidget* parent = nullptr);

    MainWindow& mainWindow() { return m_main; }

    // Places the window in the middle of its screen.
    void centreOnScreen();

private:
    MainWindow m_main;
};
