// The transactions on a fake form and a fake serial control, with the port open, CommOK set and
// the control's events going to the reply handler: the fixture of the handler suites.
#pragma once

#include "fakeform.h"
#include "fakeserial.h"
#include "transactions/transactions.h"

#include <QString>
#include <QTest>

#include <functional>
#include <string>
#include <string_view>

struct TxRig
{
    FakeForm form;
    FakeSerial serial;
    LinkState link;
    Transactions tx{form, serial, link};
    TxRig()
    {
        serial.open = true;
        link.CommOK = true;
        serial.setOnComm([this] { tx.OnComm(); });
    }
};

// A message constant as a QString, for table columns.
inline QString q(std::string_view s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// A write clicked with the port closed and CommOK as given: no box and nothing sent, the frame
// shown in txtCommand as expected, the kind recorded, the write's threshold of 6, the red lamp,
// and CommOK as it was.
inline void checkWriteWithPortClosed(bool commOK, const std::function<void(Transactions&)>& click,
                                     const std::string& shown, Kind kind)
{
    TxRig r;
    r.serial.open = false;
    r.link.CommOK = commOK;
    click(r.tx);
    QVERIFY(r.form.messages.empty());
    QVERIFY(r.serial.written.empty());
    QCOMPARE(r.form.text(Field::txtCommand), shown);
    QCOMPARE(r.tx.state().CmdType, kind);
    QCOMPARE(r.serial.rThreshold, std::int16_t(6));
    QCOMPARE(r.form.lamp, Lamp::NotConnected);
    QCOMPARE(r.link.CommOK, commOK);
}
