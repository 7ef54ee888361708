// qx7719k-cli against libmodbus's own server as an independent slave on a pseudo-terminal
// pair: what `read` prints comes from the slave's registers, what `param set` writes lands in
// the slave's register 0x0A00 + 2i, and a slave that is not our sensor (writes and reads at
// different registers, an address change that is only echoed) makes `param load` and
// `address set` report their differences with exit code 7.
#include "clirun.h"
#include "ptypair.h"

#include <QTemporaryDir>
#include <QTest>

#include <modbus.h>

#include <atomic>
#include <cerrno>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// libmodbus answering as station 1 on the master side of the pair, in a thread of its own.
// Its receiver is not opened on a path: it reads and writes the pty master's descriptor.
class ModbusSlave
{
public:
    explicit ModbusSlave(int fd)
    {
        // Registers 0..0x0B00: the measurement, the parameters as read, their write registers
        // and the address register, all in one plain table.
        m_map = modbus_mapping_new_start_address(0, 0, 0, 0, 0, 0x0B01, 0, 0);
        m_ctx = modbus_new_rtu("/dev/null", 9600, 'N', 8, 1);
        if (!m_map || !m_ctx)
            return;
        modbus_set_slave(m_ctx, 1);
        modbus_set_socket(m_ctx, fd);
        modbus_set_indication_timeout(m_ctx, 0, 50000);
        m_thread = std::thread([this] { serve(); });
    }
    ~ModbusSlave()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_ctx)
            modbus_free(m_ctx); // the descriptor belongs to the pair
        if (m_map)
            modbus_mapping_free(m_map);
    }
    bool ok() const { return m_map && m_ctx; }

    std::uint16_t reg(int address)
    {
        std::lock_guard lock(m_mutex);
        return m_map->tab_registers[address];
    }
    void setReg(int address, std::uint16_t value)
    {
        std::lock_guard lock(m_mutex);
        m_map->tab_registers[address] = value;
    }
    int requests() const { return m_requests; }

private:
    void serve()
    {
        std::uint8_t query[MODBUS_RTU_MAX_ADU_LENGTH];
        while (!m_stop) {
            const int n = modbus_receive(m_ctx, query);
            if (n <= 0)
                continue; // the indication time-out, or a frame for another station
            std::lock_guard lock(m_mutex);
            ++m_requests;
            modbus_reply(m_ctx, query, n, m_map);
        }
    }

    modbus_mapping_t* m_map = nullptr;
    modbus_t* m_ctx = nullptr;
    std::mutex m_mutex;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_requests{0};
    std::thread m_thread;
};

} // namespace

class TestCliSlave : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<PtyPair> m_pty;
    std::unique_ptr<ModbusSlave> m_slave;

    CliResult cli(const QStringList& args)
    {
        return runCli(
            QStringList{"--port", QString::fromStdString(m_pty->slavePath()), "--timeout", "300"} +
            args);
    }

