// The transactions on the real Qt serial control with a map-based form whose polling timer
// is a real QTimer: the end-to-end rig for tests that need the line but not the window.
#pragma once

#include "fakeform.h"
#include "qtserial/qtserialcontrol.h"
#include "simprocess.h"
#include "transactions/transactions.h"

#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

namespace e2e {

// A fake form whose polling timer is a real QTimer, so cyclic polling runs in real time.
class TimedForm : public FakeForm
{
public:
    TimedForm() { m_timer.setTimerType(Qt::PreciseTimer); }
    void setTimerInterval(int ms) override
    {
        FakeForm::setTimerInterval(ms);
        m_timer.setInterval(ms);
    }
    void setTimerEnabled(bool on) override
    {
        FakeForm::setTimerEnabled(on);
        if (on)
            m_timer.start();
        else
            m_timer.stop();
    }
    void onTick(std::function<void()> f)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this, f = std::move(f)] {
            if (!m_holdWhile || !m_holdWhile())
                f();
        });
    }
    // A tick that comes due while `busy` says so is held back, and the timer's next one is
    // tried instead: a test whose claim needs every reply uses it to wait for the reply rather
    // than trust that a loaded machine delivers it within one interval.
    void holdTicksWhile(std::function<bool()> busy) { m_holdWhile = std::move(busy); }

private:
    QTimer m_timer;
    std::function<bool()> m_holdWhile;
};

struct Rig
{
    QTemporaryDir dir;
    TimedForm form;
    QtSerialControl port{dir.path().toStdString()};
    LinkState link;
    Transactions tx{form, port, link};

    Rig()
    {
        port.setOnComm([this] { tx.OnComm(); });
        form.onTick([this] { tx.Timer2Tick(); });
    }
    // What a port selection of COM5 does, at 9600.
    bool openCom5()
    {
        port.setCommPort(5);
        port.setSettings("9600,N,8,1");
        const bool opened = port.setPortOpen(true);
        port.setRThreshold(1);
        port.setInputMode(InputMode::Binary);
        link.CommOK = true;
        return opened;
    }
    std::string text(Field f) const { return form.text(f); }
};

// The simulator's counts as "RECEIVED ANSWERED DROPPED", or an empty text.
inline QString simFrameCounts(SimProcess& sim)
{
    QStringList out;
    if (!sim.command(QStringLiteral("frames"), &out) || out.isEmpty())
        return {};
    return out.constLast().mid(QStringLiteral("frames ").size());
}

// The simulator's count of replies sent, or -1.
inline int simFramesAnswered(SimProcess& sim)
{
    QStringList out;
    if (!sim.command(QStringLiteral("frames"), &out) || out.isEmpty())
        return -1;
    const QStringList parts = out.constLast().split(QLatin1Char(' '));
    return parts.size() == 4 ? parts[2].toInt() : -1;
}

} // namespace e2e
