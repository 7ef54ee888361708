/*
 * Builds the tool's window through ToolStart, then keeps it for as long as the ToolWindow lives.
 * Controls are looked up by object name on each call, and the free functions drain events and
 * watch what a reply changes.
 */
#include "toolwindow.h"

#include "toolstart.h"

#include <QCoreApplication>

void useOffscreenPlatform()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

void settleWindow()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
}

ToolWindow::ToolWindow(const std::filesystem::path& programDir)
{
    ToolStart start;
    start.create(programDir);
    start.show();
    // The local ToolStart ends with this constructor and would delete the window if it still owned
    // it.
    m_window.reset(start.release());
}

ToolWindow::~ToolWindow() = default;

QAbstractButton* ToolWindow::button(const char* name) const
{
    return m_window->findChild<QAbstractButton*>(QString::fromLatin1(name));
}

QLineEdit* ToolWindow::lineEdit(const char* name) const
{
    return m_window->findChild<QLineEdit*>(QString::fromLatin1(name));
}

QTimer* ToolWindow::timer(const char* name) const
{
    return m_window->findChild<QTimer*>(QString::fromLatin1(name));
}

std::vector<QWidget*> replyWidgets(const ToolWindow& window)
{
    std::vector<QWidget*> widgets;
    // A name that is not found leaves a nullptr at its place in the list.
    for (const char* name :
         {"lblErrCounter", "txtState", "txtValue(0)", "txtValue(1)", "imgConnected"})
        widgets.push_back(window.widget()->findChild<QWidget*>(QString::fromLatin1(name)));
    return widgets;
}

void countWholeReplies(QPlainTextEdit& state, long& replies)
{
    QObject::connect(&state, &QPlainTextEdit::textChanged, &state, [&state, &replies] {
        const QString text = state.toPlainText();
        // Each byte shows as a space and two hex digits, so nine bytes make 27 characters; a
        // partly received reply is shorter and is not counted.
        if (text.size() == 27 && text.startsWith(QLatin1String(" 01 03 04 ")))
            ++replies;
    });
}
