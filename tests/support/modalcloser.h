// Closes the modal boxes a test runs into. While it lives, a timer looks every few milliseconds
// for QApplication::activeModalWidget() (which only exists inside the box's exec()), records a
// QMessageBox's text, icon and title, runs an optional hook while the box is still open, and
// closes it: a message box by its default or escape button, any other dialog by reject(), any
// other widget by close(). Arm it before the call that opens the box; the call then returns.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPushButton>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>

class ModalCloser : public QObject
{
public:
    struct Box
    {
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString title;
    };

    explicit ModalCloser(int intervalMs = 5)
    {
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { closeActive(); });
        m_timer.start(intervalMs);
    }

    // Runs with each box before it is closed (e.g. to feed serial bytes while it is open).
    void setWhileOpen(std::function<void(QWidget*)> hook) { m_whileOpen = std::move(hook); }

    const QList<Box>& boxes() const { return m_boxes; }
    int count() const { return static_cast<int>(m_boxes.size()); }
    Box last() const { return m_boxes.isEmpty() ? Box{} : m_boxes.last(); }
    void clear() { m_boxes.clear(); }

private:
    void closeActive()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || modal == m_closing)
            return;
        m_closing = modal;
        auto* box = qobject_cast<QMessageBox*>(modal);
        m_boxes.append(box ? Box{box->text(), box->icon(), box->windowTitle()}
                           : Box{QString(), QMessageBox::NoIcon, modal->windowTitle()});
        if (m_whileOpen)
            m_whileOpen(modal);
        if (box) {
            QAbstractButton* button = box->defaultButton();
            if (button == nullptr)
                button = box->escapeButton();
            if (button == nullptr && !box->buttons().isEmpty())
                button = box->buttons().first();
            if (button != nullptr)
                button->click();
            else
                box->reject();
        } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            dialog->reject();
        } else {
            modal->close();
        }
        m_closing = nullptr;
    }

    QTimer m_timer;
    QList<Box> m_boxes;
    std::function<void(QWidget*)> m_whileOpen;
    QWidget* m_closing = nullptr;
};
