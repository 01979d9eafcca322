/*
 * Checks the ZVT wire format without a connection: frames and single fields are built and compared
 * with exact bytes, and bytes from the terminal are turned back into frames, result codes, status
 * fields and receipt texts. Expected bytes are written as hex strings through hex(). Table-driven
 * tests come in pairs, a _data slot filling the columns that the slot of the matching name fetches
 * row by row. The tests share no state, so their order does not matter.
 */
#include "core/services/payment/zvt/zvt_protocol.h"

#include <QtTest>
#include "test_main.h"

using namespace vpos::zvt;

namespace {
QByteArray hex(const char* text) { return QByteArray::fromHex(text); }
// The bytes count up and wrap at 256, so a shifted or dropped byte changes the content, which
// constant filling would hide.
QByteArray filled(int n)
{
    QByteArray data(n, '\0');
    for (int i = 0; i < n; ++i)
        data[i] = char(i & 0xFF);
    return data;
}
}  // namespace

class ZvtProtocolTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void encodeUsesShortAndLongLengthForm_data()
    {
        QTest::addColumn<int>("dataLength");
        QTest::addColumn<QByteArray>("header");
        QTest::newRow("empty") << 0 << hex("060100");
        // Up to 254 the length takes one byte. From 255 on, ff announces two more bytes, low byte
        // first: 256 becomes ff 00 01.
        QTest::newRow("254 short") << 254 << hex("0601fe");
        QTest::newRow("255 long") << 255 << hex("0601ffff00");
        QTest::newRow("256 long") << 256 << hex("0601ff0001");
        QTest::newRow("65535 long") << 65535 << hex("0601ffffff");
    }
    void encodeUsesShortAndLongLengthForm()
    {
        QFETCH(int, dataLength);
        QFETCH(QByteArray, header);
        const ZvtFrame frame{0x06, 0x01, filled(dataLength)};
        const QByteArray bytes = frame.encode();
        QCOMPARE(bytes.left(header.size()), header);
        QCOMPARE(bytes.size(), header.size() + dataLength);
        // and it reads back to the same frame
        qsizetype used = 0;
        const auto decoded = ZvtFrame::tryDecode(bytes, &used);
        QVERIFY(decoded.has_value());
        QCOMPARE(*decoded, frame);
        QCOMPARE(used, bytes.size());
    }

    void encodeRefusesMoreThanTheLengthFieldHolds()
    {
        // One byte more than ff ff can express, so encode() has to throw. The outer parentheses
        // keep the commas of the braces from splitting the macro argument.
        QVERIFY_THROWS_EXCEPTION(ZvtFormatError, (ZvtFrame{0x06, 0x01, QByteArray(65536, 'x')}.encode()));
    }

    // Fixes the till's commands byte for byte. When the terminal prints, DE in the registration
    // becomes D8: bits 0x02 and 0x04 are cleared, the others stay.
    void tillFramesOnTheWire()
    {
        QCOMPARE(buildAck().encode(), hex("800000"));
        // password, config byte DE, currency 09 78 right after it
        QCOMPARE(buildRegistration(QStringLiteral("482915")).encode(), hex("060006482915de0978"));
        // the terminal prints its own receipts: only the two receipt bits go
        QCOMPARE(buildRegistration(QStringLiteral("482915"), ZvtReceiptPrinting::byTerminal).encode(), hex("060006482915d80978"));
        QCOMPARE(buildAbort().encode(), hex("06b000"));
        // Length 0c is 12: tag 04 with six amount bytes, 49 with two currency bytes and 19 with
        // one. 1234 cents stand right-aligned as 00 00 00 00 12 34.
        QCOMPARE(buildAuthorisationSale(1234).encode(), hex("06010c04000000001234490978" "1940"));
        QCOMPARE(buildAuthorisationSale(1).encode().mid(3, 7), hex("04000000000001"));
    }

    void decodeNeedsTheWholeFrame_data()
    {
        QTest::addColumn<QByteArray>("buffer");
        QTest::addColumn<bool>("complete");
        QTest::addColumn<int>("consumed");
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("two bytes") << hex("060f") << false << 0 << QByteArray();
        QTest::newRow("completion, empty data") << hex("060f00") << true << 3 << QByteArray();
        QTest::newRow("data not all there") << hex("040f03" "2700") << false << 0 << QByteArray();
        // The consumed count tells the caller where the next frame starts: three header bytes plus
        // two data bytes are 5, and 06 0f 00 stays behind.
        QTest::newRow("frame then more") << hex("040f02" "2700" "060f00") << true << 5 << hex("2700");
        QTest::newRow("long form header cut") << hex("040fff03") << false << 0 << QByteArray();
        // The long form is accepted for short lengths too: ff 03 00 means 3, so 5 header bytes and
        // 3 data bytes give 8, and 99 is left over.
        QTest::newRow("long form under 255") << hex("040fff0300" "aabbcc" "99") << true << 8 << hex("aabbcc");
    }
    void decodeNeedsTheWholeFrame()
    {
        QFETCH(QByteArray, buffer);
        QFETCH(bool, complete);
        QFETCH(int, consumed);
        QFETCH(QByteArray, data);
        qsizetype used = -1;
        const auto frame = ZvtFrame::tryDecode(buffer, &used);
        QCOMPARE(frame.has_value(), complete);
        if (complete) {
            QCOMPARE(used, consumed);
            QCOMPARE(frame->data, data);
            QCOMPARE(frame->cls, quint8(buffer[0]));
            QCOMPARE(frame->instr, quint8(buffer[1]));
        }
    }

    void readerReassemblesTheStream()
    {
        ZvtFrameReader reader;
        // two frames in one chunk, in order
        auto frames = reader.feed(hex("04ff010a" "060f00"));
        QCOMPARE(frames.size(), 2);
        QVERIFY(frames[0].is(0x04, 0xFF));
        QVERIFY(frames[1].isCompletion());
        QCOMPARE(reader.pendingBytes(), 0);

        // a long frame fed byte by byte comes out once, after its last byte
        const QByteArray big = ZvtFrame{0x06, 0xD3, filled(300)}.encode() + hex("800000");
        QList<ZvtFrame> out;
        // The long frame has 5 header and 300 data bytes, so its last byte has index 304 and
        // nothing may come out before it. The three bytes of the acknowledgement give the second
        // frame.
        for (qsizetype i = 0; i < big.size(); ++i) {
            out += reader.feed(big.mid(i, 1));
            if (i < 304)
                QVERIFY(out.isEmpty());
        }
        QCOMPARE(out.size(), 2);
        QCOMPARE(out[0].data, filled(300));
        QVERIFY(out[1].isAck());

        // a partial frame waits in the buffer until cleared
        QVERIFY(reader.feed(hex("040f50" "2700")).isEmpty());
        QCOMPARE(reader.pendingBytes(), 5);
        // 04 0f 50 announces 80 data bytes. Without clear() the next three bytes would be taken as
        // part of them, and no completion would come out.
        reader.clear();
        QCOMPARE(reader.feed(hex("060f00")).size(), 1);
    }

    void amountBcd_data()
    {
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<QByteArray>("bcd");
        QTest::newRow("1 cent") << qint64(1) << hex("000000000001");
        QTest::newRow("100 cents") << qint64(100) << hex("000000000100");
        QTest::newRow("1234 cents") << qint64(1234) << hex("000000001234");
        QTest::newRow("largest") << kMaxAmountCents << hex("999999999999");
        QTest::newRow("zero") << qint64(0) << hex("000000000000");
    }
    void amountBcd()
    {
        QFETCH(qint64, cents);
        QFETCH(QByteArray, bcd);
        QCOMPARE(zvtAmountBcd(cents), bcd);
    }

    void amountThatDoesNotFitIsRefused()
    {
        QVERIFY_THROWS_EXCEPTION(ZvtFormatError, zvtAmountBcd(-1));
        // thirteen digits would lose the leading one
        QVERIFY_THROWS_EXCEPTION(ZvtFormatError, zvtAmountBcd(kMaxAmountCents + 1));
        QVERIFY_THROWS_EXCEPTION(ZvtFormatError, buildAuthorisationSale(-500));
    }

    void passwordBcd_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QByteArray>("bcd");
        QTest::newRow("six digits") << QStringLiteral("482915") << hex("482915");
        // Shorter passwords are padded with zeros on the left to six digits, longer ones are cut
        // after the sixth.
        QTest::newRow("four digits padded") << QStringLiteral("1234") << hex("001234");
        QTest::newRow("seven digits, first six") << QStringLiteral("1234567") << hex("123456");
        QTest::newRow("empty") << QString() << hex("000000");
    }
    void passwordBcd()
    {
        QFETCH(QString, password);
        QFETCH(QByteArray, bcd);
        // The full name is needed: inside the class, passwordBcd means the test slot, which hides
        // the function of the same name.
        QCOMPARE(vpos::zvt::passwordBcd(password), bcd);
    }

    void passwordWithNonDigitFailsWithoutRevealingIt_data()
    {
        QTest::addColumn<QString>("password");
        QTest::newRow("letter") << QStringLiteral("48z915");
        QTest::newRow("blank") << QStringLiteral("48 915");
        // This is a digit by Unicode, so QChar::isDigit() would accept it, yet it has no BCD form.
        // The check has to be limited to '0' to '9'.
        QTest::newRow("full-width digit") << QStringLiteral("48２915");
        QTest::newRow("sign") << QStringLiteral("-48291");
    }
    void passwordWithNonDigitFailsWithoutRevealingIt()
    {
        QFETCH(QString, password);
        try {
            buildRegistration(password);
            QFAIL("no format error");
        } catch (const ZvtFormatError& e) {
            const QString text = QString::fromUtf8(e.what());
            // All four passwords contain 48 and the first three also end in 915, so a message that
            // quotes the input is noticed.
            QVERIFY(!text.contains(QStringLiteral("48")));
            QVERIFY(!text.contains(QStringLiteral("915")));
        }
    }

    // The bitmaps have no separators, so 27 is found by stepping over everything before it. One
    // wrong length would shift the search into the data of another bitmap.
    void statusResultCodeFindsBitmap27_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("code");  // -1: none
        QTest::newRow("first") << hex("2705" "04000000001250") << 0x05;
        // The low nibbles of f0 f3 read 03, so 8b covers the next three bytes, and the 27 after
        // them is reached with code 00.
        QTest::newRow("after fixed and LLVAR bitmaps")
            << hex("04000000001250" "0b000042" "8bf0f3414243" "2700" "490978") << 0x00;
        QTest::newRow("after TLV container") << hex("0603" "1f0100" "2764") << 0x64;
        QTest::newRow("after LLLVAR") << hex("3cf0f0f2" "4142" "2705") << 0x05;
        QTest::newRow("after bitmap 92") << hex("92f0f0f3" "414243" "2705") << 0x05;
        // one of each length form the terminals send in a status information
        QTest::newRow("after many standard bitmaps")
            << hex("0c123456" "0d0314" "0e2612" "170102" "22f0f3123456" "2a313233343536373839303132333435"
                   "2912345678" "3bffffffffffffffff" "490978" "88000102" "8a05" "8c06" "9af0f0f1aa" "a000"
                   "aa260314" "aff0f0f0" "ba0102030405" "e1f0f141" "f1f0f0" "fa00" "2764")
            << 0x64;
        QTest::newRow("absent") << hex("04000000001250" "490978") << -1;
        // The length of ff is unknown, so the walk stops there. A 27 further on might just as well
        // be data of that bitmap.
        QTest::newRow("unknown bitmap before it") << hex("ff01" "2705") << -1;
        QTest::newRow("truncated amount") << hex("040000") << -1;
        // A length byte needs F in its high nibble. 03 lacks it, so the walk ends without a code.
        QTest::newRow("bad LL prefix") << hex("8b0341" "2705") << -1;
        QTest::newRow("empty") << QByteArray() << -1;
    }
    void statusResultCodeFindsBitmap27()
    {
        QFETCH(QByteArray, data);
        QFETCH(int, code);
        const auto found = statusResultCode(ZvtFrame{0x04, 0x0F, data});
        QCOMPARE(found.has_value(), code >= 0);
        if (code >= 0)
            QCOMPARE(int(*found), code);
    }

    void statusInformationFields()
    {
        const auto info = readStatusInformation(
            ZvtFrame{0x04, 0x0F, hex("2700" "04000000001250" "0b000042" "870042" "2912345678" "8bf0f8" "6769726f63617264")});
        QVERIFY(info.has_value());
        QVERIFY(info->approved());
        QCOMPARE(info->amountCents, 1250);
        // Numbers come out as text with their leading zeros: 00 00 42 gives 000042, and the two
        // receipt bytes 00 42 give 0042.
        QCOMPARE(info->traceNumber, QStringLiteral("000042"));
        QCOMPARE(info->receiptNumber, QStringLiteral("0042"));
        QCOMPARE(info->terminalId, QStringLiteral("12345678"));
        QCOMPARE(info->cardName, QStringLiteral("girocard"));
        // a field after an unreadable bitmap stays unknown; the code before it counts
        const auto cut = readStatusInformation(ZvtFrame{0x04, 0x0F, hex("2705" "ff" "870042")});
        QVERIFY(cut && !cut->approved());
        QVERIFY(!cut->receiptNumber);
        // an amount that is not BCD is no amount
        QVERIFY(!readStatusInformation(ZvtFrame{0x04, 0x0F, hex("2700" "040000000012ab")})->amountCents);
    }

    void receiptCollector_data()
    {
        QTest::addColumn<QList<ZvtFrame>>("frames");
        QTest::addColumn<QList<QStringList>>("receipts");
        // Builds a print line from one attribute byte and the text. Attribute ff marks the last
        // line of a receipt.
        const auto line = [](quint8 attribute, const QByteArray& text) {
            return ZvtFrame{0x06, 0xD1, QByteArray(1, char(attribute)) + text};
        };
        // An empty line with 00 is kept as a blank line, an empty one with ff just closes the
        // receipt, and ff with text adds that text before closing.
        QTest::newRow("print lines, two receipts")
            << QList<ZvtFrame>{line(0x00, "H\x84ndlerbeleg"), line(0x00, ""), line(0xFF, ""),
                               line(0x00, "Kundenbeleg"), line(0xFF, "Betrag EUR 12,50")}
            << QList<QStringList>{{"Händlerbeleg", ""}, {"Kundenbeleg", "Betrag EUR 12,50"}};
        QTest::newRow("unfinished receipt last") << QList<ZvtFrame>{line(0x00, "Zeile"), ZvtFrame{0x04, 0xFF, hex("0a")}}
                                                 << QList<QStringList>{{"Zeile"}};
        // ESC and 01 are dropped, while the printable d between them stays. It is written as \x64
        // because a plain d after \x1b would be read as one more hex digit.
        QTest::newRow("code page 437 and control characters")
            << QList<ZvtFrame>{line(0x00, "\x8e\x99\x9a \xe1\x1b\x64\x01 ok")} << QList<QStringList>{{"ÄÖÜ ßd ok"}};
        // Tag 06 holds 25, which holds the 07 lines: 7 and 9 bytes plus 4 for the entry 1f 07 make
        // 20, hex 14. The two-byte tag 1f 07 must be skipped as a whole, or its 07 would pass for
        // a line.
        QTest::newRow("text block")
            << QList<ZvtFrame>{ZvtFrame{0x06, 0xD3, hex("0616" "2514" "0705" "4b756e6465" "0707" "4265747261672e" "1f070102")}}
            << QList<QStringList>{{"Kunde", "Betrag."}};
        // 81 says that one length byte follows, here 07. The text block also closes the receipt
        // that the print line had opened.
        QTest::newRow("text block with a long length and a line before it")
            << QList<ZvtFrame>{line(0x00, "offen"),
                               ZvtFrame{0x06, 0xD3, hex("068107" "2505" "0703" "616263")}}
            << QList<QStringList>{{"offen"}, {"abc"}};
        // The second line announces nine bytes and has two, so it is dropped whole rather than
        // kept in part.
        QTest::newRow("text block cut short keeps what it read")
            << QList<ZvtFrame>{ZvtFrame{0x06, 0xD3, hex("0620" "251e" "0702" "6f6b" "0709" "6162")}}
            << QList<QStringList>{{"ok"}};
        QTest::newRow("text block that is no container") << QList<ZvtFrame>{ZvtFrame{0x06, 0xD3, hex("0702" "6f6b")}}
                                                          << QList<QStringList>{};
    }
    void receiptCollector()
    {
        QFETCH(QList<ZvtFrame>, frames);
        QFETCH(QList<QStringList>, receipts);
        ZvtReceiptCollector collector;
        for (const ZvtFrame& f : frames)
            collector.feed(f);
        QCOMPARE(collector.receipts(), receipts);
        QVERIFY(!collector.feed(ZvtFrame{0x06, 0x0F, {}}));
    }

    void frameKinds()
    {
        const auto frame = [](quint8 c, quint8 i) { return ZvtFrame{c, i, {}}; };
        QVERIFY(frame(0x80, 0x00).isAck());
        // An acknowledgement, positive or negative, is not itself acknowledged, or both sides
        // would answer each other without end.
        QVERIFY(!frame(0x80, 0x00).needsAck());
        QVERIFY(frame(0x84, 0x83).isNack());
        QVERIFY(!frame(0x84, 0x83).needsAck());
        QVERIFY(frame(0x04, 0xFF).needsAck());
        QVERIFY(frame(0x06, 0xD1).needsAck());
        QCOMPARE(ZvtFrame({0x06, 0x0F, {}}).controlText(), QStringLiteral("06 0f"));
        QCOMPARE(ZvtFrame({0xA0, 0x0B, {}}).controlText(), QStringLiteral("a0 0b"));
    }
};

VPOS_TEST_MAIN(ZvtProtocolTest)
#include "test_zvt_protocol.moc"
