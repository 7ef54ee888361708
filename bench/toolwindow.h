// The tool's real window inside a benchmark: made as main.cpp makes it, with a program
// directory of ours (comm.set and the comN link), shown on the offscreen platform, and the
// controls the benchmarks click and watch found by their names.
#pragma once

#include <QAbstractButton>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <QTimer>
#include <QWidget>

#include <filesystem>
#include <memory>
#include <vector>

class ToolWindow
{
public:
    explicit ToolWindow(const std::filesystem::path& programDir);
    ~ToolWindow();

    QWidget* widget() const { return m_window.get(); }
    // nullptr when the window has no such control.
    QAbstractButton* button(const char* name) const;
    QLineEdit* lineEdit(const char* name) const;
    QTimer* timer(const char* name) const;

private:
    std::unique_ptr<QWidget> m_window;
};

// The widgets a measurement reply changes on the screen (lblErrCounter, txtState, txtValue(0),
// txtValue(1), imgConnected): a reply is painted once all of them are.
std::vector<QWidget*> replyWidgets(const ToolWindow& window);

// Counts into `replies` every whole reply to the default read of two registers that `state`
// (txtState) shows: nine bytes, " 01 03 04 ...".
void countWholeReplies(QPlainTextEdit& state, long& replies);

// Runs what is pending (repaints above all) until the event loop has nothing left to do.
void settleWindow();

// Before the QApplication: the event loop main.cpp chooses, and the offscreen platform unless
// the caller chose one.
void useOffscreenPlatform();
