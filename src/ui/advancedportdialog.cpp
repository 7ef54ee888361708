/*
 * Shows the adapter options and the connection in a form and hands the choices back as plain
 * values; the dialog itself never touches the port. runAdvancedPortDialog() fills it from the port
 * and, after OK, passes options() and connection() to applyAdapterOptions(). The combo boxes carry
 * their enum values as item data, which the getters and the update methods read in place of the
 * captions. updateConnection() decides whether the direction can be chosen and ends in
 * updateDelays(), because the delays depend on the direction.
 */
#include "ui/advancedportdialog.h"

#include "qtserial/qtserialcontrol.h"
#include "ui/adaptersettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// A setting's one line on what it is for, under the setting, in the palette's quieter colour.
QLabel* explanation(const QString& text, const QString& name)
{
    // Made without a parent; the dialog takes ownership once the form holding the label is
    // installed as part of its layout.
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
    // The range comes before the value: a new spin box stops at 99, so a larger delay set first
    // would be cut to that.
    box->setRange(0, AdapterOptions::kMaxDelayMs);
    box->setSuffix(QStringLiteral(" ms"));
    box->setValue(value);
    return box;
}

} // namespace

AdvancedPortDialog::AdvancedPortDialog(const AdapterOptions& options, const std::string& status,
                                       QWidget* parent, const Connection& connection)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("AdvancedPortDialog"));
    setWindowTitle(QStringLiteral("串口高级设置"));

    m_connection = new QComboBox;
    m_connection->setObjectName(QStringLiteral("connectionKind"));
    m_connection->addItem(QStringLiteral("本机串口"),
                          static_cast<int>(Connection::Kind::LocalSerial));
    m_connection->addItem(QStringLiteral("网络串口服务器（TCP 透传）"),
                          static_cast<int>(Connection::Kind::Tcp));
    // The index relies on the order of the two addItem() calls above, the local port first.
    m_connection->setCurrentIndex(connection.isTcp() ? 1 : 0);
    m_host = new QLineEdit(QString::fromStdString(connection.host));
    m_host->setObjectName(QStringLiteral("serverHost"));
    m_host->setPlaceholderText(QStringLiteral("例如 192.168.1.200"));
    m_serverPort = new QSpinBox;
    m_serverPort->setObjectName(QStringLiteral("serverPort"));
    m_serverPort->setRange(1, 65535);
    // Port 0 stands for none chosen yet. The box starts at 1, so without this test it would show 1
    // and not the default port.
    m_serverPort->setValue(connection.port != 0 ? connection.port : kDefaultServerPort);
    auto* server = new QHBoxLayout;
    server->addWidget(new QLabel(QStringLiteral("地址")));
    server->addWidget(m_host, 1);
    server->addSpacing(16);
    server->addWidget(new QLabel(QStringLiteral("端口")));
    server->addWidget(m_serverPort);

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
    // Looked up by enum value, so the entries can be reordered without selecting the wrong mode.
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
    form->addRow(QStringLiteral("连接方式"), m_connection);
    form->addRow(QStringLiteral("串口服务器"), server);
    form->addRow(explanation(
        QStringLiteral("传感器接在以太网或 4G 串口服务器（透传模式）上时选用：同样的 RTU 帧（含 "
                       "CRC）经 TCP 发给服务器，由它在 RS-485 上收发。服务器串口的波特率在服务器上"
                       "设置；主窗口的波特率应与之相同，用于监视器分帧和超时。端口列表照常使用。"),
        QStringLiteral("connectionHelp")));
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
    // A snapshot taken when the dialog was built; it does not follow the port while the dialog is
    // open.
    auto* now = explanation(QStringLiteral("当前串口：") + QString::fromStdString(status),
                            QStringLiteral("portStatus"));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    // accept() is virtual, so the OK button runs this class's version with its host check,
    // although QDialog's is named here.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Connected after the initial selections, so no update runs while the delay boxes do not exist
    // yet. The updateConnection() call near the end sets the first enabled state instead.
    connect(m_direction, &QComboBox::currentIndexChanged, this, &AdvancedPortDialog::updateDelays);
    connect(m_connection, &QComboBox::currentIndexChanged, this,
            &AdvancedPortDialog::updateConnection);

    // Installing the layout on the dialog makes the widgets its children, which are deleted with
    // it.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addSpacing(8);
    layout->addWidget(note);
    layout->addWidget(now);
    layout->addWidget(buttons);
    updateConnection();
    setMinimumWidth(660);
}

// TCP is reported only with a host that cleanHost() accepts; otherwise c is returned as
// constructed. After OK that fallback cannot hide a bad address, because accept() has refused it.
// The port fits 16 bits thanks to the box's range of 1 to 65535.
Connection AdvancedPortDialog::connection() const
{
    Connection c;
    const std::optional<std::string> host = cleanHost(m_host->text().toStdString());
    if (m_connection->currentData().toInt() == static_cast<int>(Connection::Kind::Tcp) && host) {
        c.kind = Connection::Kind::Tcp;
        c.host = *host;
        c.port = static_cast<std::uint16_t>(m_serverPort->value());
    }
    return c;
}

// Holds the dialog open while TCP is chosen without a usable host: returning before
// QDialog::accept() keeps the other entries as they are. A local port needs no host, so the field
// is not checked then.
void AdvancedPortDialog::accept()
{
    const bool tcp = m_connection->currentData().toInt() == static_cast<int>(Connection::Kind::Tcp);
    if (tcp && !cleanHost(m_host->text().toStdString())) {
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("串口高级设置"),
                        QStringLiteral("请输入串口服务器的地址（IP 地址或主机名）"),
                        QMessageBox::Ok, this);
        box.setObjectName(QStringLiteral("serverHostMissing"));
        // Blocks until the message is dismissed, so the focus moves to the address field
        // afterwards.
        box.exec();
        m_host->setFocus();
        return;
    }
    QDialog::accept();
}

void AdvancedPortDialog::updateConnection()
{
    const bool tcp = m_connection->currentData().toInt() == static_cast<int>(Connection::Kind::Tcp);
    // A disabled field keeps its content, so switching to the local port and back brings the typed
    // address back.
    m_host->setEnabled(tcp);
    m_serverPort->setEnabled(tcp);
    // Direction control is the local port's; a server switches its own RS-485 line.
    m_direction->setEnabled(!tcp);
    // Enabling or disabling the direction box does not change its index and so sends no signal;
    // the delays have to be updated by hand.
    updateDelays();
}

// Reads disabled fields as well, so a direction and delays set for the local port survive while a
// TCP server is in use.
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
    // Both tests are needed: with the kernel mode selected and the connection then switched to
    // TCP, the box still holds Kernel but is disabled, and the delays must go grey with it.
    const bool kernel = m_direction->isEnabled() && m_direction->currentData().toInt() ==
                                                        static_cast<int>(DirectionControl::Kernel);
    m_delayBefore->setEnabled(kernel);
    m_delayAfter->setEnabled(kernel);
}

// Runs the dialog modally and applies the choices after it has closed; Cancel changes neither the
// port nor the stored settings.
void runAdvancedPortDialog(QWidget* parent, QtSerialControl& port)
{
    // The status describes the connection in effect, while the fields start from connection(), the
    // one that is set.
    const std::string status = port.connectionInEffect().isTcp() && port.portOpen()
                                   ? latencyStatusText(port).toStdString()
                                   : lowLatencyText(port.lowLatency());
    AdvancedPortDialog dialog(port.adapterOptions(), status, parent, port.connection());
    if (dialog.exec() == QDialog::Accepted)
        applyAdapterOptions(port, dialog.options(), dialog.connection());
}
