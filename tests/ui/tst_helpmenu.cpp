// The 帮助(H) menu of the main window's menu bar: F1 opens the user guide rendered with its
// pictures in a window of its own, the installed copy before the source tree's; 关于 tells the
// version, Qt's version, the build day and the folder of comm.set without blocking the window.
// Neither touches a field, lamp or counter.
#include "programdir.h"
#include "ui/guidewindow.h"
#include "ui/helpmenu.h"
#include "ui/mainwindow.h"
#include "ui/menubar.h"

#include <QAction>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QtTest>

#include <memory>

namespace {

// The pictures a rendered document refers to, and whether each one loaded.
QMap<QString, bool> documentImages(QTextDocument* document)
{
    // The key is the name as the document writes it, so a picture used twice gives one entry, and
    // keys() comes back sorted.
    QMap<QString, bool> images;
    // A picture is not a block of its own but a fragment inside one, so the fragments of each
    // block are walked and those without an image format are passed over.
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (!format.isImageFormat())
                continue;
            const QString name = format.toImageFormat().name();
            // The document passes the request to the browser that shows it, which resolves a
            // relative name. An answer that is invalid or holds no usable QImage is stored as
            // false, not left out, so a caller can name the picture that failed.
            const QVariant image = document->resource(QTextDocument::ImageResource, QUrl(name));
            images[name] = image.isValid() && !image.value<QImage>().isNull();
        }
    }
    return images;
}

// A guide of one heading and one picture in dir/docs.
void writeGuide(const QString& dir, const QByteArray& heading)
{
    // QVERIFY leaves a function by a plain return, which is why this helper returns void. A failed
    // check marks the running test as failed, but ends only the helper.
    QVERIFY(QDir(dir).mkpath(QStringLiteral("docs")));
    QImage picture(7, 5, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QVERIFY(picture.save(dir + QStringLiteral("/docs/dot.png")));
    QFile guide(dir + QStringLiteral("/docs/guide.md"));
    QVERIFY(guide.open(QIODevice::WriteOnly));
    // The link is relative, so the picture loads only if the browser looks beside guide.md. The
    // heading "x" gives the text "# x", a blank line and the picture.
    guide.write("# " + heading + "\n\n![a dot](dot.png)\n");
}

} // namespace

