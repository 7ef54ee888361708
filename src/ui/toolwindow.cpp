#include "ui/toolwindow.h"

#include "ui/menubar.h"

#include <QMenuBar>
#include <QScreen>
#include <QStyle>

ToolWindow::ToolWindow(const std::filesystem::path& programDir, QWidget* parent)
    : QMainWindow(parent), m_main(programDir)
{
    setObjectName(QStringLiteral("toolWindow"));
    setWindowTitle(m_main.windowTitle());
    setWindowIcon(m_main.windowIcon());
    // The border of frmMain: sizeable, a minimize button, no maximize button.
    setWindowFlags(m_main.windowFlags());
    const QSize client = m_main.size();
    setMenuBar(createMenuBar(this, programDir));
    setCentralWidget(&m_main);
    resize(client.width(), client.height() + menuBar()->sizeHint().height());
}

void ToolWindow::centreOnScreen()
{
    const QScreen* screen = this->screen();
    if (screen == nullptr)
        return;
    setGeometry(
        QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), screen->availableGeometry()));
}
