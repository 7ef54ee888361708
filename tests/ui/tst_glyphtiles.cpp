// Glyph tiles give the pixels of Qt's own text drawing: each text the window shows after a
// reply, in the window's fonts, on its grounds and in its colours, at sub-pixel offsets, drawn
// both ways and compared pixel for pixel. Where a tile cannot be exact (a scaled painter,
// glyphs that overlap) nothing is drawn and the caller is told. The several-line text box
// shows the same pixels as a plain QPlainTextEdit, also with a selection, which Qt draws; the
// one-line box the same as a QLineEdit, centred or not, in the value boxes' face, and scrolled;
// a caption or counter the same as a QLabel, also where it wraps or is not ASCII; a lamp the
// same as a QLabel of its picture, before and after it keeps a picture of itself.
#include "ui/captionlabel.h"
#include "ui/fonts.h"
#include "ui/glyphtiles.h"
#include "ui/lamplabel.h"
#include "ui/pictures.h"
#include "ui/plaintextbox.h"
#include "ui/textbox.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QTextLayout>

#include <cstdlib>
#include <utility>

namespace {

QFont fontOf(const QString& family, qreal points)
{
    QFont font = QApplication::font();
    if (!family.isEmpty())
        font = QFont(family);
    font.setPointSizeF(points);
    return font;
}

struct Laid
{
    explicit Laid(const QString& text, const QFont& font) : layout(text, font)
    {
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
    }
    QTextLayout layout;
};

QImage ground(const QColor& colour)
{
    QImage image(240, 48, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

int differing(const QImage& a, const QImage& b)
{
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

} // namespace

class TestGlyphTiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        installFonts(*qobject_cast<QApplication*>(QCoreApplication::instance()));
    }

    void tilesGiveQtsPixels_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<qreal>("points");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<QColor>("ground");
        const QColor black(0, 0, 0), white(255, 255, 255), grey(224, 224, 224), red(255, 0, 0);
        QTest::newRow("reply text")
            << QString() << 9.0 << " 01 03 04 09 C4 FF 38 CB 70" << black << white;
        QTest::newRow("request text")
            << QString() << 9.0 << "01 03 00 00 00 02 C4 0B " << black << white;
        QTest::newRow("counter on grey") << QString() << 9.0 << "1234567890" << black << grey;
        QTest::newRow("value box") << "宋体" << 15.0 << "-02.00" << black << white;
        QTest::newRow("value box, red") << "宋体" << 15.0 << "25.00" << red << white;
        QTest::newRow("Chinese") << QString() << 9.0 << "接收命令:" << black << grey;
    }
    void tilesGiveQtsPixels()
    {
        QFETCH(QString, family);
        QFETCH(qreal, points);
        QFETCH(QString, text);
        QFETCH(QColor, colour);
        QFETCH(QColor, ground);
        const Laid laid(text, fontOf(family, points));
        GlyphTiles tiles;
        // Every sixty-fourth of a pixel across, as Qt places glyphs, and a few down. At some
        // offsets two glyphs of the small faces cover one pixel: then nothing is drawn. On
        // whole pixels, where the window's texts start, every text is tiled.
        for (int step = 0; step < 64; ++step) {
            const QPointF at(10 + step / 64.0, 4 + (step * 5 % 16) / 16.0);
            QImage byQt = ::ground(ground), byTiles = ::ground(ground);
            {
                QPainter painter(&byQt);
                painter.setPen(colour);
                laid.layout.draw(&painter, at);
            }
            bool drawn = false;
            {
                QPainter painter(&byTiles);
                // A whole-pixel shift of the painter, as a widget's place in its window gives.
                painter.translate(3, 2);
                drawn = tiles.draw(painter, laid.layout, at - QPointF(3, 2), colour, ground);
            }
            QVERIFY2(byQt != ::ground(ground), "the text drew nothing");
            if (step == 0)
                QVERIFY(drawn);
            QCOMPARE(differing(drawn ? byQt : ::ground(ground), byTiles), 0);
        }
    }

