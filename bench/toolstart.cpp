/*
 * Makes the main window and owns it until release(); show() dereferences the stored window, so it
 * belongs after create() and before release().
 */
#include "toolstart.h"

#include "ui/fonts.h"
#include "ui/mainwindow.h"

#include <QApplication>

ToolStart::ToolStart() = default;
ToolStart::~ToolStart() = default;

QWidget* ToolStart::create(const std::filesystem::path& programDir)
{
    // main.cpp's steps, in its order; keep the two in step.
    installFonts(*qApp);
    // Zero stops the text cursor blinking, so an idle field causes no repaints.
    QApplication::setCursorFlashTime(0);
    const std::filesystem::path dir =
        programDir.empty()
            ? std::filesystem::path(QCoreApplication::applicationDirPath().toStdString())
            : programDir;
    auto window = std::make_unique<MainWindow>(dir);
    window->centreOnScreen();
    m_window = std::move(window);
    return m_window.get();
}

void ToolStart::show()
{
    m_window->show();
}
