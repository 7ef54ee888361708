// Every message box the tool can show, driven through the handler that shows it, compared with
// the literal of messagetexts.h: text, icon and title. The expected column never names one of
// the tool's own constants, so two texts swapped inside the tool fail here.
#include "fakeform.h"
#include "fakeserial.h"
#include "messagetexts.h"
#include "serial/portsetup.h"
#include "transactions/transactions.h"
#include "txrig.h"

#include <QTemporaryDir>
#include <QtTest>

#include <fstream>
#include <functional>

namespace {

// What a row does to reach its box.
using Trigger = std::function<void(TxRig&)>;

// Keeps the two list selections in plain fields and records message boxes instead of opening them,
// so a test can arrange a choice and then read back what was shown.
class FakePortForm : public PortForm
{
public:
    int selectedPortEntry() const override { return port; }
    int selectedRateEntry() const override { return rate; }
    void selectPortEntry(int index) override { port = index; }
    void selectRateEntry(int index) override { rate = index; }
    // The arguments are views, so the text and title are copied into owned strings that stay valid
    // after the caller's buffers are gone.
    void showMessage(std::string_view text, MessageIcon icon, std::string_view title) override
    {
        shown.push_back({std::string(text), icon, std::string(title)});
    }
    // Both lists start without a selection. The rows for a missing port rely on this, and the rows
    // that save set port themselves.
    int port = kNoEntry;
    int rate = kNoEntry;
    std::vector<ShownMessage> shown;
};

// The port setup on its own fakes; `prepare` arranges the case, `act` clicks.
using PortTrigger = std::function<void(FakeSerial&, FakePortForm&, PortSetup&)>;

// Builds a trigger that puts one text in a field and then clicks. The lambda captures by value
// because it runs later, in transactionBoxes, when these parameters no longer exist. The text is
// held as a bare pointer, so pass string literals, which live as long as the program.
Trigger typed(Field field, const char* text, void (Transactions::*click)())
{
    return [=](TxRig& r) {
        r.form.set(field, text);
        (r.tx.*click)();
    };
}

} // namespace

// The triggers travel through the data table as column values, so the function types need
// registering just like the icon type.
Q_DECLARE_METATYPE(Trigger)
Q_DECLARE_METATYPE(PortTrigger)
Q_DECLARE_METATYPE(MessageIcon)

class TestMessages : public QObject
{
    Q_OBJECT

private slots:
    // A row changes one thing on a fresh rig and leaves the other fields at their initial texts.
    // With two bad inputs the box would depend on the order of the handler's checks, and the row
    // would no longer pin one text to one cause.
    void transactionBoxes_data()
    {
        QTest::addColumn<Trigger>("trigger");
        QTest::addColumn<QString>("text");
        using T = Transactions;
        // Gives the expected text the exact type of its column; Qt Test stops with an assertion
        // when a row streams a value of another type.
        const auto s = [](const std::string& t) { return QString::fromStdString(t); };

        QTest::newRow("单次 with the port closed") << Trigger([](TxRig& r) {
            r.serial.open = false;
            r.tx.comDoOnceClick();
        }) << s(boxtext::kPortNotOpen);
        QTest::newRow("读出 with the port closed") << Trigger([](TxRig& r) {
            r.serial.open = false;
            r.tx.cmdREADClick(2);
        }) << s(boxtext::kPortNotOpen);
        QTest::newRow("station abc")
            << typed(Field::txtStationID, "abc", &T::comDoOnceClick) << s(boxtext::kBadStation);
        QTest::newRow("function empty")
            << typed(Field::txtFunID, "", &T::comDoOnceClick) << s(boxtext::kBadFunction);
        QTest::newRow("length x") << typed(Field::txtDataLength, "x", &T::comDoOnceClick)
                                  << s(boxtext::kBadLength);
        QTest::newRow("start x") << typed(Field::txtStartID, "x", &T::comDoOnceClick)
                                 << s(boxtext::kBadStart);
        // 8 is a number, unlike the x two rows up, so this row reaches the range text and not the
        // one for unreadable input.
        QTest::newRow("length 8") << typed(Field::txtDataLength, "8", &T::comDoOnceClick)
                                  << s(boxtext::kLengthRange);
        QTest::newRow("interval abc names 100-60000")
            << typed(Field::txtTimerSet, "abc", &T::cmdOneMClick)
            << s(boxtext::kIntervalNotNumeric);
        // The two interval texts name different lower limits, 100 in the row above and 50 here.
        // That difference is expected, so do not merge the constants.
        QTest::newRow("interval 49.9 names 50-60000")
            << typed(Field::txtTimerSet, "49.9", &T::cmdOneMClick) << s(boxtext::kIntervalRange);
        // 65536 is the first value that no longer fits the 16-bit word of a parameter write.
        QTest::newRow("parameter value 65536") << Trigger([](TxRig& r) {
            r.form.set(txtsetValue(1), "65536");
            r.tx.cmdSetClick(1);
        }) << s(boxtext::kBadValue);
        QTest::newRow("old address empty")
            << typed(txtSetID(0), "", &T::cmdChangeIDClick) << s(boxtext::kBadOldAddress);
        QTest::newRow("new address x")
            << typed(txtSetID(1), "x", &T::cmdChangeIDClick) << s(boxtext::kBadNewAddress);
        QTest::newRow("new address 0: no !")
            << typed(txtSetID(1), "0", &T::cmdChangeIDClick) << s(boxtext::kAddressZero);
        // 0 and 36 are both numbers outside the accepted addresses, yet each side has its own
        // text, and they differ by an exclamation mark.
        QTest::newRow("new address 36: with !")
            << typed(txtSetID(1), "36", &T::cmdChangeIDClick) << s(boxtext::kAddressAbove);
        QTest::newRow("计数参数 with the initial texts")
            << Trigger([](TxRig& r) { r.tx.cmdCataluteClick(); }) << s(boxtext::kDivisorZero);
        QTest::newRow("计数参数 with RL empty")
            << typed(Field::txtRL, "", &T::cmdCataluteClick) << s(boxtext::kCalibrationNotNumeric);
        // 1e-320 is a subnormal double: tiny but not zero. It therefore gets past the zero-divisor
        // case of the initial texts and must end in the out-of-range text instead.
        QTest::newRow("计数参数 with RA - RB near zero") << Trigger([](TxRig& r) {
            r.form.set(Field::txtRA, "1e-320");
            r.tx.cmdCataluteClick();
        }) << s(boxtext::kCalibrationOutOfRange);
    }
    // The count is compared before the first message is read. A failing QCOMPARE leaves the
    // function, so an empty list is never indexed, and a second box also fails the row.
    void transactionBoxes()
    {
        QFETCH(Trigger, trigger);
        QFETCH(QString, text);
        TxRig r;
        trigger(r);
        QCOMPARE(r.form.messages.size(), std::size_t(1));
        QCOMPARE(QString::fromStdString(r.form.messages[0].text), text);
        // No icon and the application's title (an empty title asks for it).
        QCOMPARE(r.form.messages[0].icon, MessageIcon::None);
        QCOMPARE(QString::fromStdString(r.form.messages[0].title), QString());
    }

