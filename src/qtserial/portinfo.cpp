/*
 * Builds the description of one port and turns it into text for the user. describePort finds the
 * device name, follows a link to its target, stats it, judges access with mayReadWrite and only
 * then adds adapter facts. Its early returns leave access at Missing, with whatever was found so
 * far. The text functions work from that finished struct alone, and portToolTip puts the other two
 * together.
 */
#include "qtserial/portinfo.h"

#include "serial/latencytimer.h"
#include "serial/portnaming.h"

#include <QSerialPortInfo>

#include <algorithm>
#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The lookup returns storage that a later one may overwrite, so the name is copied out at once. A
// group without an entry is shown by its number.
std::string groupName(gid_t gid)
{
    if (const group* g = ::getgrgid(gid))
        return g->gr_name;
    return std::to_string(gid);
}

// The group database lists the user, or it is the user's primary group: a new login would
// carry it even though this process does not.
bool listedIn(gid_t gid, const std::string& user)
{
    if (user.empty())
        return false;
    // The member list often omits users whose primary group this is, so the passwd entry is asked
    // first.
    if (const passwd* pw = ::getpwnam(user.c_str()); pw && pw->pw_gid == gid)
        return true;
    const group* g = ::getgrgid(gid);
    if (!g)
        return false;
    for (char** member = g->gr_mem; member && *member; ++member)
        if (user == *member)
            return true;
    return false;
}

std::string joinFacts(const PortDescription& d)
{
    std::string out;
    auto add = [&out](const std::string& part) {
        if (part.empty())
            return;
        if (!out.empty())
            out += "，";
        out += part;
    };
    add(d.description);
    add(d.manufacturer);
    // Checked here because the label would make the part non-empty and get past the test in add.
    if (!d.serialNumber.empty())
        add("序列号 " + d.serialNumber);
    return out;
}

} // namespace

Identity Identity::current()
{
    Identity who;
    // Opening a device is judged by the effective ids, not the real ones.
    who.uid = ::geteuid();
    who.groups.push_back(::getegid());
    // A size of 0 asks only for the count. If the second call does not return that same count,
    // only the effective group is kept.
    const int n = ::getgroups(0, nullptr);
    if (n > 0) {
        std::vector<gid_t> more(static_cast<std::size_t>(n));
        if (::getgroups(n, more.data()) == n)
            who.groups.insert(who.groups.end(), more.begin(), more.end());
    }
    if (const passwd* pw = ::getpwuid(who.uid))
        who.userName = pw->pw_name;
    return who;
}

std::vector<AdapterInfo> systemAdapters()
{
    std::vector<AdapterInfo> out;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        out.push_back({info.systemLocation().toStdString(), info.description().toStdString(),
                       info.manufacturer().toStdString(), info.serialNumber().toStdString()});
    return out;
}

bool mayReadWrite(mode_t mode, uid_t owner, gid_t group, const Identity& who)
{
    constexpr auto both = [](mode_t m, mode_t r, mode_t w) { return (m & r) && (m & w); };
    if (who.uid == 0)
        return true;
    // Only the first class that applies counts, as the kernel decides it.
    if (who.uid == owner)
        return both(mode, S_IRUSR, S_IWUSR);
    // With mode 0606 a member of the group is refused here, although users outside it get through.
    if (std::find(who.groups.begin(), who.groups.end(), group) != who.groups.end())
        return both(mode, S_IRGRP, S_IWGRP);
    return both(mode, S_IROTH, S_IWOTH);
}

PortDescription describePort(int port, const fs::path& programDir, const Identity& who,
                             std::span<const AdapterInfo> adapters)
{
    PortDescription d;
    d.port = port;
    d.device = deviceForPort(port, programDir);
    if (d.device.empty())
        return d;

    std::error_code ec;
    const fs::path device(d.device);
    if (fs::is_symlink(device, ec)) {
        const fs::path resolved = fs::canonical(device, ec);
        if (ec) {
            // A dangling link still says where it was meant to lead.
            const fs::path to = fs::read_symlink(device, ec);
            // A relative target counts from the link's own directory: /opt/app/com3 pointing to
            // ../../dev/ttyUSB0 gives /dev/ttyUSB0.
            d.target = (to.is_absolute() ? to : device.parent_path() / to).lexically_normal();
        } else {
            d.target = resolved.string();
        }
    } else {
        d.target = d.device;
    }

    struct stat st
    {
    };
    // stat follows the link, so mode, owner and group are the device's own. On failure access
    // stays Missing, but target is already set for the detail text.
    if (::stat(d.device.c_str(), &st) != 0)
        return d;
    d.group = groupName(st.st_gid);
    d.groupMayReadWrite = (st.st_mode & S_IRGRP) && (st.st_mode & S_IWGRP);
    if (mayReadWrite(st.st_mode, st.st_uid, st.st_gid, who)) {
        d.access = DeviceAccess::Available;
    } else {
        d.access = DeviceAccess::NoPermission;
        d.listedInGroup = listedIn(st.st_gid, who.userName);
    }

    for (const AdapterInfo& a : adapters) {
        // An adapter may be listed under the real device path or under the name the port opens.
        // The first match wins.
        if (a.location == d.target || a.location == d.device) {
            d.description = a.description;
            d.manufacturer = a.manufacturer;
            d.serialNumber = a.serialNumber;
            break;
        }
    }
    d.latencyTimerMs = ftdiLatencyTimer(d.target);
    // The system never lists pseudo-terminals, which is what the simulated sensor uses.
    if (d.description.empty() && d.target.starts_with("/dev/pts/"))
        d.description = "伪终端";
    return d;
}

std::string portDetailText(const PortDescription& d)
{
    if (d.device.empty())
        return {};
    // A link is shown by its last part only, as in "com3 → /dev/ttyUSB0"; a plain device keeps its
    // full path.
    std::string out =
        d.device == d.target ? d.device : fs::path(d.device).filename().string() + " → " + d.target;
    const std::string facts = joinFacts(d);
    if (!facts.empty() && d.access != DeviceAccess::Missing)
        out += "  " + facts;
    if (d.access == DeviceAccess::Missing)
        out += "（不存在）";
    else if (d.access == DeviceAccess::NoPermission)
        out += "（无权限）";
    return out;
}

std::string permissionHint(const PortDescription& d)
{
    // Portions of the tooltip depend on this: an empty result makes portToolTip leave out the hint
    // line.
    if (d.access != DeviceAccess::NoPermission)
        return {};
    const std::string head = "无权限打开 " + d.target + "：";
    if (d.listedInGroup)
        return head + "你已在 " + d.group + " 组中，但本次登录还没有生效，请注销后重新登录";
    if (d.groupMayReadWrite)
        return head + "请把当前用户加入 " + d.group + " 组（sudo usermod -aG " + d.group +
               " $USER），然后重新登录";
    return head + "它的组 " + d.group +
           " 也不能读写，请让管理员用 udev 规则设为 GROUP=\"dialout\"、MODE=\"0660\"，"
           "再把当前用户加入 dialout 组并重新登录";
}

std::string portToolTip(const PortDescription& d)
{
    std::string out = "COM" + std::to_string(d.port) + " 打开 " + portDetailText(d);
    if (const std::string hint = permissionHint(d); !hint.empty())
        out += "\n" + hint;
    if (d.latencyTimerMs && d.access != DeviceAccess::Missing)
        out += "\n" + latencyTimerText(*d.latencyTimerMs);
    return out;
}
