#include "ui/windowhelp.h"

#include "transactions/lineexplain.h"
#include "ui/mainwindow.h"
#include "ui/portlistdelegate.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

QString explained(const QString& text, std::string (*explain)(std::span<const std::uint8_t>))
{
    const auto bytes = bytesOfHexText(text.toStdString());
    if (!bytes || bytes->empty())
        return {};
    return QString::fromStdString(explain(*bytes));
}

// Keeps the port list's story current: the devices are looked at again whenever the popup
// opens or the list's tooltip is asked for, since adapters come and go while the tool runs.
class PortListWatcher : public QObject
{
public:
    PortListWatcher(MainWindow& window, QComboBox* list, PortListDelegate* rows)
        : QObject(list), m_window(window), m_list(list), m_view(list->view()), m_rows(rows)
    {
        list->installEventFilter(this);
        list->view()->installEventFilter(this);
        connect(list, &QComboBox::activated, this, &PortListWatcher::updateToolTip);
        connect(list->lineEdit(), &QLineEdit::textEdited, this, &PortListWatcher::updateToolTip);
        updateToolTip();
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only pointers are compared: events still come while the list is being destroyed.
        const bool popupOpens = watched == m_view && event->type() == QEvent::Show;
        const bool askedForTip = watched == m_list && event->type() == QEvent::ToolTip;
        if (popupOpens || askedForTip) {
            m_rows->refresh();
            updateToolTip();
        }
        return false;
    }

    void updateToolTip()
    {
        const PortDescription* d = m_rows->port(m_window.selectedPortEntry());
        m_list->setToolTip(d ? QString::fromStdString(portToolTip(*d))
                             : QStringLiteral("没有选中的端口：请从列表中选择一个端口"));
    }

private:
    MainWindow& m_window;
    QComboBox* m_list;
    QObject* m_view;
    PortListDelegate* m_rows;
};

} // namespace

QString replyToolTip(const QString& txtStateText)
{
    return explained(txtStateText, explainReply);
}

QString requestToolTip(const QString& txtCommandText)
{
    return explained(txtCommandText, describeRequest);
}

void installWindowHelp(MainWindow& window, const std::filesystem::path& programDir)
{
    if (auto* list = qobject_cast<QComboBox*>(window.control("Combo1")))
        new PortListWatcher(window, list, new PortListDelegate(list, programDir));
    if (auto* reply = qobject_cast<QPlainTextEdit*>(window.control("txtState")))
        QObject::connect(reply, &QPlainTextEdit::textChanged, reply,
                         [reply] { reply->setToolTip(replyToolTip(reply->toPlainText())); });
    if (auto* request = qobject_cast<QLineEdit*>(window.control("txtCommand")))
        QObject::connect(request, &QLineEdit::textChanged, request,
                         [request](const QString& t) { request->setToolTip(requestToolTip(t)); });
}
