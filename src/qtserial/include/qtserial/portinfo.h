// What a port number opens on this machine, told to the user beside the port list: the device
// (and, for a comN link, the device behind it), whether it exists, whether this user may open it
// and how to fix it when not, and the adapter's description, manufacturer and serial number.
// Only describes; opening the port stays with the port selection. Who "this user" is and which
// adapters the system lists are passed in, so every verdict can be tested as any user.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <sys/types.h>
#include <vector>

// The user and groups whose access to a device is judged.
struct Identity
{
    uid_t uid = 0;
    std::vector<gid_t> groups; // effective group first, then the supplementary ones
    std::string userName;      // for telling "already in the group, not yet logged in again"

    static Identity current();
};

// One serial adapter the system lists (QSerialPortInfo), keyed by its device path.
struct AdapterInfo
{
    std::string location; // "/dev/ttyUSB0"
    std::string description;
    std::string manufacturer;
    std::string serialNumber;
};

std::vector<AdapterInfo> systemAdapters();

enum class DeviceAccess
{
    Missing,
    NoPermission,
    Available,
};

struct PortDescription
{
    int port = 0;
    std::string device; // what the port opens: a comN link or the default device
    std::string target; // the device itself: behind the link, or the same as device
    DeviceAccess access = DeviceAccess::Missing;
    std::string group; // the device's group
    bool groupMayReadWrite = false;
    bool listedInGroup = false; // the user is a member of the group but this login lacks it
    std::string description;    // the adapter's, or "伪终端" for a pseudo-terminal
    std::string manufacturer;
    std::string serialNumber;
    std::optional<int> latencyTimerMs; // an FTDI adapter's, from sysfs
};

// Whether who may open a device of this mode, owner and group for reading and writing.
bool mayReadWrite(mode_t mode, uid_t owner, gid_t group, const Identity& who);

PortDescription describePort(int port, const std::filesystem::path& programDir, const Identity& who,
                             std::span<const AdapterInfo> adapters);

// The line beside "COMn" in the popup: device, link target, adapter facts, a missing or
// forbidden device marked as such.
std::string portDetailText(const PortDescription& d);

// Empty unless the device exists and cannot be opened for lack of permission; then what is
// wrong and the commands that fix it.
std::string permissionHint(const PortDescription& d);

// The tooltip of a port entry: "COM5 打开 …", the detail line, the hint when there is one, and
// an FTDI adapter's latency timer (with a hint above 2 ms).
std::string portToolTip(const PortDescription& d);
