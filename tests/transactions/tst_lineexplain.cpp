// The explanations behind the observation fields' tooltips: CRC verdicts with both byte pairs,
// exception meanings, cut-off and over-long replies, the request kinds, and reading the bytes
// back out of the texts the fields show. CRC bytes of the rows come from an independent
// bitwise computation.
#include "transactions/lineexplain.h"

#include <QtTest>

using Bytes = std::vector<std::uint8_t>;
// Qt Test keeps row values in QVariant, so the column types used below have to be registered with
// the meta-type system before addColumn and QFETCH can carry them.
Q_DECLARE_METATYPE(Bytes)
Q_DECLARE_METATYPE(std::optional<Bytes>)

namespace {

// Turns the UTF-8 std::string into a QString, the type of the expected column, because QCOMPARE
// needs the same type on both sides.
QString explain(const Bytes& b)
{
    return QString::fromStdString(explainReply(b));
}

} // namespace

class TestLineExplain : public QObject
{
    Q_OBJECT

private slots:
    // For a read reply the third byte is the data count, and the whole frame takes 3 + count + 2
    // bytes: a count of 2 means 7. The rows for cut-off and over-long replies depend on that sum.
    void shouldExplainReply_data()
    {
        QTest::addColumn<Bytes>("reply");
        QTest::addColumn<QString>("expected");

        QTest::newRow("01 03 02 00 64 B9 AF good CRC")
            << Bytes{1, 3, 2, 0, 0x64, 0xB9, 0xAF}
            << QString("站号1，功能码03，数据2字节\nCRC-16正确（B9 AF）");
        // One bit of the last byte differs from the row above. The CRC covers the first five
        // bytes, which are unchanged, so the computed pair stays B9 AF.
        QTest::newRow("01 03 02 00 64 B9 AE bad CRC names received and computed")
            << Bytes{1, 3, 2, 0, 0x64, 0xB9, 0xAE}
            << QString("站号1，功能码03，数据2字节\nCRC-16错误：收到 B9 AE，计算应为 B9 AF");
        QTest::newRow("01 03 02 00 64 AF B9 CRC bytes swapped")
            << Bytes{1, 3, 2, 0, 0x64, 0xAF, 0xB9}
            << QString("站号1，功能码03，数据2字节\nCRC-16错误：收到 AF B9，计算应为 B9 AF");
        // 0x83 is function 03 with the top bit set, which marks an exception. The text must show
        // the function without that bit.
        QTest::newRow("01 83 02 C0 F1 exception illegal data address")
            << Bytes{1, 0x83, 2, 0xC0, 0xF1}
            << QString("异常应答：站号1，功能码03，异常码02（非法数据地址）\nCRC-16正确（C0 F1）");
        QTest::newRow("01 86 0B 03 A7 exception gateway target")
            << Bytes{1, 0x86, 0x0B, 0x03, 0xA7}
            << QString("异常应答：站号1，功能码06，异常码0B（网关目标设备无响应）\n"
                       "CRC-16正确（03 A7）");
        // An exception code with no known meaning still has to give the full text, including the
        // CRC verdict.
        QTest::newRow("01 83 07 00 F2 exception code without a meaning")
            << Bytes{1, 0x83, 7, 0x00, 0xF2}
            << QString("异常应答：站号1，功能码03，异常码07（未知异常码）\nCRC-16正确（00 F2）");
        // A function 06 reply has no data count, so its third byte, 01, must not be reported as a
        // length. The CRC covers the first four bytes.
        QTest::newRow("01 06 01 02 61 88 six-byte address change reply")
            << Bytes{1, 6, 1, 2, 0x61, 0x88} << QString("站号1，功能码06\nCRC-16正确（61 88）");
        // The CRC is taken from where the count puts it, bytes six and seven, and not from the
        // end. Judging the last two bytes here would compare AF 00 and report an error.
        QTest::newRow("01 03 02 00 64 B9 AF 00 extra byte after the frame")
            << Bytes{1, 3, 2, 0, 0x64, 0xB9, 0xAF, 0}
            << QString("站号1，功能码03，数据2字节\nCRC-16正确（B9 AF）\n帧后多出1字节");
        // The last two bytes received, 02 00, are really the count and the first data byte. They
        // are compared with the CRC of what precedes them, 01 03.
        QTest::newRow("01 03 02 00 cut off: the last two bytes are checked")
            << Bytes{1, 3, 2, 0}
            << QString("站号1，功能码03，数据2字节\n应答不完整：应有7字节，只收到4字节\n"
                       "CRC-16错误：收到 02 00，计算应为 40 21");
        // The exception code has arrived, but with three bytes the length message replaces the
        // whole explanation.
        QTest::newRow("01 83 02 exception cut off")
            << Bytes{1, 0x83, 2} << QString("应答只有3字节，不足以校验CRC-16");
        QTest::newRow("single stray byte")
            << Bytes{0x55} << QString("应答只有1字节，不足以校验CRC-16");
        QTest::newRow("nothing received") << Bytes{} << QString("未收到应答字节");
    }
    void shouldExplainReply()
    {
        QFETCH(Bytes, reply);
        QFETCH(QString, expected);
        QCOMPARE(explain(reply), expected);
    }

