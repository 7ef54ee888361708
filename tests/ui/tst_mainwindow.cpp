// The real window, offscreen, against facts worked out by hand: which controls exist with which
// kind and container, where some of them lie, what the user can reach, how the two lists select,
// and that each event reaches its handler. The stored port 3 is linked to nothing, so it never
// opens and no box appears at start-up.
#include "modalcloser.h"
#include "programdir.h"
#include "ptypair.h"
#include "ui/linewidget.h"
#include "ui/mainwindow.h"
#include "ui/menubar.h"
#include "ui/monitorwindow.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>
#include <QtTest>

#include <map>
#include <memory>
#include <optional>
#include <set>

namespace {

// The title expected of a message box that is given none of its own.
const QString kAppTitle = QStringLiteral("QX7719K传感器工具");
const QString kPortClosedText = QStringLiteral("打开串口出错，请确定串口是否已被占用");

// Builds the object name of an array element: named("cmdREAD", 4) gives "cmdREAD(4)".
QString named(const char* array, int index)
{
    return QStringLiteral("%1(%2)").arg(QLatin1String(array)).arg(index);
}

// Chooses entry `index` the way a user does: open the list and click the entry.
void chooseEntry(QComboBox* list, int index)
{
    // A real click makes the list emit its activated signal, which setCurrentIndex() does not, so
    // handlers tied to the user's choice run. The popup must be open first, for its view to have
    // laid out the entries; the rectangle is in the coordinates of the view's viewport, so the
    // click goes there.
    list->showPopup();
    QAbstractItemView* view = list->view();
    const QRect item = view->visualRect(list->model()->index(index, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, item.center());
}

// The point is in the widget's own coordinates and need not be its centre. grab() paints the
// children too, so the colour is that of whatever lies in front at the point. It works on a window
// not yet shown, and takes one image pixel for one widget pixel.
QColor centrePixel(QWidget* widget, QPoint at)
{
    return widget->grab().toImage().pixelColor(at);
}

// Counts the layout requests that reach a widget.
class LayoutRequests : public QObject
{
public:
    // The filter owns nothing and is not owned by the widget. Qt drops it when this object is
    // destroyed, so it can live on a test's stack. Requests delivered before it was installed are
    // not counted.
    explicit LayoutRequests(QWidget* watched) { watched->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::LayoutRequest)
            ++count;
        // False lets the event go on to the widget, so watching does not change how the widget
        // behaves.
        return false;
    }
};

} // namespace

// Each test slot, and each row of a table, runs between its own init() and cleanup(), so no test
// sees a window another has changed. Most tests never show the window; those that click, type or
// wait for events show it first.
class TestMainWindow : public QObject
{
    Q_OBJECT

private:
    // Members are destroyed in reverse order, so with the folder declared first the window goes
    // before the folder it works in.
    std::unique_ptr<ProgramDir> m_dir;
    std::unique_ptr<MainWindow> m_window;

    // Gives the first descendant with that name and type, or null if there is none, so a control
    // of another type than T also gives null. The overload below takes the name as UTF-8.
    template <class T = QWidget> T* find(const QString& name) const
    {
        return m_window->findChild<T*>(name);
    }
    template <class T = QWidget> T* find(const char* name) const
    {
        return find<T>(QString::fromUtf8(name));
    }

    // Replaces window and folder with new ones. A test may call it again for other settings, as
    // initialTextsWithNoEntrySelected() does, and must then fetch its widget pointers anew.
    void open(const QByteArray& settings)
    {
        // The old window goes before the assignment below destroys its folder.
        m_window.reset();
        m_dir = std::make_unique<ProgramDir>();
        QVERIFY(m_dir->isValid());
        // The settings file and the port link must be in place before the window is built, because
        // the constructor reads the settings and tries the port. The text is port, comma, rate:
        // "3,9600" starts with port 3 at 9600.
        QVERIFY(m_dir->writeSettings(settings));
        QVERIFY(m_dir->linkNowhere(3));
        m_window = std::make_unique<MainWindow>(m_dir->path());
    }

    // The lamps lie on top of each other, and childAt() gives the topmost child at a point. The
    // centre of imgNotConnected, (31, 7), also lies inside imgConnected, so whichever lamp was
    // raised last is found. The point is in the coordinates of Picture2, as geometry() gives it.
    QWidget* frontLamp() const
    {
        auto* picture = find("Picture2");
        return picture->childAt(find("imgNotConnected")->geometry().center());
    }

private slots:
    // The monitor keeps its place in the settings; tests keep theirs apart from the user's.
    void init() { open("3,9600\r\n"); }
    void cleanup()
    {
        m_window.reset();
        m_dir.reset();
    }

    void controlsExistWithKindAndContainer_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("container");
        // The control's name is also the row's name, so a failure tells which control it was.
        // newRow() copies the text, so the temporary bytes may go at the end of the statement.
        const auto row = [](const QString& name, const char* kind, const char* container) {
            QTest::newRow(name.toUtf8().constData())
                << name << QString::fromLatin1(kind) << QString::fromLatin1(container);
        };
        for (const char* frame :
             {"Frame10", "Frame5", "Frame2", "Frame12", "Frame7", "Frame1", "frame3"})
            row(QString::fromLatin1(frame), "QGroupBox", "frmMain");
        row("Label4", "QLabel", "frmMain");
        row("Frame6", "QGroupBox", "Frame2");
        row("PictureShow", "QFrame", "Frame2");
        row("Picture2", "QFrame", "Frame6");
        for (const char* lamp : {"imgConnected", "ImgYellow", "imgNotConnected"})
            row(QString::fromLatin1(lamp), "QLabel", "Picture2");

        // Every control with a handler.
        row("Combo1", "QComboBox", "Frame5");
        row("cmdCom", "QPushButton", "Frame5");
        for (const char* button : {"comDoOnce", "cmdOneM", "cmdStopOnce"})
            row(QString::fromLatin1(button), "QPushButton", "Frame2");
        // Two frames share these arrays: elements 0 to 3 lie in Frame7, 4 and 5 in frame3. The
        // txtsetValue boxes below are split the same way.
        for (int i = 0; i < 6; ++i) {
            row(named("cmdREAD", i), "QPushButton", i < 4 ? "Frame7" : "frame3");
            row(named("cmdSet", i), "QPushButton", i < 4 ? "Frame7" : "frame3");
        }
        row("cmdReadAdd", "QPushButton", "Frame12");
        row("cmdChangeID", "QPushButton", "Frame12");
        // By its name txtRead100 could pass for a text box, but it is a push button.
        for (const char* button : {"cmdRead0", "txtRead100", "cmdCatalute"})
            row(QString::fromLatin1(button), "QPushButton", "frame3");

