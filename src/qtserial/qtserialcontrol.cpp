#include "qtserial/qtserialcontrol.h"

#include "serial/portnaming.h"

#include <QScopedValueRollback>
#include <QTimerEvent>

#include <algorithm>
#include <cerrno>
#include <cstring>
#ifndef _WIN32
#include <poll.h>
#include <unistd.h>
#endif

namespace {

// Marks the time we are inside QSerialPort on behalf of a caller: errors it reports then are
// answered through the call's result, and no handler may run from inside the call.
class InsideCall
{
public:
    explicit InsideCall(int& depth) : m_depth(depth) { ++m_depth; }
    ~InsideCall() { --m_depth; }
    InsideCall(const InsideCall&) = delete;
    InsideCall& operator=(const InsideCall&) = delete;

private:
    int& m_depth;
};

QSerialPort::Parity qtParity(Parity parity)
{
    switch (parity) {
    case Parity::Even:
        return QSerialPort::EvenParity;
    case Parity::Odd:
        return QSerialPort::OddParity;
    case Parity::None:
        break;
    }
    return QSerialPort::NoParity;
}

#ifdef _WIN32
bool hungUp(const QSerialPort&)
{
    return false;
}
#else
bool hungUp(const QSerialPort& port)
{
    pollfd p{port.handle(), POLLIN, 0};
    return p.fd >= 0 && ::poll(&p, 1, 0) == 1 && (p.revents & (POLLHUP | POLLERR | POLLNVAL));
}
#endif

#ifdef _WIN32
bool writable(const QSerialPort&, int)
{
    return false;
}
#else
// The driver takes more bytes, or waitMs passed.
bool writable(const QSerialPort& port, int waitMs)
{
    pollfd p{port.handle(), POLLOUT, 0};
    return p.fd >= 0 && ::poll(&p, 1, waitMs) == 1 && (p.revents & POLLOUT);
}
#endif

std::filesystem::path absoluteDir(const std::filesystem::path& dir)
{
    // Qt reads a relative port name as a name under /dev, so the links must be found by an
    // absolute path.
    std::error_code ec;
    std::filesystem::path result = std::filesystem::absolute(dir, ec);
    return ec ? dir : result;
}

// A two-wire adapter echoes while the request leaves; an echo that began but stopped for this
// long was not one, and its bytes go on to the receive path. Longer than an FTDI adapter's
// largest usual latency timer (16 ms) with room for a loaded machine.
constexpr int kEchoHoldMs = 100;

// A socket has no driver to ask for low latency or RS-485 direction: that is the server's.
class NoLineIoctl : public LineIoctl
{
public:
    int getSerial(serial_struct&) override { return ENOTTY; }
    int setSerial(const serial_struct&) override { return ENOTTY; }
    int getRs485(serial_rs485&) override { return ENOTTY; }
    int setRs485(const serial_rs485&) override { return ENOTTY; }
    int setRts(bool) override { return ENOTTY; }
    int drain() override { return 0; }
};

} // namespace

QtSerialControl::QtSerialControl(const std::filesystem::path& programDir, QObject* parent)
    : QObject(parent), m_programDir(absoluteDir(programDir)),
      m_ioctlFactory([](int fd) { return std::make_unique<FdLineIoctl>(fd); })
{
    connect(&m_serial, &QSerialPort::readyRead, this, &QtSerialControl::onReadyRead);
    connect(&m_serial, &QSerialPort::errorOccurred, this, &QtSerialControl::onErrorOccurred);
    connect(&m_socket, &QTcpSocket::readyRead, this, &QtSerialControl::onReadyRead);
    connect(&m_socket, &QTcpSocket::connected, this, &QtSerialControl::onSocketConnected);
    connect(&m_socket, &QTcpSocket::errorOccurred, this, &QtSerialControl::onSocketGone);
    connect(&m_socket, &QTcpSocket::disconnected, this, &QtSerialControl::onSocketGone);
}

QtSerialControl::~QtSerialControl()
{
    // Closing the port on the way out must not call back into a window that is going away.
    m_onComm.reset();
    disconnect(&m_serial, nullptr, this, nullptr);
    disconnect(&m_socket, nullptr, this, nullptr);
}

