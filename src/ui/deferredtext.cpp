#include "ui/deferredtext.h"

#include <utility>

bool eventLeavesTextAlone(QEvent::Type type)
{
    // Everything not listed counts: a new kind of event costs a sync, never a wrong text.
    switch (type) {
    case QEvent::Paint:
    case QEvent::UpdateRequest:
    case QEvent::UpdateLater:
    case QEvent::Move:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
    case QEvent::Polish:
    case QEvent::PolishRequest:
    case QEvent::ChildAdded:
    case QEvent::ChildPolished:
    case QEvent::ChildRemoved:
    case QEvent::LayoutRequest:
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::HoverEnter:
    case QEvent::HoverLeave:
    case QEvent::HoverMove:
    case QEvent::ToolTip:
    case QEvent::ToolTipChange:
    case QEvent::StatusTip:
    case QEvent::ZOrderChange:
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
    case QEvent::ActivationChange:
    case QEvent::PaletteChange:
    case QEvent::ApplicationPaletteChange:
    case QEvent::DynamicPropertyChange:
    case QEvent::MetaCall:
    case QEvent::Timer:
    case QEvent::DeferredDelete:
    case QEvent::WinIdChange:
    case QEvent::PlatformSurface:
        return true;
    default:
        return false;
    }
}

DeferredText::DeferredText(std::function<void()> sync) : m_sync(std::move(sync))
{
    QAccessible::installActivationObserver(this);
}

DeferredText::~DeferredText()
{
    QAccessible::removeActivationObserver(this);
}

void DeferredText::accessibilityActiveChanged(bool active)
{
    m_clientActive = active;
    if (active)
        m_sync();
}
