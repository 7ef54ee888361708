// The real window for the fault suites: a throw-away program directory whose comm.set stores
// COM5 at 9600 (COM5 is whatever the test links as "com5" there), the window shown offscreen,
// and what a test does with it as a user would: click a button by its objectName, type into a
// box, choose a list entry with the mouse, read the counters and see which lamp is in front.
// open() stores the connection first (the local port unless a TCP server is given), as the
// window's settings would hold it.
#pragma once

#include "ui/adaptersettings.h"
#include "ui/mainwindow.h"
#include "ui/toolsettings.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <filesystem>
#include <memory>
#include <string>

class WindowRig
{
public:
    WindowRig()
    {
        QFile file(m_dir.filePath(QStringLiteral("comm.set")));
        if (file.open(QIODevice::WriteOnly))
            file.write("5,9600\r\n");
    }

    std::filesystem::path dir() const { return m_dir.path().toStdString(); }
    static Connection tcpTo(quint16 port)
    {
        Connection c;
        c.kind = Connection::Kind::Tcp;
        c.host = "127.0.0.1";
        c.port = port;
        return c;
    }
    QString com5() const { return m_dir.filePath(QStringLiteral("com5")); }

    // Builds the window (its start-up opens COM5, or connects) and shows it; false if it never
    // appeared.
    bool open(const Connection& connection = {})
    {
        {
            QSettings settings = toolSettings();
            saveConnection(settings, connection);
        }
        m_window = std::make_unique<MainWindow>(dir());
        m_window->show();
        return QTest::qWaitForWindowExposed(m_window.get());
    }
    MainWindow& window() { return *m_window; }

    template <typename T = QWidget> T* find(const QString& name) const
    {
        return m_window->findChild<T*>(name);
    }
    void click(const QString& name) { QTest::mouseClick(find(name), Qt::LeftButton); }
    void type(const QString& box, const QString& text)
    {
        find<QLineEdit>(box)->clear();
        QTest::keyClicks(find(box), text);
    }

    // Opens Combo1's list and clicks entry `index` (0 is COM1), as a user chooses a port.
    void choosePort(int index)
    {
        auto* list = find<QComboBox>(QStringLiteral("Combo1"));
        list->showPopup();
        QAbstractItemView* view = list->view();
        const QRect item = view->visualRect(list->model()->index(index, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, item.center());
    }

    // Types the interval and clicks 循环.
    void startPolling(const QString& intervalMs)
    {
        type(QStringLiteral("txtTimerSet"), intervalMs);
        click(QStringLiteral("cmdOneM"));
    }
    QTimer* timer() const { return find<QTimer>(QStringLiteral("Timer2")); }

    std::string text(Field field) const { return m_window->text(field); }
    int counter() const { return std::stoi(text(Field::lblCounter)); }
    int recvCount() const { return m_window->transactions().state().RecvCount; }

    // The objectName of the lamp in front.
    QString frontLamp() const
    {
        auto* picture = find(QStringLiteral("Picture2"));
        QWidget* top =
            picture->childAt(find(QStringLiteral("imgNotConnected"))->geometry().center());
        return top ? top->objectName() : QString();
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<MainWindow> m_window;
};
