// The window at QT_SCALE_FACTOR 1, 1.25, 1.5 and 2: every control in its place, scaled, and
// every text readable in it. The scale is fixed when a process starts, so this suite runs
// itself once per scale as a child that shows the window with a measurement's texts in its
// boxes and writes down, for each control, its rectangle in the client area, the room its text
// has, and where the text's words lie as Qt lays them out at that scale. The parent checks the
// layout: each place in device-independent pixels the one its row gives in twips at every
// scale, the picture scaled in device pixels, each shown control inside its container, each
// word's ink inside its room and under no box, button or list but its own.
// A coarse picture comparison catches what a layout cannot show (a control not drawn, a font
// left at its pixel size); the pictures are kept beside the test as scale-1.png and so on.
// The children run on a private Xvfb server where one exists (the X11 path a desktop takes),
// else on the offscreen platform.
#include "transactions/form.h"
#include "ui/controltable.h"
#include "ui/fonts.h"
#include "ui/mainwindow.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include <cmath>
#include <fstream>
#include <map>
#include <memory>

namespace {

constexpr char kRenderOption[] = "--render";
const QList<double> kScales = {1, 1.25, 1.5, 2};

// QLineEdit's own margin on each side of its line of text.
constexpr int kLineEditMargin = 2;
// FrameBox's caption: its band's indent from the frame's edge and the padding inside it.
constexpr int kCaptionIndent = 6;
constexpr int kCaptionPadding = 2;

QJsonArray toJson(const QRectF& r)
{
    return {r.x(), r.y(), r.width(), r.height()};
}

QRectF rectOf(const QJsonValue& v)
{
    const QJsonArray a = v.toArray();
    return QRectF(a[0].toDouble(), a[1].toDouble(), a[2].toDouble(), a[3].toDouble());
}

// The words of `text` laid out as QPainter::drawText lays out a label's text in `room`:
// wrapped at word boundaries when `wrap`, each line after the last with its leading,
// aligned left or centred. One rectangle per run of non-blank characters: its advance, and
// the height of its glyphs' ink.
QList<QRectF> labelWords(const QString& text, const QFont& font, const QRectF& room, bool wrap,
                         Qt::Alignment align)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(wrap ? QTextOption::WordWrap : QTextOption::NoWrap);
    layout.setTextOption(option);
    const QFontMetricsF metrics(font);
    qreal height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(room.width());
        if (height > 0)
            height += metrics.leading();
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    QList<QRectF> words;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        const qreal shift =
            align & Qt::AlignHCenter ? (room.width() - line.naturalTextWidth()) / 2 : 0;
        int at = line.textStart();
        const int end = line.textStart() + line.textLength();
        while (at < end) {
            while (at < end && text.at(at).isSpace())
                ++at;
            const int start = at;
            while (at < end && !text.at(at).isSpace())
                ++at;
            if (at > start) {
                const qreal x0 = line.cursorToX(start);
                const qreal x1 = line.cursorToX(at);
                // From the word's advance across, its glyphs' ink up and down.
                const QRectF ink = metrics.tightBoundingRect(text.mid(start, at - start));
                words << QRectF(room.x() + shift + x0,
                                room.y() + line.y() + line.ascent() + ink.top(), x1 - x0,
                                ink.height());
            }
        }
    }
    return words;
}

// One line of text drawn centred vertically in `room` with its left end at x: the ink of its
// glyphs, as wide as its advance.
QRectF lineInk(const QString& text, const QFont& font, const QRectF& room, qreal x)
{
    const QFontMetricsF metrics(font);
    const qreal top = room.y() + (room.height() - metrics.height()) / 2;
    const QRectF ink = metrics.tightBoundingRect(text);
    return QRectF(x, top + metrics.ascent() + ink.top(), metrics.horizontalAdvance(text),
                  ink.height());
}

