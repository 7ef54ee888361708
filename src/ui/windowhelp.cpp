#include "ui/windowhelp.h"

#include "transactions/lineexplain.h"
#include "ui/plaintextbox.h"
#include "ui/portlistdelegate.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>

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
    PortListWatcher(const PortForm& ports, QComboBox* list, PortListDelegate* rows)
        : QObject(list), m_ports(ports), m_list(list), m_view(list->view()), m_rows(rows)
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
        const PortDescription* d = m_rows->port(m_ports.selectedPortEntry());
        m_list->setToolTip(d ? QString::fromStdString(portToolTip(*d))
                             : QStringLiteral("没有选中的端口：请从列表中选择一个端口"));
    }

private:
    const PortForm& m_ports;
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

void installWindowHelp(const HelpedControls& controls, const PortForm& ports,
                       const std::filesystem::path& programDir)
{
    if (QComboBox* list = controls.portList)
        new PortListWatcher(ports, list, new PortListDelegate(list, programDir));
    if (PlainTextBox* reply = controls.reply)
        QObject::connect(reply, &PlainTextBox::shownTextChanged, reply,
                         [reply] { reply->setToolTip(replyToolTip(reply->shownText())); });
    if (QLineEdit* request = controls.request)
        QObject::connect(request, &QLineEdit::textChanged, request,
                         [request](const QString& t) { request->setToolTip(requestToolTip(t)); });
}
