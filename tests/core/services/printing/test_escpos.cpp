// The shared forms of every printed job: code page 858 encoding, price, date
// and time texts, printer geometry and the style tracking of text lines.
#include "core/services/printing/escpos.h"
#include "core/services/printing/printer_model.h"
#include "core/services/printing/receipt_records.h"

#include "escpos_decoder.h"

#include <QtTest>
#include "test_main.h"

using namespace vpos;
using namespace vpos::escpos;
using vpos::test::decodeEscPos;

// The slots fall into three groups: text going to bytes through encodeTextWithEuro, values going
// to text through the formatters and models, and whole jobs put together by Builder. Builder
// output is compared byte for byte where the commands themselves matter, and through decodeEscPos
// where only the printed lines and their order do. The groups depend on each other: padding counts
// characters, which is right on paper only because the encoder gives one byte for each.
class EscPosTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void encoderMapsGermanLettersAndEuro()
    {
        QCOMPARE(encodeTextWithEuro(u"Käse 4,50 €"), QByteArray("K\x84se 4,50 \xD5"));
        QCOMPARE(encodeTextWithEuro(u"äöüßÄÖÜ€"), QByteArray("\x84\x94\x81\xE1\x8E\x99\x9A\xD5"));
        // The literal is split before the last "e" because a hex escape swallows each hex digit
        // after it: \x82e would be one escape.
        QCOMPARE(encodeTextWithEuro(u"Crème brûlée"), QByteArray("Cr\x8A" "me br\x96l\x82" "e"));
    }

    void encoderKeepsOneBytePerCharacter_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("ellipsis") << QStringLiteral("Schnitz…") << QByteArray("Schnitz.");
        QTest::newRow("arrow") << QStringLiteral("→ ohne") << QByteArray("> ohne");
        QTest::newRow("dashes and quotes") << QStringLiteral("–„x“’") << QByteArray("-\"x\"'");
        QTest::newRow("outside the code page") << QStringLiteral("寿司") << QByteArray("??");
        // The emoji is a surrogate pair, two code units in the QString, so it becomes two question
        // marks.
        QTest::newRow("emoji: two code units") << QStringLiteral("📱 QR") << QByteArray("?? QR");
        // Text from the back end or a user never reaches the printer as a command.
        QTest::newRow("ESC p drawer pulse") << QStringLiteral("a\x1Bp\x00\x19z") << QByteArray("a p  z");
        // Control characters turn into blanks and are not dropped: the text cannot start a new
        // line by itself, and its length stays as counted.
        QTest::newRow("line break and tab") << QStringLiteral("Zeile1\nZeile2\t!") << QByteArray("Zeile1 Zeile2 !");
        QTest::newRow("GS V cut") << QStringLiteral("\x1DV0") << QByteArray(" V0");
        // U+0085 lies above ASCII but is a control character too, so it is blanked like DEL.
        QTest::newRow("DEL and C1") << QStringLiteral("x\x7F\u0085y") << QByteArray("x  y");
    }
    void encoderKeepsOneBytePerCharacter()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        const QByteArray encoded = encodeTextWithEuro(text);
        QCOMPARE(encoded, bytes);
        // QString::size counts UTF-16 code units, so a column padded on the QString keeps its
        // width in bytes.
        QCOMPARE(encoded.size(), text.size());
    }

    void encoderRoundTripsLatin1ThroughDecoder()
    {
        QString all;
        // Stops before DEL, and the next loop starts at 0xA1: control characters become blanks and
        // could not come back unchanged.
        for (char16_t c = 0x20; c < 0x7F; ++c)
            all += QChar(c);
        for (char16_t c = 0xA1; c <= 0xFF; ++c)
            all += QChar(c);
        all += QStringLiteral("€");
        const QByteArray bytes = encodeTextWithEuro(all);
        QString back;
        // The cast is needed because char may be signed: 0x84 would otherwise arrive as a negative
        // number.
        for (const char b : bytes)
            back += vpos::test::cp858ToUnicode(static_cast<unsigned char>(b));
        QCOMPARE(back, all);
    }

    void formatPriceRoundsTheExactDouble_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("text");
        QTest::newRow("18.9") << 18.9 << "18,90";
        QTest::newRow("-2.5") << -2.5 << "-2,50";
        QTest::newRow("1234.5 no grouping") << 1234.5 << "1234,50";
        // The nearest double to 1.005 is about 1.00499999999999989, so rounding the stored value
        // gives 1,00. Adding a small correction before rounding would break this row.
        QTest::newRow("1.005 is below the half") << 1.005 << "1,00";
        QTest::newRow("2.675 is below the half") << 2.675 << "2,67";
        // The opposite case: 0.005 is stored slightly above the half and therefore goes up to
        // 0,01.
        QTest::newRow("0.005 is above the half") << 0.005 << "0,01";
        // The sign survives although both decimals round to zero.
        QTest::newRow("-0.001 keeps its sign") << -0.001 << "-0,00";
        QTest::newRow("1234567.8") << 1234567.8 << "1234567,80";
        QTest::newRow("zero") << 0.0 << "0,00";
    }
    void formatPriceRoundsTheExactDouble()
    {
        QFETCH(double, amount);
        QFETCH(QString, text);
        QCOMPARE(formatPrice(amount), text);
    }

    void dateAndTimeTexts()
    {
        // The 59 seconds check that the time is cut to the minute and not rounded up to 09:08.
        const QDateTime march(QDate(2025, 3, 5), QTime(9, 7, 59), Qt::LocalTime);
        QCOMPARE(formatDate(march), QStringLiteral("05.03.2025"));
        QCOMPARE(formatTime(march), QStringLiteral("09:07"));
        // A UTC value is printed as it stands. Converted to a local zone west of Greenwich, five
        // past midnight would fall on 31 January.
        QCOMPARE(formatDate(QDateTime(QDate(2025, 2, 1), QTime(0, 5), Qt::UTC)), QStringLiteral("01.02.2025"));
        QCOMPARE(formatTime(QDateTime(QDate(2025, 2, 1), QTime(0, 5), Qt::UTC)), QStringLiteral("00:05"));
    }

    void isoDatesKeepTheDateAsWritten_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("date");
        QTest::newRow("date only") << "2025-03-05" << "05.03.2025";
        QTest::newRow("local date-time") << "2025-03-05T18:42:00" << "05.03.2025";
        QTest::newRow("blank separator, micros, Z") << "2025-03-05 23:30:00.123456Z" << "05.03.2025";
        // In UTC this moment is 23:30 on 4 March, so any conversion before formatting would print
        // the wrong day.
        QTest::newRow("offset just after midnight") << "2025-03-05T00:30:00+01:00" << "05.03.2025";
        QTest::newRow("not a date") << "gestern" << "";
        // A well-formed text with an impossible day is invalid; it does not roll over into March.
        QTest::newRow("31 February") << "2025-02-31" << "";
        QTest::newRow("empty") << "" << "";
    }
    void isoDatesKeepTheDateAsWritten()
    {
        QFETCH(QString, text);
        QFETCH(QString, date);
        const QDateTime parsed = parseIsoDateTime(text);
        // An invalid result is shown as an empty text, which lets one column hold both outcomes.
        QCOMPARE(parsed.isValid() ? formatDate(parsed) : QString(), date);
    }

    void profilesOfTheModels()
    {
        const PrinterProfile m30 = PrinterProfile::fromModel(PrinterModel::tmM30);
        QCOMPARE(m30.charsPerLine, 48);
        QCOMPARE(m30.priceWidth, 8);
        // The expected widths fit simple sums: name = line - 2 * price - 6, here 48 - 16 - 6 = 26;
        // totals label = line - price - 2, here 38; charsAt = line / 2 - 1, here 23.
        QCOMPARE(m30.nameWidth(), 26);
        QCOMPARE(m30.totalsLabelWidth(), 38);
        QCOMPARE(m30.charsAt(), 23);
        for (PrinterModel model : {PrinterModel::tmM20II, PrinterModel::tmT88VII, PrinterModel::genericEscpos}) {
            const PrinterProfile p = PrinterProfile::fromModel(model);
            QCOMPARE(p.charsPerLine, 42);
            QCOMPARE(p.priceWidth, 7);
            QCOMPARE(p.nameWidth(), 22);
            QCOMPARE(p.totalsLabelWidth(), 33);
            QCOMPARE(p.charsAt(), 20);
        }
        // 20 - 16 - 6 would be -2, so the lower limit takes over.
        QCOMPARE((PrinterProfile{20, 8}).nameWidth(), 8);   // never narrower than 8
        // Half of 2 less 1 is 0, which is raised to 1 so that a line can hold at least one
        // character.
        QCOMPARE((PrinterProfile{2, 1}).charsAt(), 1);
    }

    void modelTextForms()
    {
        QCOMPARE(printerModelFromText(QStringLiteral("tm-m20ii")), PrinterModel::tmM20II);
        QCOMPARE(printerModelFromText(QStringLiteral("tm-t88vii")), PrinterModel::tmT88VII);
        QCOMPARE(printerModelFromText(QStringLiteral("generic-escpos")), PrinterModel::genericEscpos);
        // Matching is case-sensitive: the upper-case form counts as unknown and falls back to
        // tmM30, just like an empty text.
        QCOMPARE(printerModelFromText(QStringLiteral("TM-M20II")), PrinterModel::tmM30);
        QCOMPARE(printerModelFromText(QString()), PrinterModel::tmM30);
        // Writing and reading must stay in step: a model whose text is changed on one side only
        // would no longer come back as itself.
        for (PrinterModel m : {PrinterModel::tmM30, PrinterModel::tmM20II, PrinterModel::tmT88VII, PrinterModel::genericEscpos})
            QCOMPARE(printerModelFromText(printerModelText(m)), m);
        QCOMPARE(printerModelLogName(PrinterModel::tmT88VII), QStringLiteral("PrinterModel.tmT88VII"));
        QCOMPARE(printerConnectionTypeLogName(PrinterConnectionType::usb), QStringLiteral("PrinterConnectionType.usb"));
    }

    void effectiveTaxRates_data()
    {
        QTest::addColumn<std::optional<double>>("rate");
        QTest::addColumn<std::optional<double>>("percent");
        QTest::newRow("fraction 0.2") << std::optional(0.2) << std::optional(20.0);
        // In binary 0.07 * 100 gives 7.000000000000001, so the product has to be tidied before it
        // equals 7.
        QTest::newRow("fraction 0.07 without binary noise") << std::optional(0.07) << std::optional(7.0);
        // The border between the two readings: below 1 a rate is a fraction and is multiplied by
        // 100, from 1 on it already is a percentage.
        QTest::newRow("exactly 1 is one percent") << std::optional(1.0) << std::optional(1.0);
        QTest::newRow("1.5 percent") << std::optional(1.5) << std::optional(1.5);
        QTest::newRow("20 percent") << std::optional(20.0) << std::optional(20.0);
        QTest::newRow("null") << std::optional<double>() << std::optional<double>();
        // Zero and negative rates give no value at all, not a rate of 0.
        QTest::newRow("zero") << std::optional(0.0) << std::optional<double>();
        QTest::newRow("negative") << std::optional(-10.0) << std::optional<double>();
        QTest::newRow("100 percent") << std::optional(100.0) << std::optional(100.0);
        QTest::newRow("above 100 refused") << std::optional(100.5) << std::optional<double>();
        QTest::newRow("2^63 refused") << std::optional(9223372036854775808.0) << std::optional<double>();
        QTest::newRow("infinity refused") << std::optional(std::numeric_limits<double>::infinity()) << std::optional<double>();
        // Each ordered comparison with NaN is false, so a test for "above 100" alone would let it
        // through.
        QTest::newRow("NaN refused") << std::optional(std::numeric_limits<double>::quiet_NaN()) << std::optional<double>();
    }
    void effectiveTaxRates()
    {
        QFETCH(std::optional<double>, rate);
        QFETCH(std::optional<double>, percent);
        const ReceiptItem item{.productName = QStringLiteral("x"), .taxRate = rate};
        QCOMPARE(item.effectiveTaxRate(), percent);
    }

    void textLinesSendOnlyTheStyleThatChanges()
    {
        Builder b;
        b.initialize();
        b.text(u"a", style::left);
        // Alignment, weight and size all differ from the line before, so three commands are sent;
        // the next line has the same style and sends none of them.
        b.text(u"b", style::centerBoldDouble);
        b.text(u"c", style::centerBoldDouble);
        b.text(u"d", style::left);
        // Each line starts with ESC $ 0 0 and has 1C 2E before its text, whatever the style. Only
        // the alignment, bold and size commands between them depend on the tracked style. The
        // literals are split before the letters because a, b, c and d are hex digits.
        static const char expected[] = "\x1B\x40"
                                       "\x1B\x24\x00\x00\x1C\x2E" "a\n"
                                       "\x1B\x24\x00\x00\x1B\x61\x31\x1B\x45\x01\x1D\x21\x11\x1C\x2E" "b\n"
                                       "\x1B\x24\x00\x00\x1C\x2E" "c\n"
                                       "\x1B\x24\x00\x00\x1B\x61\x30\x1B\x45\x00\x1D\x21\x00\x1C\x2E" "d\n";
        // The array holds zero bytes, so its length comes from sizeof, less one for the closing
        // terminator.
        QCOMPARE(b.bytes(), QByteArray(expected, sizeof expected - 1));
    }

    void rawAlignmentLeavesTheTrackedStyle()
    {
        Builder b;
        b.initialize();
        // raw passes its bytes on without reading them: the printer is now centred while the
        // tracked style still says left. Code that aligns this way has to set the alignment back
        // itself.
        b.raw("\x1B\x61\x01");
        b.text(u"links", style::left);      // tracked is still left: no command
        b.text(u"mitte", style::center);    // tracked left -> sends ESC a "1"
        b.raw("\x1B\x61\x00");
        b.text(u"mitte", style::center);    // tracked centre: nothing sent
        const auto doc = decodeEscPos(b.bytes());
        QVERIFY2(doc.errors.isEmpty(), qPrintable(doc.errors.join(u'\n')));
        QCOMPARE(doc.outline(), (QStringList{"INIT", "RAW-ALIGN1", "L:links", "L:mitte", "RAW-ALIGN0", "L:mitte"}));
        // Tracked alignment is sent as the digit "1" (0x31) and the raw one as the value 1, so
        // this counts only what text() sent.
        QCOMPARE(b.bytes().count("\x1B\x61\x31"), 1);
        // Still centre, although the last raw command put the printer back to left.
        QCOMPARE(b.trackedStyle().align, Align::center);
        // ESC @ resets the printer, so the tracked style has to return to its defaults with it;
        // otherwise the next styled line could leave out a command it needs.
        b.initialize();
        QCOMPARE(b.trackedStyle(), TextStyle{});
    }

    void feedCutAndRule()
    {
        Builder b;
        b.feed(3);
        // The feed count is a single byte, so 300 is limited to 255 (0xFF); cut off to eight bits
        // it would become 44.
        b.feed(300);
        b.cut();
        b.rule(PrinterProfile{42, 7});
        // cut puts five line feeds before its command, which are expected here between the second
        // feed and 1D 56 30.
        QVERIFY(b.bytes().startsWith(QByteArray("\x1B\x64\x03\x1B\x64\xFF\n\n\n\n\n\x1D\x56\x30")));
        const auto doc = decodeEscPos(b.bytes());
        // The rule fills the whole line of the profile, 42 dashes, and the feeds before it do not
        // count as text lines.
        QCOMPARE(doc.texts(), QStringList{QString(42, QLatin1Char('-'))});
    }

    void padAndCut()
    {
        QCOMPARE(padRight(QStringLiteral("ab"), 4), QStringLiteral("ab  "));
        QCOMPARE(padLeft(QStringLiteral("ab"), 4), QStringLiteral("  ab"));
        // Padding never shortens: a text longer than the width comes back whole, so a caller that
        // needs a fixed column has to cut first.
        QCOMPARE(padLeft(QStringLiteral("abcdef"), 4), QStringLiteral("abcdef"));
        // The ellipsis counts towards the width: three letters and one sign make 4. The encoder
        // later prints the sign as a single dot, so the column still fits.
        QCOMPARE(cutWithEllipsis(QStringLiteral("abcdef"), 4), QStringLiteral("abc…"));
        QCOMPARE(cutWithEllipsis(QStringLiteral("abcd"), 4), QStringLiteral("abcd"));
    }
};

VPOS_TEST_MAIN(EscPosTest)
#include "test_escpos.moc"
