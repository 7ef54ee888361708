// For text boxes that show a text before their Qt widget takes it. eventLeavesTextAlone() tells
// the events after which the widget may look at, select, edit or lay out its text again, so it
// must hold the shown text first; painting, hovering, tooltips, moves and the like leave it
// alone. DeferredText is what such a box keeps: the shown text, whether the widget is behind it,
// and whether an accessibility client may read the widget, in which case every text goes to it
// at once (and a client that arrives brings the widget up to date).
#pragma once

#include <QAccessible>
#include <QEvent>
#include <QString>

#include <functional>

bool eventLeavesTextAlone(QEvent::Type type);

class DeferredText : private QAccessible::ActivationObserver
{
public:
    // `sync` brings the widget up to `shown` (and clears `behind`).
    explicit DeferredText(std::function<void()> sync);
    ~DeferredText() override;
    DeferredText(const DeferredText&) = delete;
    DeferredText& operator=(const DeferredText&) = delete;

    bool readByClient() const { return QAccessible::isActive() || m_clientActive; }
    // From the widget's event handlers, before the widget sees `type`.
    void beforeEvent(QEvent::Type type)
    {
        if (behind && !eventLeavesTextAlone(type))
            m_sync();
    }

    QString shown;
    // `shown` is not yet the widget's text.
    bool behind = false;
    // The widget is taking `shown`: its own change signal is not a new text.
    bool syncing = false;

private:
    void accessibilityActiveChanged(bool active) override;

    std::function<void()> m_sync;
    // As the platform's accessibility last told its observers.
    bool m_clientActive = false;
};
