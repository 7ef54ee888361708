/*
 * Keeps the adapter options and the connection in the tool's settings and carries them to the
 * serial control. installAdapterSettings() loads both into the port and ties the menu entry to the
 * dialog; applyAdapterOptions() stores new choices, hands them to the port and reopens it where
 * needed. The load functions check what they read, since a settings file can hold missing or odd
 * values, and the save functions write the same keys and words that loading expects.
 */
#include "ui/adaptersettings.h"

#include "qtserial/qtserialcontrol.h"
#include "ui/advancedportdialog.h"
#include "ui/toolsettings.h"

#include <QAction>
#include <QMessageBox>
#include <QPointer>
#include <QSettings>

#include <algorithm>

namespace {

const QString kRemoveEcho = QStringLiteral("adapter/removeEcho");
const QString kDirection = QStringLiteral("adapter/direction");
const QString kDelayBefore = QStringLiteral("adapter/delayBeforeSendMs");
const QString kDelayAfter = QStringLiteral("adapter/delayAfterSendMs");
const QString kConnection = QStringLiteral("connection/kind");
const QString kServerHost = QStringLiteral("connection/host");
const QString kServerPort = QStringLiteral("connection/port");

// The stored names of the modes: words, so that the file reads well and survives a reorder.
QString directionName(DirectionControl d)
{
    // Off leaves the switch for the shared return, so a value outside the listed modes is stored
    // as "off" too.
    switch (d) {
    case DirectionControl::Kernel:
        return QStringLiteral("kernel");
    case DirectionControl::ManualRts:
        return QStringLiteral("manual-rts");
    case DirectionControl::Off:
        break;
    }
    return QStringLiteral("off");
}

// The words must match those of directionName(), or a saved mode would come back as Off, as a
// missing or unknown word does.
DirectionControl directionFromName(const QString& name)
{
    if (name == QLatin1String("kernel"))
        return DirectionControl::Kernel;
    if (name == QLatin1String("manual-rts"))
        return DirectionControl::ManualRts;
    return DirectionControl::Off;
}

// A missing or non-numeric entry gives 0, and a number out of range is moved to the nearest limit:
// -5 becomes 0.
int delayValue(const QSettings& settings, const QString& key)
{
    bool ok = false;
    const int ms = settings.value(key).toInt(&ok);
    return ok ? std::clamp(ms, 0, AdapterOptions::kMaxDelayMs) : 0;
}

} // namespace

AdapterOptions loadAdapterOptions(QSettings& settings)
{
    AdapterOptions o;
    const QVariant echo = settings.value(kRemoveEcho);
    // QSettings can return a bool it has just been given as a bool, but one read from an INI file
    // as text, so both forms are accepted. Text other than "true", such as "1", counts as off.
    o.removeEcho =
        echo.typeId() == QMetaType::Bool ? echo.toBool() : echo.toString() == QLatin1String("true");
    o.direction = directionFromName(settings.value(kDirection).toString());
    o.delayBeforeSendMs = delayValue(settings, kDelayBefore);
    o.delayAfterSendMs = delayValue(settings, kDelayAfter);
    return o;
}

void saveAdapterOptions(QSettings& settings, const AdapterOptions& options)
{
    settings.setValue(kRemoveEcho, options.removeEcho);
    settings.setValue(kDirection, directionName(options.direction));
    settings.setValue(kDelayBefore, options.delayBeforeSendMs);
    settings.setValue(kDelayAfter, options.delayAfterSendMs);
    settings.sync();
}

Connection loadConnection(QSettings& settings)
{
    Connection c;
    bool ok = false;
    const int port = settings.value(kServerPort).toInt(&ok);
    const std::optional<std::string> host =
        cleanHost(settings.value(kServerHost).toString().toStdString());
    // The server is taken whole or not at all: a bad port or host leaves c as constructed. The
    // range is tested on the int, because the cast to 16 bits would turn 65537 into port 1.
    if (settings.value(kConnection).toString() == QLatin1String("tcp") && ok && port >= 1 &&
        port <= 65535 && host) {
        c.kind = Connection::Kind::Tcp;
        c.host = *host;
        c.port = static_cast<std::uint16_t>(port);
    }
    return c;
}

void saveConnection(QSettings& settings, const Connection& connection)
{
    settings.setValue(kConnection,
                      connection.isTcp() ? QStringLiteral("tcp") : QStringLiteral("local"));
    // The server is kept while the local port is chosen, for the next time.
    if (connection.isTcp()) {
        settings.setValue(kServerHost, QString::fromStdString(connection.host));
        settings.setValue(kServerPort, connection.port);
    }
    // Writes the change out now instead of leaving it to a later moment.
    settings.sync();
}

void installAdapterSettings(QtSerialControl& port, QWidget* parent, QAction* menuEntry)
{
    // parent is the context object, so the connection ends with the window; port is captured by
    // reference and must live as long as the menu entry can be triggered.
    QObject::connect(menuEntry, &QAction::triggered, parent,
                     [&port, parent] { runAdvancedPortDialog(parent, port); });
    QSettings settings = toolSettings();
    port.setAdapterOptions(loadAdapterOptions(settings));
    port.setConnection(loadConnection(settings));
    // The notice may come after the window is gone. QPointer is then null and the box opens
    // without a parent, where a plain pointer would dangle.
    QPointer<QWidget> owner(parent);
    port.setAdapterNotice([owner](const std::string& text) {
        // Non-modal: the port works without the mode, and nothing the window does waits on it.
        auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("串口高级设置"),
                                    QString::fromStdString(text), QMessageBox::Ok, owner);
        box->setObjectName(QStringLiteral("adapterNotice"));
        // show() returns at once, so the box lives on the heap and deletes itself when closed.
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::NonModal);
        box->show();
    });
}

QString latencyStatusText(const QtSerialControl& port)
{
    if (port.connectionInEffect().isTcp() && port.portOpen())
        return QStringLiteral("网络串口服务器 ") +
               QString::fromStdString(tcpAddressText(port.connectionInEffect()));
    return QString::fromStdString(lowLatencyText(port.lowLatency()));
}

// Passes the port's own connection back, so it counts as unchanged and a closed port stays closed.
void applyAdapterOptions(QtSerialControl& port, const AdapterOptions& options)
{
    applyAdapterOptions(port, options, port.connection());
}

void applyAdapterOptions(QtSerialControl& port, const AdapterOptions& options,
                         const Connection& connection)
{
    {
        // Stored before the port is touched, so the choices are kept even if reopening fails; the
        // inner block ends the settings object first.
        QSettings settings = toolSettings();
        saveAdapterOptions(settings, options);
        saveConnection(settings, connection);
    }
    // Compared before setConnection() replaces the port's connection, since afterwards the
    // difference could not be seen.
    const bool changed = !(connection == port.connection());
    port.setAdapterOptions(options);
    port.setConnection(connection);
    // A new connection is used at once, as a new port chosen in the list would be.
    if (!port.portOpen() && !changed)
        return;
    // Closing and opening puts the new settings to use. An open port gets here in any case, a
    // closed one when its connection changed.
    port.setPortOpen(false);
    port.setPortOpen(true);
    port.setRThreshold(1);
    port.setInputMode(InputMode::Binary);
}
