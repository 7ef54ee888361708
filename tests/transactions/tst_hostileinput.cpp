// Hostile texts in every input field of every handler: each gives its handler's message with
// nothing sent and nothing else changed, or exactly the frame (or interval, or calibration
// result) that the field's value calls for. The expectations come from a reference table that
// says by hand which texts are numbers and what they are worth; the code's own parser is never
// asked.
#include "fakeform.h"
#include "fakeserial.h"
#include "messagetexts.h"
#include "referenceframes.h"
#include "transactions/transactions.h"

#include <QtTest>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace {

using reference::Bytes;
using reference::withCrc;

struct Hostile
{
    const char* name;
    std::string text;
    bool numeric;
    double value; // what the text is worth when numeric
};

const std::vector<Hostile>& hostileTexts()
{
    static const std::vector<Hostile> table = {
        {"empty", "", false, 0},
        {"one blank", " ", false, 0},
        {"blanks and tabs", " \t \t", false, 0},
        {"1e400 overflows", "1e400", false, 0},
        {"-1e400 overflows", "-1e400", false, 0},
        {"400 nines overflow", std::string(400, '9'), false, 0},
        {"1e-400 underflows to zero", "1e-400", true, 0},
        {"400 fraction zeros then 1", "0." + std::string(400, '0') + "1", true, 0},
        {"300 leading zeros then 7", std::string(300, '0') + "7", true, 7},
        {"minus zero", "-0", true, -0.0},
        {"plus zero", "+0", true, 0},
        {"nan", "nan", false, 0},
        {"NaN", "NaN", false, 0},
        {"inf", "inf", false, 0},
        {"-Infinity", "-Infinity", false, 0},
        {"full-width 12", "\uFF11\uFF12", false, 0},
        {"Chinese twelve", "\u5341\u4E8C", false, 0},
        {"Chinese word", "\u8BBE\u5907\u5730\u5740", false, 0},
        {"Arabic-Indic 3", "\u0663", false, 0},
        {"no-break space before 1",
         "\u00A0"
         "1",
         false, 0},
        {"control SOH", "\x01", false, 0},
        {"DEL", "\x7F", false, 0},
        {"1 then NUL", std::string("1\0", 2), false, 0},
        {"1 then CR", "1\r", false, 0},
        {"1 then LF", "1\n", false, 0},
        {"vertical tab 1", "\v1", false, 0},
        {"hex 0x10", "0x10", false, 0},
        {"basic hex &H10", "&H10", false, 0},
        {"thousands 1,000", "1,000", false, 0},
        {"decimal comma 1,5", "1,5", false, 0},
        {"exponent D 1d2", "1d2", false, 0},
        {"currency $5", "$5", false, 0},
        {"percent 5%", "5%", false, 0},
        {"underscore 1_000", "1_000", false, 0},
        {"inner blank 1 2", "1 2", false, 0},
        {"double sign --1", "--1", false, 0},
        {"sign pair +-1", "+-1", false, 0},
        {"lone point", ".", false, 0},
        {"lone minus", "-", false, 0},
        {"lone plus", "+", false, 0},
        {"1e without digits", "1e", false, 0},
        {"1e+ without digits", "1e+", false, 0},
        {"two points 1.2.3", "1.2.3", false, 0},
        {"trailing point 1.", "1.", true, 1},
        {"leading point .5", ".5", true, 0.5},
        {"-3.5e1", "-3.5e1", true, -35},
        {"blanks around 12", " 12 ", true, 12},
        {"tabs around 7", "\t7\t", true, 7},
        {"1E2", "1E2", true, 100},
        {"1e5", "1e5", true, 100000},
        {"-1", "-1", true, -1},
        {"-0.5", "-0.5", true, -0.5},
        {"0.2", "0.2", true, 0.2},
        {"2.5", "2.5", true, 2.5},
        {"3.5", "3.5", true, 3.5},
        {"4", "4", true, 4},
        {"6.6", "6.6", true, 6.6},
        {"7.9", "7.9", true, 7.9},
        {"35.9", "35.9", true, 35.9},
        {"36", "36", true, 36},
        {"49.9", "49.9", true, 49.9},
        {"255.9", "255.9", true, 255.9},
        {"256", "256", true, 256},
        {"60000.9", "60000.9", true, 60000.9},
        {"65535.001", "65535.001", true, 65535.001},
        {"65536", "65536", true, 65536},
        {"-65535", "-65535", true, -65535},
        {"-65536", "-65536", true, -65536},
    };
    return table;
}

