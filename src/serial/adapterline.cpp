/*
 * Applies the adapter options to a serial port: low latency, direction control and echo removal.
 * setOptions() only stores a choice; opened() puts it into effect for that opening, and closing()
 * ends it. Around each write, beforeWrite() and afterWrite() switch RTS in manual mode, while
 * written() and received() pass the traffic through echo removal. A refused direction mode yields
 * a message and leaves direction control off.
 */
#include "serial/adapterline.h"

#include <cerrno>

namespace {

std::string refusalReason(int error)
{
    switch (error) {
    case ENOTTY:
        return "驱动不支持，" + errnoName(error);
    case EINVAL:
        return "驱动不接受这些参数，" + errnoName(error);
    case EPERM:
    case EACCES:
        return "没有权限，" + errnoName(error);
    default:
        return errnoName(error);
    }
}

} // namespace

LowLatencyOutcome enableLowLatency(LineIoctl& io)
{
    // The settings are read first so that the write below changes only the low-latency bit.
    serial_struct info{};
    if (const int error = io.getSerial(info))
        return {LowLatency::Refused, error};
    // Already set, so the driver is not asked to write anything.
    if (info.flags & ASYNC_LOW_LATENCY)
        return {LowLatency::Held, 0};
    info.flags |= ASYNC_LOW_LATENCY;
    if (const int error = io.setSerial(info))
        return {LowLatency::Refused, error};
    return {LowLatency::Held, 0};
}

// RTS is on while sending and off afterwards, as the after-send flag stays clear. The delays are
// in milliseconds.
serial_rs485 rs485For(const AdapterOptions& options)
{
    serial_rs485 rs{};
    // Without SER_RS485_RX_DURING_TX the receiver is off while sending: no echo either.
    rs.flags = SER_RS485_ENABLED | SER_RS485_RTS_ON_SEND;
    rs.delay_rts_before_send = static_cast<__u32>(options.delayBeforeSendMs);
    rs.delay_rts_after_send = static_cast<__u32>(options.delayAfterSendMs);
    return rs;
}

std::string errnoName(int error)
{
    switch (error) {
    case ENOTTY:
        return "ENOTTY";
    case EINVAL:
        return "EINVAL";
    case EPERM:
        return "EPERM";
    case EACCES:
        return "EACCES";
    case EIO:
        return "EIO";
    case ENODEV:
        return "ENODEV";
    default:
        // A code without a name here keeps its number: 16 gives "errno 16".
        return "errno " + std::to_string(error);
    }
}

std::string lowLatencyText(const LowLatencyOutcome& outcome)
{
    switch (outcome.state) {
    case LowLatency::Held:
        return "低延迟：已启用";
    case LowLatency::Refused:
        return "低延迟：驱动未接受（" + errnoName(outcome.error) + "），端口保持原样";
    case LowLatency::NotTried:
        break;
    }
    return "低延迟：串口未打开";
}

void AdapterLine::setOptions(const AdapterOptions& options)
{
    // The options in force stay as they are until the next opened().
    m_next = options;
    m_reportedDevice.clear(); // newly chosen options deserve a fresh word on a refusal
}

std::string AdapterLine::opened(LineIoctl& io, std::string_view device)
{
    // Echo still expected from an earlier opening must not swallow bytes of this one.
    m_echo.reset();
    m_removeEcho = m_next.removeEcho;
    m_direction = DirectionControl::Off;
    m_kernelModeOn = false;
    m_lowLatency = enableLowLatency(io);

    int refusal = 0;
    std::string what;
    switch (m_next.direction) {
    case DirectionControl::Off:
        break;
    case DirectionControl::Kernel:
        refusal = io.setRs485(rs485For(m_next));
        // Remembered so that closing() undoes the mode only if it was really switched on.
        m_kernelModeOn = refusal == 0;
        what = "内核 RS-485 方向控制";
        break;
    case DirectionControl::ManualRts:
        // Receiving is the resting state: RTS down until a write.
        refusal = io.setRts(false);
        what = "手动 RTS 方向控制";
        break;
    }
    // Also the path for Off, where nothing was asked of the driver. After a refusal m_direction
    // stays Off, so writes leave RTS alone.
    if (refusal == 0) {
        m_direction = m_next.direction;
        return {};
    }
    // The same refusal is reported once per device and options, so repeated openings do not repeat
    // the message.
    if (m_reportedDevice == device && m_reported == m_next)
        return {};
    m_reportedDevice = std::string(device);
    m_reported = m_next;
    return "串口 " + std::string(device) + " 不支持" + what + "（" + refusalReason(refusal) +
           "），本次打开不做方向控制。可在“工具 → 串口高级设置”中改选。";
}

void AdapterLine::closing(LineIoctl& io)
{
    // A zeroed structure lacks the enabled flag, which turns the mode off.
    if (m_kernelModeOn)
        io.setRs485(serial_rs485{}); // the next program finds the port as we found it
    m_kernelModeOn = false;
    m_direction = DirectionControl::Off;
    m_echo.reset();
}

void AdapterLine::beforeWrite(LineIoctl& io)
{
    // RTS has to be up before the first byte leaves, and each call needs a matching afterWrite()
    // to return to receiving.
    if (m_direction == DirectionControl::ManualRts)
        io.setRts(true);
}

void AdapterLine::afterWrite(LineIoctl& io)
{
    if (m_direction != DirectionControl::ManualRts)
        return;
    // RTS may only drop once the last stop bit has left, or the transceiver cuts the frame.
    io.drain();
    io.setRts(false);
}

void AdapterLine::written(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& released)
{
    // m_removeEcho changes only in opened(), so sent and received bytes are treated alike for the
    // whole opening.
    if (m_removeEcho)
        m_echo.expect(bytes, released);
}

void AdapterLine::received(std::span<const std::uint8_t> in, std::vector<std::uint8_t>& out)
{
    // Without echo removal the bytes are appended unchanged after whatever out already holds.
    if (m_removeEcho)
        m_echo.feed(in, out);
    else
        out.insert(out.end(), in.begin(), in.end());
}
