// The serial control over Qt SerialPort. Port n opens the device that deviceForPort names in the
// program's directory. Received bytes wait in a fixed buffer of kReceiveBufferSize bytes; what
// does not fit is dropped and raises ReceiveOverrun. The receive event is raised from readyRead
// on the object's (UI) thread once at least RThreshold bytes wait, and again on every later
// arrival while they still do. A removed device closes the port and raises DeviceRemoved; other
// faults of an open line raise LineError. The handler is only ever called from Qt's signals,
// never from inside one of the setters, and may call any operation, close the port included.
#pragma once

#include "serial/lineobserver.h"
#include "serial/linesettings.h"
#include "serial/serialcontrol.h"

#include <QObject>
#include <QSerialPort>

#include <array>
#include <filesystem>
#include <memory>

class QtSerialControl : public QObject, public SerialControl
{
    Q_OBJECT

public:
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

    // Bytes waiting in the receive buffer.
    std::size_t inBufferCount() const;

    // The line monitor's seam: every chunk read or written also goes to the observer, unchanged
    // (bytes dropped on a full buffer included). nullptr: none. The observer must outlive its use.
    void setLineObserver(LineObserver* observer) { m_observer = observer; }
    // The settings the port opens with; the monitor times its frames by the rate.
    const LineSettings& lineSettings() const { return m_settings; }

private:
    void onReadyRead();
    void onErrorOccurred(QSerialPort::SerialPortError error);
    // Moves what Qt holds into the buffer; true when bytes had to be dropped.
    bool takeFromPort();
    void raise(std::int16_t code);
    void raiseLater(std::int16_t code);
    void closePort();

    std::filesystem::path m_programDir;
    QSerialPort m_serial;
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
    // Shared so that a handler replacing itself while it runs stays alive until it returns.
    std::shared_ptr<std::function<void()>> m_onComm;
    LineObserver* m_observer = nullptr;
};
