// qx-guide-shots: the screenshots of the user guide, and a record of what the window showed in
// each case the guide describes. It runs the real window (offscreen) on the simulated sensor,
// as ./run.sh does, clicks through the cases and writes the pictures into the given folder
// (docs/) and the record, one line per observation, to stdout. Usage:
//   qx-guide-shots DOCS_DIR [CHECK_DIR]
// CHECK_DIR, when given, receives pictures of the 使用说明 window and the 关于 box, to look at.
// Every observation is read back from the widgets, never assumed.
#include "demofolder.h"
#include "modalcloser.h"
#include "simprocess.h"
#include "ui/fonts.h"
#include "ui/guidewindow.h"
#include "ui/mainwindow.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTextDocument>

#include <cstdio>
#include <functional>

namespace {

// Shared by the helpers below, which take control names rather than pointers. main() sets all
// three before the first helper runs; find() uses g_window unchecked, so no lookup may come
// earlier. g_window and g_top point to the same window, a local of main().
MainWindow* g_window = nullptr;
QWidget* g_top = nullptr;
QString g_docs;

// Searches the whole widget tree below the window and ends the process with code 1 on an unknown
// name, so callers use the result without a null check.
QWidget* find(const QString& name)
{
    auto* w = g_window->findChild<QWidget*>(name);
    if (w == nullptr) {
        std::fprintf(stderr, "no control %s\n", qPrintable(name));
        std::exit(1);
    }
    return w;
}

// Tries the three text widgets in turn. Another kind of widget gives an empty string, which a
// caller can't tell from an empty field.
QString textOf(const QString& name)
{
    QWidget* w = find(name);
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e->text();
    if (auto* l = qobject_cast<QLabel*>(w))
        return l->text();
    if (auto* p = qobject_cast<QPlainTextEdit*>(w))
        return p->toPlainText();
    return {};
}

// The name must belong to a QLineEdit, as the cast isn't checked.
void setTextOf(const QString& name, const QString& text)
{
    qobject_cast<QLineEdit*>(find(name))->setText(text);
}

QString lamp()
{
    // Qt keeps child widgets in stacking order and raise() moves one to the end of the list, so
    // the last child is the picture in front. A name not known here goes into the record as it is.
    const QObject* front = find("Picture2")->children().constLast();
    const QString name = front->objectName();
    if (name == "imgConnected")
        return "绿";
    if (name == "ImgYellow")
        return "黄";
    if (name == "imgNotConnected")
        return "红";
    return name;
}

void say(const QString& line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// Lets the event loop run for ms: long enough for the simulator to answer on a pty.
void settle(int ms = 300)
{
    // Spends the whole time in slices of 10 ms, even when the reply is already there. That suits
    // the cases where no reply is expected and there is no condition to wait for.
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QTest::qWait(10);
}

// Sends a real press and release, so the button's own signals fire. The reply comes later through
// the event loop, so the cases follow a click with waitFor() or settle().
void click(const QString& name)
{
    QTest::mouseClick(qobject_cast<QPushButton*>(find(name)), Qt::LeftButton);
}

void state(const QString& what)
{
    // The arguments are put in by one arg() call, so a percent sign inside a field's text can't be
    // taken for a later place marker.
    say(QString("%1: 发送命令=[%2] 接收命令=[%3] 灯=%4 计数=%5 / %6 水分=%7 温度=%8")
            .arg(what, textOf("txtCommand"), textOf("txtState"), lamp(), textOf("lblErrCounter"),
                 textOf("lblCounter"), textOf("txtValue(0)"), textOf("txtValue(1)")));
    const QString reqTip = find("txtCommand")->toolTip();
    const QString repTip = find("txtState")->toolTip();
    if (!reqTip.isEmpty())
        say("    发送命令提示: " + QString(reqTip).replace('\n', " | "));
    // An emptied box may still hold the tooltip of its last reply, so the tip is recorded only
    // while there is text. Line breaks become " | " to keep one line per observation.
    if (!repTip.isEmpty() && !textOf("txtState").isEmpty())
        say("    接收命令提示: " + QString(repTip).replace('\n', " | "));
}

void shoot(const QString& control, const QString& file)
{
    // findChild() looks at descendants and can't return the window itself, hence the special name
    // for it.
    QWidget* w = control == "frmMain" ? g_top : find(control);
    const QImage image = w->grab().toImage();
    const QString path = QDir(g_docs).filePath(file);
    if (!image.save(path)) {
        std::fprintf(stderr, "cannot save %s\n", qPrintable(path));
        std::exit(1);
    }
    say("截图 " + file + QString(" %1x%2").arg(image.width()).arg(image.height()));
}

// The lamp frame in its three colours, one above the other, in lamps.png.
QImage g_lamps[3];
// The index is the place in lamps.png from the top: 0 red, 1 yellow, 2 green. main() fills them in
// the order 0, 2, 1, as the cases bring up each colour.
void lampShot(int i)
{
    g_lamps[i] = find("Frame6")->grab().toImage();
}
// Needs all three shots taken. The first one's size sets the spacing, which fits because each is a
// grab of the same frame.
void saveLamps()
{
    const QSize one = g_lamps[0].size();
    QImage all(one.width(), one.height() * 3, QImage::Format_RGB32);
    QPainter painter(&all);
    for (int i = 0; i < 3; ++i)
        painter.drawImage(0, one.height() * i, g_lamps[i]);
    painter.end();
    const QString path = QDir(g_docs).filePath("lamps.png");
    if (!all.save(path))
        std::exit(1);
    say("截图 lamps.png（红、黄、绿）");
}

// Tests the condition first, so it returns at once if that already holds: waiting for text in
// txtState works only if the click has emptied the previous reply. The callers ignore the result,
// and after a timeout the next state() line records whatever the fields hold.
bool waitFor(const std::function<bool()>& done, int ms = 3000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QTest::qWait(5);
    return done();
}

} // namespace

// Returns 2 for wrong usage and 1 when setup or a picture fails. A 0 means the run reached its
// end, not that each case went as expected; that is for the record to show.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    installFonts(app);
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: qx-guide-shots DOCS_DIR [CHECK_DIR]\n");
        return 2;
    }
    g_docs = QString::fromLocal8Bit(argv[1]);

    // Declared before the simulator and the window, so the folder is removed last, after both have
    // been destroyed.
    QTemporaryDir dir;
    SimProcess sim;
    if (!startDemoFolder(dir, sim, {"--fixed"}))
        return 1;

    MainWindow window(dir.path().toStdString());
    g_window = &window;
    g_top = &window;
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    ModalCloser boxes;
    // Reports the last box since the previous call, then clears the list so that the next case
    // can't pick up an old one.
    const auto boxSeen = [&boxes](const QString& what) {
        if (boxes.count() > 0)
            say(what + ": 消息框 [" + boxes.last().text + "] 标题 [" + boxes.last().title + "]");
        else
            say(what + ": 没有消息框");
        boxes.clear();
    };

    state("启动后");
    lampShot(0);

    // One read.
    click("comDoOnce");
    waitFor([] { return !textOf("txtState").isEmpty(); });
    settle(100);
    state("单次");
    lampShot(2);

    // Cyclic reads, then stop.
    setTextOf("txtTimerSet", "200");
    click("cmdOneM");
    state("循环 刚按下");
    settle(1100);
    click("cmdStopOnce");
    // Lets a reply still under way arrive before the counters are recorded.
    settle(300);
    state("循环 约1.1秒后停止");
    shoot("Frame10", "frame-modbus.png");
    shoot("Frame5", "frame-port.png");
    shoot("Frame2", "frame-observe.png");
    shoot("Frame1", "frame-commands.png");
    shoot("frmMain", "window.png");
    setTextOf("txtTimerSet", "1000");

    // Parameters.
    for (int i = 0; i < 4; ++i) {
        click(QString("cmdREAD(%1)").arg(i));
        // Each byte is shown as a space and two hex digits, so 21 characters are a complete reply
        // of 7 bytes, such as " 01 03 02 00 64 B9 AF". Waiting for any text could stop at part of
        // it.
        waitFor([] { return textOf("txtState").size() == 21; });
        settle(50);
        state(QString("读出(%1)").arg(i));
        say(QString("    txtsetValue(%1)=[%2]")
                .arg(i)
                .arg(textOf(QString("txtsetValue(%1)").arg(i))));
        if (i == 3)
            shoot("Frame1", "frame-commands-read.png");
    }
    shoot("Frame7", "frame-parameters.png");
    // Each value is written and then read back, so the record has both the answer to the write and
    // what the sensor then holds.
    for (const char* v : {"1", "4", "5"}) {
        setTextOf("txtsetValue(3)", v);
        click("cmdSet(3)");
        waitFor([] { return !textOf("txtState").isEmpty(); });
        settle(50);
        state(QString("水分最小值 %1 设置").arg(v));
        click("cmdREAD(3)");
        waitFor([] { return textOf("txtState").size() == 21; });
        settle(50);
        state(QString("水分最小值 %1 读出").arg(v));
        say("    txtsetValue(3)=[" + textOf("txtsetValue(3)") + "]");
    }
    // Leaves the parameter at 0 rather than at 5, the last value tried.
    setTextOf("txtsetValue(3)", "0");
    click("cmdSet(3)");
    settle(200);

    // Address.
    setTextOf("txtStationID", "7");
    setTextOf("txtSetID(0)", "9");
    click("cmdReadAdd");
    waitFor([] { return !textOf("txtState").isEmpty(); });
    settle(50);
    state("读地址");
    say("    设备地址=[" + textOf("txtStationID") + "] 将地址=[" + textOf("txtSetID(0)") + "]");
    setTextOf("txtSetID(1)", "3");
    click("cmdChangeID");
    waitFor([] { return !textOf("txtState").isEmpty(); });
    settle(50);
    state("执行 1 改为 3");
    say("    设备地址=[" + textOf("txtStationID") + "] 将地址=[" + textOf("txtSetID(0)") + "]");
    // Back to station 1, which the cases below count on.
    setTextOf("txtSetID(1)", "1");
    click("cmdChangeID");
    waitFor([] { return !textOf("txtState").isEmpty(); });
    settle(50);
    state("执行 3 改为 1");
    shoot("Frame12", "frame-address.png");

    // The general read: the four MODBUS fields as the user may set them.
    const auto generalRead = [](const QString& start, const QString& count, const QString& fn) {
        setTextOf("txtStartID", start);
        setTextOf("txtDataLength", count);
        setTextOf("txtFunID", fn);
        // Zeroed first, so that a value in the record comes from this read and not from the one
        // before.
        setTextOf("txtValue(0)", "0");
        setTextOf("txtValue(1)", "0");
        click("comDoOnce");
        waitFor([] { return !textOf("txtState").isEmpty(); });
        settle(100);
        state(QString("超始地址 %1 数据长度 %2 功能码 %3").arg(start, count, fn));
    };
    generalRead("1", "1", "3");
    generalRead("2", "2", "3");
    generalRead("0", "7", "3");
    generalRead("0", "2", "4");
    // Also puts the fields back to start 0, length 2 and function 3 for the cases that follow.
    generalRead("0", "2", "3");
    setTextOf("txtStartID", "1");
    click("cmdREAD(0)");
    waitFor([] { return textOf("txtState").size() == 21; });
    settle(50);
    state("超始地址 1 读出(0)");
    say("    txtsetValue(0)=[" + textOf("txtsetValue(0)") + "]");
    setTextOf("txtStartID", "0");

    // Faults.
    const auto fault = [&sim](const QString& name) {
        if (!sim.command("fault " + name))
            say("simulator refused fault " + name);
    };
    fault("exception");
    click("comDoOnce");
    // A measurement read doesn't wait for the five bytes of an exception, so waitFor() on the text
    // could use up its full 3 seconds here.
    settle(500);
    state("异常应答（单次）");
    lampShot(1);
    saveLamps();
    setTextOf("txtsetValue(2)", "100");
    click("cmdSet(2)");
    settle(500);
    state("异常应答（设置）");
    fault("bad-crc");
    click("comDoOnce");
    waitFor([] { return !textOf("txtState").isEmpty(); });
    settle(100);
    state("CRC错误（单次）");
    fault("silence");
    click("comDoOnce");
    settle(500);
    state("无应答（单次）");
    click("cmdSet(2)");
    settle(500);
    state("无应答（设置）");
    fault("short");
    click("comDoOnce");
    settle(500);
    state("少一个字节（单次）");
    fault("extra");
    click("comDoOnce");
    waitFor([] { return !textOf("txtState").isEmpty(); });
    // The wait ends at the first text; this leaves time for the two extra bytes.
    settle(200);
    state("多两个字节（单次）");
    // Cleared before the address changes, so that the missing answer comes from station 2 alone.
    fault("none");
    setTextOf("txtStationID", "2");
    click("comDoOnce");
    settle(500);
    state("设备地址填 2，传感器是 1（单次）");
    setTextOf("txtStationID", "1");
    setTextOf("txtStartID", "9");
    click("comDoOnce");
    settle(500);
    state("超始地址 9（单次）");
    setTextOf("txtStartID", "0");
    click("comDoOnce");
    waitFor([] { return !textOf("txtState").isEmpty(); });
    state("超始地址 0 再单次");

    // Polling while the sensor is silent: the two counters part.
    fault("silence");
    setTextOf("txtTimerSet", "200");
    click("cmdOneM");
    settle(1100);
    click("cmdStopOnce");
    state("循环 无应答 约1.1秒");
    setTextOf("txtTimerSet", "1000");
    fault("none");

    // Input errors.
    setTextOf("txtDataLength", "8");
    click("comDoOnce");
    settle(100);
    boxSeen("数据长度 8 单次");
    // Each bad value is put right before the next case, so the next box can only be about the new
    // one.
    setTextOf("txtDataLength", "2");
    setTextOf("txtTimerSet", "20");
    click("cmdOneM");
    settle(100);
    boxSeen("定时时长 20 循环");
    setTextOf("txtTimerSet", "1000");
    setTextOf("txtsetValue(0)", "6.6");
    click("cmdSet(0)");
    settle(100);
    boxSeen("水分量程缩放系数 6.6 写入");
    setTextOf("txtsetValue(0)", "1.0000");
    setTextOf("txtSetID(1)", "36");
    click("cmdChangeID");
    settle(100);
    boxSeen("将地址 1 改为 36 执行");
    setTextOf("txtSetID(1)", "1");

    // Unplugged: the port closes.
    sim.command("unplug");
    settle(300);
    state("拔出后");
    click("comDoOnce");
    settle(200);
    boxSeen("拔出后 单次");
    state("拔出后 单次");
    sim.command("plug");
    settle(300);
    auto* ports = qobject_cast<QComboBox*>(find("Combo1"));
    // Entries start at COM1, so index 4 is COM5. setCurrentIndex() doesn't emit activated, which
    // Qt keeps for the user's choice, so it is emitted by hand.
    ports->setCurrentIndex(4);
    emit ports->activated(4);
    settle(100);
    boxSeen("插回后在串口号中再选 COM5");
    click("comDoOnce");
    waitFor([] { return !textOf("txtState").isEmpty(); });
    settle(100);
    state("插回后再选 COM5 单次");

    if (argc == 3) {
        const QString check = QString::fromLocal8Bit(argv[2]);
        window.findChild<QAction*>("actGuide")->trigger();
        GuideWindow* guide = window.findChild<GuideWindow*>();
        if (guide == nullptr || !QTest::qWaitForWindowExposed(guide))
            return 1;
        settle(300);
        guide->grab().save(QDir(check).filePath("guide-window.png"));
        // The whole guide as one tall picture, to read every section as the window renders it.
        QTextDocument* document = guide->browser()->document()->clone(guide);
        // Works on a clone, so the guide on screen keeps its layout; the guide window owns it and
        // frees it. The width must be set before the height is asked for, because the height
        // follows from the line breaks at 920.
        document->setTextWidth(920);
        QImage page(920, static_cast<int>(document->size().height()), QImage::Format_RGB32);
        page.fill(Qt::white);
        QPainter painter(&page);
        document->drawContents(&painter);
        painter.end();
        page.save(QDir(check).filePath("guide-full.png"));
        window.findChild<QAction*>("actAbout")->trigger();
        settle(300);
        if (QWidget* about = window.findChild<QWidget*>("aboutBox")) {
            about->grab().save(QDir(check).filePath("about-box.png"));
            say("关于: " + qobject_cast<QMessageBox*>(about)->text().replace('\n', " | "));
        }
        say("检查图在 " + check);
    }
    return 0;
}
