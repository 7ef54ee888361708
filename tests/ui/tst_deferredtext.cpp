// The window's text boxes show a text they were given before their Qt widget takes it: the
// several-line box a one-line text, without putting it in its document; the one-line box a text
// that fits, without setting the QLineEdit's text. What they show must be what Qt shows for that
// text, pixel for pixel; whatever works with the text (focus, the mouse, keys, a resize, a
// context menu, an accessibility client) must find it in the widget; and a text a box cannot
// just show goes to the widget at once.
#include "ui/fonts.h"
#include "ui/plaintextbox.h"
#include "ui/textbox.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QIntValidator>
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

// A value box as the window has it: its size, face and centring.
void likeAValueBox(QLineEdit& edit)
{
    QFont font(QStringLiteral("宋体"));
    font.setPointSizeF(15);
    edit.setFont(font);
    edit.setAlignment(Qt::AlignCenter);
    edit.resize(129, 28);
}

// A one-line box in a window whose focus is elsewhere, showing `text` after `before`.
struct ShowingLine
{
    QWidget window;
    QLineEdit* other = new QLineEdit(&window);
    TextBox* box = nullptr;
};

std::unique_ptr<ShowingLine> showingLine(const QString& before, const QString& text,
                                         const std::function<void(TextBox&)>& setUp = {})
{
    auto shown = std::make_unique<ShowingLine>();
    shown->box = new TextBox(before, &shown->window);
    likeAValueBox(*shown->box);
    shown->box->move(0, 30);
    if (setUp)
        setUp(*shown->box);
    shown->window.resize(200, 80);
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

// What a user or a client does to a box: `under` is the widget the pointer is over (a
// several-line box's viewport, or the box itself).
void workWith(const QString& action, QWidget* box, QWidget* under, QSize resizeTo)
{
    const QPoint at(30, 10);
    if (action == "paint") {
        box->grab();
    } else if (action == "hover") {
        QEnterEvent enter(at, at, at);
        QCoreApplication::sendEvent(under, &enter);
        QHelpEvent tip(QEvent::ToolTip, at, under->mapToGlobal(at));
        QCoreApplication::sendEvent(box, &tip);
        box->setToolTip(QStringLiteral("读保持寄存器"));
    } else if (action == "focus") {
        QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);
        QCoreApplication::sendEvent(box, &in);
    } else if (action == "press") {
        QTest::mousePress(under, Qt::LeftButton, {}, at);
    } else if (action == "menu") {
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, under->mapToGlobal(at));
        QTimer::singleShot(0, [] {
            if (QWidget* popup = QApplication::activePopupWidget())
                popup->close();
        });
        QCoreApplication::sendEvent(under, &menu);
    } else if (action == "wheel") {
        QWheelEvent wheel(at, under->mapToGlobal(QPointF(at)), QPoint(), QPoint(0, -120),
                          Qt::NoButton, {}, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(under, &wheel);
    } else if (action == "resize") {
        box->resize(resizeTo);
    } else if (action == "font") {
        box->setFont(QFont(QStringLiteral("DejaVu Sans"), 20));
    } else if (action == "accessible") {
        QAccessible::setActive(true);
    } else {
        QFAIL("no such action");
    }
}

// The rows of workWith(): whether each action needs the text in the widget.
void actionRows()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("needsWidget");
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

} // namespace