        // The indexed arrays.
        for (int i = 0; i < 4; ++i) {
            row(named("txtValue", i), "QLineEdit", "PictureShow");
            row(named("lblDanWei", i), "QLabel", "PictureShow");
            row(named("lblsetValue", i), "QLabel", "Frame7");
            row(named("Label8", i), "QLabel", "Frame10");
        }
        row("Label8(4)", "QLabel", "Frame2");
        for (int i = 0; i < 6; ++i)
            row(named("txtsetValue", i), "QLineEdit", i < 4 ? "Frame7" : "frame3");
        row("txtSetID(0)", "QLineEdit", "Frame12");
        row("txtSetID(1)", "QLineEdit", "Frame12");
        // These arrays have gaps in their numbering, so the indices are listed one by one.
        // indexedArraysHaveExactlyTheirElements() checks that no others exist.
        for (int i : {0, 1, 3, 6})
            row(named("Label2", i), "QLabel", "Frame7");
        row("Label2(5)", "QLabel", "frame3");
        row("Label2(7)", "QLabel", "Frame12");
        row("Label2(13)", "QLabel", "Frame12");
        for (int i : {0, 1, 4, 5, 6, 7})
            row(named("lblAlarm", i), "QLabel", "frame3");
        row("Label5(2)", "QLabel", "Frame5");
        row("Line1(0)", "LineWidget", "Frame6");
        row("Line1(1)", "LineWidget", "frame3");
        row("Line1(2)", "LineWidget", "frame3");
        row("Line2", "LineWidget", "frame3");