bool QtSerialControl::setCommPort(std::int16_t port)
{
    if (lineOpen() || port < 1 || port > 16)
        return false;
    m_commPort = port;
    return true;
}

std::int16_t QtSerialControl::commPort() const
{
    return m_commPort;
}

bool QtSerialControl::setSettings(std::string_view settings)
{
    if (lineOpen())
        return false;
    const std::optional<LineSettings> parsed = parseLineSettings(settings);
    if (!parsed)
        return false;
    m_settings = *parsed;
    return true;
}

bool QtSerialControl::setPortOpen(bool open)
{
    if (!open) {
        closePort();
        return true;
    }
    if (lineOpen())
        return false;
    if (m_nextConnection.isTcp())
        return openTcp();
    m_connection = m_nextConnection;
    const std::string device = deviceForPort(m_commPort, m_programDir);
    if (device.empty())
        return false;
    // Qt names its lock file after the last part of the path; opening the link's target makes
    // two links to one device share a lock, and links of the same name in other directories not.
    std::error_code ec;
    const std::filesystem::path target = std::filesystem::canonical(device, ec);

    const std::string opens = ec ? device : target.string();

    InsideCall inside(m_setterDepth);
    m_serial.setPortName(QString::fromStdString(opens));
    m_serial.setBaudRate(m_settings.baudRate);
    m_serial.setDataBits(static_cast<QSerialPort::DataBits>(m_settings.dataBits));
    m_serial.setParity(qtParity(m_settings.parity));
    m_serial.setStopBits(m_settings.stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop);
    m_serial.setFlowControl(QSerialPort::NoFlowControl);
    m_count = 0;
    const bool opened = m_serial.open(QIODevice::ReadWrite);
    m_serial.clearError();
    if (opened) {
        m_ioctl = m_ioctlFactory(static_cast<int>(m_serial.handle()));
        const std::string notice = m_adapter.opened(*m_ioctl, opens);
        QMetaObject::invokeMethod(
            this,
            [this, notice] {
                if (!notice.empty() && m_adapterNotice)
                    m_adapterNotice(notice);
                emit adapterOpened();
            },
            Qt::QueuedConnection);
    }
    return opened;
}

bool QtSerialControl::portOpen() const
{
    return lineOpen();
}

bool QtSerialControl::openTcp()
{
    m_connection = m_nextConnection;
    if (m_connection.host.empty() || m_connection.port == 0)
        return false;
    m_count = 0;
    {
        // Echo removal is about the bytes and holds behind a server too; direction control is
        // the server's own.
        const AdapterOptions chosen = m_adapter.options();
        AdapterOptions here = chosen;
        here.direction = DirectionControl::Off;
        m_adapter.setOptions(here);
        NoLineIoctl none;
        m_adapter.opened(none, tcpAddressText(m_connection));
        m_adapter.setOptions(chosen);
    }
    InsideCall inside(m_setterDepth);
    m_tcpOpen = true;
    // Running until connected: a failure meanwhile is a port that could not be opened.
    m_connectTimeout.start(kConnectTimeoutMs, Qt::PreciseTimer, this);
    m_socket.connectToHost(QString::fromStdString(m_connection.host), m_connection.port);
    if (!m_tcpOpen || m_socket.state() == QAbstractSocket::UnconnectedState) {
        closePort();
        return false;
    }
    QMetaObject::invokeMethod(this, &QtSerialControl::adapterOpened, Qt::QueuedConnection);
    return true;
}

void QtSerialControl::onSocketConnected()
{
    m_connectTimeout.stop();
    // Each request leaves as one segment at once, as it would leave the serial port.
    m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    if (m_socket.bytesToWrite() > 0)
        m_socket.flush();
}

void QtSerialControl::onSocketGone()
{
    if (!m_tcpOpen || m_closing)
        return;
    const bool wasUp = !m_connectTimeout.isActive(); // it stops once connected
    // Bytes that came with the server's last segment were read before it went.
    closePort();
    // A server that refused or never answered is a port that could not be opened: no event, and
    // the next request finds it closed. One that went away is an unplugged adapter.
    if (wasUp)
        raiseLater(CommEventCode::DeviceRemoved);
}

