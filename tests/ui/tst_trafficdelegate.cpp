// The monitor's cell painter against itself unkept: a table painted from the pictures it keeps
// looks, pixel for pixel, as the same table drawn cell by cell by a painter that has kept
// nothing, through repaints, a selection, a new text in a kept cell, new time stamps, a tint and
// a new width.
#include "ui/trafficdelegate.h"

#include <QApplication>
#include <QHeaderView>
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