enum class Handler
{
    comDoOnce,
    cmdOneM,
    cmdSet,
    cmdChangeID,
    cmdCatalute,
    cmdREAD,
    cmdRead0,
    txtRead100,
};

struct Target
{
    std::string name;
    Field field;
    Handler handler;
    int index = 0; // of cmdSet / cmdREAD
};

const std::vector<Target>& targets()
{
    static const std::vector<Target> list = [] {
        std::vector<Target> t = {
            {"comDoOnce txtStationID", Field::txtStationID, Handler::comDoOnce},
            {"comDoOnce txtFunID", Field::txtFunID, Handler::comDoOnce},
            {"comDoOnce txtStartID", Field::txtStartID, Handler::comDoOnce},
            {"comDoOnce txtDataLength", Field::txtDataLength, Handler::comDoOnce},
            {"cmdOneM txtTimerSet", Field::txtTimerSet, Handler::cmdOneM},
            {"cmdSet(1) txtStationID", Field::txtStationID, Handler::cmdSet, 1},
            {"cmdChangeID txtSetID(0)", txtSetID(0), Handler::cmdChangeID},
            {"cmdChangeID txtSetID(1)", txtSetID(1), Handler::cmdChangeID},
            {"cmdCatalute txtRL", Field::txtRL, Handler::cmdCatalute},
            {"cmdCatalute TXTRH", Field::TXTRH, Handler::cmdCatalute},
            {"cmdCatalute txtRA", Field::txtRA, Handler::cmdCatalute},
            {"cmdCatalute txtRB", Field::txtRB, Handler::cmdCatalute},
        };
        for (int i = 0; i < kParameterBoxes; ++i)
            t.push_back({"cmdSet(" + std::to_string(i) + ") txtsetValue(" + std::to_string(i) + ")",
                         txtsetValue(i), Handler::cmdSet, i});
        const std::pair<const char*, Field> modbus[] = {{"txtStationID", Field::txtStationID},
                                                        {"txtFunID", Field::txtFunID},
                                                        {"txtStartID", Field::txtStartID}};
        for (const auto& [name, field] : modbus) {
            for (int i = 0; i < kParameterBoxes; ++i)
                t.push_back(
                    {"cmdREAD(" + std::to_string(i) + ") " + name, field, Handler::cmdREAD, i});
            t.push_back({std::string("cmdRead0 ") + name, field, Handler::cmdRead0});
            t.push_back({std::string("txtRead100 ") + name, field, Handler::txtRead100});
        }
        return t;
    }();
    return list;
}

// The texts the other fields hold while one is under test. The calibration values give a
// positive divisor, so that each of the four fields alone decides the outcome.
void setNeighbours(FakeForm& form)
{
    form.set(Field::txtRL, "100");
    form.set(Field::TXTRH, "127.08");
    form.set(Field::txtRA, "127");
    form.set(Field::txtRB, "99.9");
    form.set(txtSetID(0), "1");
    form.set(txtSetID(1), "2");
    for (int i = 0; i < kParameterBoxes; ++i)
        form.set(txtsetValue(i), "5");
}

void run(const Target& t, Transactions& tx)
{
    switch (t.handler) {
    case Handler::comDoOnce:
        return tx.comDoOnceClick();
    case Handler::cmdOneM:
        return tx.cmdOneMClick();
    case Handler::cmdSet:
        return tx.cmdSetClick(t.index);
    case Handler::cmdChangeID:
        return tx.cmdChangeIDClick();
    case Handler::cmdCatalute:
        return tx.cmdCataluteClick();
    case Handler::cmdREAD:
        return tx.cmdREADClick(t.index);
    case Handler::cmdRead0:
        return tx.cmdRead0Click();
    case Handler::txtRead100:
        return tx.txtRead100Click();
    }
}

// A frame byte from a value that must be an integer in 0..255, else 0.
std::uint8_t byteOr0(double integer)
{
    return integer >= 0 && integer <= 255 ? static_cast<std::uint8_t>(integer) : 0;
}

// The default rounding mode is to nearest with ties to even.
double halfEven(double v)
{
    return std::nearbyint(v);
}

struct Expected
{
    std::optional<std::string_view> message; // refused with this text
    Bytes frame;                             // else sent, when the handler sends
    std::optional<int> interval;             // cmdOneM
    std::string LA, OF;                      // cmdCatalute
};

Expected refused(std::string_view message)
{
    return Expected{message, {}, {}, {}, {}};
}

Expected sent(Bytes bytes)
{
    return Expected{std::nullopt, withCrc(std::move(bytes)), {}, {}, {}};
}