    // One set of tiles serves a text in every colour on every ground, one after another and
    // again, as the window's boxes and captions share it.
    void oneSetOfTilesServesEveryColourAndGround()
    {
        const QColor black(0, 0, 0), white(255, 255, 255), grey(224, 224, 224), red(255, 0, 0);
        const std::pair<QColor, QColor> looks[] = {
            {black, white}, {red, white}, {black, grey}, {red, grey}};
        const Laid laid("1234567890", fontOf({}, 9));
        GlyphTiles tiles;
        for (int round = 0; round < 2; ++round) {
            for (const auto& [colour, groundColour] : looks) {
                QImage byQt = ground(groundColour), byTiles = ground(groundColour);
                {
                    QPainter painter(&byQt);
                    painter.setPen(colour);
                    laid.layout.draw(&painter, QPointF(10, 4));
                }
                {
                    QPainter painter(&byTiles);
                    QVERIFY(tiles.draw(painter, laid.layout, QPointF(10, 4), colour, groundColour));
                }
                QCOMPARE(differing(byQt, byTiles), 0);
            }
        }
    }

    // A clip that cuts through glyphs, in one piece or two, set on the painter or given to
    // the tiles: the tiles leave what Qt leaves.
    void tilesKeepToTheClip_data()
    {
        QTest::addColumn<QRegion>("clip");
        QTest::addColumn<bool>("given");
        // On an image of a format the tiles do not write into, they go into a picture that the
        // painter draws.
        QTest::addColumn<bool>("picture");
        const QRegion middle(33, 0, 61, 48), pieces = QRegion(0, 0, 41, 9) + QRegion(71, 9, 50, 40);
        QTest::newRow("through the middle") << middle << false << false;
        QTest::newRow("two pieces") << pieces << false << false;
        QTest::newRow("given, through the middle") << middle << true << false;
        QTest::newRow("given, across the line") << QRegion(0, 7, 240, 5) << true << false;
        QTest::newRow("two pieces, as a picture") << pieces << false << true;
        QTest::newRow("given, through the middle, as a picture") << middle << true << true;
    }
    void tilesKeepToTheClip()
    {
        QFETCH(QRegion, clip);
        QFETCH(bool, given);
        QFETCH(bool, picture);
        const Laid laid(" 01 03 04 09 C4 FF 38 CB 70", fontOf({}, 9));
        const QImage::Format format = picture ? QImage::Format_ARGB32 : QImage::Format_RGB32;
        const QImage blank = ground(Qt::white).convertToFormat(format);
        QImage byQt = blank, byTiles = blank;
        {
            QPainter painter(&byQt);
            painter.setClipRegion(clip);
            painter.setPen(Qt::black);
            laid.layout.draw(&painter, QPointF(10, 4));
        }
        bool drawn = false;
        {
            QPainter painter(&byTiles);
            painter.translate(3, 2);
            const QRegion ours = clip.translated(-3, -2);
            if (!given)
                painter.setClipRegion(ours);
            drawn = GlyphTiles().draw(painter, laid.layout, QPointF(7, 2), Qt::black, Qt::white,
                                      given ? ours.boundingRect() : QRect());
        }
        QVERIFY(drawn);
        QVERIFY2(byQt != blank, "the clip left nothing of the text");
        QCOMPARE(differing(byQt, byTiles), 0);
    }

