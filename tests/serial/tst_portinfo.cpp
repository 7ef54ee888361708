// What the port list tells about each entry: the access verdict for every class of user, and the
// description of real files in a temporary program directory: a com5 link to a pseudo-terminal,
// a dangling com6 link, and links to files whose modes keep a stranger out. The stranger is an
// injected identity, so the verdicts hold when the suite runs as root too.
#include "qtserial/portinfo.h"

#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <pty.h>
#include <pwd.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Owner and group of the file being judged in the access table, as opposed to the uid and gid
// columns, which describe the user.
constexpr uid_t kOwner = 1000;
constexpr gid_t kGroup = 20;
constexpr uid_t kStrangerUid = 54321;

// Belongs to a single group, numbered like the uid, and has no user name until a test sets one.
Identity stranger()
{
    Identity who;
    who.uid = kStrangerUid;
    who.groups = {kStrangerUid};
    return who;
}

// QCOMPARE prints QString values readably when they differ, which helps with the Chinese texts
// here.
QString q(const std::string& s)
{
    return QString::fromStdString(s);
}

} // namespace

// Tests lay comN links in m_path and let describePort resolve one for a given identity and adapter
// list. The description it returns then feeds portDetailText, permissionHint and portToolTip.
class TestPortInfo : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each row. The directory itself lasts for the whole run, and cleanup empties it
    // between rows.
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_path = fs::path(m_dir.path().toStdString());
    }

    void shouldJudgeAccessAsTheKernelDoes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<uint>("uid");
        QTest::addColumn<uint>("gid");
        QTest::addColumn<bool>("expected");

        QTest::newRow("root opens anything") << 0000 << 0u << 0u << true;
        QTest::newRow("owner with rw") << 0600 << uint(kOwner) << 99u << true;
        // Opening needs both reading and writing, so 0400 is not enough.
        QTest::newRow("owner with read only") << 0400 << uint(kOwner) << 99u << false;
        // Line by line the kernel picks one class and stays with it: this user is also in the
        // group, which has 0060, but as owner gets the owner bits, which are 0.
        QTest::newRow("owner without rw, group rw: owner class decides")
            << 0060 << uint(kOwner) << uint(kGroup) << false;
        QTest::newRow("group member, group rw") << 0660 << 2000u << uint(kGroup) << true;
        QTest::newRow("group member, group read only") << 0640 << 2000u << uint(kGroup) << false;
        QTest::newRow("other, others rw") << 0666 << 2000u << 99u << true;
        QTest::newRow("other, dialout style 0660") << 0660 << 2000u << 99u << false;
    }
    void shouldJudgeAccessAsTheKernelDoes()
    {
        QFETCH(int, mode);
        QFETCH(uint, uid);
        QFETCH(uint, gid);
        QFETCH(bool, expected);
        Identity who;
        who.uid = uid;
        // The owner is put into kGroup whatever the gid column says, which the row with mode 0060
        // depends on; for other users the column is their one group.
        who.groups = {uid == kOwner ? kGroup : gid_t(gid)};
        QCOMPARE(mayReadWrite(mode_t(mode), kOwner, kGroup, who), expected);
    }

    void shouldDescribePseudoTerminalBehindLink_data()
    {
        QTest::addColumn<bool>("listed");
        QTest::addColumn<QString>("facts");
        QTest::newRow("listed adapter") << true << QString("FT232R USB UART，FTDI，序列号 A12345");
        QTest::newRow("pseudo-terminal the system does not list") << false << QString("伪终端");
    }
    void shouldDescribePseudoTerminalBehindLink()
    {
        QFETCH(bool, listed);
        QFETCH(QString, facts);
        // Raw mode keeps the terminal from echoing or translating bytes.
        termios raw{};
        cfmakeraw(&raw);
        int master = -1, slave = -1;
        char name[256] = {};
        QCOMPARE(openpty(&master, &slave, name, &raw, nullptr), 0);
        fs::create_symlink(name, m_path / "com5");

        // An adapter at another path is in the list for both rows, so a match has to go by the
        // device path and not by position.
        std::vector<AdapterInfo> adapters = {{"/dev/ttyUSB7", "other", "other", "0"}};
        if (listed)
            adapters.push_back({fs::canonical(name).string(), "FT232R USB UART", "FTDI", "A12345"});
        const PortDescription d = describePort(5, m_path, Identity::current(), adapters);
        // The pseudo-terminal's name exists while its master is open, and the checks below still
        // resolve it. The guard closes both ends on leaving, also when a failed QCOMPARE returns
        // early.
        const auto closePty = qScopeGuard([&] {
            ::close(slave);
            ::close(master);
        });

        QCOMPARE(q(d.device), q((m_path / "com5").string()));
        QCOMPARE(q(d.target), q(fs::canonical(name).string()));
        QCOMPARE(d.access, DeviceAccess::Available);
        QCOMPARE(q(permissionHint(d)), QString());
        QCOMPARE(q(portDetailText(d)), QString("com5 → %1  %2").arg(name, facts));
    }

    void shouldMarkMissingDevice()
    {
        // A link may be created to a target that does not exist, which gives the dangling entry
        // wanted here.
        fs::create_symlink("/nonexistent/ttyQX0", m_path / "com6");
        const PortDescription d = describePort(6, m_path, Identity::current(), {});
        QCOMPARE(d.access, DeviceAccess::Missing);
        QCOMPARE(q(portDetailText(d)), QString("com6 → /nonexistent/ttyQX0（不存在）"));
        // A missing device is not a question of rights, so no hint is given.
        QCOMPARE(q(permissionHint(d)), QString());
    }

    void shouldExplainMissingPermission_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("listedUser");
        QTest::addColumn<QString>("hint"); // %1 the device, %2 its group

        QTest::newRow("group may read and write: join it")
            << 0660 << false
            << QString("无权限打开 %1：请把当前用户加入 %2 组（sudo usermod -aG %2 $USER），"
                       "然后重新登录");
        // Same mode as the row above. What differs is the user's name, found in the group's
        // listing, while the identity's own groups lack the group.
        QTest::newRow("already in the group, this login lacks it")
            << 0660 << true
            << QString("无权限打开 %1：你已在 %2 组中，但本次登录还没有生效，请注销后重新登录");
        QTest::newRow("only the owner may: joining the group would not help")
            << 0600 << false
            << QString("无权限打开 %1：它的组 %2 也不能读写，请让管理员用 udev 规则设为 "
                       "GROUP=\"dialout\"、MODE=\"0660\"，再把当前用户加入 dialout 组并重新登录");
    }
    void shouldExplainMissingPermission()
    {
        QFETCH(int, mode);
        QFETCH(bool, listedUser);
        QFETCH(QString, hint);
        const fs::path device = m_path / "ttyFAKE0";
        // A plain file stands in for the device, since access depends on its owner, group and
        // mode.
        const int fd = ::open(device.c_str(), O_CREAT | O_WRONLY, 0600);
        QVERIFY(fd >= 0);
        ::close(fd);
        // The mode given to open is narrowed by the umask, so the exact bits have to be set
        // afterwards.
        QCOMPARE(::chmod(device.c_str(), mode_t(mode)), 0);
        fs::create_symlink(device, m_path / "com7");
        struct stat st
        {
        };
        QCOMPARE(::stat(device.c_str(), &st), 0);

        Identity who = stranger();
        if (listedUser) {
            // The file's group is our primary group; a stranger named like us is listed in it.
            const passwd* pw = ::getpwuid(::getuid());
            QVERIFY(pw);
            // A file can take its group from the directory instead of from the user. The user
            // would then not be known to be listed in it, so the row is skipped and not failed.
            if (pw->pw_gid != st.st_gid)
                QSKIP("files here do not get the user's primary group");
            who.userName = pw->pw_name;
        }
        const PortDescription d = describePort(7, m_path, who, {});
        QCOMPARE(d.access, DeviceAccess::NoPermission);
        // The group's name depends on the machine, so it is taken from the description and put
        // into the expected text.
        const QString group = q(d.group);
        QVERIFY(!group.isEmpty());
        QCOMPARE(q(permissionHint(d)), hint.arg(q(device.string()), group));
        // The tooltip is a line with the entry and its target, followed by the same hint. Passing
        // both strings to one arg call fills %1 and %2 in a single pass, so a percent sign in a
        // path is not replaced.
        QCOMPARE(q(portToolTip(d)),
                 QString("COM7 打开 com7 → %1（无权限）\n%2")
                     .arg(q(device.string()), hint.arg(q(device.string()), group)));
    }

    // Port 17 gets no device path and no detail text, and no link is needed to find that out.
    void shouldLeaveOutsideEntriesUndescribed()
    {
        const PortDescription d = describePort(17, m_path, Identity::current(), {});
        QCOMPARE(q(d.device), QString());
        QCOMPARE(q(portDetailText(d)), QString());
    }

    // Removing a link leaves its target alone. Without this the next row could not create its com5
    // or com7, because create_symlink fails on a name already in use.
    void cleanup()
    {
        for (const auto& e : fs::directory_iterator(m_path))
            fs::remove(e.path());
    }

private:
    QTemporaryDir m_dir;
    fs::path m_path;
};

QTEST_GUILESS_MAIN(TestPortInfo)
#include "tst_portinfo.moc"
