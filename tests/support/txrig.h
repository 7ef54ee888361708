// The transactions on a fake form and a fake serial control, with the port open, CommOK set and
// the control's events going to the reply handler: the fixture of the handler suites.
#pragma once

#include "fakeform.h"
#include "fakeserial.h"
#include "referenceframes.h"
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

// A single-value read clicked with the request texts given and " 99" in the reply box: no box,
// the one frame sent, threshold and RecLen 7, SingleRead with its index, the frame as a read's
// txtCommand shows it, the reply box emptied and the yellow lamp.
inline void checkSingleRead(const std::function<void(Transactions&)>& click, const QString& station,
                            const QString& function, const QString& start,
                            const std::vector<std::uint8_t>& frame, std::int16_t index)
{
    TxRig r;
    r.form.set(Field::txtStationID, station.toStdString());
    r.form.set(Field::txtFunID, function.toStdString());
    r.form.set(Field::txtStartID, start.toStdString());
    r.form.set(Field::txtState, " 99");
    click(r.tx);
    QVERIFY(r.form.messages.empty());
    QCOMPARE(r.serial.written.size(), std::size_t(1));
    QCOMPARE(r.serial.written[0], frame);
    QCOMPARE(r.serial.rThreshold, std::int16_t(7));
    QCOMPARE(r.tx.state().RecLen, std::int16_t(7));
    QCOMPARE(r.tx.state().CmdType, Kind::SingleRead);
    QCOMPARE(r.tx.state().ParamIndex, index);
    QCOMPARE(r.form.text(Field::txtCommand), reference::patternText(frame));
    QCOMPARE(r.form.text(Field::txtState), std::string());
    QCOMPARE(r.form.lamp, Lamp::Yellow);
}

// A write that went out: no box, the one frame sent, the write's threshold of 6, its kind, the
// frame as a write's txtCommand shows it, the reply box emptied and the green lamp.
inline void checkWriteSent(const TxRig& r, const std::vector<std::uint8_t>& frame, Kind kind)
{
    QVERIFY(r.form.messages.empty());
    QCOMPARE(r.serial.written.size(), std::size_t(1));
    QCOMPARE(r.serial.written[0], frame);
    QCOMPARE(r.serial.rThreshold, std::int16_t(6));
    QCOMPARE(r.tx.state().CmdType, kind);
    QCOMPARE(r.form.text(Field::txtCommand), reference::formatHexText(frame));
    QCOMPARE(r.form.text(Field::txtState), std::string());
    QCOMPARE(r.form.lamp, Lamp::Connected);
}

// A refused click: one box with the message, no icon and the tool's own title; nothing sent and
// no call on the port since callsBefore.
inline void checkRefused(const TxRig& r, const QString& message, std::size_t callsBefore)
{
    QCOMPARE(r.form.messages.size(), std::size_t(1));
    QCOMPARE(q(r.form.messages[0].text), message);
    QCOMPARE(r.form.messages[0].icon, MessageIcon::None);
    QCOMPARE(r.form.messages[0].title, std::string());
    QVERIFY(r.serial.written.empty());
    QCOMPARE(r.serial.calls.size(), callsBefore);
}
