// The window's help beyond its own texts, on the real window: the simulated sensor is linked as
// com5 beside it (comm.set selects COM5) and com6 is a link to nothing. The port list keeps its
// entries and typed text while its popup paints the device beside each entry (greyed where it is
// missing) and its tooltip names the selected one; the tooltips of txtState and txtCommand
// explain real replies and requests without touching the texts.
#include "simprocess.h"
#include "ui/mainwindow.h"
#include "ui/portlistdelegate.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QComboBox>
#include <QHelpEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>

#include <filesystem>
#include <fstream>
#include <memory>

namespace fs = std::filesystem;

namespace {

// The darkest pixel in the right two thirds of a popup row: where the device text is painted.
int darkestDetailPixel(QAbstractItemView* view, int row)
{
    const QImage image = view->viewport()->grab().toImage();
    const qreal dpr = image.devicePixelRatio();
    const QRect r = view->visualRect(view->model()->index(row, 0));
    int darkest = 255;
    for (int y = int(r.top() * dpr); y < int(r.bottom() * dpr); ++y)
        for (int x = int((r.left() + r.width() / 3) * dpr); x < int(r.right() * dpr); ++x)
            darkest = std::min(darkest, qGray(image.pixel(x, y)));
    return darkest;
}

// What a user hovering over the control is shown: its tooltip, made when asked for.
QString askedToolTip(QWidget* control)
{
    QWidget* under = control;
    if (auto* area = qobject_cast<QAbstractScrollArea*>(control))
        under = area->viewport();
    QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), under->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(under, &help);
    const QString tip = control->toolTip();
    if (!tip.isEmpty() && QToolTip::text() != tip)
        return QStringLiteral("shown instead: ") + QToolTip::text();
    QToolTip::hideText();
    return tip;
}

} // namespace

