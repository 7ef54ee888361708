// A serial control that only changes state: it records every call in order, keeps what was
// written, and hands out bytes a test queued as "received". open() succeeds unless a test says
// the device is missing.
#pragma once

#include "serial/serialcontrol.h"

#include <string>
#include <vector>

class FakeSerial : public SerialControl
{
public:
    bool setCommPort(std::int16_t port) override
    {
        log("CommPort=" + std::to_string(port));
        if (open || port < 1 || port > 16)
            return false;
        m_port = port;
        return true;
    }
    std::int16_t commPort() const override { return m_port; }
    bool setSettings(std::string_view s) override
    {
        log("Settings=" + std::string(s));
        if (open)
            return false;
        settings = std::string(s);
        return true;
    }
    bool setPortOpen(bool on) override
    {
        log(on ? "PortOpen=true" : "PortOpen=false");
        if (on && (deviceMissing || open))
            return false;
        if (on && !stuckClosed)
            open = true;
        if (!on && !stuckOpen)
            open = false;
        if (!on)
            received.clear();
        return true;
    }
    bool portOpen() const override { return open; }
    bool setInputMode(InputMode m) override
    {
        log(m == InputMode::Binary ? "InputMode=Binary" : "InputMode=Text");
        inputMode = m;
        return true;
    }
    bool setInputLen(std::int16_t n) override
    {
        log("InputLen=" + std::to_string(n));
        inputLen = n;
        return true;
    }
    bool setInBufferCount(std::int16_t n) override
    {
        log("InBufferCount=" + std::to_string(n));
        if (n == 0)
            received.clear();
        return true;
    }
    bool setOutBufferCount(std::int16_t n) override
    {
        log("OutBufferCount=" + std::to_string(n));
        return true;
    }
    bool setRThreshold(std::int16_t n) override
    {
        log("RThreshold=" + std::to_string(n));
        rThreshold = n;
        return true;
    }
    bool setSThreshold(std::int16_t n) override
    {
        log("SThreshold=" + std::to_string(n));
        return true;
    }
    bool output(std::span<const std::uint8_t> bytes) override
    {
        log("Output");
        if (!open)
            return false;
        written.emplace_back(bytes.begin(), bytes.end());
        return true;
    }
    bool input(std::vector<std::uint8_t>& out) override
    {
        log("Input");
        out = received;
        received.clear();
        return true;
    }
    std::int16_t commEvent() const override { return event; }
    void setOnComm(std::function<void()> h) override { onComm = std::move(h); }

    // Queue bytes and raise the event as the control would (a receive event only once the
    // threshold is reached).
    void receive(std::vector<std::uint8_t> bytes)
    {
        received.insert(received.end(), bytes.begin(), bytes.end());
        if (rThreshold > 0 && received.size() >= static_cast<std::size_t>(rThreshold))
            raise(CommEventCode::Receive);
    }
    void raise(std::int16_t code)
    {
        event = code;
        if (onComm)
            onComm();
    }
    void log(std::string s) { calls.push_back(std::move(s)); }

    bool open = false;
    bool deviceMissing = false;
    bool stuckOpen = false;   // close is accepted but the port stays open
    bool stuckClosed = false; // open is accepted but the port stays closed
    std::int16_t m_port = 1;
    std::string settings;
    InputMode inputMode = InputMode::Text;
    std::int16_t inputLen = 0;
    std::int16_t rThreshold = 0;
    std::int16_t event = CommEventCode::None;
    std::vector<std::uint8_t> received;
    std::vector<std::vector<std::uint8_t>> written;
    std::vector<std::string> calls;
    std::function<void()> onComm;
};
