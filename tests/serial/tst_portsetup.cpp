// Port selection, save and start-up restore against the recording fake serial control and a
// form that only holds the two selections: the order of the calls on the control, what ends up
// in comm.set, and the messages shown.
#include "serial/portsetup.h"

#include "fakeserial.h"

#include <QTemporaryDir>
#include <QTest>

#include <fstream>

namespace {

// One showMessage call. The texts are owned copies, because the views passed in need not outlive
// the call.
struct Shown
{
    std::string text;
    MessageIcon icon = MessageIcon::None;
    std::string title;
};

// The two selections are plain fields used both ways: a test sets them as the user's choice, and
// PortSetup changes them through selectPortEntry and selectRateEntry, after which the test reads
// them as results.
class FakePortForm : public PortForm
{
public:
    int selectedPortEntry() const override { return port; }
    int selectedRateEntry() const override { return rate; }
    void selectPortEntry(int index) override { port = index; }
    void selectRateEntry(int index) override { rate = index; }
    void showMessage(std::string_view text, MessageIcon icon, std::string_view title) override
    {
        messages.push_back({std::string(text), icon, std::string(title)});
    }

    int port = kNoEntry; // the lists start with their initial texts, no entry selected
    int rate = kNoEntry;
    std::vector<Shown> messages;
};

using Calls = std::vector<std::string>;

// What follows the port and settings on the control when an open is tried, in this order. The
// calls are recorded even if the device is missing; they are absent if the old port would not
// close.
const Calls kOpenCalls = {"PortOpen=true", "RThreshold=1", "InputMode=Binary"};

// Takes the left list by value, so joining never changes a shared constant such as kOpenCalls.
Calls operator+(Calls a, const Calls& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Binary mode keeps "\r\n" as written, and truncating replaces whatever the file held.
void writeRaw(const std::filesystem::path& file, const std::string& bytes)
{
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// A file that cannot be opened reads as empty text, so tests that care about a missing file ask
// exists instead.
std::string readRaw(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

// PortSetup works between three things the tests can see: the recording control, the form and the
// link state. A test sets these up, calls one entry point and then compares the calls, the state,
// the messages and the file.
class TestPortSetup : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_tmp;
    std::filesystem::path m_file;
    FakeSerial m_serial;
    FakePortForm m_form;
    LinkState m_link;
    // Works on the members above, so it is declared after them and destroyed before them.
    std::unique_ptr<PortSetup> m_setup;

    // Replaces the setup with one that stores to another file, for the tests whose path cannot be
    // written; the fakes stay the same.
    void makeSetup(const std::filesystem::path& file)
    {
        m_setup = std::make_unique<PortSetup>(m_serial, m_form, m_link, file);
    }

private slots:
    // Gives each row a clean start, as the temporary directory and the members are shared by the
    // whole run.
    void init()
    {
        QVERIFY(m_tmp.isValid());
        m_file = std::filesystem::path(m_tmp.path().toStdString()) / "comm.set";
        // Removes a directory as well as a file, which is needed after the test that puts a
        // directory in place of comm.set; a missing path is no error.
        std::filesystem::remove_all(m_file);
        // Assigning a new value keeps the object at its address and clears the recorded calls and
        // flags in one go.
        m_serial = FakeSerial{};
        m_form = FakePortForm{};
        m_link = LinkState{};
        makeSetup(m_file);
    }

    // Port selection.

    void shouldReopenOnSelectedPortAtCommRate_data()
    {
        QTest::addColumn<bool>("wasOpen");
        QTest::newRow("port was closed") << false;
        QTest::newRow("port was open") << true;
    }
    void shouldReopenOnSelectedPortAtCommRate()
    {
        QFETCH(bool, wasOpen);
        // Set directly on the fake, so that no call is recorded for it.
        m_serial.open = wasOpen;
        m_link.CommRate = 14400;
        // Entries count from 0 and ports from 1, so entry 2 is port 3.
        m_form.port = 2;
        m_form.rate = 3; // chosen but not saved: the port still opens at CommRate
        m_setup->portSelected();

        // An open port has to be closed before the control takes another port number; a closed one
        // is not closed again.
        const Calls closeFirst = wasOpen ? Calls{"PortOpen=false"} : Calls{};
        // The extra parentheses are needed: the commas inside the braces would otherwise split the
        // macro's arguments.
        QCOMPARE(m_serial.calls,
                 (closeFirst + Calls{"CommPort=3", "Settings=14400,N,8,1"} + kOpenCalls));
        QVERIFY(m_serial.open);
        QCOMPARE(m_serial.settings, std::string("14400,N,8,1"));
        QCOMPARE(m_link.CommNum, 3);
        QCOMPARE(m_link.CommRate, 14400);
        QVERIFY(m_link.CommOK);
        QVERIFY(m_form.messages.empty());
        // Choosing a port takes effect at once but is not stored; writing the file is left to
        // save.
        QVERIFY(!std::filesystem::exists(m_file));
    }

    // The form still has no entry from init. The open port is closed before the selection is
    // looked at, so it ends up closed although nothing was chosen, and CommNum keeps its old
    // value.
    void shouldAskForAPortWhenNoneIsSelected()
    {
        m_serial.open = true;
        m_link.CommNum = 5;
        m_setup->portSelected();
        QCOMPARE(m_serial.calls, (Calls{"PortOpen=false"}));
        QVERIFY(!m_serial.open);
        QCOMPARE(m_form.messages.size(), std::size_t{1});
        QCOMPARE(m_form.messages[0].text, std::string("请选择端口"));
        QCOMPARE(m_form.messages[0].icon, MessageIcon::None);
        QCOMPARE(m_form.messages[0].title, std::string()); // the application's title
        QCOMPARE(m_link.CommNum, 5);
        QVERIFY(!m_link.CommOK);
    }

    // CommOK says that the old port was out of the way and the opening steps were run, not that
    // the device is open. Code that needs an open port must ask the control.
    void shouldSetCommOKEvenWhenThePortCannotOpen()
    {
        m_serial.deviceMissing = true;
        m_link.CommRate = 9600;
        m_form.port = 6;
        m_setup->portSelected();
        QCOMPARE(m_serial.calls, (Calls{"CommPort=7", "Settings=9600,N,8,1"} + kOpenCalls));
        QVERIFY(!m_serial.open);
        QVERIFY(m_link.CommOK);
        QCOMPARE(m_link.CommNum, 7);
        QVERIFY(m_form.messages.empty());
    }

    void shouldStopWhenThePortWillNotClose()
    {
        // The control refuses the new port while open, so CommNum is the port read back.
        m_serial.open = true;
        // The fake records the request to close but stays open.
        m_serial.stuckOpen = true;
        m_serial.m_port = 2;
        m_link.CommRate = 9600;
        m_form.port = 9;
        m_setup->portSelected();
        // The new port and settings are still sent, then the sequence stops: no open call follows
        // while the old port is held.
        QCOMPARE(m_serial.calls, (Calls{"PortOpen=false", "CommPort=10", "Settings=9600,N,8,1"}));
        // Entry 9 asked for port 10, but the control kept port 2, and CommNum must follow the
        // control.
        QCOMPARE(m_link.CommNum, 2);
        QVERIFY(!m_link.CommOK);
        QVERIFY(m_form.messages.empty());
    }

    // Save.

    void shouldApplyStoreAndConfirm_data()
    {
        QTest::addColumn<int>("rateEntry");
        QTest::addColumn<int>("rate");
        QTest::newRow("4800") << 0 << 4800;
        QTest::newRow("9600") << 1 << 9600;
        QTest::newRow("14400") << 2 << 14400;
        QTest::newRow("19200") << 3 << 19200;
        // With no entry selected the rate falls back to the first one, whatever text was typed.
        QTest::newRow("typed rate text, no entry: first entry") << int(PortForm::kNoEntry) << 4800;
    }
    void shouldApplyStoreAndConfirm()
    {
        QFETCH(int, rateEntry);
        QFETCH(int, rate);
        // The old content differs from what every row expects, so a save that left the file alone
        // would be noticed.
        writeRaw(m_file, "1,19200\r\n");
        m_serial.open = true;
        m_link.CommRate = 9600;
        m_form.port = 2;
        m_form.rate = rateEntry;
        m_setup->save();

        const std::string settings = std::to_string(rate) + ",N,8,1";
        QCOMPARE(m_serial.calls,
                 (Calls{"PortOpen=false", "CommPort=3", "Settings=" + settings} + kOpenCalls));
        QVERIFY(m_serial.open);
        QCOMPARE(m_serial.settings, settings);
        QCOMPARE(m_link.CommNum, 3);
        QCOMPARE(m_link.CommRate, rate);
        QVERIFY(m_link.CommOK);
        // The stored form is port, comma, rate and a CR LF line end, for example "3,9600\r\n".
        QCOMPARE(readRaw(m_file), "3," + std::to_string(rate) + "\r\n");
        QCOMPARE(m_form.messages.size(), std::size_t{1});
        QCOMPARE(m_form.messages[0].text, std::string("串口设置保存成功"));
        QCOMPARE(m_form.messages[0].icon, MessageIcon::None);
        QCOMPARE(m_form.messages[0].title, std::string("系统提示"));
    }

    // Save without a port behaves like the selection without one: it closes the port and asks for
    // a choice. The stored line must survive.
    void shouldNotTouchTheFileWithoutAPort()
    {
        writeRaw(m_file, "4,9600\r\n");
        m_serial.open = true;
        m_form.rate = 0;
        m_setup->save();
        QCOMPARE(m_serial.calls, (Calls{"PortOpen=false"}));
        QVERIFY(!m_serial.open);
        QCOMPARE(m_form.messages.size(), std::size_t{1});
        QCOMPARE(m_form.messages[0].text, std::string("请选择端口"));
        QCOMPARE(m_form.messages[0].title, std::string());
        QCOMPARE(readRaw(m_file), std::string("4,9600\r\n"));
        // The selected rate, entry 0 for 4800, is not taken over either, so CommRate is still the
        // 0 it started with.
        QCOMPARE(m_link.CommRate, 0);
    }

    // The same stuck port that leaves portSelected silent makes save warn, since here the user
    // would otherwise expect the confirmation.
    void shouldWarnWhenThePortStaysOpen()
    {
        writeRaw(m_file, "4,9600\r\n");
        m_serial.open = true;
        m_serial.stuckOpen = true;
        m_serial.m_port = 4;
        m_form.port = 0;
        m_form.rate = 3;
        m_setup->save();
        QCOMPARE(m_serial.calls, (Calls{"PortOpen=false", "CommPort=1", "Settings=19200,N,8,1"}));
        QCOMPARE(m_form.messages.size(), std::size_t{1});
        QCOMPARE(m_form.messages[0].text, std::string("所选的串行端口已被其他设备所使用!"));
        QCOMPARE(m_form.messages[0].icon, MessageIcon::Warning);
        QCOMPARE(m_form.messages[0].title, std::string("系统信息"));
        // Nothing is stored when the port could not be changed, so file and control still agree on
        // port 4.
        QCOMPARE(readRaw(m_file), std::string("4,9600\r\n"));
        QCOMPARE(m_link.CommNum, 4);
        QVERIFY(!m_link.CommOK);
    }

    // Storing depends on the steps having run through and not on the device being there, so
    // settings can be saved for an adapter that is not plugged in. Entry 15 is stored as port 16.
    void shouldStoreAndConfirmWhenThePortCannotOpen()
    {
        m_serial.deviceMissing = true;
        m_form.port = 15;
        m_form.rate = 1;
        m_setup->save();
        QVERIFY(!m_serial.open);
        QVERIFY(m_link.CommOK);
        QCOMPARE(readRaw(m_file), std::string("16,9600\r\n"));
        QCOMPARE(m_form.messages.size(), std::size_t{1});
        QCOMPARE(m_form.messages[0].text, std::string("串口设置保存成功"));
    }

    void shouldWarnInsteadOfConfirmingWhenTheFileCannotBeWritten()
    {
        // A parent path that is a regular file fails for root as for anyone.
        const std::filesystem::path parent = m_file.parent_path() / "notadir";
        writeRaw(parent, "x");
        const std::filesystem::path file = parent / "comm.set";
        // The setup made by init points at the usual file, so it is replaced before the save.
        makeSetup(file);
        m_form.port = 2;
        m_form.rate = 1;
        m_setup->save();

        // The control is set and opened before the file is written. A failed write therefore
        // leaves the new port and rate in use and costs just the stored copy.
        QCOMPARE(m_serial.calls, (Calls{"CommPort=3", "Settings=9600,N,8,1"} + kOpenCalls));
        QVERIFY(m_serial.open);
        QVERIFY(m_link.CommOK);
        QCOMPARE(m_link.CommNum, 3);
        QCOMPARE(m_link.CommRate, 9600);
        QCOMPARE(m_form.messages.size(), std::size_t{1});
        // The message names the full path and gives the reason in brackets.
        QCOMPARE(m_form.messages[0].text,
                 "串口设置保存失败：无法写入 " + file.string() + "（路径中有一项不是文件夹）");
        QCOMPARE(m_form.messages[0].icon, MessageIcon::Warning);
        QCOMPARE(m_form.messages[0].title, std::string("系统信息"));
        QCOMPARE(readRaw(parent), std::string("x"));
    }

    void shouldNameTheLinksTargetWhenItCannotBeWritten()
    {
        // comm.set beside the tool links, relatively, to a file below a regular file.
        const std::filesystem::path parent = m_file.parent_path() / "notadir";
        writeRaw(parent, "x");
        const std::filesystem::path link = m_file.parent_path() / "linked.set";
        // A relative target is resolved from the folder holding the link, not from the working
        // directory, so the message has to show the path below m_file's folder.
        std::filesystem::create_symlink("notadir/comm.set", link);
        makeSetup(link);
        m_form.port = 2;
        m_form.rate = 1;
        m_setup->save();

        QCOMPARE(m_form.messages.size(), std::size_t{1});
        // The target comes first, as the place where writing failed, then the link that led there.
        QCOMPARE(m_form.messages[0].text,
                 "串口设置保存失败：无法写入 " + (parent / "comm.set").string() + "（" +
                     link.string() + " 链接到它）（路径中有一项不是文件夹）");
        QCOMPARE(m_form.messages[0].icon, MessageIcon::Warning);
        // The link must still be a link: saving may not replace it with a plain file.
        QVERIFY(std::filesystem::is_symlink(link));
        QCOMPARE(readRaw(parent), std::string("x"));
    }

    // Start-up restore.

    void shouldRestoreInStepOrder()
    {
        // Restoring has two steps that must run in this order: readStoredSettings fills the link
        // state from the file, and restoreControl brings control and form to that state.
        writeRaw(m_file, "3,19200\r\n");
        m_setup->readStoredSettings();
        QCOMPARE(m_link.CommNum, 3);
        QCOMPARE(m_link.CommRate, 19200);
        // Reading the file does not touch the control.
        QVERIFY(m_serial.calls.empty());

        m_setup->restoreControl();
        // The control's basic set-up comes first, with the stored port and rate already in it but
        // without opening.
        const Calls setUp = {"CommPort=3",      "InputMode=Binary",    "InputLen=0",
                             "InBufferCount=0", "OutBufferCount=0",    "SThreshold=0",
                             "RThreshold=1",    "Settings=19200,N,8,1"};
        // Then the usual port selection runs, so port and settings are sent a second time before
        // the port is opened.
        const Calls selection = Calls{"CommPort=3", "Settings=19200,N,8,1"} + kOpenCalls;
        QCOMPARE(m_serial.calls, (setUp + selection));
        QCOMPARE(m_form.rate, 3);
        QCOMPARE(m_form.port, 2);
        QVERIFY(m_serial.open);
        QCOMPARE(m_serial.rThreshold, 1);
        QCOMPARE(m_serial.inputMode, InputMode::Binary);
        QVERIFY(m_link.CommOK);
    }

    void shouldStartFromAnyFile_data()
    {
        // A null QByteArray and an empty one are different here: the first means no file is made,
        // the second an empty file.
        QTest::addColumn<QByteArray>("content"); // null: no file
        QTest::addColumn<int>("commNum");
        QTest::addColumn<int>("commRate");
        QTest::addColumn<int>("rateEntry");
        QTest::addColumn<int>("portEntry");
        QTest::addColumn<bool>("open");
        QTest::addColumn<bool>("commOK");
        QTest::addColumn<QString>("error"); // the error box's text, or empty for none

        constexpr int none = PortForm::kNoEntry;
        // CommOK starts true, so a row shows whether the restore clears it.
        QTest::newRow("3,9600") << QByteArray("3,9600\r\n") << 3 << 9600 << 1 << 2 << true << true
                                << QString();
        QTest::newRow("16,14400") << QByteArray("16,14400\r\n") << 16 << 14400 << 2 << 15 << true
                                  << true << QString();
        // The port is kept and just the rate is replaced, so CommRate becomes 9600 and matches
        // what the control runs at.
        QTest::newRow("rate 0: opens at 9600")
            << QByteArray("5,0\r\n") << 5 << 9600 << 1 << 4 << true << true << QString();
        QTest::newRow("rate 2400 not listed: runs at it, no rate entry")
            << QByteArray("2,2400\r\n") << 2 << 2400 << none << 1 << true << true << QString();
        // A port outside the list is kept in CommNum, gets no entry and is not opened; the user is
        // told its number.
        QTest::newRow("port 17") << QByteArray("17,9600\r\n") << 17 << 9600 << 1 << none << false
                                 << false << QString("请检查串口端口,串口端口17无法打开!");
        // A 0 that was read from the file counts as a bad port and is reported, while the 0 left
        // by a missing file below is silent and keeps CommOK.
        QTest::newRow("port 0") << QByteArray("0,4800\r\n") << 0 << 4800 << 0 << none << false
                                << false << QString("请检查串口端口,串口端口0无法打开!");
        QTest::newRow("port -3") << QByteArray("-3,9600\r\n") << -3 << 9600 << 1 << none << false
                                 << false << QString("请检查串口端口,串口端口-3无法打开!");
        QTest::newRow("missing: first start")
            << QByteArray() << 0 << 9600 << 1 << none << false << true << QString();
        QTest::newRow("empty") << QByteArray("") << 0 << 9600 << 1 << none << false << true
                               << QString();
        QTest::newRow("garbled") << QByteArray("\x01\xfe,zz") << 0 << 9600 << 1 << none << false
                                 << true << QString();
        // Both numbers are needed. The port 3 is dropped too, and the start is the same as without
        // a file.
        QTest::newRow("one number")
            << QByteArray("3\r\n") << 0 << 9600 << 1 << none << false << true << QString();
        QTest::newRow("rate 70000")
            << QByteArray("3,70000\r\n") << 0 << 9600 << 1 << none << false << true << QString();
        // Unlike port 17, this is treated as an unreadable line: no error box, port 0 and the rate
        // of 9600.
        QTest::newRow("port 40000")
            << QByteArray("40000,9600\r\n") << 0 << 9600 << 1 << none << false << true << QString();
    }
    void shouldStartFromAnyFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, commNum);
        QFETCH(int, commRate);
        QFETCH(int, rateEntry);
        QFETCH(int, portEntry);
        QFETCH(bool, open);
        QFETCH(bool, commOK);
        QFETCH(QString, error);
        // isNull tells the two cases apart; isEmpty would be true for both, and the empty file
        // would never be created.
        if (!content.isNull())
            writeRaw(m_file, content.toStdString());
        m_link.CommOK = true;

        m_setup->readStoredSettings();
        m_setup->restoreControl();

        QCOMPARE(m_link.CommNum, commNum);
        QCOMPARE(m_link.CommRate, commRate);
        // The settings reach the control in every row, also in those where no port is opened.
        QCOMPARE(m_serial.settings, std::to_string(commRate) + ",N,8,1");
        QCOMPARE(m_form.rate, rateEntry);
        QCOMPARE(m_form.port, portEntry);
        QCOMPARE(m_serial.open, open);
        QCOMPARE(m_link.CommOK, commOK);
        if (error.isEmpty()) {
            QVERIFY(m_form.messages.empty());
        } else {
            QCOMPARE(m_form.messages.size(), std::size_t{1});
            QCOMPARE(QString::fromStdString(m_form.messages[0].text), error);
            QCOMPARE(m_form.messages[0].icon, MessageIcon::None);
            QCOMPARE(m_form.messages[0].title, std::string("ORVI系统出错提示"));
        }
        // The restore never writes: a broken or zero-rate file stays until the next save.
        if (content.isNull())
            QVERIFY(!std::filesystem::exists(m_file));
        else
            QCOMPARE(QByteArray::fromStdString(readRaw(m_file)), content);
    }

    // A path that is a directory starts like a missing file, without a message, and the directory
    // is left in place.
    void shouldStartWhenComSetIsADirectory()
    {
        std::filesystem::create_directory(m_file);
        m_setup->readStoredSettings();
        m_setup->restoreControl();
        QCOMPARE(m_link.CommNum, 0);
        QCOMPARE(m_link.CommRate, 9600);
        QVERIFY(!m_serial.open);
        QVERIFY(m_form.messages.empty());
        QVERIFY(std::filesystem::is_directory(m_file));
    }

    // Port 3 is a listed port whose device is absent, so it stays selected and no error box
    // appears, in contrast to port 17.
    void shouldStayQuietWhenTheStoredPortCannotOpen()
    {
        writeRaw(m_file, "3,9600\r\n");
        m_serial.deviceMissing = true;
        m_setup->readStoredSettings();
        m_setup->restoreControl();
        QCOMPARE(m_form.port, 2);
        QVERIFY(!m_serial.open);
        QVERIFY(m_link.CommOK);
        QVERIFY(m_form.messages.empty());
    }

    // The unlisted rate works until the next save. As it has no entry, save falls back to the
    // first one, and the stored rate goes from 2400 to 4800 although the user chose nothing.
    void shouldSave4800AfterUnlistedRateWithoutChoosing()
    {
        writeRaw(m_file, "2,2400\r\n");
        m_setup->readStoredSettings();
        m_setup->restoreControl();
        QCOMPARE(m_serial.settings, std::string("2400,N,8,1"));
        QCOMPARE(m_form.rate, int(PortForm::kNoEntry));

        // Drops the calls of the restore, so the comparison below sees those of save alone.
        m_serial.calls.clear();
        m_setup->save();
        // The port was opened by the restore and its entry selected, hence the close first and the
        // same port 2 again.
        QCOMPARE(m_serial.calls,
                 (Calls{"PortOpen=false", "CommPort=2", "Settings=4800,N,8,1"} + kOpenCalls));
        QCOMPARE(readRaw(m_file), std::string("2,4800\r\n"));
        QCOMPARE(m_link.CommRate, 4800);
    }
};

QTEST_GUILESS_MAIN(TestPortSetup)
#include "tst_portsetup.moc"
