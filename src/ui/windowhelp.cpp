#include "ui/windowhelp.h"

#include "transactions/lineexplain.h"
#include "ui/portlistdelegate.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAccessible>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <functional>
#include <utility>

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

// A control's tooltip for the text it shows, made when the tooltip is asked for: explaining
// every reply of a poll as it came cost more than showing it. While an accessibility client
// may read the tooltip as the control's description, it is made at once.
class TextToolTip : public QObject, private QAccessible::ActivationObserver
{
public:
    TextToolTip(QWidget* control, std::function<QString()> make)
        : QObject(control), m_control(control), m_make(std::move(make))
    {
        control->installEventFilter(this);
        // A scroll area's viewport hands the tooltip event to the area past its filters.
        if (auto* area = qobject_cast<QAbstractScrollArea*>(control)) {
            m_viewport = area->viewport();
            m_viewport->installEventFilter(this);
        }
        QAccessible::installActivationObserver(this);
        update();
    }
    ~TextToolTip() override { QAccessible::removeActivationObserver(this); }

    void textChanged()
    {
        m_stale = true;
        if (QAccessible::isActive())
            update();
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if ((watched == m_control || watched == m_viewport) && event->type() == QEvent::ToolTip &&
            m_stale)
            update();
        return false;
    }

private:
    void accessibilityActiveChanged(bool active) override
    {
        if (active && m_stale)
            update();
    }
    void update()
    {
        m_stale = false;
        m_control->setToolTip(m_make());
    }

    QWidget* m_control;
    QWidget* m_viewport = nullptr;
    std::function<QString()> m_make;
    bool m_stale = false;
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
                       const std::filesystem::path& settingsDir)
{
    if (QComboBox* list = controls.portList)
        new PortListWatcher(ports, list, new PortListDelegate(list, settingsDir));
    if (QPlainTextEdit* reply = controls.reply) {
        auto* tip = new TextToolTip(reply, [reply] { return replyToolTip(reply->toPlainText()); });
        QObject::connect(reply, &QPlainTextEdit::textChanged, tip, &TextToolTip::textChanged);
    }
    if (QLineEdit* request = controls.request) {
        auto* tip = new TextToolTip(request, [request] { return requestToolTip(request->text()); });
        QObject::connect(request, &QLineEdit::textChanged, tip, &TextToolTip::textChanged);
    }
}
