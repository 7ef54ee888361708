#include "ui/menubar.h"

#include "ui/helpmenu.h"

#include <QMenuBar>

QMenuBar* createMenuBar(QWidget* window, const std::filesystem::path& programDir)
{
    auto* bar = new QMenuBar(window);
    bar->setObjectName(QStringLiteral("menuBar"));
    bar->addMenu(createHelpMenu(window, programDir));
    return bar;
}