// Where the text of `w` lies and the room it has, both in the client area's coordinates.
void describeText(QWidget* w, QWidget* client, QJsonObject& out)
{
    const QPointF at = w->mapTo(client, QPoint());
    QRectF room;
    QList<QRectF> ink;
    if (auto* label = qobject_cast<QLabel*>(w)) {
        if (label->text().isEmpty())
            return;
        room = QRectF(label->contentsRect()).translated(at);
        ink = labelWords(label->text(), label->font(), room, label->wordWrap(), label->alignment());
    } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        if (edit->text().isEmpty())
            return;
        QStyleOptionFrame panel;
        panel.initFrom(edit);
        panel.rect = edit->rect();
        panel.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &panel, edit);
        room = QRectF(edit->style()
                          ->subElementRect(QStyle::SE_LineEditContents, &panel, edit)
                          .marginsRemoved(edit->textMargins())
                          .adjusted(kLineEditMargin, 0, -kLineEditMargin, 0))
                   .translated(at);
        const qreal advance = QFontMetricsF(edit->font()).horizontalAdvance(edit->text());
        const qreal x = edit->alignment() & Qt::AlignHCenter
                            ? room.x() + (room.width() - advance) / 2
                            : room.x();
        ink << lineInk(edit->text(), edit->font(), room, x);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) {
        QWidget* viewport = plain->viewport();
        room = QRectF(viewport->rect()).translated(viewport->mapTo(client, QPoint()));
        const qreal margin = plain->document()->documentMargin();
        qreal y = room.y() + margin;
        for (QTextBlock block = plain->document()->begin(); block.isValid(); block = block.next()) {
            const QTextLayout* layout = block.layout();
            for (int i = 0; layout && i < layout->lineCount(); ++i) {
                const QTextLine line = layout->lineAt(i);
                const QString text = block.text().mid(line.textStart(), line.textLength());
                if (line.naturalTextWidth() > 0) {
                    const QRectF glyphs = QFontMetricsF(plain->font()).tightBoundingRect(text);
                    ink << QRectF(room.x() + margin + line.x(),
                                  y + line.y() + line.ascent() + glyphs.top(),
                                  line.naturalTextWidth(), glyphs.height());
                }
            }
            y += layout ? layout->boundingRect().height() : 0;
        }
    } else if (auto* button = qobject_cast<QPushButton*>(w)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.rect = button->rect();
        option.text = button->text();
        room =
            QRectF(button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button))
                .translated(at);
        const qreal advance = QFontMetricsF(button->font()).horizontalAdvance(button->text());
        ink << lineInk(button->text(), button->font(), room,
                       room.x() + (room.width() - advance) / 2);
    } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
        QLineEdit* edit = combo->lineEdit();
        room = QRectF(edit->rect().adjusted(kLineEditMargin, 0, -kLineEditMargin, 0))
                   .translated(edit->mapTo(client, QPoint()));
        ink << lineInk(combo->currentText(), edit->font(), room, room.x());
    } else if (auto* frame = qobject_cast<QGroupBox*>(w)) {
        if (frame->title().isEmpty())
            return;
        const QFontMetricsF metrics(frame->font());
        room = QRectF(frame->rect()).translated(at);
        const QRectF band(room.x() + kCaptionIndent, room.y(),
                          metrics.horizontalAdvance(frame->title()) + 2 * kCaptionPadding,
                          metrics.height());
        ink << lineInk(frame->title(), frame->font(), band, band.x() + kCaptionPadding);
    } else {
        return;
    }
    out["room"] = toJson(room);
    QJsonArray words;
    for (const QRectF& r : ink)
        words.append(toJson(r));
    out["ink"] = words;
}

