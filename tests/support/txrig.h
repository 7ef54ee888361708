// The transactions on a fake form and a fake serial control, with the port open, CommOK set and
// the control's events going to the reply handler: the fixture of the handler suites.
#pragma once

#include "fakeform.h"
#include "fakeserial.h"
#include "transactions/transactions.h"

#include <QString>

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
