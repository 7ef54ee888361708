#include "ui/advancedportdialog.h"

#include "qtserial/qtserialcontrol.h"
#include "ui/adaptersettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// A setting's one line on what it is for, under the setting, in the palette's quieter colour.
QLabel* explanation(const QString& text, const QString& name)
{
    auto* label = new QLabel(text);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

QSpinBox* delayBox(int value, const QString& name)
{
    auto* box = new QSpinBox;
    box->setObjectName(name);
    box->setRange(0, AdapterOptions::kMaxDelayMs);
    box->setSuffix(QStringLiteral(" ms"));
    box->setValue(value);
    return box;
}

} // namespace

AdvancedPortDialog::AdvancedPortDialog(const AdapterOptions& options, const std::string& status,
                                       QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("AdvancedPortDialog"));
    setWindowTitle(QStringLiteral("串口高级设置"));

    m_removeEcho = new QCheckBox(QStringLiteral("去除回显"));
    m_removeEcho->setObjectName(QStringLiteral("removeEcho"));
    m_removeEcho->setChecked(options.removeEcho);

    m_direction = new QComboBox;
    m_direction->setObjectName(QStringLiteral("direction"));
    m_direction->addItem(QStringLiteral("关闭"), static_cast<int>(DirectionControl::Off));
    m_direction->addItem(QStringLiteral("内核 RS-485 模式（TIOCSRS485）"),
                         static_cast<int>(DirectionControl::Kernel));
    m_direction->addItem(QStringLiteral("每次发送时手动拉高 RTS"),
                         static_cast<int>(DirectionControl::ManualRts));
    m_direction->setCurrentIndex(m_direction->findData(static_cast<int>(options.direction)));

    m_delayBefore = delayBox(options.delayBeforeSendMs, QStringLiteral("delayBeforeSend"));
    m_delayAfter = delayBox(options.delayAfterSendMs, QStringLiteral("delayAfterSend"));

    auto* delays = new QHBoxLayout;
    delays->addWidget(new QLabel(QStringLiteral("发送前")));
    delays->addWidget(m_delayBefore);
    delays->addSpacing(16);
    delays->addWidget(new QLabel(QStringLiteral("发送后")));
    delays->addWidget(m_delayAfter);
    delays->addStretch();

    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->addRow(m_removeEcho);
    form->addRow(explanation(QStringLiteral("适配器把发出的请求读回来时勾选：收到的字节开头与刚发的"
                                            "请求完全相同的部分被去掉，其余一律保留。"),
                             QStringLiteral("removeEchoHelp")));
    form->addRow(QStringLiteral("RS-485 方向控制"), m_direction);
    form->addRow(explanation(QStringLiteral("板载串口接 RS-485 收发器时选用，发送期间拉高 "
                                            "RTS；USB-RS485 适配器自己切换方向，保持关闭。"),
                             QStringLiteral("directionHelp")));
    form->addRow(QStringLiteral("RTS 延时"), delays);
    form->addRow(explanation(
        QStringLiteral("仅内核模式：第一位发出前提前拉高 RTS、最后一位发完后延迟放下 RTS 的时间。"),
        QStringLiteral("delayHelp")));

    auto* note =
        new QLabel(QStringLiteral("设置从下次打开串口起生效；按“确定”后立即重新打开串口。"));
    note->setObjectName(QStringLiteral("applyNote"));
    note->setWordWrap(true);
    auto* now = explanation(QStringLiteral("当前串口：") + QString::fromStdString(status),
                            QStringLiteral("portStatus"));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_direction, &QComboBox::currentIndexChanged, this, &AdvancedPortDialog::updateDelays);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addSpacing(8);
    layout->addWidget(note);
    layout->addWidget(now);
    layout->addWidget(buttons);
    updateDelays();
    setMinimumWidth(660);
}

AdapterOptions AdvancedPortDialog::options() const
{
    AdapterOptions o;
    o.removeEcho = m_removeEcho->isChecked();
    o.direction = static_cast<DirectionControl>(m_direction->currentData().toInt());
    o.delayBeforeSendMs = m_delayBefore->value();
    o.delayAfterSendMs = m_delayAfter->value();
    return o;
}

void AdvancedPortDialog::updateDelays()
{
    const bool kernel =
        m_direction->currentData().toInt() == static_cast<int>(DirectionControl::Kernel);
    m_delayBefore->setEnabled(kernel);
    m_delayAfter->setEnabled(kernel);
}

void runAdvancedPortDialog(QWidget* parent, QtSerialControl& port)
{
    AdvancedPortDialog dialog(port.adapterOptions(), lowLatencyText(port.lowLatency()), parent);
    if (dialog.exec() == QDialog::Accepted)
        applyAdapterOptions(port, dialog.options());
}
