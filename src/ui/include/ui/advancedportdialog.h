// 串口高级设置: a modal dialog with 去除回显 and RS-485 方向控制 (off, kernel mode with its two
// delays, RTS by hand), one line on what each is for, and the note that they take effect when
// the port is opened next, which the confirmation does at once. It only edits options; the
// caller stores and applies them.
#pragma once

#include "serial/adapteroptions.h"

#include <QDialog>

#include <string>

class QCheckBox;
class QComboBox;
class QSpinBox;
class QtSerialControl;

class AdvancedPortDialog : public QDialog
{
    Q_OBJECT

public:
    // status: a line on the port as it runs now (low latency), shown at the foot.
    AdvancedPortDialog(const AdapterOptions& options, const std::string& status,
                       QWidget* parent = nullptr);

    AdapterOptions options() const;

private:
    void updateDelays();

    QCheckBox* m_removeEcho = nullptr;
    QComboBox* m_direction = nullptr;
    QSpinBox* m_delayBefore = nullptr;
    QSpinBox* m_delayAfter = nullptr;
};

// Runs the dialog over parent; on 确定 stores, applies and reopens (applyAdapterOptions).
void runAdvancedPortDialog(QWidget* parent, QtSerialControl& port);