Expected measurement(Field f, const Hostile& h)
{
    if (!h.numeric) {
        switch (f) {
        case Field::txtStationID:
            return refused(boxtext::kBadStation);
        case Field::txtFunID:
            return refused(boxtext::kBadFunction);
        case Field::txtDataLength:
            return refused(boxtext::kBadLength);
        default:
            return refused(boxtext::kBadStart);
        }
    }
    Bytes b = {1, 3, 0, 0, 0, 2};
    if (f == Field::txtStationID)
        b[0] = byteOr0(std::floor(h.value));
    if (f == Field::txtFunID)
        b[1] = byteOr0(halfEven(h.value));
    if (f == Field::txtStartID)
        b[3] = byteOr0(std::floor(h.value));
    if (f == Field::txtDataLength) {
        const double count = std::floor(h.value);
        if (count < 1 || count > 7)
            return refused(boxtext::kLengthRange);
        b[5] = static_cast<std::uint8_t>(count);
    }
    return sent(b);
}

Expected polling(const Hostile& h)
{
    if (!h.numeric)
        return refused(boxtext::kIntervalNotNumeric);
    const double whole = std::floor(h.value);
    if (whole < 50 || whole > 60000)
        return refused(boxtext::kIntervalRange);
    Expected e;
    e.interval = static_cast<int>(halfEven(h.value));
    return e;
}

// The value of parameter i in single precision: range test, scaling, the codes of parameter 3,
// the 16-bit pattern of a negative value, rounding.
Expected parameterWrite(int i, const Hostile& h)
{
    if (!h.numeric)
        return refused(boxtext::kBadValue);
    float v = static_cast<float>(h.value);
    if (v > 65535.0f || v < -65535.0f)
        return refused(boxtext::kBadValue);
    if (i == 0)
        v *= 10000.0f;
    if (i == 3) {
        const std::pair<double, float> codes[] = {{1, 12}, {2, 13}, {4, 14}, {8, 15}};
        for (const auto& [from, to] : codes)
            if (h.value == from)
                v = to;
    }
    if (v < 0)
        v += 65536.0f;
    const double n = halfEven(v);
    if (n < 0 || n > 65535)
        return refused(boxtext::kBadValue);
    const auto word = static_cast<unsigned>(n);
    return sent({1, 6, 0x0A, static_cast<std::uint8_t>(2 * i), static_cast<std::uint8_t>(word >> 8),
                 static_cast<std::uint8_t>(word & 0xFF)});
}

// A write goes to no guessed station: one that is no byte is refused.
Expected writeStation(const Hostile& h)
{
    const double whole = std::floor(h.value);
    if (!h.numeric || whole < 0 || whole > 255)
        return refused(boxtext::kBadStation);
    return sent({static_cast<std::uint8_t>(whole), 6, 0x0A, 2, 0, 5});
}

Expected addressChange(Field f, const Hostile& h)
{
    const bool old = f == txtSetID(0);
    if (!h.numeric)
        return refused(old ? boxtext::kBadOldAddress : boxtext::kBadNewAddress);
    const double whole = std::floor(h.value);
    const double oldWhole = old ? whole : 1;
    const double newWhole = old ? 2 : whole;
    if (oldWhole == 0 || newWhole == 0)
        return refused(boxtext::kAddressZero);
    if (newWhole > 35)
        return refused(boxtext::kAddressAbove);
    // Addresses past the four tests that fit no byte: below 0 takes the zero test's message,
    // an old address above 255 the one with "!".
    if (oldWhole < 0 || newWhole < 0)
        return refused(boxtext::kAddressZero);
    if (oldWhole > 255)
        return refused(boxtext::kAddressAbove);
    return sent(
        {static_cast<std::uint8_t>(oldWhole), 6, 0x0B, 0, 0, static_cast<std::uint8_t>(newWhole)});
}

std::string integerText(double v)
{
    return std::to_string(static_cast<long long>(v));
}

Expected calibration(Field f, const Hostile& h)
{
    if (!h.numeric)
        return refused(boxtext::kCalibrationNotNumeric);
    double rl = 100, rh = 127.08, ra = 127, rb = 99.9;
    (f == Field::txtRL ? rl : f == Field::TXTRH ? rh : f == Field::txtRA ? ra : rb) = h.value;
    const double den = ra - rb;
    if (!(den > 0))
        return refused(boxtext::kDivisorZero);
    const double la = std::floor(10000 * ((rh - rl) / den));
    const float d = static_cast<float>(rl - rb);
    const double of = std::floor(static_cast<double>(d) * 100) + 5000;
    Expected e;
    e.LA = integerText(la);
    e.OF = integerText(of);
    return e;
}