    // A repaint of part of a box, in one piece or two, as when only what a reply changed is
    // painted: outside the part, nothing is drawn.
    void partOfABoxLooksLikeQt_data()
    {
        QTest::addColumn<QRegion>("part");
        QTest::newRow("through the text") << QRegion(40, 0, 57, 40);
        QTest::newRow("two pieces across the text")
            << (QRegion(20, 0, 31, 40) + QRegion(90, 10, 45, 30));
    }
    void partOfABoxLooksLikeQt()
    {
        QFETCH(QRegion, part);
        const QString text = " 01 03 04 09 C4 FF 38 CB 70";
        PlainTextBox box(text);
        QPlainTextEdit plain(text);
        QImage a(777, 57, QImage::Format_RGB32), b(777, 57, QImage::Format_RGB32);
        a.fill(Qt::magenta);
        b.fill(Qt::magenta);
        for (QPlainTextEdit* edit : {static_cast<QPlainTextEdit*>(&box), &plain})
            edit->resize(777, 57);
        const QPoint at = part.boundingRect().topLeft();
        box.viewport()->render(&a, at, part);
        plain.viewport()->render(&b, at, part);
        QVERIFY(a.pixel(at) != QColor(Qt::magenta).rgb());
        QCOMPARE(differing(a, b), 0);
    }

    void refusesWhereTilesCannotBeExact_data()
    {
        QTest::addColumn<qreal>("scale");
        QTest::addColumn<qreal>("spacing");
        QTest::newRow("scaled painter") << 2.0 << 0.0;
        QTest::newRow("overlapping glyphs") << 1.0 << -6.0;
    }
    void refusesWhereTilesCannotBeExact()
    {
        QFETCH(qreal, scale);
        QFETCH(qreal, spacing);
        QFont font = fontOf({}, 9);
        font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
        const Laid laid("0123 ABCD", font);
        QImage image = ground(Qt::white);
        GlyphTiles tiles;
        {
            QPainter painter(&image);
            painter.scale(scale, scale);
            QVERIFY(!tiles.draw(painter, laid.layout, QPointF(4, 4), Qt::black, Qt::white));
        }
        QCOMPARE(image, ground(Qt::white));
    }

    void textBoxLooksLikeQPlainTextEdit_data()
    {
        QTest::addColumn<bool>("selected");
        QTest::newRow("reply shown") << false;
        QTest::newRow("reply selected") << true;
    }
    void textBoxLooksLikeQPlainTextEdit()
    {
        QFETCH(bool, selected);
        const QString text = " 01 03 04 09 C4 FF 38 CB 70";
        PlainTextBox box(text);
        QPlainTextEdit plain(text);
        for (QPlainTextEdit* edit : {static_cast<QPlainTextEdit*>(&box), &plain}) {
            edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            edit->resize(777, 57);
            if (selected)
                edit->selectAll();
        }
        const QImage a = box.grab().toImage(), b = plain.grab().toImage();
        QCOMPARE(a.size(), b.size());
        QCOMPARE(differing(a, b), 0);
    }

