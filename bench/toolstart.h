// The tool's start-up as main.cpp performs it, split so that a probe can watch the window
// between its creation and its first show: create() makes the window for the program's own
// directory, show() shows it.
#pragma once

#include <QWidget>

#include <filesystem>
#include <memory>

class ToolStart
{
public:
    ToolStart();
    ~ToolStart();
    // programDir empty: the directory of the executable, as the tool itself uses.
    QWidget* create(const std::filesystem::path& programDir = {});
    void show();
    // Hands the window over to the caller.
    QWidget* release() { return m_window.release(); }

private:
    std::unique_ptr<QWidget> m_window;
};