// Child: the window as the tool shows it after a measurement, saved as out.png, and its
// layout in out.json.
int renderWindow(int argc, char** argv, const QString& out)
{
    QApplication app(argc, argv);
    installFonts(app);
    QTemporaryDir dir;
    // COM5 from comm.set, with no device behind it: the start-up opens nothing and says nothing.
    std::ofstream(QDir(dir.path()).filePath("comm.set").toStdString()) << "5,9600\r\n";
    MainWindow window(dir.path().toStdString());
    // What a measurement leaves in the boxes, the widest of their usual texts.
    window.setText(Field::txtCommand, "01 03 00 00 00 02 C4 0B ");
    window.setText(Field::txtState, " 01 03 04 09 E6 08 66 9F B2");
    window.setText(txtValue(0), "-99.99");
    window.setText(txtValue(1), "-21.50");
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 3;
    QWidget* client = window.clientArea();
    const QImage image = client->grab().toImage();
    if (!image.save(out + ".png"))
        return 4;

    QJsonArray controls;
    for (const ControlRow& row : controlTable()) {
        QWidget* w = window.control(row.name);
        if (w == nullptr)
            return 5;
        QJsonObject c;
        c["name"] = QString::fromUtf8(row.name.data(), qsizetype(row.name.size()));
        c["kind"] = int(row.kind);
        c["container"] = QString::fromUtf8(row.container.data(), qsizetype(row.container.size()));
        // Shown: not hidden, and some of it inside every container up to the client area,
        // each of which clips it (a frame placed below the client area is not shown, nor a
        // box below its picture area).
        QRect seen = w->rect();
        for (QWidget* up = w; up != client; up = up->parentWidget())
            seen = seen.translated(up->pos()).intersected(up->parentWidget()->rect());
        c["shown"] = w->isVisibleTo(client) && !seen.isEmpty();
        c["rect"] = toJson(QRectF(QRect(w->mapTo(client, QPoint()), w->size())));
        c["place"] = toJson(QRectF(w->geometry()));
        if (auto* label = qobject_cast<QLabel*>(w); label && row.kind == ControlKind::Image)
            c["pixmap"] = !label->pixmap().isNull();
        describeText(w, client, c);
        controls.append(c);
    }
    QJsonObject all;
    all["dpr"] = window.devicePixelRatioF();
    all["client"] = toJson(QRectF(QPointF(), QSizeF(client->size())));
    all["controls"] = controls;
    QFile file(out + ".json");
    if (!file.open(QIODevice::WriteOnly))
        return 6;
    file.write(QJsonDocument(all).toJson());
    return 0;
}

// Mean absolute grey difference (0..255) between a and b, both of a's size.
double meanDifference(const QImage& a, const QImage& b)
{
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            sum += std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y)));
    return sum / (double(a.width()) * a.height());
}

bool covers(const QRectF& outer, const QRectF& inner)
{
    // A hundredth of a pixel for the sums of fractional advances.
    constexpr qreal e = 0.01;
    return inner.left() >= outer.left() - e && inner.top() >= outer.top() - e &&
           inner.right() <= outer.right() + e && inner.bottom() <= outer.bottom() + e;
}

bool isBoxButtonOrList(ControlKind kind)
{
    return kind == ControlKind::TextBox || kind == ControlKind::MultiLineTextBox ||
           kind == ControlKind::Button || kind == ControlKind::ComboBox;
}

// Twips to device-independent pixels, 15 to a pixel, to the nearest.
qreal pixels(int twips)
{
    return qreal(std::lround(twips / 15.0));
}

QString scaleName(double scale)
{
    return QString::number(scale);
}

} // namespace

