// The several-line box shows a one-line text it was given without putting it in its document
// first. What it shows must be what Qt shows for that text in a QPlainTextEdit, pixel for
// pixel; whatever works with the text (focus, the mouse, keys, a resize, a context menu, an
// accessibility client) must find it in the document; and a text the box cannot just show goes
// to the document at once.
#include "ui/fonts.h"
#include "ui/plaintextbox.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QWheelEvent>

#include <functional>
#include <memory>

namespace {

const QString kReply = QStringLiteral(" 01 03 04 09 C4 FF 38 CB 70");

int differing(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return -1;
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

// The box as the window has it: its size, its scroll bar, the reply's face.
void likeTheWindows(QPlainTextEdit& edit, const QString& family)
{
    if (!family.isEmpty()) {
        QFont font(family);
        font.setPointSizeF(15);
        edit.setFont(font);
    }
    edit.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edit.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit.resize(777, 57);
}

// The box in a window whose focus is elsewhere, as the reply box is while the user works
// the buttons; it has shown `before` and then been given `text`, which it only shows.
struct Showing
{
    QWidget window;
    QLineEdit* other = new QLineEdit(&window);
    PlainTextBox* box = nullptr;
};

std::unique_ptr<Showing> showing(const QString& before, const QString& text,
                                 const QString& family = {})
{
    auto shown = std::make_unique<Showing>();
    shown->box = new PlainTextBox(before, &shown->window);
    likeTheWindows(*shown->box, family);
    shown->box->move(0, 30);
    shown->window.resize(800, 100);
    shown->window.show();
    if (!QTest::qWaitForWindowExposed(&shown->window))
        return nullptr;
    shown->window.activateWindow();
    shown->other->setFocus();
    if (!QTest::qWaitFor([&] { return shown->other->hasFocus(); }))
        return nullptr;
    shown->box->replaceText(text);
    return shown;
}

} // namespace

class TestPlainTextBox : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        installFonts(*qobject_cast<QApplication*>(QCoreApplication::instance()));
    }

    void shownTextLooksLikeTheDocument_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("family");
        QTest::newRow("reply into the emptied box") << QString() << kReply << "宋体";
        QTest::newRow("emptied by a send") << kReply << QString() << "宋体";
        QTest::newRow("reply over a reply") << " 01 03 02 00 64 B9 AF" << kReply << "宋体";
        QTest::newRow("reply over typed Chinese") << "水分" << kReply << QString();
        QTest::newRow("parameters reply, one line")
            << QString() << QString(" 01 03 0E") + QString(" 5A").repeated(14) + " 12 34"
            << QString();
    }
    void shownTextLooksLikeTheDocument()
    {
        QFETCH(QString, before);
        QFETCH(QString, text);
        QFETCH(QString, family);
        const auto shown = showing(before, text, family);
        QVERIFY(shown);
        PlainTextBox* box = shown->box;
        QCOMPARE(box->shownText(), text);
        QVERIFY2(box->toPlainText() == before, "the text went to the document");

        QPlainTextEdit plain;
        likeTheWindows(plain, family);
        plain.setPlainText(text);
        const QImage picture = box->grab().toImage();
        QCOMPARE(differing(picture, plain.grab().toImage()), 0);
        QVERIFY2(box->toPlainText() == before, "a paint put the text in the document");

        box->syncDocument();
        QCOMPARE(box->toPlainText(), text);
        QCOMPARE(differing(box->grab().toImage(), picture), 0);
    }

    // Texts Qt must lay out: they are in the document as soon as they are given (an empty
    // one after the event loop's next turn).
    void textsTheDocumentTakesAtOnce_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("state");
        QTest::newRow("wider than the box") << QString(" 5A").repeated(120) << "";
        QTest::newRow("one line, but long")
            << QString(" 01 03 20") + QString(" 5A").repeated(32) << "";
        QTest::newRow("two lines") << " 01 03\n 04"
                                   << "";
        QTest::newRow("not ASCII") << " 01 水分"
                                   << "";
        QTest::newRow("focused") << kReply << "focus";
        QTest::newRow("focused, emptied") << QString() << "focus";
        QTest::newRow("part selected") << kReply << "selection";
        QTest::newRow("after a wrapped text") << kReply << "wrapped";
        QTest::newRow("accessibility client") << kReply << "accessible";
    }
    void textsTheDocumentTakesAtOnce()
    {
        QFETCH(QString, text);
        QFETCH(QString, state);
        PlainTextBox box(state == "wrapped" ? QString(" 5A").repeated(120) : QStringLiteral(" 99"));
        likeTheWindows(box, "宋体");
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        if (state == "focus") {
            box.activateWindow();
            box.setFocus();
            QTRY_VERIFY(box.hasFocus());
        } else if (state == "selection") {
            QTextCursor cursor = box.textCursor();
            cursor.movePosition(QTextCursor::Right, QTextCursor::KeepAnchor, 2);
            box.setTextCursor(cursor);
        } else if (state == "accessible") {
            QAccessible::setActive(true);
        }
        box.replaceText(text);
        if (text.isEmpty())
            QCoreApplication::processEvents();
        const QString inDocument = box.toPlainText();
        QAccessible::setActive(false);
        QCOMPARE(inDocument, text);
        QCOMPARE(box.shownText(), text);
    }

    // Anything that may look at, select, edit or re-wrap the text first puts it in the
    // document; painting, hovering and tooltips do not.
    void workingWithTheBoxFindsTheTextInIt_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("needsDocument");
        QTest::newRow("paint") << "paint" << false;
        QTest::newRow("hover and tooltip") << "hover" << false;
        QTest::newRow("focus") << "focus" << true;
        QTest::newRow("mouse press") << "press" << true;
        QTest::newRow("context menu") << "menu" << true;
        QTest::newRow("wheel") << "wheel" << true;
        QTest::newRow("resize") << "resize" << true;
        QTest::newRow("font") << "font" << true;
        QTest::newRow("accessibility client arrives") << "accessible" << true;
    }
    void workingWithTheBoxFindsTheTextInIt()
    {
        QFETCH(QString, action);
        QFETCH(bool, needsDocument);
        const auto shown = showing(QString(), kReply, "宋体");
        QVERIFY(shown);
        PlainTextBox* box = shown->box;
        QWidget* area = box->viewport();
        const std::map<QString, std::function<void()>> actions = {
            {"paint", [&] { box->grab(); }},
            {"hover",
             [&] {
                 QEnterEvent enter(QPointF(20, 20), QPointF(20, 20), QPointF(20, 20));
                 QCoreApplication::sendEvent(area, &enter);
                 QHelpEvent tip(QEvent::ToolTip, QPoint(20, 20), area->mapToGlobal(QPoint(20, 20)));
                 QCoreApplication::sendEvent(box, &tip);
                 box->setToolTip("读保持寄存器");
             }},
            {"focus",
             [&] {
                 QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);
                 QCoreApplication::sendEvent(box, &in);
             }},
            {"press", [&] { QTest::mousePress(area, Qt::LeftButton, {}, QPoint(30, 10)); }},
            {"menu",
             [&] {
                 QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(30, 10),
                                        area->mapToGlobal(QPoint(30, 10)));
                 QTimer::singleShot(0, [] {
                     if (QWidget* popup = QApplication::activePopupWidget())
                         popup->close();
                 });
                 QCoreApplication::sendEvent(area, &menu);
             }},
            {"wheel",
             [&] {
                 QWheelEvent wheel(QPointF(30, 10), area->mapToGlobal(QPointF(30, 10)), QPoint(),
                                   QPoint(0, -120), Qt::NoButton, {}, Qt::NoScrollPhase, false);
                 QCoreApplication::sendEvent(area, &wheel);
             }},
            {"resize", [&] { box->resize(500, 57); }},
            {"font", [&] { box->setFont(QFont("DejaVu Sans", 20)); }},
            {"accessible", [&] { QAccessible::setActive(true); }},
        };
        actions.at(action)();
        const QString inDocument = box->toPlainText();
        QAccessible::setActive(false);
        QCOMPARE(inDocument, needsDocument ? kReply : QString());
        QCOMPARE(box->shownText(), kReply);
    }

    // The user's way to the last reply: click into the box, select all, copy; and what the
    // user types is the shown text, and says so.
    void theUserCopiesAndEditsTheShownText()
    {
        const auto shown = showing(" 01 03", kReply, "宋体");
        QVERIFY(shown);
        PlainTextBox* box = shown->box;
        QSignalSpy changes(box, &PlainTextBox::shownTextChanged);
        QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, QPoint(30, 10));
        QTRY_VERIFY(box->hasFocus());
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), kReply);
        QCOMPARE(changes.count(), 0);

        QTest::keyClick(box, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(box, " 0D");
        QCOMPARE(box->shownText(), kReply + " 0D");
        QCOMPARE(changes.count(), 3);
        // Back in the window's hands, the next reply replaces all of it, undo history too.
        shown->other->setFocus();
        box->replaceText(" 01 83 02 C0 F1");
        box->syncDocument();
        QCOMPARE(box->toPlainText(), QStringLiteral(" 01 83 02 C0 F1"));
        QVERIFY(!box->document()->isUndoAvailable());
    }
};

QTEST_MAIN(TestPlainTextBox)
#include "tst_plaintextbox.moc"