    // Unlike the boxes above, these vary in icon and title, so both are columns here.
    void portBoxes_data()
    {
        QTest::addColumn<PortTrigger>("trigger");
        QTest::addColumn<QString>("text");
        QTest::addColumn<MessageIcon>("icon");
        QTest::addColumn<QString>("title");
        const auto s = [](const std::string& t) { return QString::fromStdString(t); };

        QTest::newRow("port chosen with no entry")
            << PortTrigger([](FakeSerial&, FakePortForm&, PortSetup& p) { p.portSelected(); })
            << s(boxtext::kSelectPort) << MessageIcon::None << QString();
        QTest::newRow("save with no entry")
            << PortTrigger([](FakeSerial&, FakePortForm&, PortSetup& p) { p.save(); })
            << s(boxtext::kSelectPort) << MessageIcon::None << QString();
        // The port is open and the fake is told to keep it that way, so the save runs into a port
        // it cannot free. Among these rows it is the one with a warning icon.
        QTest::newRow("save while the port stays open")
            << PortTrigger([](FakeSerial& serial, FakePortForm& form, PortSetup& p) {
                   form.port = 2;
                   serial.open = true;
                   serial.stuckOpen = true;
                   p.save();
               })
            << s(boxtext::kPortInUse) << MessageIcon::Warning << s(boxtext::kInfoTitle);
        QTest::newRow("save that stores the file")
            << PortTrigger([](FakeSerial&, FakePortForm& form, PortSetup& p) {
                   form.port = 2;
                   p.save();
               })
            << s(boxtext::kSaved) << MessageIcon::None << s(boxtext::kNoticeTitle);
        // The 17 comes from the settings file that portBoxes writes. The stored settings have to
        // be read first, since restoring the control works from them, and the expected text is
        // joined around the number.
        QTest::newRow("start-up with stored port 17")
            << PortTrigger([](FakeSerial&, FakePortForm&, PortSetup& p) {
                   p.readStoredSettings();
                   p.restoreControl();
               })
            << s(boxtext::kStoredPortBefore + "17" + boxtext::kStoredPortAfter) << MessageIcon::None
            << s(boxtext::kErrorTitle);
    }
    // Each row gets its own temporary directory, so a row that saves cannot change the file the
    // next row starts from. The directory is removed when the function ends.
    void portBoxes()
    {
        QFETCH(PortTrigger, trigger);
        QFETCH(QString, text);
        QFETCH(MessageIcon, icon);
        QFETCH(QString, title);
        QTemporaryDir dir;
        const std::filesystem::path file = dir.filePath(QStringLiteral("comm.set")).toStdString();
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before the setup can read it. Binary mode keeps the line end as exactly CR LF
        // on Windows too.
        std::ofstream(file, std::ios::binary) << "17,9600\r\n";
        FakeSerial serial;
        FakePortForm form;
        LinkState link;
        // The setup is declared after the fakes, the link and the file path, so it is destroyed
        // before them.
        PortSetup setup(serial, form, link, file);
        trigger(serial, form, setup);
        QCOMPARE(form.shown.size(), std::size_t(1));
        QCOMPARE(QString::fromStdString(form.shown[0].text), text);
        QCOMPARE(form.shown[0].icon, icon);
        QCOMPARE(QString::fromStdString(form.shown[0].title), title);
    }
};

// Creates a QCoreApplication but no GUI; the forms are fakes, so no window system is needed.
QTEST_GUILESS_MAIN(TestMessages)
#include "tst_messages.moc"
