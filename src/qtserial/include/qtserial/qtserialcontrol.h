// The serial control over Qt SerialPort. Port n opens the device that deviceForPort names in the
// program's directory. Received bytes wait in a fixed buffer of kReceiveBufferSize bytes; what
// does not fit is dropped and raises ReceiveOverrun. The receive event is raised when bytes are
// read, on the object's (UI) thread, once at least RThreshold bytes wait, and again on every later
// arrival while they still do. A removed device closes the port and raises DeviceRemoved; other
// faults of an open line raise LineError. The handler is only ever called from the event loop,
// never from inside one of the setters, and may call any operation, close the port included.
// QSerialPort opens, sets up, reads (readyRead, bytesAvailable) and closes the line and meets its
// faults; bytes are written to the descriptor directly while Qt's write buffer is empty, which
// saves a wake-up of the event loop per request.
// On a real adapter each open also asks for low latency and the chosen RS-485 direction mode,
// and the echo of each request is removed when chosen (serial/adapterline.h).
// With a TCP connection chosen (a serial device server in transparent mode), open, write, read,
// discard and close go to a QTcpSocket instead, read the same way and into the same buffer, so
// segments join as serial chunks do. The open never waits: the port reports open while it
// connects, and what is written meanwhile leaves once connected. A server that refuses, or does
// not answer within kConnectTimeoutMs, leaves the port closed without an event, as a device that
// cannot be opened; a connection dropped later closes the port and raises DeviceRemoved, as an
// unplugged adapter does. The rate still stands for the server's serial side.
#pragma once

#include "serial/adapterline.h"
#include "serial/connection.h"
#include "serial/lineobserver.h"
#include "serial/linesettings.h"
#include "serial/serialcontrol.h"

#include <QBasicTimer>
#include <QObject>
#include <QSerialPort>
#include <QTcpSocket>

#include <array>
#include <filesystem>
#include <memory>

class QtSerialControl : public QObject, public SerialControl
{
    Q_OBJECT

public:
    static constexpr int kConnectTimeoutMs = 3000;

    explicit QtSerialControl(const std::filesystem::path& programDir, QObject* parent = nullptr);
    ~QtSerialControl() override;

    bool setCommPort(std::int16_t port) override;
    std::int16_t commPort() const override;
    bool setSettings(std::string_view settings) override;
    bool setPortOpen(bool open) override;
    bool portOpen() const override;
    bool setInputMode(InputMode mode) override;
    bool setInputLen(std::int16_t length) override;
    bool setInBufferCount(std::int16_t count) override;
    bool setOutBufferCount(std::int16_t count) override;
    bool setRThreshold(std::int16_t count) override;
    bool setSThreshold(std::int16_t count) override;
    bool output(std::span<const std::uint8_t> bytes) override;
    bool input(std::vector<std::uint8_t>& out) override;
    std::int16_t commEvent() const override;
    void setOnComm(std::function<void()> handler) override;

    // Real adapters. The options apply from the next open. A refused direction mode is told
    // through notice, queued after the open that met it. lowLatency() says what the last open got.
    void setAdapterOptions(const AdapterOptions& options);
    const AdapterOptions& adapterOptions() const { return m_adapter.options(); }
    void setAdapterNotice(std::function<void(const std::string&)> notice);
    LowLatencyOutcome lowLatency() const { return m_adapter.lowLatency(); }
    DirectionControl directionInEffect() const { return m_adapter.direction(); }
    // The driver requests on the open descriptor; a test replaces them with its own.
    using LineIoctlFactory = std::function<std::unique_ptr<LineIoctl>(int fd)>;
    void setLineIoctlFactory(LineIoctlFactory factory);

    // The local port (default) or a TCP server, from the next open.
    void setConnection(const Connection& connection) { m_nextConnection = connection; }
    const Connection& connection() const { return m_nextConnection; }
    // The connection of the open port (or of the last one).
    const Connection& connectionInEffect() const { return m_connection; }
    // With TCP: the connection is up (not only under way).
    bool connected() const
    {
        return m_tcpOpen && m_socket.state() == QAbstractSocket::ConnectedState;
    }

    // Bytes waiting in the receive buffer.
    std::size_t inBufferCount() const;

    // The line monitor's seam: every chunk read or written also goes to the observer, unchanged
    // (bytes dropped on a full buffer included). nullptr: none. The observer must outlive its use.
    void setLineObserver(LineObserver* observer) { m_observer = observer; }
    // The settings the port opens with; the monitor times its frames by the rate.
    const LineSettings& lineSettings() const { return m_settings; }

signals:
    // After each open, queued: lowLatency() and directionInEffect() tell what it got.
    void adapterOpened();

protected:
    void timerEvent(QTimerEvent* e) override;

private:
    void onReadyRead();
    // Takes what waits into the buffer and raises the events, until nothing more waits.
    void takeAndRaise();
    void onErrorOccurred(QSerialPort::SerialPortError error);
    bool openTcp();
    void onSocketConnected();
    // A failed connection, or a dropped one; quietly while it was still being made.
    void onSocketGone();
    bool lineOpen() const { return m_tcpOpen || m_serial.isOpen(); }
    // The device the bytes are read from: the socket with TCP, else the serial port.
    QIODevice& line();
    // Moves what Qt holds into the buffer; true when bytes had to be dropped.
    bool takeFromPort();
    void raise(std::int16_t code);
    void raiseLater(std::int16_t code);
    void closePort();
    // takeFromPort, then echo removal on what it added; true when bytes had to be dropped.
    bool takeFromLine();
    // Echo removal on the bytes from `from` on; true when some had to be dropped.
    bool removeEcho(std::size_t from);
    bool appendToBuffer(std::span<const std::uint8_t> bytes);
    // TCP: into the socket's buffer and on to the network at once when connected.
    bool writeToSocket(std::span<const std::uint8_t> bytes);
    void releaseHeldEcho();
    void stopEchoRelease();

    std::filesystem::path m_programDir;
    QSerialPort m_serial;
    QTcpSocket m_socket;
    Connection m_nextConnection;
    Connection m_connection;
    bool m_tcpOpen = false; // the port is open over TCP: connecting or connected
    QBasicTimer m_connectTimeout;
    std::int16_t m_commPort = 1;
    LineSettings m_settings;
    std::int16_t m_inputLen = 0;
    std::int16_t m_rThreshold = 0;
    std::int16_t m_event = CommEventCode::None;
    int m_handlerDepth = 0;
    int m_setterDepth = 0; // > 0 while one of our calls is inside QSerialPort
    bool m_closing = false;
    std::array<std::uint8_t, kReceiveBufferSize> m_buffer{};
    std::size_t m_count = 0;
    bool m_taking = false; // inside takeAndRaise, a handler's nested event loop included
    AdapterLine m_adapter;
    std::unique_ptr<LineIoctl> m_ioctl; // for the open port
    LineIoctlFactory m_ioctlFactory;
    std::function<void(const std::string&)> m_adapterNotice;
    std::vector<std::uint8_t> m_echoScratch;
    std::vector<std::uint8_t> m_echoPassed;
    QBasicTimer m_echoRelease; // the rest of an echo that started never came
    // Shared so that a handler replacing itself while it runs stays alive until it returns.
    std::shared_ptr<std::function<void()>> m_onComm;
    LineObserver* m_observer = nullptr;
};
