// The monitor's cell painter against itself unkept: a table painted from the pictures it keeps
// looks, pixel for pixel, as the same table drawn cell by cell by a painter that has kept
// nothing, through repaints, a selection, a new text in a kept cell, new time stamps, a tint and
// a new width. And a cell, drawn directly, kept or from its picture, looks as Qt's own
// QPainter::drawText draws its text there: 4 pixels in from the side, centred on whole pixels.
#include "ui/fonts.h"
#include "ui/trafficdelegate.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>

#include <memory>

namespace {

// A table as the monitor shows it: time stamps first, repeating request and reply cells, one
// right-aligned column.
std::unique_ptr<QStandardItemModel> trafficLike()
{
    auto model = std::make_unique<QStandardItemModel>(6, 3);
    for (int r = 0; r < 6; ++r) {
        const bool request = r % 2 == 0;
        model->setData(model->index(r, 0), QStringLiteral("10:04:05.%1").arg(100 + r));
        model->setData(model->index(r, 1), request ? QString() : QStringLiteral("18.4"));
        model->setData(model->index(r, 1), QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter),
                       Qt::TextAlignmentRole);
        model->setData(model->index(r, 2),
                       request
                           ? QStringLiteral("测量读取，读保持寄存器：站号1，起始寄存器0，数量2")
                           : QStringLiteral("与请求相符；站号1，功能码03，数据4字节；CRC-16正确"));
    }
    return model;
}

struct Table
{
    explicit Table(QAbstractItemModel* model)
    {
        view.setModel(model);
        view.setItemDelegate(new TrafficDelegate(&view));
        view.setShowGrid(false);
        view.verticalHeader()->hide();
        view.setColumnWidth(0, 110);
        view.setColumnWidth(1, 60);
        view.horizontalHeader()->setStretchLastSection(true);
        view.resize(520, 200);
        view.show();
    }
    // One paint of every cell.
    QImage picture() { return view.viewport()->grab().toImage(); }
    // Painted by a painter that has seen nothing yet, so every cell is drawn directly.
    QImage direct()
    {
        QAbstractItemDelegate* old = view.itemDelegate();
        view.setItemDelegate(new TrafficDelegate(&view));
        delete old;
        return picture();
    }
    QTableView view;
};

} // namespace

class TestTrafficDelegate : public QObject
{
    Q_OBJECT

private slots:
    // The window's fonts, in which the ASCII cells are drawn from glyph tiles.
    void initTestCase()
    {
        installFonts(*qobject_cast<QApplication*>(QCoreApplication::instance()));
    }

