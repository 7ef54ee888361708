// libmodbus, the reference Modbus master, against the simulator process: it must read the
// measurement and parameter registers, write every parameter, see the exceptions a real slave
// gives, change the address when the sensor echoes, and see live values move.
#include "simprocess.h"

#include <QTest>

#include <modbus.h>

#include <array>
#include <cerrno>

namespace {

// Talks to a simulator process through libmodbus on the pty that SimProcess reports. A test starts
// its own simulator, opens a Master on sim.path() and checks connected() before the first
// transaction. Master owns the libmodbus context from creation to close and free, and read() folds
// value and errno into one int for QCOMPARE. Tests started with --fixed compare against constant
// readings; the last one leaves the flag out because it needs them to move.
class Master
{
public:
    explicit Master(const QString& path, int station = 1)
        : m_ctx(modbus_new_rtu(path.toLocal8Bit().constData(), 9600, 'N', 8, 1))
    {
        if (!m_ctx)
            return;
        modbus_set_slave(m_ctx, station);
        m_connected = modbus_connect(m_ctx) == 0;
        if (m_connected)
            modbus_flush(m_ctx); // bytes left in the pty by an earlier client
    }
    // A copy would close and free the same libmodbus context a second time.
    Master(const Master&) = delete;
    Master& operator=(const Master&) = delete;
    ~Master()
    {
        if (!m_ctx)
            return;
        if (m_connected)
            modbus_close(m_ctx);
        modbus_free(m_ctx);
    }

    bool connected() const { return m_connected; }
    modbus_t* ctx() const { return m_ctx; }

    // One register, or -1 - errno on failure.
    int read(int reg)
    {
        std::uint16_t v = 0;
        // A register holds 0 to 65535, so a negative result means failure; a timeout comes back as
        // -1 - ETIMEDOUT.
        return modbus_read_registers(m_ctx, reg, 1, &v) == 1 ? v : -1 - errno;
    }

private:
    modbus_t* m_ctx = nullptr;
    bool m_connected = false;
};

} // namespace

class TestSimModbus : public QObject
{
    Q_OBJECT

private slots:
    void shouldReadEveryRegister();
    void shouldWriteParameter_data();
    void shouldWriteParameter();
    void shouldGiveModbusExceptions();
    void shouldChangeAddressWithEcho();
    void shouldMoveValuesUntilSet();
};

void TestSimModbus::shouldReadEveryRegister()
{
    SimProcess sim;
    QVERIFY(sim.start({"--fixed", "--moisture", "3175", "--temperature", "-550", "--resistance",
                       "9785", "--param", "0=12000", "--param", "5=4990"}));
    Master master(sim.path());
    QVERIFY(master.connected());

    // Moisture, temperature, parameters 0 to 5, resistance. The temperature -550 travels as two's
    // complement, 65536 - 550 = 64986; parameters 1 to 4 were not given and show their defaults.
    const std::array<std::uint16_t, 9> expected{3175, 65536 - 550, 12000, 0,   10000,
                                                0,    10000,       4990,  9785};
    std::array<std::uint16_t, 9> holding{}, input{};
    QCOMPARE(modbus_read_registers(master.ctx(), 0, 9, holding.data()), 9);
    QCOMPARE(modbus_read_input_registers(master.ctx(), 0, 9, input.data()), 9);
    QCOMPARE(holding, expected);
    QCOMPARE(input, expected);

    std::array<std::uint16_t, 2> params{};
    // Parameter i is read at register 2 + i, so a read starting at 6 must give parameters 4 and 5.
    QCOMPARE(modbus_read_registers(master.ctx(), 6, 2, params.data()), 2);
    QCOMPARE(params, (std::array<std::uint16_t, 2>{10000, 4990}));
}

void TestSimModbus::shouldWriteParameter_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("value");

    QTest::newRow("scaling 0.2000") << 0 << 2000;
    QTest::newRow("offset -1") << 1 << 0xFFFF;
    QTest::newRow("maximum 9000") << 2 << 9000;
    QTest::newRow("minimum 14") << 3 << 14;
    QTest::newRow("LA 9992") << 4 << 9992;
    QTest::newRow("OF 5012") << 5 << 5012;
}

void TestSimModbus::shouldWriteParameter()
{
    QFETCH(int, index);
    QFETCH(int, value);
    SimProcess sim;
    QVERIFY(sim.start({"--fixed"}));
    Master master(sim.path());
    QVERIFY(master.connected());

    // Writes use a different address map from reads: parameter 3 is written at 0x0A00 + 6 = 0x0A06
    // and read back from register 5.
    QCOMPARE(modbus_write_register(master.ctx(), 0x0A00 + 2 * index, value), 1);

    QCOMPARE(master.read(2 + index), value);
    QCOMPARE(master.read(0), 2534); // the measurements stay where they were
}

void TestSimModbus::shouldGiveModbusExceptions()
{
    SimProcess sim;
    QVERIFY(sim.start({"--fixed"}));
    Master master(sim.path());
    QVERIFY(master.connected());

    std::array<std::uint16_t, 2> regs{};
    // Register 8 exists but 9 does not, and a range that runs past the end is refused whole.
    QCOMPARE(modbus_read_registers(master.ctx(), 8, 2, regs.data()), -1);
    QCOMPARE(errno, int(EMBXILADD));
    std::uint8_t bit = 0;
    QCOMPARE(modbus_read_bits(master.ctx(), 0, 1, &bit), -1);
    QCOMPARE(errno, int(EMBXILFUN));
    // An odd address falls between parameter 0 at 0x0A00 and parameter 1 at 0x0A02.
    QCOMPARE(modbus_write_register(master.ctx(), 0x0A01, 1), -1);
    QCOMPARE(errno, int(EMBXILADD));
    QCOMPARE(master.read(8), 10838); // and it still answers
}

void TestSimModbus::shouldChangeAddressWithEcho()
{
    SimProcess sim;
    QVERIFY(sim.start({"--fixed", "--address-echo"}));
    Master master(sim.path());
    QVERIFY(master.connected());

    QCOMPARE(modbus_write_register(master.ctx(), 0x0B00, 9), 1);

    modbus_set_slave(master.ctx(), 9);
    QCOMPARE(master.read(0), 2534);
    // Shortened to 200 ms only after the good read at address 9, because the next read is expected
    // to run into the timeout.
    modbus_set_response_timeout(master.ctx(), 0, 200000);
    modbus_set_slave(master.ctx(), 1);
    QCOMPARE(master.read(0), -1 - ETIMEDOUT);
}

void TestSimModbus::shouldMoveValuesUntilSet()
{
    SimProcess sim;
    QVERIFY(sim.start());
    Master master(sim.path());
    QVERIFY(master.connected());

    const int first = master.read(0);
    // A failed first read would be negative and differ from a good reading, which would end the
    // wait below without any movement.
    QVERIFY(first >= 0);
    QTRY_VERIFY_WITH_TIMEOUT(master.read(0) != first, 10000);

    QVERIFY(sim.command("set 0 4321"));
    QCOMPARE(master.read(0), 4321);
    QCOMPARE(master.read(0), 4321); // pinned now
}

QTEST_GUILESS_MAIN(TestSimModbus)
#include "tst_simmodbus.moc"