QIODevice& QtSerialControl::line()
{
    if (m_tcpOpen)
        return m_socket;
    return m_serial;
}

bool QtSerialControl::setInputMode(InputMode)
{
    // Both modes hand the bytes over unchanged, so there is nothing to keep.
    return true;
}

bool QtSerialControl::setInputLen(std::int16_t length)
{
    if (length < 0)
        return false;
    m_inputLen = length;
    return true;
}

bool QtSerialControl::setInBufferCount(std::int16_t count)
{
    if (count != 0)
        return false;
    m_count = 0;
    m_adapter.discard();
    stopEchoRelease();
    // Bytes already with Qt or the driver are as stale as ours.
    if (m_serial.isOpen()) {
        InsideCall inside(m_setterDepth);
        m_serial.clear(QSerialPort::Input);
    } else if (m_tcpOpen && m_socket.bytesAvailable() > 0) {
        m_socket.skip(m_socket.bytesAvailable());
    }
    return true;
}

bool QtSerialControl::setOutBufferCount(std::int16_t count)
{
    if (count != 0)
        return false;
    if (m_serial.isOpen()) {
        InsideCall inside(m_setterDepth);
        m_serial.clear(QSerialPort::Output);
    }
    return true;
}

bool QtSerialControl::setRThreshold(std::int16_t count)
{
    if (count < 0)
        return false;
    m_rThreshold = count;
    return true;
}

bool QtSerialControl::setSThreshold(std::int16_t count)
{
    // Transmit events are not offered, so only "none" is accepted.
    return count == 0;
}

bool QtSerialControl::output(std::span<const std::uint8_t> bytes)
{
    if (!lineOpen())
        return false;
    const auto queued = static_cast<std::size_t>(line().bytesToWrite());
    if (bytes.size() + queued > kTransmitBufferSize)
        return false;
    if (bytes.empty())
        return true;
    InsideCall inside(m_setterDepth);
    if (m_adapter.removesEcho()) {
        // Armed before the write: the echo may be read while the bytes are still leaving.
        m_echoPassed.clear();
        m_adapter.written(bytes, m_echoPassed);
        stopEchoRelease();
        if (appendToBuffer(m_echoPassed))
            raiseLater(CommEventCode::ReceiveOverrun);
    }
    if (m_tcpOpen)
        return writeToSocket(bytes);
    if (m_ioctl && m_adapter.drainsWrites())
        m_adapter.beforeWrite(*m_ioctl);
    // Into Qt's write buffer, and on to the driver at once where it has room, so the request
    // is on the line when this returns. A driver without room gets them from Qt's write
    // notifier once it takes more (flushing into a full one reads to Qt as a failed device).
    const qint64 written = m_serial.write(reinterpret_cast<const char*>(bytes.data()),
                                          static_cast<qint64>(bytes.size()));
    if (written > 0 && queued == 0 && writable(m_serial, 0))
        m_serial.flush();
    if (m_observer && written > 0)
        m_observer->bytesWritten(bytes.first(static_cast<std::size_t>(written)));
    if (m_adapter.drainsWrites()) {
        // RTS by hand: every byte must be with the driver before it is drained and RTS drops.
        // Not waitForBytesWritten: it may deliver readyRead, and a handler, from inside output.
        while (m_serial.bytesToWrite() > 0 && writable(m_serial, 1000) && m_serial.flush()) {
        }
        m_adapter.afterWrite(*m_ioctl);
    }
    if (written != static_cast<qint64>(bytes.size()))
        m_adapter.discard(); // what did not leave cannot echo
    return written == static_cast<qint64>(bytes.size());
}

bool QtSerialControl::writeToSocket(std::span<const std::uint8_t> bytes)
{
    // While connecting the socket keeps them and sends them once connected.
    const qint64 written = m_socket.write(reinterpret_cast<const char*>(bytes.data()),
                                          static_cast<qint64>(bytes.size()));
    if (m_socket.state() == QAbstractSocket::ConnectedState)
        m_socket.flush(); // now, not on the next turn of the event loop
    if (m_observer && written > 0)
        m_observer->bytesWritten(bytes.first(static_cast<std::size_t>(written)));
    if (written != static_cast<qint64>(bytes.size()))
        m_adapter.discard();
    return written == static_cast<qint64>(bytes.size());
}

