#include "cli/portopening.h"

#include "qtserial/qtserialcontrol.h"
#include "serial/portnaming.h"
#include "serial/settingsfile.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cctype>

namespace {

// "COM5" (any case) gives 5; "COM0", "COM17" or "COMx" give 0 with `looksLikeCom` set.
int comNumberOf(const std::string& text, bool& looksLikeCom)
{
    looksLikeCom =
        text.size() > 3 && std::equal(text.begin(), text.begin() + 3, "COM", [](char a, char b) {
            return std::toupper(static_cast<unsigned char>(a)) == b;
        });
    if (!looksLikeCom || text.find('/') != std::string::npos)
        return looksLikeCom = false, 0;
    int n = 0;
    for (std::size_t i = 3; i < text.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i])) || n > 100)
            return 0;
        n = n * 10 + (text[i] - '0');
    }
    return n >= 1 && n <= 16 && text[3] != '0' ? n : 0;
}

// "tcp://..." in any case.
bool looksLikeTcp(const std::string& text)
{
    constexpr std::string_view scheme = "tcp://";
    return text.size() >= scheme.size() &&
           std::equal(scheme.begin(), scheme.end(), text.begin(), [](char a, char b) {
               return a == std::tolower(static_cast<unsigned char>(b));
           });
}

// Over TCP the open only starts the connection; a command waits for it, or for its failure.
bool connectionReady(QtSerialControl& control)
{
    if (!control.connection().isTcp())
        return control.portOpen();
    QEventLoop loop;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (control.connected() || !control.portOpen())
            loop.quit();
    });
    tick.start(5);
    if (!control.connected() && control.portOpen())
        loop.exec();
    return control.connected();
}

class QtOpenPort final : public OpenPort
{
public:
    QtOpenPort(const std::filesystem::path& dir, int baud, std::unique_ptr<QTemporaryDir> linkDir)
        : m_linkDir(std::move(linkDir)), m_control(dir), m_baud(baud)
    {
    }
    SerialControl& control() override { return m_control; }
    QtSerialControl& qtControl() { return m_control; }
    void setLineObserver(LineObserver* observer) override { m_control.setLineObserver(observer); }
    int baud() const override { return m_baud; }
    bool reopenAt(int baud) override
    {
        m_control.setPortOpen(false);
        m_baud = baud;
        m_control.setSettings(settingsText(baud));
        const bool opened = m_control.setPortOpen(true) && connectionReady(m_control);
        m_control.setInBufferCount(0);
        return opened;
    }

private:
    std::unique_ptr<QTemporaryDir> m_linkDir; // holds the link to a device given by its path
    QtSerialControl m_control;
    int m_baud = 9600;
};

} // namespace

std::string PortChoice::name() const
{
    if (server)
        return tcpAddressText(*server);
    return comNumber ? "COM" + std::to_string(comNumber) : device;
}

ResolvedPort resolvePort(const std::optional<std::string>& port, const std::optional<int>& baud,
                         const std::filesystem::path& settingsDir)
{
    ResolvedPort r;
    const std::optional<StoredSettings> stored = readSettingsFile(settingsDir / "comm.set");
    PortChoice choice;
    if (port && looksLikeTcp(*port)) {
        choice.server = parseTcpAddress(*port);
        if (!choice.server) {
            r.exitCode = 1;
            r.error = "网络串口服务器的地址应为 tcp://主机:端口（端口 1 到 65535）：" + *port;
            return r;
        }
        choice.comNumber = 1; // the port number a TCP connection does not use
    } else if (port) {
        bool looksLikeCom = false;
        choice.comNumber = comNumberOf(*port, looksLikeCom);
        if (looksLikeCom && choice.comNumber == 0) {
            r.exitCode = 1;
            r.error = "端口应为 COM1 到 COM16 或设备路径：" + *port;
            return r;
        }
        if (!looksLikeCom)
            choice.device = *port;
    } else if (stored) {
        if (stored->CommNum < 1 || stored->CommNum > 16) {
            r.exitCode = 2;
            // The window's text for a stored port it cannot open.
            r.error = "请检查串口端口,串口端口" + std::to_string(stored->CommNum) + "无法打开!";
            return r;
        }
        choice.comNumber = stored->CommNum;
    } else {
        r.exitCode = 1;
        r.error = "没有指定端口：请用 --port，或放一个 comm.set（" +
                  (settingsDir / "comm.set").string() + "）";
        return r;
    }
    if (baud)
        choice.baud = *baud;
    else if (stored && stored->CommRate > 0)
        choice.baud = stored->CommRate;
    r.choice = choice;
    return r;
}

std::unique_ptr<OpenPort> openPort(const PortChoice& choice,
                                   const std::filesystem::path& settingsDir, std::string& error)
{
    // The serial control opens port n through a link comn in its folder when there is one, so a
    // device given by its path is linked as com1 in a private folder. The control opens the
    // link's target, so Qt's lock file is the device's own.
    std::unique_ptr<QTemporaryDir> linkDir;
    std::filesystem::path dir = settingsDir;
    int number = choice.comNumber;
    if (number == 0 && !choice.server) {
        linkDir = std::make_unique<QTemporaryDir>();
        std::error_code ec;
        const std::filesystem::path device = std::filesystem::absolute(choice.device, ec);
        if (!linkDir->isValid() || ec) {
            error = "无法为设备建立临时链接：" + choice.device;
            return nullptr;
        }
        dir = linkDir->path().toStdString();
        std::filesystem::create_symlink(device, dir / portLinkName(1), ec);
        if (ec) {
            error = "无法为设备建立临时链接：" + choice.device + "（" + ec.message() + "）";
            return nullptr;
        }
        number = 1;
    }
    auto port = std::make_unique<QtOpenPort>(dir, choice.baud, std::move(linkDir));
    if (choice.server)
        port->qtControl().setConnection(*choice.server);
    SerialControl& c = port->control();
    c.setCommPort(static_cast<std::int16_t>(number));
    c.setSettings(settingsText(choice.baud));
    c.setInputMode(InputMode::Binary);
    c.setInputLen(0);
    if (!c.setPortOpen(true) || !connectionReady(port->qtControl())) {
        // The window's message for a port it cannot use, and which one it was.
        error = "打开串口出错，请确定串口是否已被占用（" + choice.name() + "）";
        return nullptr;
    }
    c.setInBufferCount(0);
    return port;
}