// Qt Test calls init() and cleanup() around each test slot, so each starts with a new folder,
// without a guide in it, and a new window on that folder.
class TestHelpMenu : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_dir = std::make_unique<ProgramDir>();
        QVERIFY(m_dir->isValid());
        m_window = std::make_unique<MainWindow>(m_dir->path());
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    void cleanup()
    {
        // The window was given the folder's path, so it goes first and the folder outlasts it.
        m_window.reset();
        m_dir.reset();
    }

    void shouldOfferGuideOnF1AndAbout()
    {
        QMenu* help = m_window->menuBar()->helpMenu();
        QCOMPARE(help->title(), QStringLiteral("帮助(&H)"));
        // In the bar once it has entries.
        QVERIFY(help->menuAction()->isVisible());
        // The order of the entries is checked as well as their number: a third entry, or the two
        // swapped, fails here.
        const QList<QAction*> entries = help->actions();
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries[0]->text(), QStringLiteral("使用说明"));
        QCOMPARE(entries[0]->shortcut(), QKeySequence(Qt::Key_F1));
        QCOMPARE(entries[1]->text(), QStringLiteral("关于"));
    }

    void shouldOpenInstalledGuideWithItsPictureOnF1()
    {
        // The window already exists, made in init() while the folder had no guide. The test passes
        // only if the guide is looked up when F1 is pressed, not when the window is built.
        writeGuide(QString::fromStdString(m_dir->path().string()), "Installed guide");
        // Qt runs a window's shortcut only while that window is active, so being exposed is not
        // enough for F1.
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        QTest::keyClick(m_window.get(), Qt::Key_F1);
        auto* guide = m_window->findChild<GuideWindow*>();
        QVERIFY(guide);
        QVERIFY(QTest::qWaitForWindowExposed(guide));
        QVERIFY(guide->isWindow());
        QCOMPARE(guide->browser()->document()->firstBlock().text(),
                 QStringLiteral("Installed guide"));
        // The heading shows that the right file was opened; the map shows that its relative
        // picture was found too. A name missing from the map would read as false.
        const QMap<QString, bool> images = documentImages(guide->browser()->document());
        QCOMPARE(images.keys(), QStringList{"dot.png"});
        QVERIFY(images.value("dot.png"));

        // Again: the same window, not a second one.
        QTest::keyClick(m_window.get(), Qt::Key_F1);
        QCOMPARE(m_window->findChildren<GuideWindow*>().size(), 1);
    }

    void shouldPreferInstalledGuideToSourceTree()
    {
        const QString source = QStringLiteral(QX_SOURCE_DIR) + QStringLiteral("/docs/guide.md");
        // With nothing written yet the folder has no guide, so the source tree's is the answer.
        // Once writeGuide() has run, the same call must give the folder's own.
        QCOMPARE(QString::fromStdString(guideFile(m_dir->path()).string()), source);
        writeGuide(QString::fromStdString(m_dir->path().string()), "x");
        QCOMPARE(guideFile(m_dir->path()), m_dir->path() / "docs" / "guide.md");
    }

    // The package's layout: the tool in PREFIX/bin finds PREFIX/share/qx7719k-tool/docs/guide.md.
    void shouldFindTheGuideOfASystemPrefix()
    {
        // The bin folder stays empty, so the guide can be found only by going from bin up to the
        // prefix and down into share.
        const std::filesystem::path prefix = m_dir->path() / "usr";
        const std::filesystem::path share = prefix / "share" / "qx7719k-tool";
        std::filesystem::create_directories(prefix / "bin");
        std::filesystem::create_directories(share);
        writeGuide(QString::fromStdString(share.string()), "x");
        QCOMPARE(guideFile(prefix / "bin"), share / "docs" / "guide.md");
    }

    // The real guide: its title, and every picture it shows found beside it.
    void shouldRenderTheGuideWithAllItsScreenshots()
    {
        // The folder holds no guide here, so this window falls back to the source tree's, which is
        // the one to be checked. It needs no showing: the document is there after construction.
        GuideWindow guide(m_dir->path());
        QTextDocument* document = guide.browser()->document();
        QCOMPARE(document->firstBlock().text(), QStringLiteral("QX7719K传感器工具 使用说明"));
        const QMap<QString, bool> images = documentImages(document);
        // A lower bound, so more pictures may be added. It also keeps the loop below from passing
        // on an empty map.
        QVERIFY(images.size() >= 6);
        for (auto it = images.cbegin(); it != images.cend(); ++it)
            QVERIFY2(it.value(), qPrintable(it.key()));
    }

    void shouldTellVersionQtBuildDayAndFolder()
    {
        const QStringList lines = aboutText(m_dir->path()).split('\n');
        QCOMPARE(lines.size(), 5);
        QCOMPARE(lines[0], QStringLiteral("QX7719K传感器工具"));
        // Only the start is compared, so text may follow the version number.
        QVERIFY2(lines[1].startsWith(QStringLiteral("版本：") + QStringLiteral(QX_PROJECT_VERSION)),
                 qPrintable(lines[1]));
        QCOMPARE(lines[2], QStringLiteral("Qt 版本：") + QString::fromLatin1(qVersion()));
        const QRegularExpression day(QStringLiteral("^构建日期：(\\d{4}-\\d{2}-\\d{2})$"));
        const QRegularExpressionMatch built = day.match(lines[3]);
        QVERIFY2(built.hasMatch(), qPrintable(lines[3]));
        const QDate date = QDate::fromString(built.captured(1), Qt::ISODate);
        // The day is compared with today's date in UTC, not local time. The pattern alone would
        // let 2024-13-45 through; isValid() refuses it.
        QVERIFY(date.isValid() && date <= QDateTime::currentDateTimeUtc().date());
        QCOMPARE(lines[4], QStringLiteral("comm.set 所在文件夹：") +
                               QString::fromStdString(m_dir->path().string()));
    }

    void shouldShowAboutWithoutBlockingTheWindow()
    {
        m_window->findChild<QAction*>("actAbout")->trigger();
        auto* box = m_window->findChild<QMessageBox*>("aboutBox");
        QVERIFY(box);
        QVERIFY(QTest::qWaitForWindowExposed(box));
        QCOMPARE(box->text(), aboutText(m_dir->path()));
        // A modal box would be reported here. The second trigger, with the box still open, must
        // not make another one.
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        m_window->findChild<QAction*>("actAbout")->trigger();
        QCOMPARE(m_window->findChildren<QMessageBox*>("aboutBox").size(), 1);
        box->close();
        // Closing deletes the box, but perhaps not until the event loop runs, so the check is
        // repeated until the box is gone.
        QTRY_VERIFY(m_window->findChild<QMessageBox*>("aboutBox") == nullptr);
    }

    void shouldLeaveFieldsLampAndCountersAlone()
    {
        const MainWindow& client = *m_window;
        m_window->findChild<QAction*>("actGuide")->trigger();
        m_window->findChild<QAction*>("actAbout")->trigger();
        QCOMPARE(qobject_cast<QLabel*>(client.control("lblCounter"))->text(), QStringLiteral("0"));
        QCOMPARE(qobject_cast<QLabel*>(client.control("lblErrCounter"))->text(),
                 QStringLiteral("0"));
        QCOMPARE(qobject_cast<QLineEdit*>(client.control("txtCommand"))->text(), QString());
        // Qt keeps child widgets in stacking order, the last one in front, so the last child of
        // Picture2 is the lamp the user sees.
        QCOMPARE(client.control("Picture2")->children().constLast()->objectName(),
                 QStringLiteral("imgNotConnected"));
    }

private:
    std::unique_ptr<ProgramDir> m_dir;
    std::unique_ptr<MainWindow> m_window;
};

QTEST_MAIN(TestHelpMenu)
#include "tst_helpmenu.moc"
