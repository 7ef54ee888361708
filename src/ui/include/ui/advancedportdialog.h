// 串口高级设置: a modal dialog with the connection (本机串口, or 网络串口服务器 (TCP 透传) with its
// host and port, and the word that the server's own rate is set on the server), 去除回显 and
// RS-485 方向控制 (off, kernel mode with its two delays, RTS by hand; the local port's only),
// one line on what each is for, and the note that they take effect when the port is opened
// next, which the confirmation does at once. It only edits options; the caller stores and
// applies them. 确定 with TCP and no usable host says so and keeps the dialog open.
#pragma once

#include "serial/adapteroptions.h"
#include "serial/connection.h"

#include <QDialog>

#include <string>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;
class QtSerialControl;

class AdvancedPortDialog : public QDialog
{
    Q_OBJECT

public:
    // status: a line on the port as it runs now (low latency), shown at the foot.
    AdvancedPortDialog(const AdapterOptions& options, const std::string& status,
                       QWidget* parent = nullptr, const Connection& connection = {});

    AdapterOptions options() const;
    // The chosen connection; with TCP, only after a usable host (accept() checks it).
    Connection connection() const;

    void accept() override;

private:
    void updateDelays();
    void updateConnection();

    QCheckBox* m_removeEcho = nullptr;
    QComboBox* m_direction = nullptr;
    QSpinBox* m_delayBefore = nullptr;
    QSpinBox* m_delayAfter = nullptr;
    QComboBox* m_connection = nullptr;
    QLineEdit* m_host = nullptr;
    QSpinBox* m_serverPort = nullptr;
};

// Runs the dialog over parent; on 确定 stores, applies and reopens (applyAdapterOptions).
void runAdvancedPortDialog(QWidget* parent, QtSerialControl& port);