class TestWindowHelp : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        const fs::path dir = m_dir.path().toStdString();
        for (const char* name : {"com5", "com6", "comm.set"})
            fs::remove(dir / name);
        std::ofstream(dir / "comm.set") << "5,9600\r\n";
        fs::create_symlink("/nonexistent/ttyQX0", dir / "com6");
        m_sim = std::make_unique<SimProcess>();
        QVERIFY(
            m_sim->start({"--link", QString::fromStdString((dir / "com5").string()), "--fixed"}));
        m_window = std::make_unique<MainWindow>(dir);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        m_list = qobject_cast<QComboBox*>(m_window->control("Combo1"));
        QVERIFY(m_list);
        m_rows = qobject_cast<PortListDelegate*>(m_list->view()->itemDelegate());
        QVERIFY(m_rows);
    }
    void cleanup()
    {
        m_window.reset();
        m_sim.reset();
    }

    void shouldKeepEntriesSelectionAndTypedText()
    {
        QCOMPARE(m_list->count(), 16);
        QCOMPARE(m_list->currentText(), QString("COM5"));
        QCOMPARE(m_window->selectedPortEntry(), 4);

        // Typed text selects nothing, and opening the popup (which looks at the devices again)
        // must neither restore the entry's text nor select anything.
        m_list->lineEdit()->selectAll();
        QTest::keyClicks(m_list->lineEdit(), "COM9");
        QCOMPARE(m_window->selectedPortEntry(), PortForm::kNoEntry);
        m_list->showPopup();
        QTRY_VERIFY(m_list->view()->isVisible());
        m_list->hidePopup();
        QCOMPARE(m_list->currentText(), QString("COM9"));
        QCOMPARE(m_window->selectedPortEntry(), PortForm::kNoEntry);
        for (int i = 0; i < m_list->count(); ++i)
            QCOMPARE(m_list->itemText(i), QString("COM%1").arg(i + 1));
    }

    void shouldSelectTheEntryClickedInThePopup()
    {
        m_list->showPopup();
        QAbstractItemView* view = m_list->view();
        QTRY_VERIFY(view->isVisible());
        const QRect row5 = view->visualRect(view->model()->index(5, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, row5.center());
        QTRY_VERIFY(!view->isVisible());
        QCOMPARE(m_list->currentText(), QString("COM6"));
        QCOMPARE(m_window->selectedPortEntry(), 5);
        QCOMPARE(m_list->toolTip(), QString("COM6 打开 com6 → /nonexistent/ttyQX0（不存在）"));
    }

    void shouldPaintDeviceBesideEachEntryGreyedWhereMissing()
    {
        m_list->showPopup();
        QAbstractItemView* view = m_list->view();
        QTRY_VERIFY(view->isVisible());

        const QString pty = m_sim->path();
        QCOMPARE(QString::fromStdString(portDetailText(*m_rows->port(4))),
                 QString("com5 → %1  伪终端").arg(pty));
        QCOMPARE(m_rows->port(5)->access, DeviceAccess::Missing);
        QCOMPARE(QString::fromStdString(portDetailText(*m_rows->port(5))),
                 QString("com6 → /nonexistent/ttyQX0（不存在）"));
        // The popup is wide enough for the longest line.
        QVERIFY(view->viewport()->width() >=
                m_rows->sizeHint(QStyleOptionViewItem(), view->model()->index(4, 0)).width());

        // Row 5 (COM6, missing) is painted in a lighter grey than row 4's device text, which is
        // not selected; so the two differ only by the device's state.
        view->setCurrentIndex(view->model()->index(0, 0));
        const int present = darkestDetailPixel(view, 4);
        const int missing = darkestDetailPixel(view, 5);
        QVERIFY2(present < 100, qPrintable(QString::number(present)));
        QVERIFY2(missing > present + 40, qPrintable(QString("%1 vs %2").arg(missing).arg(present)));

        // The row's tooltip tells the same story.
        const QRect row5 = view->visualRect(view->model()->index(5, 0));
        QHelpEvent help(QEvent::ToolTip, row5.center(),
                        view->viewport()->mapToGlobal(row5.center()));
        QApplication::sendEvent(view->viewport(), &help);
        QCOMPARE(QToolTip::text(), QString("COM6 打开 com6 → /nonexistent/ttyQX0（不存在）"));
        m_list->hidePopup();
    }

    void shouldNameSelectedDeviceInListToolTip()
    {
        const QString pty = m_sim->path();
        QCOMPARE(m_list->toolTip(), QString("COM5 打开 com5 → %1  伪终端").arg(pty));

        m_list->lineEdit()->selectAll();
        QTest::keyClicks(m_list->lineEdit(), "COM");
        QCOMPARE(m_list->toolTip(), QString("没有选中的端口：请从列表中选择一个端口"));

        if (fs::exists("/dev/ttyUSB0"))
            QSKIP("a real adapter is plugged in as /dev/ttyUSB0");
        // Unplugged while the tool runs: the next look at the tooltip finds the link gone.
        QVERIFY(m_sim->command("unplug"));
        m_list->setCurrentIndex(4);
        emit m_list->activated(4);
        QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), m_list->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(m_list, &help);
        QCOMPARE(m_list->toolTip(), QString("COM5 打开 /dev/ttyUSB0（不存在）"));
    }

    void shouldExplainRealRepliesAndRequests_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("replyTip"); // %1 the CRC bytes of the reply

        QTest::newRow("good reply") << "none"
                                    << "站号1，功能码03，数据4字节\nCRC-16正确（%1）";
        QTest::newRow("bad CRC") << "bad-crc"
                                 << "站号1，功能码03，数据4字节\nCRC-16错误：收到 %1，计算应为 ";
    }
    void shouldExplainRealRepliesAndRequests()
    {
        QFETCH(QString, fault);
        QFETCH(QString, replyTip);
        QVERIFY(m_sim->command("fault " + fault));
        auto* state = qobject_cast<QPlainTextEdit*>(m_window->control("txtState"));
        auto* command = qobject_cast<QLineEdit*>(m_window->control("txtCommand"));
        QVERIFY(state && command);

        QTest::mouseClick(qobject_cast<QPushButton*>(m_window->control("comDoOnce")),
                          Qt::LeftButton);
        QTRY_VERIFY(!state->toPlainText().isEmpty());
        QTRY_COMPARE(askedToolTip(state).isEmpty(), false);

        // The texts stay exactly what the line carried.
        QCOMPARE(command->text(), QString("01 03 00 00 00 02 C4 0B "));
        QCOMPARE(askedToolTip(command), QString("读保持寄存器：站号1，起始寄存器0，数量2"));
        const QString reply = state->toPlainText();
        QVERIFY(reply.startsWith(" 01 "));
        const QString crc = reply.right(6).trimmed();
        QVERIFY2(askedToolTip(state).startsWith(replyTip.arg(crc)), qPrintable(state->toolTip()));
    }

    void shouldExplainWhatTheFieldsShow_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("tip");
        // A measurement read never waits for the five bytes of an exception; a later event
        // can still bring one into txtState.
        QTest::newRow("exception 01 83 02 C0 F1")
            << " 01 83 02 C0 F1"
            << "异常应答：站号1，功能码03，异常码02（非法数据地址）\nCRC-16正确（C0 F1）";
        QTest::newRow("emptied field has no tooltip") << ""
                                                      << "";
    }
    void shouldExplainWhatTheFieldsShow()
    {
        QFETCH(QString, text);
        QFETCH(QString, tip);
        m_window->setText(Field::txtState, " 01 03 02 00 64 B9 AF");
        m_window->setText(Field::txtState, text.toStdString());
        auto* state = m_window->control("txtState");
        QCOMPARE(QString::fromStdString(m_window->text(Field::txtState)), text);
        QCoreApplication::processEvents(); // an emptied box is cleared on the next turn
        QCOMPARE(askedToolTip(state), tip);
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<SimProcess> m_sim;
    std::unique_ptr<MainWindow> m_window;
    QComboBox* m_list = nullptr;
    PortListDelegate* m_rows = nullptr;
};

QTEST_MAIN(TestWindowHelp)
#include "tst_windowhelp.moc"
