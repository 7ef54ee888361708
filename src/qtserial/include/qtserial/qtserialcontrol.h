// The serial control over Qt SerialPort. Port n opens the device that deviceForPort names in the
// program's directory. Received bytes wait in a fixed buffer of kReceiveBufferSize bytes; what
// does not fit is dropped and raises ReceiveOverrun. The receive event is raised when bytes are
// read, on the object's (UI) thread, once at least RThreshold bytes wait, and again on every later
// arrival while they still do. A removed device closes the port and raises DeviceRemoved; other
// faults of an open line raise LineError. The handler is only ever called from the event loop,
// never from inside one of the setters, and may call any operation, close the port included.
// QSerialPort opens, sets up and closes the line and meets its faults; the bytes themselves are
// read from the descriptor on a notifier of ours, and written to it directly while Qt's write
// buffer is empty, which saves a copy, a signal and a wake-up per chunk; while ours reads, a
// discard of waiting input goes to the driver directly too (Qt's buffer is empty then). Where
// Qt's reader is not the one we know, after a read fault, or when made with Reading::ByQt, Qt
// reads them (readyRead), with the same buffer, events and order.
// On a real adapter each open also asks for low latency and the chosen RS-485 direction mode,
// and the echo of each request is removed when chosen (serial/adapterline.h).
#pragma once

#include "serial/adapterline.h"
#include "serial/lineobserver.h"
#include "serial/linesettings.h"
#include "serial/serialcontrol.h"

#include <QBasicTimer>
#include <QObject>
#include <QPointer>
#include <QSerialPort>
#include <QSocketNotifier>

#include <array>
#include <filesystem>
#include <memory>

class QtSerialControl : public QObject, public SerialControl
{
    Q_OBJECT

public:
    // Who reads the received bytes off the descriptor: our notifier (where Qt's reader is the one
    // we know), or Qt's own reader and buffer.
    enum class Reading
    {
        Direct,
        ByQt
    };
    Q_ENUM(Reading)

    explicit QtSerialControl(const std::filesystem::path& programDir, QObject* parent = nullptr);
    QtSerialControl(const std::filesystem::path& programDir, Reading reading,
                    QObject* parent = nullptr);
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

    // Bytes waiting in the receive buffer.
    std::size_t inBufferCount() const;
    // Who reads the open port's bytes now: Direct only while our notifier holds the descriptor.
    Reading readingInEffect() const { return m_reader ? Reading::Direct : Reading::ByQt; }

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
    // Reads the descriptor itself when bytes arrive, in place of Qt's reader: no copy through
    // QSerialPort's buffer and no readyRead signal on every chunk. Errors stay with Qt's reader.
    class DirectReader : public QSocketNotifier
    {
    public:
        DirectReader(int fd, QtSerialControl& control);

    protected:
        bool event(QEvent* e) override;

    private:
        QtSerialControl& m_control;
    };

    void onReadyRead();
    void onReadable();
    // Takes what waits into the buffer and raises the events, until nothing more waits.
    void takeAndRaise();
    // Bytes read from the line and not yet in the buffer (ours, or Qt's on its own path).
    std::size_t waitingBeforeBuffer() const;
    bool takeFromPending();
    void startDirectReading();
    // handBackToQt: Qt's reader takes over the open descriptor (to meet a fault).
    void stopDirectReading(bool handBackToQt);
    void onErrorOccurred(QSerialPort::SerialPortError error);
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
    struct DirectWrite
    {
        std::size_t taken = 0;  // bytes the driver took
        bool qtMustTry = false; // a fault (or no descriptor): Qt writes now and reports it
    };
    // Writes what the driver takes at once while Qt's write buffer (queued bytes) is empty; the
    // rest goes to that buffer.
    DirectWrite writeToDriver(std::span<const std::uint8_t> bytes, std::size_t queued);
    void releaseHeldEcho();
    void stopEchoRelease();
    // Discards the driver's waiting input while our reader holds the descriptor; false when
    // Qt must do it (its reader holds it, or the driver refused).
    bool discardDriverInput();

    std::filesystem::path m_programDir;
    Reading m_reading = Reading::Direct; // asked for; Qt's reader stands in where ours cannot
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
    DirectReader* m_reader = nullptr;     // a child; nullptr: Qt reads (readyRead)
    QPointer<QSocketNotifier> m_qtReader; // Qt's own, disabled while ours reads
    // One read takes up to this much, as Qt's does; left uninitialised, so only what reads
    // touch is ever resident.
    static constexpr std::size_t kChunkSize = 32768;
    std::unique_ptr<std::uint8_t[]> m_chunk{new std::uint8_t[kChunkSize]};
    std::vector<std::uint8_t> m_pending; // read, not yet taken into the buffer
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