        // The remaining fields the transactions write.
        for (const char* box : {"txtStationID", "txtFunID", "txtStartID", "txtDataLength"})
            row(QString::fromLatin1(box), "QLineEdit", "Frame10");
        row("txtTimerSet", "QLineEdit", "Frame2");
        row("txtCommand", "QLineEdit", "Frame1");
        row("txtState", "QPlainTextEdit", "Frame1");
        row("lblCounter", "QLabel", "Frame6");
        row("lblErrCounter", "QLabel", "Frame6");
        for (const char* box : {"txtRL", "TXTRH", "txtRA", "txtRB"})
            row(QString::fromLatin1(box), "QLineEdit", "frame3");
        row("Combo2", "QComboBox", "Frame5");
    }
    void controlsExistWithKindAndContainer()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(QString, container);
        // Asking for all matches rather than the first makes a duplicated name fail as well as a
        // missing one.
        const QList<QWidget*> found = m_window->findChildren<QWidget*>(name);
        QCOMPARE(found.size(), 1);
        // inherits() accepts subclasses, so the window may use its own label or box classes as
        // long as they derive from the kind in the table. A failure prints the class that was
        // found.
        QVERIFY2(found[0]->inherits(kind.toLatin1().constData()),
                 found[0]->metaObject()->className());
        // The form's own controls lie in its client area, below the menu bar.
        QWidget* parent = found[0]->parentWidget();
        if (container == QLatin1String("frmMain")) {
            // The client area is compared by identity and not by name, and it must be a direct
            // child of the window.
            QCOMPARE(parent, m_window->clientArea());
            QCOMPARE(parent->parentWidget(), m_window.get());
        } else {
            QCOMPARE(parent->objectName(), container);
        }
    }

    // Neither object can stand in the table above, which looks up widgets only.
    void timerAndSerialControlAreNamed()
    {
        auto* timer = m_window->findChild<QTimer*>(QStringLiteral("Timer2"));
        QVERIFY(timer);
        QCOMPARE(timer->parent()->objectName(), QStringLiteral("Frame2"));
        QCOMPARE(timer->timerType(), Qt::PreciseTimer);
        // The timer must not run at start: polling begins once it is enabled and has an interval,
        // as timerRunsThePollingTick() shows.
        QVERIFY(!timer->isActive());
        QCOMPARE(m_window->serialControl().objectName(), QStringLiteral("MSComm1"));
    }

    void indexedArraysHaveExactlyTheirElements()
    {
        // The gaps are part of what is expected: Label2 has no element 2 or 4, lblAlarm no 2 or 3,
        // and the one Label5 has index 2.
        const std::map<QString, std::set<int>> expected = {
            {"txtValue", {0, 1, 2, 3}},
            {"txtsetValue", {0, 1, 2, 3, 4, 5}},
            {"cmdREAD", {0, 1, 2, 3, 4, 5}},
            {"cmdSet", {0, 1, 2, 3, 4, 5}},
            {"lblsetValue", {0, 1, 2, 3}},
            {"txtSetID", {0, 1}},
            {"lblDanWei", {0, 1, 2, 3}},
            {"Label8", {0, 1, 2, 3, 4}},
            {"Label2", {0, 1, 3, 5, 6, 7, 13}},
            {"lblAlarm", {0, 1, 4, 5, 6, 7}},
            {"Label5", {2}},
            {"Line1", {0, 1, 2}},
        };
        std::map<QString, std::set<int>> found;
        // Splits an element's name into array and index: "cmdREAD(4)" gives "cmdREAD" and 4. A
        // name without a bracketed number, such as "Combo1", does not match and is passed over.
        const QRegularExpression element(QStringLiteral("^(\\w+)\\((\\d+)\\)$"));
        // All objects are searched, not just widgets, so an indexed timer or action would turn up
        // too.
        for (QObject* child : m_window->findChildren<QObject*>()) {
            const auto match = element.match(child->objectName());
            if (match.hasMatch())
                found[match.captured(1)].insert(match.captured(2).toInt());
        }
        // Comparing whole maps makes an extra array or element fail as well as a missing one. A
        // set holds an index once, so duplicates are left to controlsExistWithKindAndContainer().
        QCOMPARE(found, expected);
    }

    void childrenLieInsideTheirContainers()
    {
        // These three must lie wholly outside their containers: the loop below requires that not
        // even an edge reaches in. frame3 starts at y 512 in a client area 489 high.
        const QSet<QString> outsideOnPurpose = {
            QStringLiteral("txtValue(2)"), QStringLiteral("txtValue(3)"), QStringLiteral("frame3")};
        int checked = 0;
        for (QWidget* widget : m_window->findChildren<QWidget*>()) {
            const QString name = widget->objectName();
            // Passed over are unnamed widgets, Qt's own inner ones, whose names start with "qt_",
            // separate windows, and children of an unnamed parent, such as the inner parts of Qt's
            // controls. What remains are the form's controls.
            if (name.isEmpty() || name.startsWith(QLatin1String("qt_")) || widget->isWindow() ||
                widget->parentWidget()->objectName().isEmpty())
                continue;
            // rect() starts at (0, 0) and geometry() is relative to the parent, so the two can be
            // compared directly.
            const QRect container = widget->parentWidget()->rect();
            if (outsideOnPurpose.contains(name)) {
                QVERIFY2(!container.intersects(widget->geometry()), qPrintable(name));
                continue;
            }
            QVERIFY2(container.contains(widget->geometry()), qPrintable(name));
            ++checked;
        }
        // Guards against a filter that skips too much: without it, a form with no names at all
        // would pass. The three deliberate exceptions are not counted.
        QVERIFY(checked > 90);
    }

    void placesWorkedOutByHand_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("place"); // in the container, pixels
        // twips / 15, rounded to the nearest pixel.
        QTest::newRow("cmdREAD(4) in frame3") << "cmdREAD(4)" << QRect(608, 48, 65, 25);
        QTest::newRow("txtSetID(0) over the blanks") << "txtSetID(0)" << QRect(64, 16, 29, 18);
        // 80.8 pixels are 1212 twips and 16.8 are 252. Rounding gives 81 and 17 where cutting off
        // the fraction would give 80 and 16, so this row tells the two apart.
        QTest::newRow("Label8(4) rounds 80.8 and 16.8") << "Label8(4)" << QRect(8, 216, 81, 17);
        QTest::newRow("Label4 footer") << "Label4" << QRect(0, 464, 825, 17);
        // 225 twips / 15 = 15 pixels, one fewer than imgConnected in the next row. The red lamp
        // really is narrower than the green one.
        QTest::newRow("imgNotConnected 225 wide") << "imgNotConnected" << QRect(24, 0, 15, 16);
        QTest::newRow("imgConnected") << "imgConnected" << QRect(24, 0, 16, 16);
        QTest::newRow("txtState") << "txtState" << QRect(64, 40, 777, 57);
        // The client area is 489 pixels high, so a frame at y 512 is out of sight until the user
        // enlarges the window.
        QTest::newRow("frame3 below the client area") << "frame3" << QRect(8, 512, 841, 201);
        QTest::newRow("Label2(6) hint below its name") << "Label2(6)" << QRect(16, 144, 193, 17);
        QTest::newRow("txtValue(3) below PictureShow") << "txtValue(3)" << QRect(120, 256, 193, 52);
        QTest::newRow("Combo1") << "Combo1" << QRect(48, 16, 73, 20);
    }
    void placesWorkedOutByHand()
    {
        QFETCH(QString, name);
        QFETCH(QRect, place);
        QWidget* widget = find(name);
        QVERIFY(widget);
        QCOMPARE(widget->geometry(), place);
    }

    void linesJoinTheirEndPoints_data()
    {
        // End points are in the container's coordinates, not the line widget's own.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<QColor>("colour");
        // The midpoint is (140, 24). The other rows give (48, 48) and (440, 112). All are whole
        // pixels, so halving loses nothing and the point lies on the line itself.
        QTest::newRow("Line1(0) slash")
            << "Line1(0)" << QPoint(144, 16) << QPoint(136, 32) << QColor(Qt::black);
        QTest::newRow("Line1(2) red")
            << "Line1(2)" << QPoint(48, 16) << QPoint(48, 80) << QColor(255, 0, 0);
        QTest::newRow("Line2") << "Line2" << QPoint(440, 48) << QPoint(440, 176)
                               << QColor(Qt::black);
    }
    void linesJoinTheirEndPoints()
    {
        QFETCH(QString, name);
        QFETCH(QPoint, from);
        QFETCH(QPoint, to);
        QFETCH(QColor, colour);
        // The typed search gives null if the name belongs to something other than a LineWidget, so
        // the kind is checked along with the name.
        auto* line = find<LineWidget>(name);
        QVERIFY(line);
        QCOMPARE(line->from(), from);
        QCOMPARE(line->to(), to);
        // The midpoint of the line, drawn in its container.
        QCOMPARE(centrePixel(line->parentWidget(), (from + to) / 2), colour);
    }

    void captionsAndInitialTexts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        // The run of blanks leaves room for the box txtSetID(0), which lies over this label. Fewer
        // blanks would put the box on top of the words.
        QTest::newRow("Label2(7) seven blanks") << "Label2(7)"
                                                << "将地址       改为";
        QTest::newRow("lblDanWei(2) two blanks") << "lblDanWei(2)"
                                                 << "水  分";
        QTest::newRow("lblDanWei(3)") << "lblDanWei(3)"
                                      << "℃";
        QTest::newRow("Label9 two blanks before RH")
            << "Label9"
            << "1.将PT100放入70环境中，用精确万用表量出此时的电阻值  RH=";
        QTest::newRow("Label8(3)") << "Label8(3)"
                                   << "功 能 码";
        // The first button of the array has a caption of its own; cmdSet(1) in the next row says
        // something else.
        QTest::newRow("cmdSet(0) writes") << "cmdSet(0)"
                                          << "写入";
        QTest::newRow("cmdSet(1) sets") << "cmdSet(1)"
                                        << "设置";
        QTest::newRow("txtRead100 is a button") << "txtRead100"
                                                << "读阻值";
        QTest::newRow("Frame1") << "Frame1"
                                << "二次开发命令观察窗口";
        QTest::newRow("frame3") << "frame3"
                                << "温度两点法校准";
        // The form gives this box its text at start; an empty box would fail here.
        QTest::newRow("txtStationID set at start") << "txtStationID"
                                                   << "1";
        QTest::newRow("txtsetValue(0)") << "txtsetValue(0)"
                                        << "1.0000";
        QTest::newRow("TXTRH") << "TXTRH"
                               << "127.08";
        QTest::newRow("txtCommand empty") << "txtCommand"
                                          << "";
        QTest::newRow("txtState empty") << "txtState"
                                        << "";
        QTest::newRow("lblCounter") << "lblCounter"
                                    << "0";
        QTest::newRow("Label4 footer")
            << "Label4"
            << "启星测控   技术支持电话：400-000-0000   网址：www.qixing-ck.com.example";
    }
    void captionsAndInitialTexts()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QWidget* widget = find(name);
        QVERIFY(widget);
        // Each kind of control keeps its text under another name: a group box has a title, a
        // several-line box plain text. The classes tested do not derive from one another, so at
        // most one branch applies. A control of a new kind needs a branch here.
        QString shown;
        if (auto* label = qobject_cast<QLabel*>(widget))
            shown = label->text();
        else if (auto* edit = qobject_cast<QLineEdit*>(widget))
            shown = edit->text();
        else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget))
            shown = plain->toPlainText();
        else if (auto* button = qobject_cast<QPushButton*>(widget))
            shown = button->text();
        else if (auto* frame = qobject_cast<QGroupBox*>(widget))
            shown = frame->title();
        QCOMPARE(shown, text);
    }

    void looksThatAreNamed_data()
    {
        // One table serves several looks, so columns have a value for "not checked": an empty
        // family, an invalid colour, alignment 0. With an empty family the size and weight are not
        // compared either; 0.0 and false only fill the row. The tool tip has no such value: ""
        // demands that there is none.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("family");
        QTest::addColumn<qreal>("points");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<QColor>("textColour"); // invalid: the default
        QTest::addColumn<int>("alignment");     // 0: not checked
        QTest::addColumn<QString>("toolTip");
        // A default-made QColor is invalid, which is not the same as black: lblDanWei(1) asks for
        // black explicitly.
        const QColor none;
        const QColor red(255, 0, 0);
        QTest::newRow("comDoOnce bold Song") << "comDoOnce"
                                             << "宋体" << 14.25 << true << none << 0 << "";
        QTest::newRow("cmdStopOnce bold Song") << "cmdStopOnce"
                                               << "宋体" << 14.25 << true << none << 0 << "";
        QTest::newRow("txtValue(1) Song 15 centred")
            << "txtValue(1)"
            << "宋体" << 15.0 << false << none << int(Qt::AlignHCenter) << "";
        QTest::newRow("lblDanWei(0) red unit")
            << "lblDanWei(0)"
            << "MS Sans Serif" << 18.0 << false << red << 0 << "";
        QTest::newRow("lblDanWei(1) black unit")
            << "lblDanWei(1)"
            << "MS Sans Serif" << 18.0 << false << QColor(0, 0, 0) << 0 << "";
        QTest::newRow("Label2(13) red hint") << "Label2(13)"
                                             << "" << 0.0 << false << red << 0 << "";
        QTest::newRow("lblAlarm(6) red") << "lblAlarm(6)"
                                         << "" << 0.0 << false << red << 0 << "";
        QTest::newRow("lblErrCounter centred, tip")
            << "lblErrCounter"
            << "" << 0.0 << false << none << int(Qt::AlignHCenter) << "误码率";
        QTest::newRow("lblCounter centred, tip")
            << "lblCounter"
            << "" << 0.0 << false << none << int(Qt::AlignHCenter) << "测试统计";
        QTest::newRow("txtsetValue(5) centred")
            << "txtsetValue(5)"
            << "" << 0.0 << false << none << int(Qt::AlignHCenter) << "";
        QTest::newRow("txtTimerSet left") << "txtTimerSet"
                                          << "" << 0.0 << false << none << int(Qt::AlignLeft) << "";
        QTest::newRow("ImgYellow tip") << "ImgYellow"
                                       << "" << 0.0 << false << none << 0 << "数据采集通讯状态指示";
        QTest::newRow("imgNotConnected tip")
            << "imgNotConnected"
            << "" << 0.0 << false << none << 0 << "数据采集通讯状态指示";
    }
    void looksThatAreNamed()
    {
        QFETCH(QString, name);
        QFETCH(QString, family);
        QFETCH(qreal, points);
        QFETCH(bool, bold);
        QFETCH(QColor, textColour);
        QFETCH(int, alignment);
        QFETCH(QString, toolTip);
        QWidget* widget = find(name);
        QVERIFY(widget);
        if (!family.isEmpty()) {
            // QFont::family() gives the family that was asked for, not the one the system found
            // for it, so this holds on a machine without these fonts.
            QCOMPARE(widget->font().family(), family);
            QCOMPARE(widget->font().pointSizeF(), points);
            QCOMPARE(widget->font().bold(), bold);
        }
        const auto* edit = qobject_cast<QLineEdit*>(widget);
        const auto* label = qobject_cast<QLabel*>(widget);
        if (textColour.isValid()) {
            // Line edits draw their text in the palette's Text colour, labels in WindowText.
            // Asking for the wrong role would give a colour the control never uses for its text.
            const QPalette::ColorRole role = edit ? QPalette::Text : QPalette::WindowText;
            QCOMPARE(widget->palette().color(role), textColour);
        }
        if (alignment != 0) {
            // A row with an alignment must name a line edit or a label, because label is used here
            // without a check for null.
            const Qt::Alignment shown = edit ? edit->alignment() : label->alignment();
            // The mask drops the vertical bits, so a text centred both ways still compares equal
            // to AlignHCenter.
            QCOMPARE(int(shown & Qt::AlignHorizontal_Mask), alignment);
        }
        QCOMPARE(widget->toolTip(), toolTip);
    }

    void windowGreyWhereSaid_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QPoint>("at"); // a spot with no text or border
        // The client area is 860 by 489, so this spot lies five pixels in from its right and
        // bottom edges.
        QTest::newRow("window") << "frmMain" << QPoint(855, 484);
        QTest::newRow("frame inside") << "Frame7" << QPoint(200, 100);
        QTest::newRow("PictureShow") << "PictureShow" << QPoint(150, 70);
        // The lamps start at x 24, so x 4 shows the ground of Picture2 itself.
        QTest::newRow("Picture2 beside the lamp") << "Picture2" << QPoint(4, 8);
        // The label is 825 pixels wide, which leaves x 820 to the right of the centred or
        // left-aligned footer text.
        QTest::newRow("Label4 after its text") << "Label4" << QPoint(820, 8);
        QTest::newRow("lblCounter beside the digit") << "lblCounter" << QPoint(3, 8);
    }
    void windowGreyWhereSaid()
    {
        QFETCH(QString, name);
        QFETCH(QPoint, at);
        // "frmMain" stands for the client area in these tables, which is fetched directly and not
        // by that name.
        QWidget* widget = name == QLatin1String("frmMain") ? m_window->clientArea() : find(name);
        QVERIFY(widget);
        QCOMPARE(centrePixel(widget, at), QColor(224, 224, 224));
    }

    void windowFrameAndResize()
    {
        QCOMPARE(
            m_window->windowTitle(),
            QStringLiteral("QX7719K水分温度传感器工具软件-启星测控 www.qixing-ck.com.example"));
        // The client area has the form's size; the menu bar lies above it, outside it.
        QWidget* client = m_window->clientArea();
        // The bar's height depends on font and style, so it is measured and the rest is worked out
        // from it. It must not be zero, or the checks below could not tell a bar above the client
        // area from none.
        const int bar = m_window->menuBar()->height();
        QVERIFY(bar > 0);
        QCOMPARE(m_window->menuBar()->geometry(), QRect(0, 0, 860, bar));
        QCOMPARE(client->geometry(), QRect(0, bar, 860, 489));
        QCOMPARE(m_window->size(), QSize(860, 489 + bar));
        const Qt::WindowFlags flags = m_window->windowFlags();
        QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
        // Equal minimum and maximum sizes would fix the window's size. It has no maximize button,
        // yet the user must be able to drag it larger to reach frame3.
        QVERIFY(m_window->minimumSize() != m_window->maximumSize());
        QVERIFY(!m_window->windowIcon().isNull());

        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        const QRect before = find("cmdREAD(4)")->geometry();
        const QRect frameBefore = find("frame3")->geometry();
        m_window->resize(900, 760 + bar);
        // A window system may carry out a resize later, so the size is waited for before anything
        // that depends on it is compared.
        QTRY_COMPARE(m_window->size(), QSize(900, 760 + bar));
        // The client area takes all the extra space, while the bar keeps its height.
        QCOMPARE(client->geometry(), QRect(0, bar, 900, 760));
        // Nothing is laid out anew: controls keep their fixed places when the window grows.
        QCOMPARE(find("cmdREAD(4)")->geometry(), before);
        QCOMPARE(find("frame3")->geometry(), frameBefore);
        // Enlarged, frame3 shows below the footer.
        QVERIFY(find("frame3")->isVisible());
        // frame3 ends at 8 + 841 = 849 across and 512 + 201 = 713 down, inside the 900 by 760 the
        // client area now has.
        QVERIFY(client->rect().contains(frameBefore));
    }

    void menuBarOpensTheMonitorBesideTheWindow()
    {
        auto* tools = find<QMenu>("menuTools");
        QVERIFY(tools);
        QCOMPARE(tools->title(), QStringLiteral("工具(&T)"));
        QVERIFY(tools->menuAction()->isVisible());
        auto* monitor = find<QAction>("actMonitor");
        QVERIFY(monitor);
        QCOMPARE(monitor->text(), QStringLiteral("通信监视(&M)"));
        QCOMPARE(monitor->shortcut(), QKeySequence(QStringLiteral("Ctrl+M")));

        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // The monitor window is made on first use, so before the shortcut there is none.
        QVERIFY(!m_window->monitorWindow());
        QTest::keyClick(m_window.get(), Qt::Key_M, Qt::ControlModifier);
        QTRY_VERIFY(m_window->monitorWindow() && m_window->monitorWindow()->isVisible());
        QWidget* shown = m_window->monitorWindow();
        QVERIFY(shown->isWindow());
        QCOMPARE(shown->windowTitle(), QStringLiteral("通信监视"));
        // Its own window: the form's client area and controls are where they were.
        QCOMPARE(m_window->clientArea()->size(), QSize(860, 489));
        QCOMPARE(find("Combo1")->geometry(), QRect(48, 16, 73, 20));
        // Closed and opened again, it is the same window.
        shown->close();
        // Closing must only hide the window. The pointer taken above is compared and used again,
        // so a window that deleted itself on closing would leave it dangling.
        monitor->trigger();
        QCOMPARE(m_window->monitorWindow(), shown);
        QVERIFY(shown->isVisible());
    }

    void boxesLieInFrontOfLabels_data()
    {
        QTest::addColumn<QString>("container");
        QTest::addColumn<QPoint>("at"); // where a box overlaps a label's rectangle
        QTest::addColumn<QString>("front");
        // The point lies in txtSetID(0), which covers x 64 to 92 and y 16 to 33.
        QTest::newRow("txtSetID(0) over Label2(7)") << "Frame12" << QPoint(70, 20) << "txtSetID(0)";
        // The label covers x 16 to 208 and y 144 to 160, so the point lies in it too. Stacking
        // follows the order of creation unless something is raised, so a label made after the box
        // would hide it.
        QTest::newRow("txtsetValue(2) over Label2(6), created later")
            << "Frame7" << QPoint(140, 145) << "txtsetValue(2)";
        QTest::newRow("txtRL over Label2(5)") << "frame3" << QPoint(200, 40) << "txtRL";
        // Here the box is the one behind: the button lies over it.
        QTest::newRow("txtTimerSet under comDoOnce") << "Frame2" << QPoint(110, 233) << "comDoOnce";
    }
    void boxesLieInFrontOfLabels()
    {
        QFETCH(QString, container);
        QFETCH(QPoint, at);
        QFETCH(QString, front);
        // childAt() takes a point in the container's own coordinates and gives the topmost child
        // there.
        QWidget* child = find(container)->childAt(at);
        QVERIFY(child);
        QCOMPARE(child->objectName(), front);
    }

    void pictureShowShowsOnlyTwoValueRows()
    {
        QWidget* show = find("PictureShow");
        // The window is not shown in this test, so isVisible() would be false for everything.
        // isVisibleTo() asks whether the widget would appear if the window did.
        QVERIFY(show->isVisibleTo(m_window.get()));
        for (const char* seen : {"txtValue(0)", "txtValue(1)"})
            QVERIFY2(show->rect().contains(find(seen)->geometry()), seen);
        for (const char* hidden : {"txtValue(2)", "txtValue(3)"}) {
            // These two boxes are not hidden; they lie below the bottom edge of PictureShow, which
            // cuts them off. Code that reads or writes them works as for the other two.
            QVERIFY2(find(hidden)->isVisibleTo(m_window.get()), hidden);
            QVERIFY2(find(hidden)->visibleRegion().isEmpty(), hidden);
        }
    }

    void frame3TakesNoInput()
    {
        QWidget* frame = find("frame3");
        QVERIFY(!frame->isEnabled());
        // Out of sight at the start size: y is 512, the client area 489 high.
        QVERIFY(frame->y() >= m_window->clientArea()->height());
        // The window is enlarged so that the clicks below reach a frame that is in view. What
        // stops them is then the disabled frame and not its place.
        m_window->resize(900, 760 + m_window->menuBar()->height());
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));

        ModalCloser closer;
        // Enabled, a read with the port closed would show its box.
        QTest::mouseClick(find("cmdREAD(4)"), Qt::LeftButton);
        QTest::mouseClick(find("txtRead100"), Qt::LeftButton);
        auto* rl = find<QLineEdit>("txtRL");
        QTest::keyClicks(rl, "55");
        // "100" is the text the box has from the start. Keys sent to a child of a disabled frame
        // change nothing.
        QCOMPARE(rl->text(), QStringLiteral("100"));
        QCOMPARE(closer.count(), 0);
        // A parameter read records its index here, as everyButtonReachesItsHandler() shows; the
        // value from the start is still there.
        QCOMPARE(m_window->transactions().state().ParamIndex, 0);
    }

    void lampInFront_data()
    {
        QTest::addColumn<int>("lamp");
        QTest::addColumn<QString>("image");
        QTest::addColumn<QString>("hue"); // the strongest colour channel at the lamp's centre
        QTest::newRow("green") << int(Lamp::Connected) << "imgConnected"
                               << "green";
        QTest::newRow("yellow") << int(Lamp::Yellow) << "ImgYellow"
                                << "red+green";
        QTest::newRow("red") << int(Lamp::NotConnected) << "imgNotConnected"
                             << "red";
    }
    void lampInFront()
    {
        QFETCH(int, lamp);
        QFETCH(QString, image);
        QFETCH(QString, hue);
        // Red lies in front from the start, so the green and yellow rows show a change, while the
        // red row shows that raising the front lamp again keeps it there.
        QCOMPARE(frontLamp()->objectName(), QStringLiteral("imgNotConnected"));
        m_window->bringToFront(static_cast<Lamp>(lamp));
        QCOMPARE(frontLamp()->objectName(), image);

        // The point is in the coordinates of Picture2. The lamps start at x 24, so 32 is eight
        // pixels into the lamp, about its middle.
        const QColor c = centrePixel(find("Picture2"), QPoint(32, 8));
        // Above 150 counts as strong and below 100 as weak, which leaves a gap between the
        // colours. A shade that fits none of them becomes its own code, such as "#808080", so the
        // failure message shows what was drawn.
        const QString strongest = c.red() > 150 && c.green() > 150   ? QStringLiteral("red+green")
                                  : c.red() > 150 && c.green() < 100 ? QStringLiteral("red")
                                  : c.green() > 150 && c.red() < 100 ? QStringLiteral("green")
                                                                     : c.name();
        QCOMPARE(strongest, hue);
    }

    void listEntries()
    {
        QStringList ports;
        // Entry n - 1 is port n, so entry 6 is COM7. The tests that choose a port count on this
        // order.
        for (int n = 1; n <= 16; ++n)
            ports << QStringLiteral("COM%1").arg(n);
        const QStringList rates = {"4800", "9600", "14400", "19200"};
        for (const auto& [name, entries] :
             {std::pair{"Combo1", ports}, std::pair{"Combo2", rates}}) {
            auto* list = find<QComboBox>(name);
            QVERIFY(list->isEditable());
            // Without this policy, Return after a typed text would add the text to the list as a
            // new entry.
            QCOMPARE(list->insertPolicy(), QComboBox::NoInsert);
            QStringList shown;
            for (int i = 0; i < list->count(); ++i)
                shown << list->itemText(i);
            QCOMPARE(shown, entries);
        }
    }

    void initialTextsWithNoEntrySelected()
    {
        // A stored rate that no entry has and a port that is no entry: both lists keep their
        // initial texts.
        ModalCloser closer;
        // Builds a second window in place of the one from init(). The closer is made first, so it
        // would also catch a box that appears while the window starts.
        open("0,2400\r\n");
        QCOMPARE(find<QComboBox>("Combo1")->currentText(), QStringLiteral("COM4"));
        QCOMPARE(find<QComboBox>("Combo2")->currentText(), QStringLiteral("19200"));
        // A list can show a text without any entry being selected: "COM4" and "19200" are also the
        // texts of entries, yet both lists report none.
        QCOMPARE(m_window->selectedPortEntry(), PortForm::kNoEntry);
        QCOMPARE(m_window->selectedRateEntry(), PortForm::kNoEntry);
        QVERIFY(!m_window->serialControl().portOpen());
    }

    void typedTextSelectsNothing_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("typed");
        // The telling rows are those where the typed text equals an entry. A plain QComboBox would
        // select that entry on Return; this window must not.
        QTest::newRow("Combo1 an entry's text") << "Combo1"
                                                << "COM5";
        QTest::newRow("Combo1 no entry") << "Combo1"
                                         << "COM99";
        QTest::newRow("Combo2 an entry's text") << "Combo2"
                                                << "4800";
    }
    void typedTextSelectsNothing()
    {
        QFETCH(QString, list);
        QFETCH(QString, typed);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // Both lists start with an entry selected, so finding none selected later is the work of
        // the typing.
        QCOMPARE(m_window->selectedPortEntry(), 2); // COM3 from comm.set
        QCOMPARE(m_window->selectedRateEntry(), 1); // 9600

        ModalCloser closer;
        auto* combo = find<QComboBox>(list);
        combo->setFocus();
        // Selecting the old text first makes the keys replace it; otherwise "COM5" would be added
        // to "COM3".
        combo->lineEdit()->selectAll();
        QTest::keyClicks(combo->lineEdit(), typed);
        QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
        find("txtFunID")->setFocus(); // editing ends
        QCOMPARE(combo->currentText(), typed);
        // Only the list that was typed into loses its selection, so the row decides which of the
        // two is asked.
        const int selected = list == QLatin1String("Combo1") ? m_window->selectedPortEntry()
                                                             : m_window->selectedRateEntry();
        QCOMPARE(selected, PortForm::kNoEntry);
        // No port selection ran: it would have taken the typed port or shown "请选择端口".
        QCOMPARE(m_window->linkState().CommNum, 3);
        QCOMPARE(closer.count(), 0);
    }

    void choosingAPortRunsThePortSelection()
    {
        PtyPair pty;
        QVERIFY(pty.ok());
        // The window opens port 7 through the name com7 in its program folder. Linking a
        // pseudo-terminal there gives it a port that opens without any hardware. The link must
        // exist before the entry is chosen.
        QVERIFY(pty.linkAs(m_dir->path(), "com7"));
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QtSerialControl& serial = m_window->serialControl();
        QVERIFY(!serial.portOpen());

        auto* ports = find<QComboBox>("Combo1");
        // Entries count from 0 and ports from 1, so entry 6 is port 7.
        chooseEntry(ports, 6);
        QCOMPARE(m_window->selectedPortEntry(), 6);
        QVERIFY(serial.portOpen());
        // The port is checked in the serial control and in the link state, since the two hold it
        // separately.
        QCOMPARE(serial.commPort(), 7);
        QCOMPARE(m_window->linkState().CommNum, 7);
        QVERIFY(m_window->linkState().CommOK);

        // Port 3 leads nowhere: closed, without a message, and the link still counts as OK.
        ModalCloser closer;
        // Entry 2 is port 3, the one open() linked to nowhere. Port 7 is open at this point, so
        // the check below shows that choosing another port closes it.
        chooseEntry(ports, 2);
        QVERIFY(!serial.portOpen());
        QCOMPARE(m_window->linkState().CommNum, 3);
        QVERIFY(m_window->linkState().CommOK);
        QCOMPARE(closer.count(), 0);
    }

    void choosingARateRunsNothing()
    {
        PtyPair pty;
        QVERIFY(pty.linkAs(m_dir->path(), "com7"));
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // Starts from an open port, because with a closed one a rate choice that closed or
        // reopened the port would go unnoticed.
        chooseEntry(find<QComboBox>("Combo1"), 6);
        QVERIFY(m_window->serialControl().portOpen());

        chooseEntry(find<QComboBox>("Combo2"), 0);
        QCOMPARE(m_window->selectedRateEntry(), 0);
        QCOMPARE(find<QComboBox>("Combo2")->currentText(), QStringLiteral("4800"));
        // Only the list's selection moves to 4800. The link state keeps the 9600 read from the
        // settings, and the open port is left as it is.
        QCOMPARE(m_window->linkState().CommRate, 9600);
        QVERIFY(m_window->serialControl().portOpen());
    }

    void singleReadWithPortClosedShowsTheBox()
    {
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // Red is in front from the start, so green is raised first. Finding red in front at the
        // end is then the doing of the failed read.
        m_window->bringToFront(Lamp::Connected);
        ModalCloser closer;
        QTest::mouseClick(find("comDoOnce"), Qt::LeftButton);
        // The count is read right after the click: the box opens, is closed by the closer and is
        // counted before mouseClick() returns. The closer must exist before the click, or the test
        // would wait on the box.
        QCOMPARE(closer.count(), 1);
        QCOMPARE(closer.last().text, kPortClosedText);
        QCOMPARE(closer.last().title, kAppTitle);
        QCOMPARE(closer.last().icon, QMessageBox::NoIcon);
        QCOMPARE(frontLamp()->objectName(), QStringLiteral("imgNotConnected"));
        // The flag is true after start-up although port 3 did not open. The first send that finds
        // the port closed clears it.
        QVERIFY(!m_window->linkState().CommOK);
    }

    void everyButtonReachesItsHandler_data()
    {
        // With the port closed each read shows the port box (and records its index); each write
        // only writes its unsent frame into txtCommand.
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("box");
        QTest::addColumn<int>("paramIndex");              // -1: unchanged
        QTest::addColumn<std::optional<Kind>>("cmdType"); // nullopt: unchanged
        // An empty optional and an index of -1 both mean that the click must leave the value as it
        // was. The test puts the value from before the click in their place.
        const std::optional<Kind> unchanged;
        for (int i = 0; i < 4; ++i) {
            QTest::newRow(qPrintable(named("cmdREAD", i)))
                << named("cmdREAD", i) << true << i << unchanged;
            // A write leaves ParamIndex alone but sets the command type, and a read does the
            // opposite, so each row checks both values.
            QTest::newRow(qPrintable(named("cmdSet", i)))
                << named("cmdSet", i) << false << -1 << std::optional(Kind::ParameterWrite);
        }
        QTest::newRow("cmdReadAdd")
            << "cmdReadAdd" << false << -1 << std::optional(Kind::AddressRead);
        QTest::newRow("cmdChangeID")
            << "cmdChangeID" << false << -1 << std::optional(Kind::AddressChange);
        QTest::newRow("comDoOnce") << "comDoOnce" << true << -1 << unchanged;
    }
    void everyButtonReachesItsHandler()
    {
        QFETCH(QString, button);
        QFETCH(bool, box);
        QFETCH(int, paramIndex);
        QFETCH(std::optional<Kind>, cmdType);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        find<QLineEdit>("txtSetID(1)")->setText(QStringLiteral("2"));
        // A copy, not a reference: the state changes during the click, and the old values are
        // needed afterwards for the rows that expect no change.
        const TransactionState before = m_window->transactions().state();
        ModalCloser closer;
        QTest::mouseClick(find(button), Qt::LeftButton);
        const TransactionState& after = m_window->transactions().state();
        QCOMPARE(closer.count(), box ? 1 : 0);
        if (box)
            QCOMPARE(closer.last().text, kPortClosedText);
        QCOMPARE(int(after.ParamIndex), paramIndex < 0 ? int(before.ParamIndex) : paramIndex);
        QCOMPARE(after.CmdType, cmdType.value_or(before.CmdType));
        // Without a box the click must have left its mark elsewhere. txtCommand is empty at start,
        // so any text in it comes from the handler.
        if (!box)
            QVERIFY(!find<QLineEdit>("txtCommand")->text().isEmpty());
    }

    void formFieldsReadAndWriteTheirWidgets()
    {
        // Chinese and ASCII together show that the text goes to the widget and back as UTF-8.
        const std::string text = "测试 A1";
        // Field values run from 0 to kFieldCount - 1 without a gap, so a field added to the
        // enumeration is tested without a change here. It must name a widget in the window.
        for (int i = 0; i < kFieldCount; ++i) {
            const auto field = static_cast<Field>(i);
            const QString name = QString::fromUtf8(fieldName(field).data());
            m_window->setText(field, text);
            QWidget* widget = find(name);
            QVERIFY2(widget, qPrintable(name));
            QString shown;
            // The fields are labels, line edits or a several-line box. Reading the widget itself,
            // besides text(), shows that setText() really reached it and did not just store the
            // value.
            if (auto* label = qobject_cast<QLabel*>(widget))
                shown = label->text();
            else if (auto* edit = qobject_cast<QLineEdit*>(widget))
                shown = edit->text();
            else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget))
                shown = plain->toPlainText();
            QCOMPARE(shown, QString::fromStdString(text));
            QCOMPARE(m_window->text(field), text);

            // The colour number is 0xRRGGBB: 0x0000FF has only its lowest byte set and must come
            // out as blue, not red.
            m_window->setTextColor(field, 0x0000FF);
            const QPalette::ColorRole role =
                qobject_cast<QLabel*>(widget) ? QPalette::WindowText : QPalette::Text;
            QCOMPARE(widget->palette().color(role), QColor(0, 0, 255));
        }
    }

    // The reply text replaces what the box holds, whether the send emptied it or not, and
    // leaves nothing to undo; the box reads back exactly the last text, at once.
    void replyTextReplacesTheBoxContents()
    {
        auto* state = find<QPlainTextEdit>("txtState");
        // The order matters: a long text is followed by a shorter one and by an empty one, then
        // comes an empty box filled again, "" set twice in a row, and at last the longest text.
        // Leftover characters would show after the shorter ones.
        const char* const texts[] = {
            " 01 03 02 00 64 B9 AF",      " 01 03", "", " 01 83 02 C0 F1", "", "",
            " 02 03 04 09 C4 FF 38 CB 70"};
        for (const char* text : texts) {
            m_window->setText(Field::txtState, text);
            QCOMPARE(m_window->text(Field::txtState), std::string(text));
            QCOMPARE(state->toPlainText(), QString::fromLatin1(text));
            // One block means that the text replaced the old one and was not added as a further
            // line.
            QCOMPARE(state->document()->blockCount(), 1);
            QVERIFY(!state->document()->isUndoAvailable());
        }
    }

    void setTextAsksTheContainerForNoLayout_data()
    {
        // The field travels as an int and is cast back in the test, which saves declaring the
        // enumeration as a metatype.
        QTest::addColumn<int>("field");
        QTest::newRow("lblErrCounter, a label") << int(Field::lblErrCounter);
        QTest::newRow("txtValue(0), a box") << int(txtValue(0));
        QTest::newRow("txtState, several lines") << int(Field::txtState);
    }
    void setTextAsksTheContainerForNoLayout()
    {
        QFETCH(int, field);
        m_window->show();
        // Showing the window causes layout requests of its own. They are let through before the
        // counter is installed.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QWidget* widget = find(QString::fromUtf8(fieldName(static_cast<Field>(field)).data()));
        // A label or box that thinks its size hint has changed makes Qt post a layout request to
        // its parent, so the parent is the one to watch.
        LayoutRequests requests(widget->parentWidget());
        // A long text and then a short one, so the size the text needs goes up and down again.
        m_window->setText(static_cast<Field>(field), " 01 03 04 0C 35 08 CA 6E FA");
        m_window->setText(static_cast<Field>(field), "12345");
        // Layout requests are posted, not sent at once. Without this line the count would be 0
        // whatever setText() did.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(requests.count, 0);
    }

    void typedTextIsWhatTheTransactionsRead()
    {
        auto* station = find<QLineEdit>("txtStationID");
        // The box starts with "1", which would otherwise stay in front of the typed "12".
        station->clear();
        QTest::keyClicks(station, "12");
        QCOMPARE(m_window->text(Field::txtStationID), std::string("12"));
        auto* state = find<QPlainTextEdit>("txtState");
        // The reply box is open to typing by the user too; it is no mere display.
        QVERIFY(!state->isReadOnly());
        QCOMPARE(state->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    }

    void timerRunsThePollingTick()
    {
        auto* timer = m_window->findChild<QTimer*>(QStringLiteral("Timer2"));
        // Enabling alone does not start the timer. It runs only while it is enabled and has an
        // interval above 0, whichever of the two is set first.
        m_window->setTimerEnabled(true);
        QVERIFY2(!timer->isActive(), "no interval set yet");
        // Made before the interval is set, since the first tick, 10 ms later, opens a box.
        ModalCloser closer;
        m_window->setTimerInterval(10);
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), 10);
        // The tick sends with CommOK (set by the start-up), finds the port closed and says so;
        // from then on CommOK is false and ticks send nothing.
        QTRY_COMPARE(closer.count(), 1);
        QCOMPARE(closer.last().text, kPortClosedText);
        // The tick is counted although the port was closed. The later ticks find CommOK false, so
        // the counter stays at 1 while the timer goes on.
        QCOMPARE(m_window->text(Field::lblCounter), std::string("1"));
        m_window->setTimerEnabled(false);
        QVERIFY(!timer->isActive());
        // The interval outlives switching off: enabling again starts the timer without setting it
        // anew.
        m_window->setTimerEnabled(true);
        QVERIFY(timer->isActive());
        // An interval of 0 stops the timer although it is still enabled. A running QTimer with 0
        // would fire each time the event loop is idle.
        m_window->setTimerInterval(0);
        QVERIFY(!timer->isActive());
    }

    void messageBoxes_data()
    {
        // Each row pairs what the caller asks for with what the user sees. The two title columns
        // differ only where the caller gives an empty title, which stands for the application's.
        QTest::addColumn<int>("icon");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("shownIcon");
        QTest::addColumn<QString>("shownTitle");
        QTest::newRow("no icon, application title")
            << int(MessageIcon::None) << "" << int(QMessageBox::NoIcon) << kAppTitle;
        QTest::newRow("warning, own title")
            << int(MessageIcon::Warning) << "系统信息" << int(QMessageBox::Warning) << "系统信息";
        QTest::newRow("critical") << int(MessageIcon::Critical) << "ORVI系统出错提示"
                                  << int(QMessageBox::Critical) << "ORVI系统出错提示";
        QTest::newRow("information")
            << int(MessageIcon::Information) << "" << int(QMessageBox::Information) << kAppTitle;
    }
    void messageBoxes()
    {
        QFETCH(int, icon);
        QFETCH(QString, title);
        QFETCH(int, shownIcon);
        QFETCH(QString, shownTitle);
        ModalCloser closer;
        const std::string text = "<b>请选择端口</b>"; // shown as typed, never as markup
        // The box blocks until the closer has closed it, so the count and the recorded texts can
        // be read straight after the call.
        m_window->showMessage(text, static_cast<MessageIcon>(icon), title.toStdString());
        QCOMPARE(closer.count(), 1);
        QCOMPARE(closer.last().text, QString::fromStdString(text));
        QCOMPARE(int(closer.last().icon), shownIcon);
        QCOMPARE(closer.last().title, shownTitle);
    }

    void controlByName()
    {
        QVERIFY(m_window->control("cmdREAD(5)") == find("cmdREAD(5)"));
        // An unknown name gives null, so a caller that is not sure of a name must check the result
        // before using it.
        QVERIFY(m_window->control("nothing") == nullptr);
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
