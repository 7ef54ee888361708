// What a screen reader hears for each field of the window, read through Qt's accessibility
// interface as an assistive tool reads it: every input field named by its label, each value box
// by its quantity, never by the frame around it; the labels keep their captions.
#include "programdir.h"
#include "ui/mainwindow.h"

#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QtTest>

#include <memory>

namespace {

QString accessibleName(QWidget* widget)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(QAccessible::Name) : QString();
}

} // namespace

class TestAccessibleNames : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_window = std::make_unique<MainWindow>(m_dir.path());
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    void cleanupTestCase() { m_window.reset(); }

    void shouldNameEachFieldByItsLabel_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("label"); // the label a reader may announce with it
        QTest::newRow("txtStationID") << "txtStationID"
                                      << "设备地址"
                                      << "Label8(0)";
        QTest::newRow("txtFunID") << "txtFunID"
                                  << "功能码"
                                  << "Label8(3)";
        QTest::newRow("txtStartID") << "txtStartID"
                                    << "起始地址"
                                    << "Label8(1)";
        QTest::newRow("txtDataLength") << "txtDataLength"
                                       << "数据长度"
                                       << "Label8(2)";
        // On Linux Qt names a list by the text it shows and leaves the caption to the label
        // relation, which screen readers announce with it: no name to compare.
        QTest::newRow("Combo1") << "Combo1"
                                << ""
                                << "Label3";
        QTest::newRow("Combo2") << "Combo2"
                                << ""
                                << "Label5(2)";
        QTest::newRow("txtValue(0)") << "txtValue(0)"
                                     << "水分"
                                     << "lblDanWei(2)";
        QTest::newRow("txtValue(1)") << "txtValue(1)"
                                     << "温度"
                                     << "lblDanWei(1)";
        QTest::newRow("txtTimerSet") << "txtTimerSet"
                                     << "定时时长"
                                     << "Label8(4)";
        QTest::newRow("txtSetID(0)") << "txtSetID(0)"
                                     << "将地址"
                                     << "";
        QTest::newRow("txtSetID(1)") << "txtSetID(1)"
                                     << "改为"
                                     << "";
        QTest::newRow("txtsetValue(0)") << "txtsetValue(0)"
                                        << "水分量程缩放系数"
                                        << "lblsetValue(0)";
        QTest::newRow("txtsetValue(1)") << "txtsetValue(1)"
                                        << "水分偏移校准值"
                                        << "lblsetValue(1)";
        QTest::newRow("txtsetValue(2)") << "txtsetValue(2)"
                                        << "水分最大值"
                                        << "lblsetValue(2)";
        QTest::newRow("txtsetValue(3)") << "txtsetValue(3)"
                                        << "水分最小值"
                                        << "lblsetValue(3)";
        QTest::newRow("txtCommand") << "txtCommand"
                                    << "发送命令"
                                    << "Label1";
        QTest::newRow("txtState") << "txtState"
                                  << "接收命令"
                                  << "Label7";
        QTest::newRow("txtsetValue(4)") << "txtsetValue(4)"
                                        << "斜率 LA"
                                        << "lblAlarm(0)";
        QTest::newRow("txtsetValue(5)") << "txtsetValue(5)"
                                        << "偏移量 OF"
                                        << "lblAlarm(1)";
        QTest::newRow("txtRL") << "txtRL"
                               << "RL"
                               << "Label2(5)";
        QTest::newRow("txtRB") << "txtRB"
                               << "RB"
                               << "Label14";
        QTest::newRow("TXTRH") << "TXTRH"
                               << "RH"
                               << "Label9";
        QTest::newRow("txtRA") << "txtRA"
                               << "RA"
                               << "Label10";
    }
    void shouldNameEachFieldByItsLabel()
    {
        QFETCH(QString, field);
        QFETCH(QString, name);
        QFETCH(QString, label);
        auto* widget = m_window->findChild<QWidget*>(field);
        QVERIFY(widget);
        if (!name.isEmpty())
            QCOMPARE(accessibleName(widget), name);

        if (label.isEmpty())
            return;
        // The label is the field's buddy, so a reader that follows the label relation finds
        // the caption beside the field.
        auto* caption = m_window->findChild<QLabel*>(label);
        QVERIFY(caption);
        QCOMPARE(caption->buddy(), widget);
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
        bool labelled = false;
        for (const auto& [other, relation] : face->relations(QAccessible::Label))
            labelled = labelled || other->object() == caption;
        QVERIFY2(labelled, qPrintable(field + " has no label relation to " + label));
    }

    // A field missing from the names would be read out by its frame's title again.
    void shouldLeaveNoFieldNamedByItsFrame()
    {
        QStringList unnamed;
        QList<QWidget*> fields;
        for (QLineEdit* edit : m_window->findChildren<QLineEdit*>()) {
            // A list's own text field belongs to its list, which is the named control.
            if (qobject_cast<QComboBox*>(edit->parentWidget()) == nullptr)
                fields << edit;
        }
        for (QPlainTextEdit* edit : m_window->findChildren<QPlainTextEdit*>())
            fields << edit;
        for (QComboBox* list : m_window->findChildren<QComboBox*>())
            fields << list;
        QVERIFY(fields.size() >= 25);
        for (QWidget* field : fields) {
            // txtValue(2) and txtValue(3) lie below what PictureShow shows; nobody meets them.
            if (field->objectName() == "txtValue(2)" || field->objectName() == "txtValue(3)")
                continue;
            const QString name = accessibleName(field);
            if (name.isEmpty() || name == "MODBUS设置" || name == "串口设置" || name == "观察窗" ||
                name == "设备地址修改操作" || name == "参数" || name == "二次开发命令观察窗口" ||
                name == "温度两点法校准")
                unnamed << field->objectName() + "=" + name;
        }
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(", ")));
    }

    // The names are for listeners only: each caption reads as before.
    void shouldKeepTheCaptions_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("caption");
        QTest::newRow("Label8(3)") << "Label8(3)"
                                   << "功 能 码";
        QTest::newRow("Label8(1)") << "Label8(1)"
                                   << "超始地址";
        QTest::newRow("Label8(4)") << "Label8(4)"
                                   << "定时时长(ms)";
        QTest::newRow("lblDanWei(2)") << "lblDanWei(2)"
                                      << "水  分";
        QTest::newRow("Label2(7)") << "Label2(7)"
                                   << "将地址       改为";
        QTest::newRow("Label1") << "Label1"
                                << "发送命令:";
        QTest::newRow("lblsetValue(0)") << "lblsetValue(0)"
                                        << "水分量程缩放系数";
    }
    void shouldKeepTheCaptions()
    {
        QFETCH(QString, label);
        QFETCH(QString, caption);
        auto* widget = m_window->findChild<QLabel*>(label);
        QVERIFY(widget);
        QCOMPARE(widget->text(), caption);
    }

private:
    ProgramDir m_dir;
    std::unique_ptr<MainWindow> m_window;
};

QTEST_MAIN(TestAccessibleNames)
#include "tst_accessiblenames.moc"
