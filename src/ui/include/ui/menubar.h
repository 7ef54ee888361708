// The main window's menu bar, above its client area (the client area keeps its size and every
// control its place). 工具(T) holds the additions' windows: 通信监视 (Ctrl+M) first, then
// 数据曲线 (Ctrl+T), 搜索设备 and, after a separator, 串口高级设置; 帮助(H) holds 使用说明 (F1) and
// 关于. A menu with no entry yet stays out of the bar. The bar only offers the actions; whoever
// owns a window connects its action's triggered().
#pragma once

#include <QMenuBar>

class QAction;
class QMenu;

class MenuBar : public QMenuBar
{
    Q_OBJECT

public:
    explicit MenuBar(QWidget* parent = nullptr);

    QMenu* toolsMenu() const { return m_tools; }
    QMenu* helpMenu() const { return m_help; }
    // 数据曲线 (Ctrl+T) in 工具.
    QAction* trendAction() const { return m_trend; }
    // 搜索设备 in 工具, objectName "actSearch".
    QAction* searchAction() const { return m_search; }
    // 串口高级设置, after a separator at the foot of 工具, objectName "actAdvancedPort".
    QAction* advancedPortAction() const { return m_advancedPort; }

    // 通信监视, Ctrl+M, objectName "actMonitor".
    QAction* monitorAction() const { return m_monitor; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showIfFilled(QMenu* menu);

    QMenu* m_tools = nullptr;
    QMenu* m_help = nullptr;
    QAction* m_trend = nullptr;
    QAction* m_monitor = nullptr;
    QAction* m_advancedPort = nullptr;
    QAction* m_search = nullptr;
};