bool QtSerialControl::input(std::vector<std::uint8_t>& out)
{
    out.clear();
    if (!lineOpen())
        return false;
    // Bytes Qt read while a handler of ours runs a nested event loop wait in Qt's buffer without
    // an event of their own; they are waiting too.
    InsideCall inside(m_setterDepth);
    if (takeFromLine())
        raiseLater(CommEventCode::ReceiveOverrun);
    const std::size_t n =
        m_inputLen > 0 ? std::min(m_count, static_cast<std::size_t>(m_inputLen)) : m_count;
    out.assign(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(n));
    m_count -= n;
    if (m_count > 0)
        std::memmove(m_buffer.data(), m_buffer.data() + n, m_count);
    return true;
}

std::int16_t QtSerialControl::commEvent() const
{
    return m_event;
}

void QtSerialControl::setOnComm(std::function<void()> handler)
{
    m_onComm = handler ? std::make_shared<std::function<void()>>(std::move(handler)) : nullptr;
}

std::size_t QtSerialControl::inBufferCount() const
{
    return m_count;
}

void QtSerialControl::setAdapterOptions(const AdapterOptions& options)
{
    m_adapter.setOptions(options);
}

void QtSerialControl::setAdapterNotice(std::function<void(const std::string&)> notice)
{
    m_adapterNotice = std::move(notice);
}

void QtSerialControl::setLineIoctlFactory(LineIoctlFactory factory)
{
    m_ioctlFactory = std::move(factory);
}

void QtSerialControl::onReadyRead()
{
    takeAndRaise();
}

void QtSerialControl::takeAndRaise()
{
    // Inside our own handler (a nested event loop) the bytes wait in Qt's buffer; the loop below
    // takes them when the handler returns.
    if (m_taking)
        return;
    const QScopedValueRollback<bool> taking(m_taking, true);
    for (;;) {
        if (takeFromLine()) {
            raise(CommEventCode::ReceiveOverrun);
            if (!lineOpen())
                return;
        }
        if (m_rThreshold > 0 && m_count >= static_cast<std::size_t>(m_rThreshold))
            raise(CommEventCode::Receive);
        // Bytes that arrived while the handler ran get no readyRead of their own.
        if (!lineOpen() || line().bytesAvailable() <= 0)
            return;
    }
}

void QtSerialControl::onErrorOccurred(QSerialPort::SerialPortError error)
{
    // Closing a dead descriptor reports again what we are already handling.
    if (error == QSerialPort::NoError || m_closing)
        return;
    const bool wasOpen = m_serial.isOpen();
    m_serial.clearError();
    if (!wasOpen)
        return;
    if (error == QSerialPort::ResourceError || hungUp(m_serial)) {
        // The device went away; Qt keeps the port "open" on a dead descriptor, and a hung-up
        // line would report a read error on every turn of the event loop.
        closePort();
        raiseLater(CommEventCode::DeviceRemoved);
        return;
    }
    // Inside one of our calls the call's result already tells the caller.
    if (m_setterDepth > 0)
        return;
    switch (error) {
    case QSerialPort::ReadError:
    case QSerialPort::WriteError:
    case QSerialPort::UnknownError:
        raise(CommEventCode::LineError);
        break;
    default:
        break;
    }
}

bool QtSerialControl::takeFromPort()
{
    QIODevice& from = line();
    const qint64 available = from.bytesAvailable();
    if (available <= 0)
        return false;
    const std::size_t room = kReceiveBufferSize - m_count;
    if (room > 0) {
        const qint64 got = from.read(reinterpret_cast<char*>(m_buffer.data() + m_count),
                                     static_cast<qint64>(room));
        if (got > 0) {
            if (m_observer)
                m_observer->bytesRead(std::span(m_buffer).subspan(m_count, std::size_t(got)));
            m_count += static_cast<std::size_t>(got);
        }
    }
    const qint64 rest = from.bytesAvailable();
    if (rest <= 0)
        return false;
    if (m_observer) {
        // Dropped from the buffer, but they were on the line.
        const QByteArray dropped = from.read(rest);
        m_observer->bytesRead(std::span(reinterpret_cast<const std::uint8_t*>(dropped.constData()),
                                        static_cast<std::size_t>(dropped.size())));
    } else {
        from.skip(rest);
    }
    return true;
}