class TestScale : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const QString xvfb = QStandardPaths::findExecutable("Xvfb");
        if (!xvfb.isEmpty()) {
            // -displayfd picks a free display and writes its number once it accepts clients.
            m_xvfb = std::make_unique<QProcess>();
            m_xvfb->start(xvfb,
                          {"-displayfd", "1", "-screen", "0", "2400x1600x24", "-nolisten", "tcp"});
            QVERIFY(m_xvfb->waitForStarted());
            QTRY_VERIFY_WITH_TIMEOUT(m_xvfb->canReadLine(), 20000);
            const QString display = QString::fromLatin1(m_xvfb->readLine()).trimmed();
            env.insert("DISPLAY", ':' + display);
            env.insert("QT_QPA_PLATFORM", "xcb");
        }
        qInfo("rendering on %s", qPrintable(env.value("QT_QPA_PLATFORM")));
        for (double scale : kScales) {
            QProcess child;
            env.insert("QT_SCALE_FACTOR", scaleName(scale));
            child.setProcessEnvironment(env);
            child.setProcessChannelMode(QProcess::ForwardedChannels);
            const QString out = m_dir.filePath(QStringLiteral("scale") + scaleName(scale));
            child.start(QCoreApplication::applicationFilePath(), {kRenderOption, out});
            QVERIFY(child.waitForFinished(60000));
            QCOMPARE(child.exitCode(), 0);
            QFile file(out + ".json");
            QVERIFY(file.open(QIODevice::ReadOnly));
            m_layouts[scale] = QJsonDocument::fromJson(file.readAll()).object();
            QCOMPARE(m_layouts[scale]["dpr"].toDouble(), scale);
            QVERIFY(m_images[scale].load(out + ".png"));
            // Kept beside the test for a person to look at.
            const QString kept =
                QDir(QCoreApplication::applicationDirPath())
                    .filePath(QStringLiteral("scale-") + scaleName(scale) + QStringLiteral(".png"));
            QFile::remove(kept);
            QVERIFY(QFile::copy(out + ".png", kept));
        }
    }
    void cleanupTestCase()
    {
        if (m_xvfb) {
            m_xvfb->terminate();
            m_xvfb->waitForFinished();
        }
    }

    void everyControlInPlace_data()
    {
        QTest::addColumn<double>("scale");
        for (double scale : kScales)
            QTest::newRow(qPrintable(QStringLiteral("x") + scaleName(scale))) << scale;
    }
    void everyControlInPlace()
    {
        QFETCH(double, scale);
        const QJsonObject& one = m_layouts[1];
        const QJsonObject& layout = m_layouts[scale];
        // The client area's picture is the client area at this scale, in device pixels.
        const QRectF client = rectOf(layout["client"]);
        QCOMPARE(client, QRectF(0, 0, pixels(kClientWidthTwips), pixels(kClientHeightTwips)));
        QCOMPARE(m_images[scale].size(),
                 QSize(qRound(client.width() * scale), qRound(client.height() * scale)));
        const QJsonArray controls = layout["controls"].toArray();
        const QJsonArray unscaled = one["controls"].toArray();
        QCOMPARE(controls.size(), qsizetype(controlTable().size()));
        std::map<QString, QRectF> rects;
        for (qsizetype i = 0; i < controls.size(); ++i) {
            const QJsonObject c = controls[i].toObject();
            const QString name = c["name"].toString();
            const QRectF r = rectOf(c["rect"]);
            rects[name] = r;
            // Each control where it is at scale 1, in device-independent pixels, and there
            // where its row puts it in its container: twips over 15, to the nearest pixel.
            QCOMPARE(name, unscaled[i].toObject()["name"].toString());
            QVERIFY2(r == rectOf(unscaled[i].toObject()["rect"]), qPrintable(name));
            const ControlRow& row = controlTable()[std::size_t(i)];
            const auto kind = ControlKind(c["kind"].toInt());
            if (kind != ControlKind::Line) {
                const QRectF specified(pixels(row.left), pixels(row.top), pixels(row.width),
                                       pixels(row.height));
                const QRectF place = rectOf(c["place"]);
                QVERIFY2(place == specified, qPrintable(QStringLiteral("%1 at %2,%3 %4x%5")
                                                            .arg(name)
                                                            .arg(place.x())
                                                            .arg(place.y())
                                                            .arg(place.width())
                                                            .arg(place.height())));
            }
            if (kind != ControlKind::Line)
                QVERIFY2(!r.isEmpty(), qPrintable(name));
            if (kind == ControlKind::Image)
                QVERIFY2(c["pixmap"].toBool(), qPrintable(name));
            // A shown control lies inside its container, so nothing of it is cut off.
            const QString container = c["container"].toString();
            const QRectF outer = container.isEmpty() ? client : rects.at(container);
            if (kind != ControlKind::Line && c["shown"].toBool())
                QVERIFY2(covers(outer, r), qPrintable(name + " outside " + container));
        }
    }

    void everyTextReadable_data()
    {
        QTest::addColumn<double>("scale");
        for (double scale : kScales)
            QTest::newRow(qPrintable(QStringLiteral("x") + scaleName(scale))) << scale;
    }
    void everyTextReadable()
    {
        QFETCH(double, scale);
        const QJsonArray controls = m_layouts[scale]["controls"].toArray();
        // The boxes, buttons and lists that are shown: they lie in front of every caption.
        QList<QPair<QString, QRectF>> front;
        for (const QJsonValue& v : controls) {
            const QJsonObject c = v.toObject();
            if (isBoxButtonOrList(ControlKind(c["kind"].toInt())) && c["shown"].toBool())
                front.append({c["name"].toString(), rectOf(c["rect"])});
        }
        int words = 0;
        for (const QJsonValue& v : controls) {
            const QJsonObject c = v.toObject();
            const QString name = c["name"].toString();
            if (!c["shown"].toBool())
                continue;
            // Every shown caption, frame, box, button and list holds a text here, and so
            // takes part.
            const auto kind = ControlKind(c["kind"].toInt());
            if (kind == ControlKind::Label || kind == ControlKind::Frame || isBoxButtonOrList(kind))
                QVERIFY2(!c["ink"].toArray().isEmpty(), qPrintable(name + " has no text"));
            if (!c.contains("ink"))
                continue;
            const QRectF room = rectOf(c["room"]);
            for (const QJsonValue& w : c["ink"].toArray()) {
                const QRectF word = rectOf(w);
                ++words;
                QVERIFY2(covers(room, word),
                         qPrintable(QStringLiteral("%1: text at %2,%3 %4x%5 outside its room "
                                                   "%6,%7 %8x%9")
                                        .arg(name)
                                        .arg(word.x())
                                        .arg(word.y())
                                        .arg(word.width())
                                        .arg(word.height())
                                        .arg(room.x())
                                        .arg(room.y())
                                        .arg(room.width())
                                        .arg(room.height())));
                // Captions lie beneath every box, button and list; those can only touch
                // each other's edges.
                // Glyph boxes come rounded outward to the pixel grid by hinting, so a
                // sliver under a quarter pixel is their rounding or an antialiased fringe.
                constexpr qreal fringe = 0.25;
                const QRectF solid = word.adjusted(fringe, fringe, -fringe, -fringe);
                for (const auto& [other, r] : front)
                    QVERIFY2(other == name || !solid.intersects(r),
                             qPrintable(name + QStringLiteral(": text under ") + other));
            }
        }
        qInfo("%d words inside their rooms", words);
    }

    void shouldDrawTheSamePictureAtEveryScale_data()
    {
        QTest::addColumn<double>("scale");
        for (double scale : kScales)
            if (scale != 1)
                QTest::newRow(qPrintable(QStringLiteral("x") + scaleName(scale))) << scale;
    }
    void shouldDrawTheSamePictureAtEveryScale()
    {
        QFETCH(double, scale);
        const QImage& one = m_images[1];
        // Both brought down to half the unscaled size, where glyph edges, drawn anew at each
        // size, average out; a missing control, a font left at its pixel size or a wrong place
        // does not.
        const auto small = [&one](const QImage& image) {
            return image.scaled(one.size() / 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                .convertToFormat(QImage::Format_RGB32);
        };
        const double difference = meanDifference(small(one), small(m_images[scale]));
        qInfo("mean grey difference %.2f", difference);
        QVERIFY2(difference < 4.5, qPrintable(QString::number(difference)));
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_xvfb;
    std::map<double, QJsonObject> m_layouts;
    std::map<double, QImage> m_images;
};

int main(int argc, char** argv)
{
    if (argc == 3 && QByteArray(argv[1]) == kRenderOption)
        return renderWindow(1, argv, QString::fromLocal8Bit(argv[2]));
    QCoreApplication app(argc, argv);
    TestScale test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_scale.moc"
