// The window as the user sees it after one measurement: rendered offscreen with the tool's
// fonts and saved as window.png beside the test, for a person to look at. The checks here are
// what a broken rendering would lose: a picture at all, the grey ground, the lamp, and Chinese
// drawn with Simplified glyph forms whatever the locale.
#include "programdir.h"
#include "ptypair.h"
#include "referenceframes.h"
#include "ui/fonts.h"
#include "ui/mainwindow.h"

#include <QApplication>
#include <QDir>
#include <QGlyphRun>
#include <QLabel>
#include <QPushButton>
#include <QRawFont>
#include <QTextLayout>
#include <QtTest>

#include <set>
#include <vector>

namespace {

// The font families that actually draw each glyph of text.
QStringList drawingFamilies(const QString& text, const QFont& font)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QStringList families;
    for (const QGlyphRun& run : layout.glyphRuns())
        families << run.rawFont().familyName();
    return families;
}

} // namespace

class TestScreenshot : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        installFonts(*qobject_cast<QApplication*>(QCoreApplication::instance()));
    }

    void chineseUsesSimplifiedForms_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("text");
        QTest::newRow("default font") << "Label8(0)"
                                      << "设备地址";
        QTest::newRow("Song on the polling buttons") << "comDoOnce"
                                                     << "单次";
        QTest::newRow("MS Sans Serif units") << "lblDanWei(1)"
                                             << "温  度";
    }
    void chineseUsesSimplifiedForms()
    {
        QFETCH(QString, control);
        QFETCH(QString, text);
        ProgramDir dir;
        MainWindow window(dir.path());
        QWidget* widget = window.findChild<QWidget*>(control);
        QVERIFY(widget);
        const QStringList families = drawingFamilies(text, widget->font());
        QVERIFY(!families.isEmpty());
        for (const QString& family : families) {
            if (family.contains(QLatin1String("CJK"), Qt::CaseInsensitive))
                QVERIFY2(family.endsWith(QLatin1String(" SC"), Qt::CaseInsensitive),
                         qPrintable(family));
        }
        QVERIFY2(families.join(',').contains(QLatin1String("CJK SC"), Qt::CaseInsensitive),
                 qPrintable(families.join(',')));
    }

    void windowRendersAfterAMeasurement()
    {
        ProgramDir dir;
        PtyPair pty;
        QVERIFY(pty.linkAs(dir.path(), "com5"));
        QVERIFY(dir.writeSettings("5,9600\r\n"));
        MainWindow window(dir.path());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QTest::mouseClick(window.findChild<QPushButton*>("comDoOnce"), Qt::LeftButton);
        // 31.25 % and 22.50 degrees.
        QVERIFY(pty.write(reference::withCrc({0x01, 0x03, 0x04, 0x0C, 0x35, 0x08, 0xCA})));
        QTRY_COMPARE(window.text(txtValue(1)), std::string("22.50"));
        QCOMPARE(window.text(txtValue(0)), std::string("31.25"));

        // The client area, below the menu bar, as the form's picture.
        const QImage image = window.clientArea()->grab().toImage();
        QCOMPARE(image.size() / image.devicePixelRatio(), QSize(860, 489));
        std::set<QRgb> colours;
        for (int y = 0; y < image.height(); y += 3)
            for (int x = 0; x < image.width(); x += 3)
                colours.insert(image.pixel(x, y));
        QVERIFY2(colours.size() > 20, "the picture is nearly flat");
        QCOMPARE(image.pixelColor(855, 484), QColor(224, 224, 224));
        // The lamp in Picture2 is green after the reply: Frame2 8,64 + Frame6 8,16 + 8,16 +
        // 24+8, 8.
        const QColor lamp = image.pixelColor(8 + 8 + 8 + 32, 64 + 16 + 16 + 8);
        QVERIFY2(lamp.green() > 150 && lamp.red() < 100, qPrintable(lamp.name()));

        const QString file = QDir(QCoreApplication::applicationDirPath()).filePath("window.png");
        QVERIFY(image.save(file));
        QVERIFY(QFileInfo(file).size() > 10000);
        qInfo("saved %s", qPrintable(file));
    }
};

QTEST_MAIN(TestScreenshot)
#include "tst_screenshot.moc"