bool QtSerialControl::takeFromLine()
{
    const std::size_t before = m_count;
    bool dropped = takeFromPort();
    if (m_adapter.removesEcho() && m_count > before)
        dropped = removeEcho(before) || dropped;
    return dropped;
}

bool QtSerialControl::removeEcho(std::size_t from)
{
    m_echoScratch.assign(m_buffer.begin() + static_cast<std::ptrdiff_t>(from),
                         m_buffer.begin() + static_cast<std::ptrdiff_t>(m_count));
    m_count = from;
    m_echoPassed.clear();
    m_adapter.received(m_echoScratch, m_echoPassed);
    if (m_adapter.held() > 0)
        m_echoRelease.start(kEchoHoldMs, this);
    else
        stopEchoRelease();
    return appendToBuffer(m_echoPassed);
}

bool QtSerialControl::appendToBuffer(std::span<const std::uint8_t> bytes)
{
    const std::size_t n = std::min(bytes.size(), kReceiveBufferSize - m_count);
    std::copy_n(bytes.begin(), n, m_buffer.begin() + static_cast<std::ptrdiff_t>(m_count));
    m_count += n;
    return n < bytes.size();
}

void QtSerialControl::timerEvent(QTimerEvent* e)
{
    if (e->timerId() == m_connectTimeout.timerId()) {
        m_connectTimeout.stop();
        if (m_tcpOpen && m_socket.state() != QAbstractSocket::ConnectedState)
            closePort(); // no answer in time: a port that could not be opened
        return;
    }
    if (e->timerId() != m_echoRelease.timerId()) {
        QObject::timerEvent(e);
        return;
    }
    m_echoRelease.stop(); // once, as the rest of an echo is released once
    releaseHeldEcho();
}

void QtSerialControl::stopEchoRelease()
{
    // Checked here, inline: this runs twice for every request.
    if (m_echoRelease.isActive())
        m_echoRelease.stop();
}

void QtSerialControl::releaseHeldEcho()
{
    if (!lineOpen() || m_adapter.held() == 0)
        return;
    m_echoPassed.clear();
    m_adapter.release(m_echoPassed);
    if (appendToBuffer(m_echoPassed))
        raise(CommEventCode::ReceiveOverrun);
    if (lineOpen() && m_rThreshold > 0 && m_count >= static_cast<std::size_t>(m_rThreshold))
        raise(CommEventCode::Receive);
}

void QtSerialControl::raise(std::int16_t code)
{
    const std::int16_t outer = m_event;
    m_event = code;
    if (!m_onComm)
        return;
    const std::shared_ptr<std::function<void()>> handler = m_onComm;
    ++m_handlerDepth;
    (*handler)();
    --m_handlerDepth;
    // A nested event ends inside the outer handler, which still expects its own code.
    if (m_handlerDepth > 0)
        m_event = outer;
}

void QtSerialControl::raiseLater(std::int16_t code)
{
    QMetaObject::invokeMethod(
        this, [this, code] { raise(code); }, Qt::QueuedConnection);
}

void QtSerialControl::closePort()
{
    m_count = 0;
    stopEchoRelease();
    if (m_tcpOpen) {
        m_tcpOpen = false;
        m_connectTimeout.stop();
        NoLineIoctl none;
        m_adapter.closing(none);
        m_closing = true;
        m_socket.abort(); // at once, unsent bytes included: the next open connects afresh
        m_closing = false;
        return;
    }
    if (!m_serial.isOpen())
        return;
    InsideCall inside(m_setterDepth);
    if (m_ioctl)
        m_adapter.closing(*m_ioctl);
    m_ioctl.reset();
    m_closing = true;
    m_serial.close();
    m_serial.clearError();
    m_closing = false;
}
