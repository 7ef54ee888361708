#include "ui/menubar.h"

#include <QAction>
#include <QActionEvent>
#include <QMenu>

MenuBar::MenuBar(QWidget* parent) : QMenuBar(parent)
{
    setObjectName(QStringLiteral("menuBar"));
    // Inside the window on every platform, so the client area below it is the same everywhere.
    setNativeMenuBar(false);

    m_tools = addMenu(QStringLiteral("工具(&T)"));
    m_tools->setObjectName(QStringLiteral("menuTools"));
    m_monitor = m_tools->addAction(QStringLiteral("通信监视(&M)"));
    m_monitor->setObjectName(QStringLiteral("actMonitor"));
    m_monitor->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));

    m_trend = m_tools->addAction(QStringLiteral("数据曲线"));
    m_trend->setObjectName(QStringLiteral("actTrend"));
    m_trend->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));

    m_search = m_tools->addAction(QStringLiteral("搜索设备"));
    m_search->setObjectName(QStringLiteral("actSearch"));

    m_help = addMenu(QStringLiteral("帮助(&H)"));
    m_help->setObjectName(QStringLiteral("menuHelp"));

    for (QMenu* menu : {m_tools, m_help}) {
        menu->installEventFilter(this);
        showIfFilled(menu);
    }

    // The port's own settings close the tools, after the windows.
    m_tools->addSeparator();
    m_advancedPort = m_tools->addAction(QStringLiteral("串口高级设置"));
    m_advancedPort->setObjectName(QStringLiteral("actAdvancedPort"));
}

bool MenuBar::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ActionAdded || event->type() == QEvent::ActionRemoved) {
        if (auto* menu = qobject_cast<QMenu*>(watched))
            showIfFilled(menu);
    }
    return QMenuBar::eventFilter(watched, event);
}

void MenuBar::showIfFilled(QMenu* menu)
{
    menu->menuAction()->setVisible(!menu->actions().isEmpty());
}
