#include "ui/startoptions.h"

#include "ui/mainwindow.h"

#include <QTimer>

#include <cstdio>

namespace {

void tellOnce(const QString& text)
{
    std::fprintf(stderr, "qx7719k-tool: %s\n", text.toLocal8Bit().constData());
}

} // namespace

void applyCommandLine(MainWindow& window, const CommandLine& options)
{
    if (!options.trafficLog.isEmpty()) {
        QString error;
        if (!window.monitorFeed().openLog(options.trafficLog, &error)) {
            const QString text = QStringLiteral("无法打开通信日志文件 %1（%2），本次运行不写日志。")
                                     .arg(options.trafficLog, error);
            tellOnce(text);
            // After start-up, so the box has the window under it.
            QTimer::singleShot(0, &window,
                               [&window, text] { window.showMessage(text.toStdString()); });
        } else {
            QObject::connect(&window.monitorFeed(), &MonitorFeed::logFailed, &window,
                             [path = options.trafficLog](const QString& reason) {
                                 tellOnce(
                                     QStringLiteral("写通信日志文件 %1 失败（%2），日志已停止。")
                                         .arg(path, reason));
                             });
        }
    }
    if (options.monitor)
        window.openMonitor();
}
