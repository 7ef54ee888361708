// Qt's own texts in the tool's language: with installQtTranslations() the buttons of a message
// box, the labels of Qt's file dialog and its question before a file is replaced are Chinese,
// whatever the locale (the suite runs under LC_ALL=C). The Chinese words are those of Qt's own
// Simplified Chinese translation (Debian's qt6-translations-l10n).
#include "ui/qttranslations.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

// Installs the translations once, then reads texts from widgets that are never shown and from the
// translator itself. Qt Test runs initTestCase() first and skips the other tests if it fails, so
// each of them can rely on the translators being in place. A function ending in _data fills the
// table for the test of the same name, which runs once per row.
class TestQtTranslations : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(installQtTranslations()); }

    void shouldNameMessageBoxButtonsInChinese_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("english");
        QTest::newRow("Yes") << int(QMessageBox::Yes) << "是"
                             << "Yes";
        QTest::newRow("No") << int(QMessageBox::No) << "否"
                            << "No";
        QTest::newRow("OK") << int(QMessageBox::Ok) << "确定"
                            << "OK";
        QTest::newRow("Cancel") << int(QMessageBox::Cancel) << "取消"
                                << "Cancel";
        QTest::newRow("Save") << int(QMessageBox::Save) << "保存"
                              << "Save";
    }
    void shouldNameMessageBoxButtonsInChinese()
    {
        QFETCH(int, button);
        QFETCH(QString, word);
        QFETCH(QString, english);
        QMessageBox box(QMessageBox::Question, QStringLiteral("通信监视"), QStringLiteral("替换？"),
                        QMessageBox::StandardButton(button));
        // The box was built with exactly this button, so the lookup finds it.
        const QString text = box.button(QMessageBox::StandardButton(button))->text();
        // Part of the text is enough, since a translation may add a shortcut, as in 是(&Y).
        QVERIFY2(text.contains(word), qPrintable(text));
        QVERIFY2(!text.contains(english), qPrintable(text));
    }

    void shouldLabelTheFileDialogInChinese_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("word");
        QTest::newRow("Look in") << "lookInLabel"
                                 << "查找范围";
        QTest::newRow("File name") << "fileNameLabel"
                                   << "文件名";
    }
    void shouldLabelTheFileDialogInChinese()
    {
        QFETCH(QString, label);
        QFETCH(QString, word);
        QFileDialog dialog;
        // A native dialog would not offer its labels as child widgets to search.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        auto* found = dialog.findChild<QLabel*>(label);
        // The label names are Qt's internal object names; if one is missing, the test stops here
        // before using a null pointer.
        QVERIFY(found);
        QVERIFY2(found->text().contains(word), qPrintable(found->text()));
    }

    void shouldAskBeforeReplacingInChinese()
    {
        // Context and source text must match Qt's exactly, line break included: translate()
        // returns the English source when it finds no entry.
        const QString question = QCoreApplication::translate(
            "QFileDialog", "%1 already exists.\nDo you want to replace it?");
        QVERIFY2(!question.contains(QLatin1String("already")), qPrintable(question));
        // The placeholder must survive translation for the file name to be filled in.
        QVERIFY2(question.contains(QStringLiteral("%1")), qPrintable(question));
        QVERIFY2(question.contains(QStringLiteral("替换")), qPrintable(question));
    }
};

QTEST_MAIN(TestQtTranslations)
#include "tst_qttranslations.moc"