    void cellLooksAsQtDrawsIt_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("right");
        QTest::addColumn<QColor>("ground");
        const QColor white(255, 255, 255), tint(255, 222, 222);
        QTest::newRow("time stamp") << 0 << "15:31:00.244" << false << white;
        QTest::newRow("time stamp, tinted") << 0 << "15:31:00.550" << false << tint;
        QTest::newRow("since request") << 1 << "10.4" << true << white;
        QTest::newRow("bytes") << 5 << "01 03 04 09 E6 08 66 9F B2" << false << white;
        QTest::newRow("bytes, tinted") << 5 << "01 83 04 40 F3" << false << tint;
        QTest::newRow("explanation") << 6 << "无应答：300 ms内未收到应答" << false << white;
    }
    void cellLooksAsQtDrawsIt()
    {
        QFETCH(int, column);
        QFETCH(QString, text);
        QFETCH(bool, right);
        QFETCH(QColor, ground);
        QStandardItemModel model(1, 7);
        const QModelIndex index = model.index(0, column);
        model.setData(index, text);
        model.setData(index, QBrush(ground), Qt::BackgroundRole);
        if (right)
            model.setData(index, int(Qt::AlignRight | Qt::AlignVCenter), Qt::TextAlignmentRole);
        QStyleOptionViewItem option;
        option.rect = QRect(3, 2, 200, 21);
        option.font = QApplication::font();
        option.fontMetrics = QFontMetrics(option.font);
        option.palette = QApplication::palette();
        const QColor grid = option.palette.color(QPalette::Mid);

        const auto drawnByQt = [&](const QString& shown) {
            QImage expected(210, 26, QImage::Format_RGB32);
            expected.fill(Qt::darkCyan);
            QPainter painter(&expected);
            const QRect& r = option.rect;
            painter.fillRect(r.adjusted(0, 0, -1, -1), ground);
            painter.fillRect(QRect(r.right(), r.top(), 1, r.height()), grid);
            painter.fillRect(QRect(r.left(), r.bottom(), r.width() - 1, 1), grid);
            const QRect area = r.adjusted(4, 0, -5, -1);
            const QFontMetrics& m = option.fontMetrics;
            const int top = area.top() + qRound((area.height() - m.height()) / 2.0);
            const int left = right ? area.right() - m.horizontalAdvance(shown) : area.left();
            painter.setFont(option.font);
            painter.setPen(option.palette.color(QPalette::Text));
            painter.drawText(QPoint(left, top + m.ascent()), shown);
            return expected;
        };
        TrafficDelegate delegate;
        const auto drawnByDelegate = [&] {
            QImage image(210, 26, QImage::Format_RGB32);
            image.fill(Qt::darkCyan);
            QPainter painter(&image);
            delegate.paint(&painter, option, index);
            return image;
        };
        // Drawn directly, then kept, then from the picture.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(drawnByDelegate(), drawnByQt(text));
        // New milliseconds, drawn on the kept part before them.
        if (column == 0) {
            for (const char* ms : {".007", ".918", ".365"}) {
                const QString next = text.left(text.indexOf('.')) + ms;
                model.setData(index, next);
                QCOMPARE(drawnByDelegate(), drawnByQt(next));
            }
        }
    }

    void shouldPaintFromKeptPicturesAsWithout()
    {
        auto model = trafficLike();
        Table kept(model.get());
        QVERIFY(QTest::qWaitForWindowExposed(&kept.view));
        const QImage first = kept.picture();
        QCOMPARE(kept.picture(), first);
        // Not a blank table: anti-aliased text gives many shades.
        QSet<QRgb> shades;
        for (int y = 0; y < first.height(); ++y)
            for (int x = 0; x < first.width(); ++x)
                shades.insert(first.pixel(x, y));
        QVERIFY(shades.size() > 16);

        Table reference(model.get());
        QVERIFY(QTest::qWaitForWindowExposed(&reference.view));
        const auto asFresh = [&](const char* what) {
            reference.view.setColumnWidth(0, kept.view.columnWidth(0));
            reference.view.selectionModel()->select(kept.view.selectionModel()->selection(),
                                                    QItemSelectionModel::ClearAndSelect);
            // The second paint keeps the pictures, the third is painted from them.
            for (int i = 0; i < 3; ++i)
                QVERIFY2(kept.picture() == reference.direct(), what);
        };
        asFresh("as painted");

        kept.view.selectRow(2);
        asFresh("a selected row");
        QVERIFY(kept.picture() != first);
        kept.view.clearSelection();
        QCOMPARE(kept.picture(), first);

        model->setData(model->index(2, 2), QStringLiteral("无应答：1000 ms内未收到应答"));
        asFresh("a new text in a kept cell");
        // Time stamps seen once each: the part before the milliseconds is kept and shared.
        for (int r = 0; r < 6; ++r)
            model->setData(model->index(r, 0), QStringLiteral("10:04:06.%1").arg(200 + r));
        asFresh("new time stamps");
        model->setData(model->index(3, 2), QBrush(QColor(255, 222, 222)), Qt::BackgroundRole);
        asFresh("a tinted row");
        kept.view.setColumnWidth(0, 70);
        asFresh("a narrower column, its text cut");
    }
};

QTEST_MAIN(TestTrafficDelegate)
#include "tst_trafficdelegate.moc"
