// The choices of 串口高级设置 kept between runs: stored with QSettings in the user's config folder
// (never in comm.set), handed to the serial control before the start-up opens the port, and
// applied from the dialog, which reopens an open port so that they take effect at once.
#pragma once

#include "serial/adapteroptions.h"
#include "serial/connection.h"

#include <QString>

class QAction;
class QSettings;
class QWidget;
class QtSerialControl;

// Unknown or damaged values read as the defaults (all off).
AdapterOptions loadAdapterOptions(QSettings& settings);
void saveAdapterOptions(QSettings& settings, const AdapterOptions& options);
// The connection: the local serial port unless a TCP server with a host and port is stored.
Connection loadConnection(QSettings& settings);
void saveConnection(QSettings& settings, const Connection& connection);

// Gives the port the stored options, shows a refused direction mode as a non-modal box over
// parent when the port opens, and runs the dialog from menuEntry. Called before the start-up
// opens the port.
void installAdapterSettings(QtSerialControl& port, QWidget* parent, QAction* menuEntry);

// The line monitor's word on the port: whether the last open got ASYNC_LOW_LATENCY, or, over
// TCP, which server the connection goes to.
QString latencyStatusText(const QtSerialControl& port);

// Stores the options and the connection, gives them to the port, and reopens the port when it
// is open or the connection changed (armed as every open arms it: receive threshold 1, binary
// input).
void applyAdapterOptions(QtSerialControl& port, const AdapterOptions& options);
void applyAdapterOptions(QtSerialControl& port, const AdapterOptions& options,
                         const Connection& connection);