// The reads test nothing: a byte that cannot be formed is 0.
Expected singleRead(Field f, const Hostile& h, int registerOffset)
{
    Bytes b = {1, 3, 0, static_cast<std::uint8_t>(registerOffset), 0, 1};
    if (f == Field::txtStationID)
        b[0] = h.numeric ? byteOr0(std::floor(h.value)) : 0;
    if (f == Field::txtFunID)
        b[1] = h.numeric ? byteOr0(halfEven(h.value)) : 0;
    if (f == Field::txtStartID)
        b[3] = h.numeric ? byteOr0(std::floor(h.value + registerOffset)) : 0;
    return sent(b);
}

Expected expected(const Target& t, const Hostile& h)
{
    switch (t.handler) {
    case Handler::comDoOnce:
        return measurement(t.field, h);
    case Handler::cmdOneM:
        return polling(h);
    case Handler::cmdSet:
        return t.field == Field::txtStationID ? writeStation(h) : parameterWrite(t.index, h);
    case Handler::cmdChangeID:
        return addressChange(t.field, h);
    case Handler::cmdCatalute:
        return calibration(t.field, h);
    case Handler::cmdREAD:
        return singleRead(t.field, h, t.index + 2);
    case Handler::cmdRead0:
    case Handler::txtRead100:
        return singleRead(t.field, h, 8);
    }
    return {};
}

} // namespace

class TestHostileInput : public QObject
{
    Q_OBJECT

private slots:
    void everyFieldTakesHostileText_data()
    {
        QTest::addColumn<int>("target");
        QTest::addColumn<int>("text");
        for (std::size_t t = 0; t < targets().size(); ++t)
            for (std::size_t h = 0; h < hostileTexts().size(); ++h)
                QTest::addRow("%s <- %s", targets()[t].name.c_str(), hostileTexts()[h].name)
                    << int(t) << int(h);
    }

    void everyFieldTakesHostileText()
    {
        QFETCH(int, target);
        QFETCH(int, text);
        const Target& t = targets()[static_cast<std::size_t>(target)];
        const Hostile& h = hostileTexts()[static_cast<std::size_t>(text)];

        FakeForm form;
        FakeSerial serial;
        LinkState link;
        serial.open = true;
        link.CommOK = true;
        Transactions tx(form, serial, link);
        setNeighbours(form);
        form.set(t.field, h.text);
        form.set(Field::txtCommand, "previous request");
        form.set(Field::txtState, "previous reply");
        form.timerInterval = 777;
        const auto textsBefore = form.texts;
        const int intervalBefore = form.timerInterval;
        const bool enabledBefore = form.timerEnabled;
        const TransactionState stateBefore = tx.state();

        run(t, tx);
        const Expected e = expected(t, h);

        const auto sentSomething = std::find(serial.calls.begin(), serial.calls.end(),
                                             std::string("Output")) != serial.calls.end();
        if (e.message) {
            QCOMPARE(form.messages.size(), std::size_t(1));
            QCOMPARE(form.messages[0].text, std::string(*e.message));
            QCOMPARE(form.messages[0].icon, MessageIcon::None);
            QCOMPARE(form.messages[0].title, std::string());
            QVERIFY2(!sentSomething, "a refused request reached the serial control");
            QVERIFY(serial.written.empty());
            QCOMPARE(tx.state().CmdType, stateBefore.CmdType);
            QCOMPARE(tx.state().ParamIndex, stateBefore.ParamIndex);
            // Nothing else changes; only a cyclic start restarts its counters first.
            for (int f = 0; f < kFieldCount; ++f) {
                const auto field = static_cast<Field>(f);
                if (field == Field::lblCounter || field == Field::lblErrCounter)
                    continue;
                QCOMPARE(form.text(field), textsBefore[static_cast<std::size_t>(f)]);
            }
            QCOMPARE(form.timerInterval, intervalBefore);
            QCOMPARE(form.timerEnabled, enabledBefore);
            return;
        }

        QVERIFY2(form.messages.empty(), form.lastMessage().c_str());
        if (e.interval) {
            QCOMPARE(form.timerInterval, *e.interval);
            QVERIFY(form.timerEnabled);
            QVERIFY(!sentSomething);
        } else if (!e.LA.empty()) {
            QCOMPARE(form.text(txtsetValue(4)), e.LA);
            QCOMPARE(form.text(txtsetValue(5)), e.OF);
            QVERIFY(!sentSomething);
        } else {
            QCOMPARE(serial.written.size(), std::size_t(1));
            QCOMPARE(serial.written[0], e.frame);
        }
    }
};

QTEST_GUILESS_MAIN(TestHostileInput)
#include "tst_hostileinput.moc"