    void lineBoxLooksLikeQLineEdit_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("centred");
        QTest::addColumn<QString>("family");
        QTest::addColumn<qreal>("points");
        QTest::newRow("value") << "22.22" << true << "宋体" << 15.0;
        QTest::newRow("negative value") << "-02.00" << true << "宋体" << 15.0;
        QTest::newRow("one digit") << "1" << true << QString() << 9.0;
        QTest::newRow("request, left") << "01 03 00 00 00 02 C4 0B " << false << QString() << 9.0;
        QTest::newRow("too long, scrolled") << QString(40, QChar('8')) << true << QString() << 9.0;
        QTest::newRow("Chinese") << "水分偏移校准值" << false << QString() << 9.0;
    }
    void lineBoxLooksLikeQLineEdit()
    {
        QFETCH(QString, text);
        QFETCH(bool, centred);
        QFETCH(QString, family);
        QFETCH(qreal, points);
        TextBox box(text);
        QLineEdit plain(text);
        for (QLineEdit* edit : {static_cast<QLineEdit*>(&box), &plain}) {
            edit->setFont(fontOf(family, points));
            edit->setAlignment(centred ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
            edit->resize(129, 28);
        }
        const QImage a = box.grab().toImage(), b = plain.grab().toImage();
        QCOMPARE(a.size(), b.size());
        QCOMPARE(differing(a, b), 0);
    }

    // The texts a run of replies puts in the boxes, in their fonts: every one the same as Qt's.
    void repliesLookAsQtDrawsThem()
    {
        TextBox box("0");
        QLineEdit plainBox("0");
        for (QLineEdit* edit : {static_cast<QLineEdit*>(&box), &plainBox}) {
            edit->setFont(fontOf("宋体", 15));
            edit->setAlignment(Qt::AlignCenter);
            edit->resize(129, 28);
        }
        PlainTextBox reply({});
        QPlainTextEdit plainReply;
        for (QPlainTextEdit* edit : {static_cast<QPlainTextEdit*>(&reply), &plainReply})
            edit->resize(777, 57);
        for (int v = -3000; v < 10000; v += 97) {
            const QString value = QString::asprintf("%s%02d.%02d", v < 0 ? "-" : "",
                                                    std::abs(v) / 100, std::abs(v) % 100);
            // Drawn without a layout, and measured as the layout measures it.
            QVERIFY(GlyphTiles::shared().prepareLine(value, box.font()));
            QCOMPARE(GlyphTiles::shared().lineWidth(),
                     Laid(value, box.font()).layout.lineAt(0).naturalTextWidth());
            box.setText(value);
            plainBox.setText(value);
            QCOMPARE(differing(box.grab().toImage(), plainBox.grab().toImage()), 0);
            const QString hex = QString::asprintf(" 01 03 04 %02X %02X %02X %02X %02X %02X",
                                                  (v >> 8) & 0xff, v & 0xff, (v * 7 >> 8) & 0xff,
                                                  (v * 7) & 0xff, v * 13 & 0xff, (v * 31) & 0xff);
            QVERIFY(GlyphTiles::shared().prepareLine(hex, reply.font()));
            reply.setPlainText(hex);
            plainReply.setPlainText(hex);
            QCOMPARE(differing(reply.grab().toImage(), plainReply.grab().toImage()), 0);
        }
    }

    void labelLooksLikeQLabel_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("align");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        const int top = Qt::AlignLeft | Qt::AlignTop, centred = Qt::AlignHCenter | Qt::AlignTop;
        const int middle = Qt::AlignLeft | Qt::AlignVCenter;
        const QString stats = QStringLiteral(
            "请求 1024　正常应答 1000　CRC错误 7　异常应答 3　站号或长度不符 2　无应答 12");
        QTest::newRow("counter") << "0" << centred << 57 << 17;
        QTest::newRow("wide counter") << "123456" << centred << 49 << 17;
        QTest::newRow("left caption") << "MODBUS" << top << 80 << 17;
        QTest::newRow("too wide, wraps") << "1234567890 1234567890" << top << 60 << 17;
        QTest::newRow("Chinese") << "定时时长(ms)" << top << 81 << 17;
        QTest::newRow("caption, middle") << "MODBUS" << middle << 80 << 24;
        QTest::newRow("statistics line") << stats << middle << 700 << 25;
        QTest::newRow("statistics, wrapped") << stats << middle << 180 << 90;
        QTest::newRow("statistics, cut short") << stats << middle << 180 << 30;
        QTest::newRow("statistics, top") << stats << top << 250 << 60;
    }
    void labelLooksLikeQLabel()
    {
        QFETCH(QString, text);
        QFETCH(int, align);
        QFETCH(int, width);
        QFETCH(int, height);
        CaptionLabel caption;
        QLabel plain;
        for (QLabel* label : {static_cast<QLabel*>(&caption), &plain}) {
            label->setTextFormat(Qt::PlainText);
            label->setWordWrap(true);
            label->setAlignment(Qt::Alignment(align));
            label->setAutoFillBackground(true);
            QPalette palette = label->palette();
            palette.setColor(QPalette::Window, QColor(224, 224, 224));
            label->setPalette(palette);
            label->resize(width, height);
        }
        // A counter counts up through every width it has; the statistics line through its
        // counts, each text twice, as its kept layout is drawn again.
        const bool counter = text == "0";
        for (int n = 0; n < 3000; n += counter ? 7 : 1000) {
            const QString shown =
                counter ? QString::number(n) : QString(text).replace("7", QString::number(n));
            for (int again = 0; again < 2; ++again) {
                caption.setText(shown);
                plain.setText(shown);
                const QImage a = caption.grab().toImage(), b = plain.grab().toImage();
                QVERIFY(a != QImage(a.size(), a.format()));
                QCOMPARE(differing(a, b), 0);
            }
        }
    }

    // A value box that paints its container's ground: the container with it looks as one with
    // a QLineEdit, shown or selected.
    void valueBoxOnItsGroundLooksLikeQLineEdit_data()
    {
        QTest::addColumn<bool>("selected");
        QTest::newRow("value shown") << false;
        QTest::newRow("value selected") << true;
    }
    void valueBoxOnItsGroundLooksLikeQLineEdit()
    {
        QFETCH(bool, selected);
        QWidget withBox, withPlain;
        auto* box = new TextBox("22.22", &withBox);
        box->setPaintsContainerGround(true);
        auto* plain = new QLineEdit("22.22", &withPlain);
        for (QWidget* container : {&withBox, &withPlain}) {
            container->setAutoFillBackground(true);
            QPalette palette = container->palette();
            palette.setColor(QPalette::Window, QColor(224, 224, 224));
            container->setPalette(palette);
            container->resize(160, 40);
        }
        for (QLineEdit* edit : {static_cast<QLineEdit*>(box), plain}) {
            edit->setFont(fontOf("宋体", 15));
            edit->setAlignment(Qt::AlignCenter);
            edit->setGeometry(12, 6, 129, 28);
            if (selected)
                edit->selectAll();
        }
        QCOMPARE(differing(withBox.grab().toImage(), withPlain.grab().toImage()), 0);
        // The next values, on the ground the box keeps a picture of, and on a new ground.
        for (const char* value : {"-3.07", "99.99"}) {
            for (QLineEdit* edit : {static_cast<QLineEdit*>(box), plain}) {
                edit->setText(QString::fromLatin1(value));
                if (selected)
                    edit->selectAll();
            }
            QCOMPARE(differing(withBox.grab().toImage(), withPlain.grab().toImage()), 0);
        }
        for (QWidget* container : {&withBox, &withPlain}) {
            QPalette palette = container->palette();
            palette.setColor(QPalette::Window, QColor(200, 210, 220));
            container->setPalette(palette);
        }
        QCOMPARE(differing(withBox.grab().toImage(), withPlain.grab().toImage()), 0);
    }

    void lampLooksLikeQLabel_data()
    {
        QTest::addColumn<int>("picture");
        QTest::addColumn<int>("width");
        QTest::newRow("green") << int(LampPicture::Green) << 16;
        QTest::newRow("red, narrower") << int(LampPicture::Red) << 15;
    }
    void lampLooksLikeQLabel()
    {
        QFETCH(int, picture);
        QFETCH(int, width);
        LampLabel lamp;
        QLabel plain;
        for (QLabel* label : {static_cast<QLabel*>(&lamp), &plain}) {
            label->setPixmap(lampPixmap(LampPicture(picture)));
            label->setScaledContents(true);
            label->setAutoFillBackground(true);
            label->resize(width, 16);
        }
        const QImage expected = plain.grab().toImage();
        QCOMPARE(differing(lamp.grab().toImage(), expected), 0);
        // Once the event loop has run, the lamp paints its kept picture.
        QCoreApplication::processEvents();
        QCOMPARE(differing(lamp.grab().toImage(), expected), 0);
        QPalette palette = plain.palette();
        palette.setColor(QPalette::Window, QColor(10, 200, 30));
        plain.setPalette(palette);
        lamp.setPalette(palette);
        QCOMPARE(differing(lamp.grab().toImage(), plain.grab().toImage()), 0);
    }
};

QTEST_MAIN(TestGlyphTiles)
#include "tst_glyphtiles.moc"