    void shouldDescribeRequest_data()
    {
        QTest::addColumn<Bytes>("frame");
        QTest::addColumn<QString>("expected");

        QTest::newRow("02 03 00 00 00 02 default measurement read")
            << Bytes{2, 3, 0, 0, 0, 2, 0xC4, 0x38}
            << QString("读保持寄存器：站号2，起始寄存器0，数量2");
        QTest::newRow("01 04 00 00 00 02 input registers")
            << Bytes{1, 4, 0, 0, 0, 2, 0x71, 0xCB}
            << QString("读输入寄存器：站号1，起始寄存器0，数量2");
        // Register bytes are high byte first and shown in decimal here: 00 0A becomes 10. The
        // write rows below show the register in hex instead.
        QTest::newRow("02 03 00 0A 00 01 parameter read at register 10")
            << Bytes{2, 3, 0, 0x0A, 0, 1, 0xA4, 0x3B}
            << QString("读保持寄存器：站号2，起始寄存器10，数量1");
        QTest::newRow("FA 03 00 00 00 01 address read")
            << Bytes{0xFA, 3, 0, 0, 0, 1, 0x91, 0x81}
            << QString("读设备地址：发往站号250，任何地址的传感器都应答");
        // In a write to register 0x0B00 the station byte is the old address and the value word is
        // the new one.
        QTest::newRow("01 06 0B 00 00 02 address change 1 to 2")
            << Bytes{1, 6, 0x0B, 0, 0, 2, 0x0A, 0x2F}
            << QString("修改设备地址：站号1改为2，寄存器0x0B00");
        QTest::newRow("01 06 0A 00 27 10 parameter 0 write")
            << Bytes{1, 6, 0x0A, 0, 0x27, 0x10, 0x90, 0x2E}
            << QString("写参数0：站号1，寄存器0x0A00，值10000");
        // The parameter number is half the offset from 0x0A00: 0x0A / 2 = 5. The value is shown as
        // the raw unsigned word, FF FF as 65535.
        QTest::newRow("01 06 0A 0A FF FF parameter 5 write")
            << Bytes{1, 6, 0x0A, 0x0A, 0xFF, 0xFF, 0xAB, 0xA0}
            << QString("写参数5：站号1，寄存器0x0A0A，值65535");
        QTest::newRow("01 06 0A 01 00 05 odd register is no parameter")
            << Bytes{1, 6, 0x0A, 0x01, 0, 5, 0x1B, 0xD1}
            << QString("写单个寄存器：站号1，寄存器0x0A01，值5");
        QTest::newRow("00 03 00 00 00 02 broadcast station")
            << Bytes{0, 3, 0, 0, 0, 2, 0xC5, 0xDA}
            << QString("读保持寄存器：站号0（广播，不会应答），起始寄存器0，数量2");
        // The function code appears in hex, so 0x10 reads 10 and not 16, and the two words keep
        // neutral names.
        QTest::newRow("01 10 00 00 00 02 other function")
            << Bytes{1, 0x10, 0, 0, 0, 2, 0x41, 0xC8}
            << QString("功能码10：站号1，字段0x0000、0x0002");
        QTest::newRow("seven bytes") << Bytes{1, 3, 0, 0, 0, 2, 0xC4} << QString("请求7字节");
    }
    void shouldDescribeRequest()
    {
        QFETCH(Bytes, frame);
        QFETCH(QString, expected);
        QCOMPARE(QString::fromStdString(describeRequest(frame)), expected);
    }

    void shouldReadBytesBackFromFieldTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<Bytes>>("expected");

        QTest::newRow("reply text, space before each group")
            << " 01 03 02 00 64 B9 AF" << std::optional(Bytes{1, 3, 2, 0, 0x64, 0xB9, 0xAF});
        QTest::newRow("request text by FormatHex, space after each group")
            << "02 03 00 0A 00 01 A4 3B " << std::optional(Bytes{2, 3, 0, 10, 0, 1, 0xA4, 0x3B});
        // A group may have one digit: A gives the same byte as 0A.
        QTest::newRow("request text by the pattern rule, single letter A")
            << "02 03 00 A 00 01 A4 3B " << std::optional(Bytes{2, 3, 0, 10, 0, 1, 0xA4, 0x3B});
        QTest::newRow("lower case digits") << "fa 0b" << std::optional(Bytes{0xFA, 0x0B});
        // Empty text is a valid list of no bytes, which differs from the empty optional that the
        // rejected texts below return.
        QTest::newRow("empty text") << "" << std::optional(Bytes{});
        // One bad group rejects the whole text; the valid 01 before it is not returned.
        QTest::newRow("three digits in a group") << "01 123" << std::optional<Bytes>();
        QTest::newRow("not a hex digit") << " 01 0G" << std::optional<Bytes>();
        QTest::newRow("a typed word") << "你好" << std::optional<Bytes>();
    }
    void shouldReadBytesBackFromFieldTexts()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<Bytes>, expected);
        QCOMPARE(bytesOfHexText(text.toStdString()), expected);
    }
};

// The functions under test need no application object, so none is created.
QTEST_APPLESS_MAIN(TestLineExplain)
#include "tst_lineexplain.moc"
