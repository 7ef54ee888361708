/*
 * Drives the serial control from the port form and keeps the port number and rate in use in the
 * shared link state. At start-up, readStoredSettings must run before restoreControl, which sets up
 * the control from the link state and goes on to portSelected when the stored port has a list
 * entry. portSelected and save both begin with closeAndTakeSelectedPort, then set the line
 * settings, open the port and apply OpenOnComm. Only save takes the rate from the list and writes
 * the settings file.
 */
#include "serial/portsetup.h"

#include "codec/number.h"
#include "codec/numbertext.h"
#include "serial/portlists.h"
#include "serial/settingsfile.h"

#include <string>

namespace {

constexpr std::string_view kSelectPort = "请选择端口";
constexpr std::string_view kPortInUse = "所选的串行端口已被其他设备所使用!";
constexpr std::string_view kSaved = "串口设置保存成功";
constexpr std::string_view kInfoTitle = "系统信息";
constexpr std::string_view kNoticeTitle = "系统提示";
constexpr std::string_view kErrorTitle = "ORVI系统出错提示";
constexpr std::int16_t kStartupRate = 9600; // when comm.set stores none

// The value of a rate entry's text, as the list shows it.
std::int16_t rateOfEntry(std::size_t index)
{
    const std::optional<double> value = parseNumber(kRateEntries[index]);
    return static_cast<std::int16_t>(value ? integerPart(*value) : 0);
}

bool validRateEntry(int index)
{
    return index >= 0 && static_cast<std::size_t>(index) < kRateEntries.size();
}

} // namespace

PortSetup::PortSetup(SerialControl& port, PortForm& form, LinkState& link,
                     std::filesystem::path settingsFile)
    : m_port(port), m_form(form), m_link(link), m_settingsFile(std::move(settingsFile))
{
}

bool PortSetup::closeAndTakeSelectedPort()
{
    // Closing comes before the selection is checked, so a missing selection still leaves the port
    // closed.
    if (m_port.portOpen())
        m_port.setPortOpen(false);
    const std::int16_t port = portOfEntry(m_form.selectedPortEntry());
    if (port == 0) {
        m_form.showMessage(kSelectPort);
        return false;
    }
    m_port.setCommPort(port);
    // Read back from the control, so the link state holds the number the control reports.
    m_link.CommNum = m_port.commPort();
    return true;
}

void PortSetup::portSelected()
{
    if (!closeAndTakeSelectedPort())
        return;
    // The rate of the start-up or the last save, whatever the rate list shows now.
    m_port.setSettings(settingsText(m_link.CommRate));
    // A port still open here is left alone without a word and CommOK keeps its value; save shows a
    // message in the same case.
    if (m_port.portOpen())
        return;
    m_port.setPortOpen(true);
    OpenOnComm();
    m_link.CommOK = true;
}

void PortSetup::save()
{
    if (!closeAndTakeSelectedPort())
        return;
    const int rateEntry = m_form.selectedRateEntry();
    // An index outside the list, such as -1 for no selection, falls back to the first entry.
    m_link.CommRate =
        rateOfEntry(validRateEntry(rateEntry) ? static_cast<std::size_t>(rateEntry) : 0);
    m_port.setSettings(settingsText(m_link.CommRate));
    if (m_port.portOpen()) {
        m_form.showMessage(kPortInUse, MessageIcon::Warning, kInfoTitle);
        return;
    }
    m_port.setPortOpen(true);
    OpenOnComm();
    m_link.CommOK = true;

    // Reached only after the opening step, so the in-use return above leaves the stored settings
    // untouched. A failed write does not undo the opening: the port and CommOK stay as set.
    const WriteResult written = writeSettingsFile(m_settingsFile, m_link.CommNum, m_link.CommRate);
    if (!written.ok) {
        // Through a link, the file that could not be written is the link's target: name both.
        const std::filesystem::path& target = written.file.empty() ? m_settingsFile : written.file;
        const std::string through = target == m_settingsFile
                                        ? std::string()
                                        : "（" + m_settingsFile.string() + " 链接到它）";
        const std::string text = "串口设置保存失败：无法写入 " + target.string() + through + "（" +
                                 written.reason + "）";
        m_form.showMessage(text, MessageIcon::Warning, kInfoTitle);
        return;
    }
    m_form.showMessage(kSaved, MessageIcon::None, kNoticeTitle);
}

void PortSetup::OpenOnComm()
{
    m_port.setRThreshold(1);
    m_port.setInputMode(InputMode::Binary);
}

void PortSetup::readStoredSettings()
{
    // A missing or unusable file is a first start: no port, the start-up rate.
    const std::optional<StoredSettings> stored = readSettingsFile(m_settingsFile);
    // Tells a stored port 0 from an unusable file, since both leave CommNum at 0; restoreControl
    // needs the difference for its message.
    m_storedUsable = stored.has_value();
    m_link.CommNum = stored ? stored->CommNum : 0;
    m_link.CommRate = stored ? stored->CommRate : 0;
}

void PortSetup::restoreControl()
{
    m_port.setCommPort(m_link.CommNum);
    m_port.setInputMode(InputMode::Binary);
    m_port.setInputLen(0);
    m_port.setInBufferCount(0);
    m_port.setOutBufferCount(0);
    m_port.setSThreshold(0);
    m_port.setRThreshold(1);
    // Zero comes from an unusable file or a stored 0. It is replaced before settingsText and the
    // list search below use the rate.
    if (m_link.CommRate == 0)
        m_link.CommRate = kStartupRate;
    m_port.setSettings(settingsText(m_link.CommRate));

    for (std::size_t i = 0; i < kRateEntries.size(); ++i) {
        // A rate without a list entry leaves the list selection as it was, while the control still
        // gets the stored rate.
        if (rateOfEntry(i) == m_link.CommRate)
            m_form.selectRateEntry(static_cast<int>(i));
    }

    if (const int entry = entryOfPort(m_link.CommNum); entry >= 0) {
        // Must precede portSelected, which takes the port from the form's selection.
        m_form.selectPortEntry(entry);
        portSelected();
        return;
    }
    // Only a port number that was actually stored is worth a word; a first start stays quiet.
    if (m_storedUsable) {
        m_link.CommOK = false;
        m_form.showMessage("请检查串口端口,串口端口" + integerText(m_link.CommNum) + "无法打开!",
                           MessageIcon::None, kErrorTitle);
    }
}
