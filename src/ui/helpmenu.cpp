/*
 * Fills the help menu with its two entries and composes the text of the about box. Each handler
 * first looks among the window's children for the guide or box it would show and creates one only
 * if none is found, so the widget tree is the sole record and no pointer is kept. Both belong to
 * the window and are destroyed with it.
 */
#include "ui/helpmenu.h"

#include "ui/buildinfo.h"
#include "ui/commandline.h"
#include "ui/guidewindow.h"
#include "ui/windowtexts.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QMessageBox>

namespace {

QString qs(std::string_view text)
{
    // The size is passed because a string_view need not end in a null character.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

QString aboutText(const std::filesystem::path& settingsDir)
{
    const BuildInfo info = buildInfo();
    QString version = qs(info.version);
    // With version 1.0.0 and description a6f1295 this gives 1.0.0（a6f1295）; an empty description
    // adds no brackets.
    if (!info.gitDescription.empty())
        version += QStringLiteral("（") + qs(info.gitDescription) + QStringLiteral("）");
    // lexically_normal() works on the text alone, so /a/b/../c reads /a/c without a look at the
    // disk or its links.
    const QString folder =
        QDir::toNativeSeparators(QString::fromStdString(settingsDir.lexically_normal().string()));
    return qs(kApplicationTitle) + '\n' + QStringLiteral("版本：") + version + '\n' +
           QStringLiteral("Qt 版本：") + QString::fromLatin1(qVersion()) + '\n' +
           QStringLiteral("构建日期：") + qs(info.buildDate) + '\n' +
           QStringLiteral("comm.set 所在文件夹：") + folder;
}

void addHelpEntries(QMenu* help, QWidget* window, const std::filesystem::path& programDir,
                    const std::filesystem::path& settingsDir)
{
    QAction* guide = help->addAction(QStringLiteral("使用说明"));
    guide->setObjectName(QStringLiteral("actGuide"));
    guide->setShortcut(QKeySequence(Qt::Key_F1));
    // One guide window, made when first asked for and raised again on every F1.
    QObject::connect(guide, &QAction::triggered, window, [window, programDir] {
        // The empty name matches a guide of any object name.
        auto* shown = window->findChild<GuideWindow*>(QString(), Qt::FindDirectChildrenOnly);
        if (shown == nullptr)
            shown = new GuideWindow(programDir, window);
        // show() brings back a hidden guide; the next two calls matter for one already visible
        // behind other windows.
        shown->show();
        shown->raise();
        shown->activateWindow();
    });

    QAction* about = help->addAction(QStringLiteral("关于"));
    about->setObjectName(QStringLiteral("actAbout"));
    // The folder is captured by value, since the reference parameter may be gone when the entry is
    // triggered.
    QObject::connect(about, &QAction::triggered, window, [window, settingsDir] {
        // Not modal: the main window keeps polling and taking clicks while it is open. One box
        // at a time: asking again raises it.
        if (auto* open = window->findChild<QMessageBox*>(QStringLiteral("aboutBox"))) {
            open->raise();
            open->activateWindow();
            return;
        }
        auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("关于"),
                                    aboutText(settingsDir), QMessageBox::Ok, window);
        // The lookup above finds the box by this name; if the two differ, every request opens
        // another box.
        box->setObjectName(QStringLiteral("aboutBox"));
        // Keeps the line breaks and shows a folder name containing markup characters literally.
        box->setTextFormat(Qt::PlainText);
        box->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // Closing destroys the box, so the next request finds none and builds its text afresh.
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::NonModal);
        box->show();
    });
}