class TestDeferredText : public QObject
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

    // Only the line is repainted: every pixel the new text changes lies in what is repainted,
    // the old text's wider ink included.
    void aNewTextRepaintsWhatItChanges_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("text");
        QTest::newRow("longer over shorter") << " 01 83 02 C0 F1" << kReply;
        QTest::newRow("shorter over longer") << kReply << " 01 83 02 C0 F1";
        QTest::newRow("emptied") << kReply << QString();
        QTest::newRow("after an emptied box") << QString() << kReply;
    }
    void aNewTextRepaintsWhatItChanges()
    {
        QFETCH(QString, before);
        QFETCH(QString, text);
        const auto shown = showing(QStringLiteral(" 99"), before, "宋体");
        QVERIFY(shown);
        PlainTextBox* box = shown->box;
        QCoreApplication::processEvents();
        const QImage old = box->viewport()->grab().toImage();

        struct PaintedRegion : QObject
        {
            QRegion region;
            bool eventFilter(QObject*, QEvent* event) override
            {
                if (event->type() == QEvent::Paint)
                    region += static_cast<QPaintEvent*>(event)->region();
                return false;
            }
        } painted;
        box->viewport()->installEventFilter(&painted);
        box->replaceText(text);
        QTRY_VERIFY(!painted.region.isEmpty());
        box->viewport()->removeEventFilter(&painted);
        QVERIFY2(box->toPlainText() != text || text == before, "the text went to the document");

        const QImage now = box->viewport()->grab().toImage();
        QRegion changed;
        for (int y = 0; y < now.height(); ++y)
            for (int x = 0; x < now.width(); ++x)
                if (now.pixel(x, y) != old.pixel(x, y))
                    changed += QRect(x, y, 1, 1);
        QVERIFY(!changed.isEmpty());
        QCOMPARE(changed - painted.region, QRegion());
        QVERIFY2(painted.region.boundingRect().width() < box->viewport()->width() / 2,
                 "the whole line was repainted");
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
        const QString before = state == "wrapped" ? QString(" 5A").repeated(120) : " 99";
        const auto shown = showing(before, before, "宋体");
        QVERIFY(shown);
        PlainTextBox* box = shown->box;
        if (state == "focus") {
            box->setFocus();
            QTRY_VERIFY(box->hasFocus());
        } else if (state == "selection") {
            QTextCursor cursor = box->textCursor();
            cursor.movePosition(QTextCursor::Right, QTextCursor::KeepAnchor, 2);
            box->setTextCursor(cursor);
        } else if (state == "accessible") {
            QAccessible::setActive(true);
        }
        box->replaceText(text);
        if (text.isEmpty())
            QCoreApplication::processEvents();
        const QString inDocument = box->toPlainText();
        QAccessible::setActive(false);
        QCOMPARE(inDocument, text);
        QCOMPARE(box->shownText(), text);
    }

    // Anything that may look at, select, edit or re-wrap the text first puts it in the
    // document; painting, hovering and tooltips do not.
    void workingWithTheBoxFindsTheTextInIt_data() { actionRows(); }
    void workingWithTheBoxFindsTheTextInIt()
    {
        QFETCH(QString, action);
        QFETCH(bool, needsWidget);
        const auto shown = showing(QString(), kReply, "宋体");
        QVERIFY(shown);
        PlainTextBox* box = shown->box;
        workWith(action, box, box->viewport(), QSize(500, 57));
        const QString inDocument = box->toPlainText();
        QAccessible::setActive(false);
        QCOMPARE(inDocument, needsWidget ? kReply : QString());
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

    void shownValueLooksLikeTheLineEdit_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("centred");
        QTest::newRow("first value") << "0"
                                     << "21.11" << true;
        QTest::newRow("negative over positive") << "25.00"
                                                << "-02.00" << true;
        QTest::newRow("request text, left") << ""
                                            << "01 03 00 00 00 02 C4 0B " << false;
    }
    void shownValueLooksLikeTheLineEdit()
    {
        QFETCH(QString, before);
        QFETCH(QString, text);
        QFETCH(bool, centred);
        const auto shown = showingLine(before, text, [&](TextBox& box) {
            if (!centred) {
                box.setFont(QApplication::font());
                box.setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
                box.resize(300, 21);
            }
        });
        QVERIFY(shown);
        TextBox* box = shown->box;
        QCOMPARE(box->shownText(), text);
        QVERIFY2(box->text() == before, "the text went to the QLineEdit");

        QLineEdit plain(text);
        likeAValueBox(plain);
        if (!centred) {
            plain.setFont(QApplication::font());
            plain.setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            plain.resize(300, 21);
        }
        const QImage picture = box->grab().toImage();
        QCOMPARE(differing(picture, plain.grab().toImage()), 0);
        QVERIFY2(box->text() == before, "a paint put the text in the QLineEdit");

        box->syncText();
        QCOMPARE(box->text(), text);
        QCOMPARE(differing(box->grab().toImage(), picture), 0);
    }

    // Texts or boxes the QLineEdit must handle itself: it takes them at once.
    void textsTheLineEditTakesAtOnce_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("state");
        QTest::newRow("wider than the box") << "1234567890.1234"
                                            << "";
        QTest::newRow("emptied") << ""
                                 << "";
        QTest::newRow("not ASCII") << "水分"
                                   << "";
        QTest::newRow("focused") << "21.11"
                                 << "focus";
        QTest::newRow("text selected") << "21.11"
                                       << "selection";
        QTest::newRow("longer than it takes") << "21.11"
                                              << "maxLength";
        QTest::newRow("validated") << "21.11"
                                   << "validator";
        QTest::newRow("accessibility client") << "21.11"
                                              << "accessible";
    }
    void textsTheLineEditTakesAtOnce()
    {
        QFETCH(QString, text);
        QFETCH(QString, state);
        const auto shown = showingLine("0.00", "0.00", [&](TextBox& box) {
            if (state == "maxLength")
                box.setMaxLength(3);
            else if (state == "validator")
                box.setValidator(new QIntValidator(&box));
        });
        QVERIFY(shown);
        TextBox* box = shown->box;
        if (state == "focus") {
            box->setFocus();
            QTRY_VERIFY(box->hasFocus());
        } else if (state == "selection") {
            box->setSelection(0, 2);
        } else if (state == "accessible") {
            QAccessible::setActive(true);
        }
        box->replaceText(text);
        const QString inLineEdit = box->text();
        QAccessible::setActive(false);
        // What the QLineEdit made of it is what the box reads back.
        QCOMPARE(box->shownText(), inLineEdit);
        if (state != "maxLength" && state != "validator")
            QCOMPARE(inLineEdit, text);
    }

    void workingWithTheLineEditFindsTheTextInIt_data() { actionRows(); }
    void workingWithTheLineEditFindsTheTextInIt()
    {
        QFETCH(QString, action);
        QFETCH(bool, needsWidget);
        const auto shown = showingLine("0", "21.11");
        QVERIFY(shown);
        TextBox* box = shown->box;
        workWith(action, box, box, QSize(60, 28));
        const QString inLineEdit = box->text();
        QAccessible::setActive(false);
        QCOMPARE(inLineEdit, needsWidget ? QStringLiteral("21.11") : QStringLiteral("0"));
        QCOMPARE(box->shownText(), QStringLiteral("21.11"));
    }

    void theUserCopiesAndEditsTheShownValue()
    {
        const auto shown = showingLine("0", "21.11");
        QVERIFY(shown);
        TextBox* box = shown->box;
        QSignalSpy changes(box, &TextBox::shownTextChanged);
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(30, 10));
        QTRY_VERIFY(box->hasFocus());
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("21.11"));
        QTest::keyClick(box, Qt::Key_End);
        QTest::keyClick(box, Qt::Key_Backspace);
        QCOMPARE(box->shownText(), QStringLiteral("21.1"));
        QCOMPARE(changes.count(), 1);
    }
};

QTEST_MAIN(TestDeferredText)
#include "tst_deferredtext.moc"
