#include "ui/startoptions.h"

#include "ui/mainwindow.h"
#include "ui/searchwindow.h"

#include <QMessageBox>
#include <QTimer>

#include <cstdio>

namespace {

void tellOnce(const QString& text)
{
    std::fprintf(stderr, "qx7719k-tool: %s\n", text.toUtf8().constData());
}

// A box that blocks nothing: the window goes on polling and taking clicks while it is up.
void showLogStopped(MainWindow& window, const QString& text)
{
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("通信日志"), text,
                                QMessageBox::Ok, &window);
    box->setObjectName(QStringLiteral("msgTrafficLog"));
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
}

} // namespace

void applyCommandLine(MainWindow& window, const CommandLine& options)
{
    if (!options.trafficLog.isEmpty()) {
        const QString shown = argumentShown(options.trafficLog);
        QString error;
        if (!window.monitorFeed().openLog(options.trafficLog, &error)) {
            const QString text = QStringLiteral("无法打开通信日志文件 %1（%2），本次运行不写日志。")
                                     .arg(shown, error);
            tellOnce(text);
            // After start-up, so the box has the window under it.
            QTimer::singleShot(0, &window,
                               [&window, text] { window.showMessage(text.toStdString()); });
        } else {
            QObject::connect(&window.monitorFeed(), &MonitorFeed::logFailed, &window,
                             [&window, shown](const QString& reason) {
                                 const QString text =
                                     QStringLiteral("写通信日志文件 %1 失败（%2），日志已停止。")
                                         .arg(shown, reason);
                                 tellOnce(text);
                                 showLogStopped(window, text);
                             });
        }
    }
    if (options.monitor)
        window.openMonitor();
    if (options.search)
        window.showSearch();
}