private slots:
    void init()
    {
        // A fresh pair and server for each case: a request to another station leaves
        // libmodbus's receiver out of step for the rest of its life.
        m_pty = std::make_unique<PtyPair>();
        QVERIFY(m_pty->ok());
        m_slave = std::make_unique<ModbusSlave>(m_pty->master());
        QVERIFY(m_slave->ok());
    }
    void cleanup()
    {
        m_slave.reset();
        m_pty.reset();
    }

    void shouldPrintTheSlavesRegisters_data()
    {
        QTest::addColumn<int>("moisture");
        QTest::addColumn<int>("temperature");
        QTest::addColumn<QString>("printed");
        // The window's texts: hundredths with two integer digits; above 30000 is negative.
        QTest::newRow("2534, 65336") << 2534 << 65336 << "25.34 -02.00";
        QTest::newRow("534, 7") << 534 << 7 << "05.34 00.07";
        QTest::newRow("65535, 30001") << 65535 << 30001 << "655.35 -355.35";
        QTest::newRow("0, 30000") << 0 << 30000 << "00.00 300.00";
    }
    void shouldPrintTheSlavesRegisters()
    {
        QFETCH(int, moisture);
        QFETCH(int, temperature);
        QFETCH(QString, printed);
        m_slave->setReg(0, static_cast<std::uint16_t>(moisture));
        m_slave->setReg(1, static_cast<std::uint16_t>(temperature));
        const CliResult r = cli({"--quiet", "read"});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, printed + '\n');
    }

    void shouldLandWritesInTheSlavesRegisters_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("reg");
        QTest::addColumn<int>("expected");
        QTest::newRow("0: 1.0000 is 10000") << 0 << "1.0000" << 0x0A00 << 10000;
        QTest::newRow("0: 0.2 is 2000") << 0 << "0.2" << 0x0A00 << 2000;
        QTest::newRow("1: -1 is 65535") << 1 << "-1" << 0x0A02 << 65535;
        QTest::newRow("1: -65535 is 1") << 1 << "-65535" << 0x0A02 << 1;
        QTest::newRow("2: 2.5 is 2") << 2 << "2.5" << 0x0A04 << 2;
        QTest::newRow("2: 3.5 is 4") << 2 << "3.5" << 0x0A04 << 4;
        QTest::newRow("3: 4 is 14") << 3 << "4" << 0x0A06 << 14;
        QTest::newRow("3: 5 is 5") << 3 << "5" << 0x0A06 << 5;
        QTest::newRow("5: 65535") << 5 << "65535" << 0x0A0A << 65535;
    }
    void shouldLandWritesInTheSlavesRegisters()
    {
        QFETCH(int, index);
        QFETCH(QString, value);
        QFETCH(int, reg);
        QFETCH(int, expected);
        const CliResult r = cli({"param", "set", QString::number(index), value});
        QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(int(m_slave->reg(reg)), expected);
    }

    void shouldReadParametersFromTheirReadRegisters()
    {
        m_slave->setReg(2, 12345);
        m_slave->setReg(6, 777);
        QCOMPARE(cli({"--quiet", "param", "get", "0"}).out, QStringLiteral("1.2345\n"));
        QCOMPARE(cli({"--quiet", "param", "get", "4"}).out, QStringLiteral("777\n"));
    }

    void shouldReportEveryDifferenceOfALoad()
    {
        // This slave keeps writes where they are written, so parameters 1 and 3 read back what
        // registers 3 and 5 already held; 0 and 2 happen to hold the values written.
        m_slave->setReg(2, 10000);
        m_slave->setReg(3, 9);
        m_slave->setReg(4, 20);
        m_slave->setReg(5, 11);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("p.json"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(R"({"station":1,"parameters":[{"index":0,"value":1.0000},{"index":1,"value":5},)"
                R"({"index":2,"value":20},{"index":3,"value":"8"}]})");
        f.close();
        const CliResult r = cli({"param", "load", file});
        QCOMPARE(r.exitCode, 7);
        QCOMPARE(r.outLines(),
                 (QStringList{"参数0 写入 10000 读回 10000", "参数1 写入 5 读回 9  不同",
                              "参数2 写入 20 读回 20", "参数3 写入 15 读回 11  不同"}));
        QVERIFY(r.err.contains(QStringLiteral("参数1 不同：写入 5，读回 9")));
        QVERIFY(r.err.contains(QStringLiteral("参数3 不同：写入 15，读回 11")));
        // Every write landed.
        QCOMPARE(int(m_slave->reg(0x0A00)), 10000);
        QCOMPARE(int(m_slave->reg(0x0A02)), 5);
        QCOMPARE(int(m_slave->reg(0x0A06)), 15);
    }

    void shouldFailAnAddressChangeThatDoesNotAnswerAtTheNewAddress()
    {
        // libmodbus echoes the write and stays station 1, so nobody answers at 2.
        const CliResult r = cli({"address", "set", "2"});
        QCOMPARE(r.exitCode, 7);
        QCOMPARE(int(m_slave->reg(0x0B00)), 2);
        QVERIFY(r.err.contains(QStringLiteral("新地址 2")));
    }

    void shouldRefuseALoadWithABadValueBeforeWritingAny()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("p.json"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(R"({"parameters":[{"index":1,"value":5},{"index":0,"value":6.6}]})");
        f.close();
        const CliResult r = cli({"param", "load", file});
        QCOMPARE(r.exitCode, 6);
        QVERIFY(r.err.contains(QStringLiteral("你输入的值有误!")));
        QCOMPARE(m_slave->requests(), 0);
        QCOMPARE(int(m_slave->reg(0x0A02)), 0);
    }
};

QTEST_GUILESS_MAIN(TestCliSlave)
#include "tst_cli_slave.moc"
