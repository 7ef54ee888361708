// The window at QT_SCALE_FACTOR 1 and 2 is the same picture at twice the size. The scale is
// fixed when a process starts, so this suite runs itself twice as a child that renders the
// window and lists a few controls' rectangles in device pixels; the parent compares them.
// The children run on a private Xvfb server where one exists (the X11 path a desktop takes),
// else on the offscreen platform.
#include "ui/fonts.h"
#include "ui/mainwindow.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <cmath>
#include <fstream>
#include <map>
#include <memory>

namespace {

constexpr char kRenderOption[] = "--render";
const QStringList kControls = {"frmMain",   "Frame5",      "Combo1",       "Frame2",
                               "comDoOnce", "txtValue(0)", "lblDanWei(2)", "txtState"};

using Rects = std::map<QString, QRect>;

// Child: the window as the tool shows it, saved as out.png with the rectangles in out.txt.
int renderWindow(int argc, char** argv, const QString& out)
{
    QApplication app(argc, argv);
    installFonts(app);
    QTemporaryDir dir;
    // COM5 from comm.set, with no device behind it: the start-up opens nothing and says nothing.
    std::ofstream(QDir(dir.path()).filePath("comm.set").toStdString()) << "5,9600\r\n";
    MainWindow window(dir.path().toStdString());
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 3;
    const QImage image = window.clientArea()->grab().toImage();
    if (!image.save(out + ".png"))
        return 4;
    QFile file(out + ".txt");
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return 5;
    QTextStream text(&file);
    const qreal dpr = window.devicePixelRatioF();
    text << "dpr " << dpr << "\n";
    for (const QString& name : kControls) {
        // Measured from the client area's corner, below the menu bar.
        QWidget* client = window.clientArea();
        QWidget* w = name == "frmMain" ? client : window.control(name.toStdString());
        if (w == nullptr)
            return 6;
        const QPoint at = w == client ? QPoint() : w->mapTo(client, QPoint());
        text << name << ' ' << std::lround(at.x() * dpr) << ' ' << std::lround(at.y() * dpr) << ' '
             << std::lround(w->width() * dpr) << ' ' << std::lround(w->height() * dpr) << '\n';
    }
    return 0;
}

Rects readRects(const QString& path, qreal* dpr)
{
    Rects rects;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return rects;
    QTextStream in(&file);
    QString name;
    in >> name >> *dpr;
    while (!in.atEnd()) {
        int x = 0, y = 0, w = 0, h = 0;
        in >> name;
        if (name.isEmpty())
            break;
        in >> x >> y >> w >> h;
        rects[name] = QRect(x, y, w, h);
    }
    return rects;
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
        for (int scale : {1, 2}) {
            QProcess child;
            env.insert("QT_SCALE_FACTOR", QString::number(scale));
            child.setProcessEnvironment(env);
            child.setProcessChannelMode(QProcess::ForwardedChannels);
            const QString out = m_dir.filePath(QString("scale%1").arg(scale));
            child.start(QCoreApplication::applicationFilePath(), {kRenderOption, out});
            QVERIFY(child.waitForFinished(60000));
            QCOMPARE(child.exitCode(), 0);
            qreal dpr = 0;
            m_rects[scale] = readRects(out + ".txt", &dpr);
            QCOMPARE(dpr, qreal(scale));
            QVERIFY(m_images[scale].load(out + ".png"));
        }
    }
    void cleanupTestCase()
    {
        if (m_xvfb) {
            m_xvfb->terminate();
            m_xvfb->waitForFinished();
        }
    }

    void shouldDoubleEveryControl_data()
    {
        QTest::addColumn<QString>("name");
        for (const QString& name : kControls)
            QTest::newRow(qPrintable(name)) << name;
    }
    void shouldDoubleEveryControl()
    {
        QFETCH(QString, name);
        const QRect one = m_rects[1].at(name);
        const QRect two = m_rects[2].at(name);
        QVERIFY(one.width() > 0 && one.height() > 0);
        // Rounding to whole logical pixels happens before scaling, so doubling is exact.
        QCOMPARE(two, QRect(one.topLeft() * 2, one.size() * 2));
    }

    void shouldDrawSamePictureAtTwiceTheSize()
    {
        const QImage& one = m_images[1];
        const QImage& two = m_images[2];
        QCOMPARE(two.size(), one.size() * 2);
        // Both brought down to half the small size, where glyph edges, drawn anew at each size,
        // average out; a missing control, a font left at its pixel size or a wrong place does
        // not.
        const auto small = [&one](const QImage& image) {
            return image.scaled(one.size() / 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                .convertToFormat(QImage::Format_RGB32);
        };
        const double difference = meanDifference(small(one), small(two));
        qInfo("mean grey difference %.2f", difference);
        QVERIFY2(difference < 4.5, qPrintable(QString::number(difference)));
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_xvfb;
    std::map<int, Rects> m_rects;
    std::map<int, QImage> m_images;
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
