// The customer receipt as the printer sees it, decoded back into lines,
// styles and commands.
#include "core/services/printing/layouts.h"
#include "core/services/printing/logo.h"

#include "core/utils/log.h"

#include "escpos_decoder.h"

#include <QPainter>
#include <QtTest>

#include <qrencode.h>
#include "test_main.h"

using namespace vpos;
using namespace vpos::test;

namespace {

// The layout takes its width from the profile: this model gives 48 columns and the one below 42.
// Test rows that carry a column count choose between the two constants with "columns == 48 ? k48 :
// k42".
const PrinterProfile k48 = PrinterProfile::fromModel(PrinterModel::tmM30);
const PrinterProfile k42 = PrinterProfile::fromModel(PrinterModel::tmM20II);

// Baseline that the tests copy and then change in a few fields. The amounts agree with each other:
// 2 × 18.90 = 37.80, plus 4.50 makes 42.30. Prices include tax, so the tax is 37.80 × 10/110 =
// 3.44 plus 4.50 × 20/120 = 0.75, together 4.19. Changing a price or rate here shifts the expected
// lines in several tests.
ReceiptData sampleReceipt()
{
    // Designated initialisers must follow the declaration order of the struct, and fields left out
    // keep their defaults. No footer text is set here, so the thank-you line that the tests expect
    // comes from the default options.
    return ReceiptData{
        .address = QStringLiteral("Hauptstraße 1"),
        .cityLine = QStringLiteral("1010 Wien"),
        .companyName = QStringLiteral("Gasthaus Zur Linde"),
        .phone = QStringLiteral("+43 1 234567"),
        .vatNumber = QStringLiteral("ATU12345678"),
        .subtotal = 42.3,
        .taxAmount = 4.19,
        .total = 42.3,
        .receiptNumber = QStringLiteral("R-1001"),
        .items = {
            ReceiptItem{.productName = QStringLiteral("Wiener Schnitzel"), .quantity = 2, .unitPrice = 18.9, .totalPrice = 37.8,
                        .notes = QStringLiteral("ohne Zitrone"),
                        .modifiers = std::vector<ReceiptSide>{{QStringLiteral("Preiselbeeren"), 0.0}}, .taxRate = 10.0},
            ReceiptItem{.productName = QStringLiteral("Almdudler"), .quantity = 1, .unitPrice = 4.5, .totalPrice = 4.5,
                        .taxRate = 20.0},
        },
        .paymentMethod = QStringLiteral("Bar"),
        .staffName = QStringLiteral("Anna"),
        .tableName = QStringLiteral("7"),
        .dateTime = QDateTime(QDate(2025, 3, 5), QTime(18, 42), Qt::LocalTime),
        .options = {.companyWebsite = QStringLiteral("www.zur-linde.at")},
    };
}

// Runs the real layout code and decodes its bytes, so the tests compare what the printer would
// show and not how the bytes were put together.
PrintedDocument print(const ReceiptData& data, const PrinterProfile& profile = k48, const QImage* logo = nullptr)
{
    PrintedDocument doc = decodeEscPos(layout::buildReceipt(data, profile, logo));
    // Decoder errors are only logged here and do not fail the test. They travel back in the
    // document, so a test that depends on a well-formed stream has to check doc.errors itself.
    if (!doc.errors.isEmpty())
        qWarning() << doc.errors;
    return doc;
}

// Returns the first line with the prefix, or a default-built line plus a warning when there is
// none, so a caller can read its fields without unpacking an optional. Tests that expect a line to
// be missing call lineStartingWith directly instead.
PrintedLine lineOf(const PrintedDocument& doc, const QString& prefix)
{
    const auto line = doc.lineStartingWith(prefix);
    if (!line)
        qWarning() << "no line starting with" << prefix << "in" << doc.texts();
    return line.value_or(PrintedLine{});
}

// Gives -1 when nothing matches. An order check such as "a < b" would therefore also pass if the
// first line were missing, so callers need separate proof that the line was printed.
int indexStartingWith(const QStringList& texts, const QString& prefix)
{
    for (int i = 0; i < texts.size(); ++i) {
        if (texts[i].startsWith(prefix))
            return i;
    }
    return -1;
}

// A newly constructed QImage of a given size has uninitialised pixels; the fill is what makes the
// test picture predictable.
QImage solidImage(int width, int height, QColor colour, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(width, height, format);
    image.fill(colour);
    return image;
}

}  // namespace

// Qt Test runs the private slots as tests. A slot named like another plus "_data" fills a table,
// and the test then runs once per row, fetching columns by name and type. QVERIFY and QCOMPARE
// return from the function they stand in when they fail, so code after a failed check does not
// run.
class ReceiptLayoutTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Pins the whole receipt as one sequence, so a missing blank line, a swapped block or a stray
    // alignment command fails here even where the tests of single lines still pass.
    void receiptPrintsEveryPartInOrder()
    {
        const PrintedDocument doc = print(sampleReceipt());
        QVERIFY(doc.errors.isEmpty());
        const QString rule(48, QLatin1Char('-'));
        // Entries with "L:" are printed text and the others are commands. The total is 23
        // characters long although half of 48 is 24: double-size lines are padded to one character
        // less than half the width. The two VAT amounts, 3,44 and 0,75, are worked out from the
        // articles and add up to the 4,19 passed in.
        QCOMPARE(doc.outline(),
                 (QStringList{"INIT", "CP19", "RAW-ALIGN1", "L:Gasthaus Zur Linde", "FEED1", "L:Hauptstraße 1", "L:1010 Wien",
                              "L:UID: ATU12345678", "L:Tel: +43 1 234567", "FEED1", "RAW-ALIGN0", "L:" + rule, "RAW-ALIGN1",
                              "L:Beleg Nr.: R-1001", "L:Datum: 05.03.2025", "L:Zeit: 18:42", "L:Tisch: 7", "L:Bedienung: Anna",
                              "FEED1", "RAW-ALIGN0", "L:" + rule,
                              "L:Anz Artikel                          EP   Betrag", "L:" + rule,
                              "L:2x  Wiener Schnitzel            € 18,90  € 37,80", "L:  * ohne Zitrone", "L:  + Preiselbeeren",
                              "L:1x  Almdudler                    € 4,50   € 4,50", "L:" + rule,
                              "L:Zwischensumme:                           € 42,30",
                              "L:MwSt gesamt:                              € 4,19",
                              "L:MwSt 10%:                                 € 3,44",
                              "L:MwSt 20%:                                 € 0,75", "FEED1",
                              "L:GESAMT:         € 42,30", "FEED1", "L:" + rule, "RAW-ALIGN1", "L:Zahlungsart: Bar",
                              "L:Bezahlt: € 42,30", "FEED1", "L:" + rule, "L:Vielen Dank für Ihren Besuch!",
                              "L:www.zur-linde.at", "LF", "LF", "LF", "LF", "LF", "CUT"}));
        // Double-size lines are left out of the length check because each of their characters
        // takes two columns; everyLineFitsThePrinter measures them against half the width.
        for (const PrintedLine& line : doc.lines) {
            QVERIFY(line.startedAtColumn0 && line.kanjiCancelled);
            if (!line.isDouble())
                QVERIFY2(line.text.size() <= 48, qPrintable(line.text));
        }
    }

    // Printer styles stay on until they are switched off, so the checks for plain text matter as
    // much as those for bold. The article follows the bold column head and the website follows the
    // bold footer; either would turn bold if the style were not reset.
    void stylesOfTheReceipt()
    {
        const PrintedDocument doc = print(sampleReceipt());
        const auto name = lineOf(doc, "Gasthaus");
        QVERIFY(name.bold && name.isDouble() && name.align == PrintAlign::center);
        const auto head = lineOf(doc, "Beleg Nr.");
        QVERIFY(!head.bold && !head.isDouble() && head.align == PrintAlign::center);
        const auto columns = lineOf(doc, "Anz");
        QVERIFY(columns.bold && columns.align == PrintAlign::left);
        const auto article = lineOf(doc, "2x");
        QVERIFY(!article.bold && article.align == PrintAlign::left);
        const auto total = lineOf(doc, "GESAMT:");
        QVERIFY(total.bold && total.isDouble() && total.align == PrintAlign::left);
        // The prefix matches several rules, and lineOf returns the first, which is the one after
        // the double-size company name and the address block.
        const auto rule = lineOf(doc, "----");
        QVERIFY(!rule.bold && !rule.isDouble());
        const auto footer = lineOf(doc, "Vielen Dank");
        QVERIFY(footer.bold && footer.align == PrintAlign::center);
        const auto website = lineOf(doc, "www.");
        QVERIFY(!website.bold && website.align == PrintAlign::center);
    }

    void narrowPrinterUses42Columns()
    {
        const PrintedDocument doc = print(sampleReceipt(), k42);
        QVERIFY(doc.errors.isEmpty());
        QStringList texts = doc.texts();
        QVERIFY(texts.contains(QString(42, QLatin1Char('-'))));
        // The wide rule must be absent too: a layout that used the narrow width in some places
        // only would still contain a 42-dash line.
        QVERIFY(!texts.contains(QString(48, QLatin1Char('-'))));
        QVERIFY(texts.contains("Anz Artikel                     EP  Betrag"));
        // On this width the name has 22 columns and each price 8, after 4 for the quantity: 4 + 22
        // + 8 + 8 = 42. At 48 columns it is 4 + 26 + 9 + 9.
        QVERIFY(texts.contains("2x  Wiener Schnitzel       € 18,90 € 37,80"));
        QVERIFY(texts.contains("Zwischensumme:                     € 42,30"));
        QVERIFY(texts.contains("GESAMT:      € 42,30"));   // 20 double-width characters
        for (const PrintedLine& line : doc.lines) {
            if (!line.isDouble())
                QVERIFY2(line.text.size() <= 42, qPrintable(line.text));
        }
    }

    // The name prints in double size while twice its length fits the line: 24 × 2 = 48 fits and 25
    // × 2 = 50 does not, and likewise 21 × 2 = 42 against 22 × 2 = 44. The rows sit on both sides
    // of each limit.
    void companyNameSize_data()
    {
        QTest::addColumn<std::optional<QString>>("name");
        QTest::addColumn<int>("columns");
        QTest::addColumn<bool>("withLogo");
        QTest::addColumn<QString>("printed");
        QTest::addColumn<bool>("doubleSize");
        QTest::newRow("24 of 48: double") << std::optional(QString(24, 'A')) << 48 << false << QString(24, 'A') << true;
        QTest::newRow("25 of 48: normal") << std::optional(QString(25, 'A')) << 48 << false << QString(25, 'A') << false;
        QTest::newRow("21 of 42: double") << std::optional(QString(21, 'A')) << 42 << false << QString(21, 'A') << true;
        QTest::newRow("22 of 42: normal") << std::optional(QString(22, 'A')) << 42 << false << QString(22, 'A') << false;
        // Five characters would easily fit in double size, so this row shows that the logo alone
        // brings the name down to normal size.
        QTest::newRow("with logo: normal") << std::optional(QStringLiteral("Linde")) << 48 << true << "Linde" << false;
        // No value and an empty value are different cases. An optional without a value prints the
        // fallback name, while one holding an empty string, as in the next row, prints an empty
        // line that still has the double-size style.
        QTest::newRow("none: VASKORINE") << std::optional<QString>() << 48 << false << "VASKORINE" << true;
        QTest::newRow("empty: empty double line") << std::optional(QString()) << 48 << false << "" << true;
    }
    void companyNameSize()
    {
        QFETCH(std::optional<QString>, name);
        QFETCH(int, columns);
        QFETCH(bool, withLogo);
        QFETCH(QString, printed);
        QFETCH(bool, doubleSize);
        ReceiptData data = sampleReceipt();
        data.companyName = name;
        // Prepared for each row but handed to print only when the row asks for it. The logo is
        // decoded as a raster and not as text, so the name remains the first entry in doc.lines.
        const QImage logo = printing::prepareLogo(solidImage(64, 16, Qt::black));
        const PrintedDocument doc = print(data, columns == 48 ? k48 : k42, withLogo ? &logo : nullptr);
        // The name is the first text line of the receipt.
        QVERIFY(!doc.lines.empty());
        const PrintedLine& line = doc.lines.front();
        QCOMPARE(line.text, printed);
        QCOMPARE(line.isDouble(), doubleSize);
        QVERIFY(line.bold);
        QCOMPARE(line.align, PrintAlign::center);
    }

    // The name keeps one character less than its column and the cut mark takes the last: 25 + 1 =
    // 26 at 48 columns, 21 + 1 = 22 at 42. The prices stay where they are.
    void longNamesAreCutToTheColumn_data()
    {
        QTest::addColumn<int>("columns");
        QTest::addColumn<QString>("line");
        // 30 characters: "Schweinsbraten mit Knödelsalat" ("…" prints as ".")
        QTest::newRow("48") << 48 << "1x  Schweinsbraten mit Knödel.  € 14,50  € 14,50";
        QTest::newRow("42") << 42 << "1x  Schweinsbraten mit Kn. € 14,50 € 14,50";
    }
    void longNamesAreCutToTheColumn()
    {
        QFETCH(int, columns);
        QFETCH(QString, line);
        ReceiptData data = sampleReceipt();
        data.items = {ReceiptItem{.productName = QStringLiteral("Schweinsbraten mit Knödelsalat"), .quantity = 1, .unitPrice = 14.5,
                                  .totalPrice = 14.5}};
        const PrintedDocument doc = print(data, columns == 48 ? k48 : k42);
        QVERIFY2(doc.texts().contains(line), qPrintable(doc.texts().join(u'\n')));
        // Measures the expected text itself, so a miscounted blank in the table shows up as a
        // wrong width.
        QCOMPARE(line.size(), columns);
    }

    // A price wider than its column takes the room from the article name, so
    // no line runs past the printer's width and wraps on paper.
    void everyLineFitsThePrinter_data()
    {
        QTest::addColumn<int>("columns");
        QTest::addColumn<double>("price");
        // Row values must have exactly the column's type, or Qt Test stops with an assertion. This
        // is why the rows write qint64(1) and not a plain 1.
        QTest::addColumn<qint64>("quantity");
        QTest::addColumn<bool>("depositReturn");
        QTest::addColumn<QString>("articleLine");   // empty: not checked
        // "€ 100,00" has 8 characters and needs a blank before it, so both price columns grow from
        // 8 to 9 and the name column shrinks from 22 to 20. At 48 columns, in the next row, the
        // usual 9 are just enough.
        QTest::newRow("42: 100,00") << 42 << 100.0 << qint64(1) << false << "1x  Wiener Schnitzel     € 100,00 € 100,00";
        QTest::newRow("48: 100,00") << 48 << 100.0 << qint64(1) << false << "1x  Wiener Schnitzel           € 100,00 € 100,00";
        QTest::newRow("48: 1000,00") << 48 << 1000.0 << qint64(1) << false << "1x  Wiener Schnitzel         € 1000,00 € 1000,00";
        // Everything grows at once: 5 columns for "100x ", 11 for the unit price and 13 for the
        // amount leave 42 - 29 = 13 for the name, which is cut to 12 characters and the mark.
        QTest::newRow("42: 12345,60, 100 times") << 42 << 12345.6 << qint64(100) << false
                                                 << "100x Wiener Schni. € 12345,60 € 1234560,00";
        // A quantity of four digits widens its own column to 6, again at the cost of the name's
        // padding and not of the prices.
        QTest::newRow("42: 1000 times") << 42 << 2.5 << qint64(1000) << false << "1000x Wiener Schnitzel    € 2,50 € 2500,00";
        QTest::newRow("42: deposit return 100,00") << 42 << -100.0 << qint64(1) << true << "";
        QTest::newRow("42: a billion") << 42 << 1234567890.12 << qint64(1) << false << "";
        QTest::newRow("48: beyond any till") << 48 << 123456789012.5 << qint64(3) << true << "";
    }
    // Puts one extreme price into the article, its side, the sums and the tax together, then
    // measures each line that has to fit. The exact article line is compared only where the row
    // gives one.
    void everyLineFitsThePrinter()
    {
        QFETCH(int, columns);
        QFETCH(double, price);
        QFETCH(qint64, quantity);
        QFETCH(bool, depositReturn);
        QFETCH(QString, articleLine);
        const PrinterProfile profile = columns == 48 ? k48 : k42;
        ReceiptData data = sampleReceipt();
        data.items.front().unitPrice = price;
        data.items.front().quantity = quantity;
        data.items.front().totalPrice = price * double(quantity);
        data.items.front().modifiers = std::vector<ReceiptSide>{{QStringLiteral("Preiselbeeren"), price}};
        // The second sample article stays on the receipt, so its 4.50 belongs in the sums. The
        // first row, for example, gives 100.00 + 4.50 = 104.50.
        data.subtotal = data.total = price * double(quantity) + 4.5;
        // One eleventh is the tax share of a gross amount at 10 %, since 10/110 = 1/11. Here it
        // mainly lets the VAT total grow along with the price.
        data.taxAmount = data.total / 11;
        data.options.isDepositReturn = depositReturn;
        const PrintedDocument doc = print(data, profile);
        QVERIFY(doc.errors.isEmpty());
        for (const PrintedLine& line : doc.lines) {
            if (line.text.startsWith(QLatin1String("  + Preiselbeeren")))
                continue;   // free text: a side's name and price wrap like a note
            // A double-size character is two columns wide, which leaves 24 characters at 48
            // columns and 21 at 42.
            const int room = line.isDouble() ? columns / 2 : columns;
            QVERIFY2(line.text.size() <= room, qPrintable(QStringLiteral("%1 > %2: \"%3\"").arg(line.text.size()).arg(room).arg(line.text)));
        }
        if (!articleLine.isEmpty()) {
            QVERIFY2(doc.texts().contains(articleLine), qPrintable(doc.texts().join(u'\n')));
            QCOMPARE(articleLine.size(), columns);
            // The head's columns line up with the prices.
            const QString head = lineOf(doc, "Anz").text;
            QCOMPARE(head.size(), columns);
            // "Betrag" has 6 letters, so its last one must fall on the last column, above the last
            // digit of the amounts. Were the word missing, indexOf would give -1 and the sum 5,
            // which fails as well.
            QCOMPARE(head.indexOf(QLatin1String("Betrag")) + 6, columns);
        }
        // Every amount is printed whole, wherever it goes.
        const QString amount = escpos::formatPrice(std::fabs(data.total));
        QVERIFY2(lineOf(doc, "GESAMT:").text.endsWith(amount), qPrintable(lineOf(doc, "GESAMT:").text));
        // The article amount keeps its sign even on a deposit return, so no absolute value is
        // taken here: the same row must contain "€ -100,00".
        QVERIFY(doc.texts().join(u'\n').contains("€ " + escpos::formatPrice(price * double(quantity))));
    }

    // Names get no room beside prices this long: each article prints its name
    // on one line and its prices under it, right-aligned.
    void pricesTooLongForAColumnStackUnderTheName()
    {
        // Each price is 17 characters long. With their leading blanks the two take 36 columns and
        // the quantity 4, which would leave 2 of 42 for the name. Below the name they need 17 + 1
        // + 17 = 35, hence the 7 blanks in front.
        ReceiptData data = sampleReceipt();
        data.items = {ReceiptItem{.productName = QStringLiteral("Bankett"), .quantity = 1, .unitPrice = 123456789012.5,
                                  .totalPrice = 123456789012.5}};
        const QStringList texts = print(data, k42).texts();
        const int at = texts.indexOf("1x  Bankett");
        QVERIFY2(at > 0, qPrintable(texts.join(u'\n')));
        QCOMPARE(texts.at(at + 1), QStringLiteral("       € 123456789012,50 € 123456789012,50"));
        // The line just above the article is the rule, so the head is found two and three lines
        // up. It splits in the same way, with "EP" and "Betrag" ending in the same columns as the
        // prices below them.
        QCOMPARE(texts.mid(at - 3, 2), (QStringList{"Anz Artikel", "                      EP            Betrag"}));
    }

    // A total too long for double size prints in normal size instead of wrapping.
    void hugeTotalPrintsInNormalSize()
    {
        // Only the total is changed. Label and amount come to 7 + 17 = 24 characters, more than
        // the 20 of the double-size line; in normal size 18 blanks fill the 42 columns.
        ReceiptData data = sampleReceipt();
        data.total = 123456789012.5;
        const PrintedLine line = lineOf(print(data, k42), "GESAMT:");
        QCOMPARE(line.text, QStringLiteral("GESAMT:") + QString(18, QLatin1Char(' ')) + "€ 123456789012,50");
        QVERIFY(line.bold && !line.isDouble());
    }

    // A tax share is worked out from the gross price: 11.00 × 10/110 = 1.00 and 11.00 × 20/120 =
    // 1.83. Rates between 0 and 1 are read as fractions, so 0.1 means 10 %. With two or more
    // usable rates a line with the passed total comes first, then the rates in ascending order;
    // with one rate only its computed line is printed.
    void vatSplitByRate_data()
    {
        QTest::addColumn<QList<double>>("rates");   // one item of 11.00 per rate; NaN for none
        QTest::addColumn<QStringList>("lines");
        // The rates are plain doubles without an empty value, so NaN marks an article without a
        // rate; the test turns it back into an empty optional.
        const double none = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("10 and 20: total and one per rate")
            << QList<double>{20, 10} << QStringList{"MwSt gesamt:                              € 9,99",
                                                    "MwSt 10%:                                 € 1,00",
                                                    "MwSt 20%:                                 € 1,83"};
        QTest::newRow("all 0.1: one line, computed")
            << QList<double>{0.1, 0.1} << QStringList{"MwSt 10%:                                 € 2,00"};
        // 0.1 and 10 are the same rate written in two ways and have to share one line: 22.00 ×
        // 10/110 = 2.00.
        QTest::newRow("fraction and percent meet") << QList<double>{0.1, 10} << QStringList{"MwSt 10%:                                 € 2,00"};
        // With no usable rate there is nothing to compute from, so the label carries no percentage
        // and the amount is the one passed in. A rate of 0 counts as none.
        QTest::newRow("no rates: passed amount")
            << QList<double>{none, 0} << QStringList{"MwSt:                                     € 9,99"};
        QTest::newRow("13.5 with decimals")
            << QList<double>{13.5} << QStringList{"MwSt 13,50%:                              € 1,31"};
        // 2^63 is the first double above the range of a signed 64-bit integer, and converting it
        // to one is undefined in C++, so such a rate has to be refused before any conversion. 150
        // is refused although it would convert without trouble.
        QTest::newRow("2^63 and 150 are no rates: passed amount")
            << QList<double>{9223372036854775808.0, 150} << QStringList{"MwSt:                                     € 9,99"};
        // The refused rate gets no line, and because one usable rate remains there is no total
        // line either: the 1,83 is computed and the passed 9,99 does not appear.
        QTest::newRow("a refused rate leaves the others")
            << QList<double>{1e300, 20} << QStringList{"MwSt 20%:                                 € 1,83"};
        // The boundary between fraction and percent: 1 is not read as 100 %. The share is 11.00 ×
        // 1/101 = 0.11.
        QTest::newRow("exactly 1 is one percent")
            << QList<double>{1} << QStringList{"MwSt 1%:                                  € 0,11"};
    }
    void vatSplitByRate()
    {
        QFETCH(QList<double>, rates);
        QFETCH(QStringList, lines);
        ReceiptData data = sampleReceipt();
        // Deliberately unlike any computed share in the table, so the printed amount tells whether
        // the layout used the passed tax or its own sum.
        data.taxAmount = 9.99;
        data.items.clear();
        for (double rate : rates) {
            data.items.push_back(ReceiptItem{.productName = QStringLiteral("Menü"), .quantity = 1, .unitPrice = 11.0,
                                             .totalPrice = 11.0,
                                             .taxRate = std::isnan(rate) ? std::nullopt : std::optional(rate)});
        }
        const PrintedDocument doc = print(data);
        // Collects the VAT lines in printing order; comparing the full list also catches an extra
        // line or a wrong order.
        QStringList vat;
        for (const QString& text : doc.texts()) {
            if (text.startsWith(QLatin1String("MwSt")))
                vat << text;
        }
        QCOMPARE(vat, lines);
    }

    // The sign of the price picks the marker: a negative price gives "-", zero or more gives "+".
    // A price of zero prints no amount, and the minus stands before the euro sign, unlike in the
    // totals.
    void sidesCarryTheirSign()
    {
        ReceiptData data = sampleReceipt();
        data.items = {ReceiptItem{.productName = QStringLiteral("Burger"), .quantity = 3, .unitPrice = 12.0, .totalPrice = 36.0,
                                  .modifiers = std::vector<ReceiptSide>{{QStringLiteral("Ketchup"), 0.0},
                                                                        {QStringLiteral("Extra"), -0.5},
                                                                        {QStringLiteral("Bacon"), 1.5}}}};
        const QStringList texts = print(data).texts();
        QVERIFY(texts.contains("  + Ketchup"));
        QVERIFY(texts.contains("  - Extra (-€ 0,50)"));
        QVERIFY(texts.contains("  + Bacon (+€ 1,50)"));   // per unit, not times 3
        // An empty list and an empty note must leave no lone marker behind. The pattern looks for
        // two blanks, one of the three markers and another blank at the start of a line.
        data.items.front().modifiers = std::vector<ReceiptSide>{};
        data.items.front().notes = QString();
        const QStringList bare = print(data).texts();
        QCOMPARE(bare.filter(QRegularExpression("^  [*+-] ")).size(), 0);
    }

    // The line is padded to 23 characters at 48 columns and 20 at 42. "GESAMT:" and "€ 18,90" take
    // 7 each, leaving 9 or 6 blanks. Outside a deposit return a negative total keeps its minus
    // after the euro sign.
    void totalsWithZeroAndNegativeAmounts_data()
    {
        QTest::addColumn<double>("total");
        QTest::addColumn<int>("columns");
        QTest::addColumn<QString>("line");
        QTest::newRow("18.9 at 48: 9 blanks") << 18.9 << 48 << "GESAMT:         € 18,90";
        QTest::newRow("zero at 48") << 0.0 << 48 << "GESAMT:          € 0,00";
        QTest::newRow("negative at 48") << -4.5 << 48 << "GESAMT:         € -4,50";
        QTest::newRow("18.9 at 42") << 18.9 << 42 << "GESAMT:      € 18,90";
        // 7 + 1 + 12 = 20 characters, the longest total that still fits in double size with one
        // blank between. In normal size the text would be padded to 42, so the text alone shows
        // which size was chosen.
        QTest::newRow("fills the double-width line") << 1234567.5 << 42 << "GESAMT: € 1234567,50";
    }
    void totalsWithZeroAndNegativeAmounts()
    {
        QFETCH(double, total);
        QFETCH(int, columns);
        QFETCH(QString, line);
        ReceiptData data = sampleReceipt();
        data.total = total;
        const PrintedDocument doc = print(data, columns == 48 ? k48 : k42);
        QCOMPARE(lineOf(doc, "GESAMT:").text, line);
        QCOMPARE(lineOf(doc, "Bezahlt: ").text, "Bezahlt: € " + escpos::formatPrice(total));
    }

    void depositReturnPaysOut_data()
    {
        QTest::addColumn<int>("columns");
        QTest::newRow("48") << 48;
        QTest::newRow("42") << 42;
    }
    // The total is handed in as a negative amount, yet the receipt states what the customer gets
    // back, so the three payout lines show 4,50 without a sign.
    void depositReturnPaysOut()
    {
        QFETCH(int, columns);
        ReceiptData data = sampleReceipt();
        data.total = -4.5;
        data.options.isDepositReturn = true;
        const PrintedDocument doc = print(data, columns == 48 ? k48 : k42);
        const QStringList texts = doc.texts();
        const auto banner = lineOf(doc, "*** PFANDRETOURE ***");
        QVERIFY(banner.bold && banner.isDouble() && banner.align == PrintAlign::center);
        // The banner goes ahead of the company name. Its 20 characters take 40 columns in double
        // size, so it fits both printers.
        QCOMPARE(doc.lines.front().text, QStringLiteral("*** PFANDRETOURE ***"));
        const auto retoure = lineOf(doc, "Retoure-Betrag:");
        // The label has 15 characters and "€ 4,50" has 6, which leaves 27 blanks at 48 columns and
        // 21 at 42. This line is in normal size and uses the full width, while the total below is
        // padded to 23 or 20 characters.
        QCOMPARE(retoure.text, QStringLiteral("Retoure-Betrag:") + QString(columns - 15 - 6, ' ') + "€ 4,50");
        QVERIFY(retoure.bold && !retoure.isDouble());
        QCOMPARE(lineOf(doc, "GESAMT:").text,
                 QStringLiteral("GESAMT:") + QString((columns == 48 ? 23 : 20) - 7 - 6, ' ') + "€ 4,50");
        const auto payout = lineOf(doc, "Auszahlung:");
        QCOMPARE(payout.text, QStringLiteral("Auszahlung: € 4,50"));
        QVERIFY(payout.bold && payout.align == PrintAlign::center);
        // The payout line takes the place of the payment method and the paid amount; a return must
        // not print these as well.
        QVERIFY(!doc.lineStartingWith("Zahlungsart: "));
        QVERIFY(!doc.lineStartingWith("Bezahlt: "));
        // Both lines were already compared above, so neither index can be -1 here.
        QVERIFY(indexStartingWith(texts, "Retoure") < indexStartingWith(texts, "GESAMT"));
    }

    // Fields in the head that are empty or absent drop their whole line, label included. The
    // footer differs: an empty text replaces the default one but still prints a line.
    void optionalHeadAndFooterLines()
    {
        ReceiptData data = sampleReceipt();
        data.address = QString();
        data.cityLine.clear();
        data.vatNumber = std::nullopt;
        data.phone = QString();
        // The sample still has a table name, so this shows that the option alone hides the line.
        // The opposite case, option untouched and name empty, follows at the end.
        data.options.showTableName = false;
        data.options.receiptFooterText = QString();
        data.options.companyWebsite = std::nullopt;
        PrintedDocument doc = print(data);
        QVERIFY(!doc.lineStartingWith("Tisch: "));
        QVERIFY(!doc.lineStartingWith("UID: "));
        QVERIFY(!doc.lineStartingWith("Tel: "));
        QVERIFY(!doc.lineStartingWith("1010"));
        // The empty footer is still a bold centred line, right before the cut.
        const PrintedLine& last = doc.lines.back();
        QCOMPARE(last.text, QString());
        QVERIFY(last.bold && last.align == PrintAlign::center);
        // With no website the empty footer is the last text, followed by the five line feeds that
        // come before the cut.
        QCOMPARE(doc.outline().mid(doc.outline().size() - 7), (QStringList{"L:", "LF", "LF", "LF", "LF", "LF", "CUT"}));

        data = sampleReceipt();
        data.tableName.clear();
        QVERIFY(!print(data).lineStartingWith("Tisch"));
    }

    // Values are trimmed, and one that holds only blanks counts as empty. Company and city
    // therefore leave no gap, and the block is exactly the rule, the heading and three lines.
    void billingAddressBlock()
    {
        ReceiptData data = sampleReceipt();
        data.options.customerName = QStringLiteral("  Maria Gruber ");
        data.options.customerCompany = QStringLiteral("   ");
        data.options.customerStreet = QStringLiteral("Ringstraße 5");
        data.options.customerCity = QString();
        data.options.customerVatNumber = QStringLiteral(" ATU99 ");
        const PrintedDocument doc = print(data);
        const QStringList texts = doc.texts();
        const int at = texts.indexOf("Rechnungsadresse:");
        QVERIFY(at > 0);
        QCOMPARE(texts.mid(at - 1, 5),
                 (QStringList{QString(48, '-'), "Rechnungsadresse:", "Maria Gruber", "Ringstraße 5", "UID: ATU99"}));
        QVERIFY(lineOf(doc, "Rechnungsadresse:").bold);
        QVERIFY(indexStartingWith(texts, "Bedienung") < at);
        // Needed next to the check above, which a missing line would pass with its index of -1.
        // Zero is excluded too, because the company name stands there.
        QVERIFY(indexStartingWith(texts, "Bedienung") > 0);

        // With name and company both blank the whole block disappears, although street and VAT
        // number are still set.
        data.options.customerName = QStringLiteral(" ");
        QVERIFY(!print(data).lineStartingWith("Rechnungsadresse:"));
    }

    void signatureQrCode()
    {
        ReceiptData data = sampleReceipt();
        const QString signature = QStringLiteral("_R1-AT0_K1_") + QString(289, QLatin1Char('x'));
        QCOMPARE(signature.size(), 300);
        data.options.qrCodeData = signature;
        const PrintedDocument doc = print(data);
        QVERIFY(doc.errors.isEmpty());
        QCOMPARE(doc.qrCodes.size(), std::size_t(1));
        const PrintedQr& qr = doc.qrCodes.front();
        QCOMPARE(qr.moduleSize, 3);
        QCOMPARE(qr.errorCorrection, 0x33);
        // The length sent to the printer counts three parameter bytes besides the data: 300 + 3 =
        // 303 = 0x012F, sent with the low byte first. The signature is long enough to need the
        // high byte as well.
        QCOMPARE(qr.storedLengthLow, 0x2F);
        QCOMPARE(qr.storedLengthHigh, 0x01);
        QCOMPARE(qr.data, signature.toLatin1());
        // In ESC/POS, storing the data and printing the symbol are separate commands, so correct
        // data alone does not prove that a code appears on paper.
        QVERIFY(qr.printed);
        QCOMPARE(qr.align, PrintAlign::center);
        const QStringList outline = doc.outline();
        const int at = outline.indexOf("QR");
        QCOMPARE(outline.mid(at - 4, 6), (QStringList{"FEED1", "L:" + QString(48, '-'), "L:RKSV Signatur:", "FEED1", "QR",
                                                       "L:" + QString(48, '-')}));
        QVERIFY(lineOf(doc, "RKSV Signatur:").bold);
    }

    // Two reasons for giving up the code: a character that has no ISO-8859-1 byte, here the euro
    // sign, and data one byte over the limit. In both cases the text itself must reach the paper.
    void qrCodeFallsBackToText_data()
    {
        QTest::addColumn<QString>("data");
        QTest::newRow("outside ISO-8859-1") << QStringLiteral("Beleg € 12");
        QTest::newRow("one byte too long for a QR code") << QString(escpos::kMaxQrBytes + 1, QLatin1Char('x'));
    }
    void qrCodeFallsBackToText()
    {
        QFETCH(QString, data);
        ReceiptData receipt = sampleReceipt();
        receipt.options.qrCodeData = data;
        QStringList logged;
        setLogSink([&](const QString& l) { logged << l; });
        const PrintedDocument doc = print(receipt);
        // The sink refers to a local list, so it has to be removed before the test returns. It is
        // taken out ahead of the first check because a failing check would leave the function at
        // once with the sink still set.
        setLogSink(nullptr);
        QVERIFY(doc.errors.isEmpty());
        QVERIFY(doc.qrCodes.empty());
        // Ten characters are the whole of the first row's text and enough to tell it from the
        // receipt number line, which also begins with "Beleg".
        const auto line = doc.lineStartingWith(data.left(10));
        QVERIFY(line);
        QCOMPARE(line->text, data);
        QCOMPARE(line->align, PrintAlign::center);
        QVERIFY(!line->bold);
        QVERIFY(logged.filter(QRegularExpression("^\\[PrinterService\\] QR Code error: ")).size() == 1);
    }

    void largestSignatureStillPrintsAsCode()
    {
        // The limit is that of the QR standard: the reference encoder agrees.
        const QByteArray largest(escpos::kMaxQrBytes, 'x');
        // Version 0 lets the encoder choose the smallest symbol that holds the data. Arriving at
        // version 40, the largest there is, and failing with one byte more shows that the constant
        // is the exact limit at level H.
        QRcode* fits = QRcode_encodeData(int(largest.size()), reinterpret_cast<const unsigned char*>(largest.constData()), 0, QR_ECLEVEL_H);
        QVERIFY(fits);
        QCOMPARE(fits->version, 40);
        // The caller owns the encoder's result and has to free it. The second call is expected to
        // return null, which leaves nothing to free.
        QRcode_free(fits);
        const QByteArray tooMany = largest + 'x';
        QVERIFY(!QRcode_encodeData(int(tooMany.size()), reinterpret_cast<const unsigned char*>(tooMany.constData()), 0, QR_ECLEVEL_H));

        ReceiptData data = sampleReceipt();
        data.options.qrCodeData = QString::fromLatin1(largest);
        const PrintedDocument doc = print(data);
        QCOMPARE(doc.qrCodes.size(), std::size_t(1));
        QCOMPARE(doc.qrCodes.front().data, largest);
        // Puts the two length bytes together again and allows for the three parameter bytes, this
        // time at the upper end of the range.
        QCOMPARE(doc.qrCodes.front().storedLengthLow + 256 * doc.qrCodes.front().storedLengthHigh, escpos::kMaxQrBytes + 3);
    }

    void latin1SignatureIsStoredAsLatin1()
    {
        ReceiptData data = sampleReceipt();
        data.options.qrCodeData = QStringLiteral("Grüße");
        const PrintedDocument doc = print(data);
        QCOMPARE(doc.qrCodes.size(), std::size_t(1));
        // One byte per character, five in all, where UTF-8 would need seven. The literal is split
        // because a hex escape takes in all the hex digits that follow, and "e" is one of them.
        QCOMPARE(doc.qrCodes.front().data, QByteArray("Gr\xFC\xDF" "e"));
    }

    // Eight dots make a byte, so 384 dots are 48 bytes. A width of 100 needs 13 bytes, or 104
    // dots, and the last 4 must stay white. Wider pictures are scaled down to 384, narrower ones
    // are not enlarged.
    void logoRaster_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("rowBytes");
        QTest::addColumn<int>("dots");
        QTest::newRow("500 wide: scaled to 384") << 500 << 100 << 48 << 384;
        QTest::newRow("100 wide: 13 bytes, 4 bits white") << 100 << 10 << 13 << 100;
        QTest::newRow("384 wide: as it is") << 384 << 5 << 48 << 384;
    }
    void logoRaster()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, rowBytes);
        QFETCH(int, dots);
        const QImage logo = printing::prepareLogo(solidImage(width, height, Qt::black));
        const PrintedDocument doc = print(sampleReceipt(), k48, &logo);
        QVERIFY(doc.errors.isEmpty());
        QCOMPARE(doc.rasters.size(), std::size_t(1));
        const PrintedRaster& r = doc.rasters.front();
        QCOMPARE(r.widthBytes, rowBytes);
        // Scaling keeps the proportions: 500 × 100 becomes 384 wide and 100 × 384/500 = 76.8,
        // rounded to 77 rows.
        QCOMPARE(r.height, width > 384 ? qRound(height * 384.0 / width) : height);
        QCOMPARE(r.align, PrintAlign::center);
        // Samples about five rows and not the full picture. A height below 4 would give a step of
        // 0 and an endless loop, hence the minimum of 1.
        for (int y = 0; y < r.height; y += std::max(1, r.height / 4)) {
            for (int x = 0; x < rowBytes * 8; ++x)
                QCOMPARE(r.dot(x, y), x < dots);
        }
        // The logo comes straight after the setup commands, ahead of any text, and is centred by
        // an alignment command of its own.
        QCOMPARE(doc.outline().mid(0, 5),
                 (QStringList{"INIT", "CP19", "ALIGN1", QStringLiteral("RASTER%1x%2").arg(rowBytes).arg(r.height), "FEED1"}));
        QVERIFY(!doc.lines.front().isDouble());   // with a logo the name is normal size
    }

    // The picture is 16 dots wide, two full bytes and well below 384, so it is neither padded nor
    // scaled and each source pixel can be checked at its own position. Grey 127 must print and 128
    // must not.
    void logoPixelsByGreyValue()
    {
        QImage source(16, 1, QImage::Format_ARGB32);
        source.fill(Qt::transparent);   // transparent black in memory: must print white
        source.setPixelColor(0, 0, QColor(127, 127, 127));
        source.setPixelColor(1, 0, QColor(128, 128, 128));
        source.setPixelColor(2, 0, Qt::black);
        source.setPixelColor(3, 0, QColor(0, 0, 0, 255));
        source.setPixelColor(4, 0, Qt::white);
        const QImage logo = printing::prepareLogo(source);
        QCOMPARE(logo.format(), QImage::Format_Grayscale8);
        const PrintedDocument doc = print(sampleReceipt(), k48, &logo);
        const PrintedRaster& r = doc.rasters.front();
        QCOMPARE(r.widthBytes, 2);
        QVERIFY(r.dot(0, 0));
        QVERIFY(!r.dot(1, 0));
        QVERIFY(r.dot(2, 0));
        QVERIFY(r.dot(3, 0));
        // Covers the opaque white pixel at 4 and the transparent ones from 5 to 15, which have to
        // come out white although their stored colour is black.
        for (int x = 4; x < 16; ++x)
            QVERIFY2(!r.dot(x, 0), qPrintable(QString::number(x)));
    }

    // Characters beyond ASCII must take one column each, or the prices behind the name would
    // shift. The article line is again 48 wide: 4 + 18 + 11 + 6 + 3 + 6. The en dash is replaced
    // by a plain hyphen, while "¼" prints as it is.
    void umlautsAndEuroThroughout()
    {
        ReceiptData data = sampleReceipt();
        data.companyName = QStringLiteral("Bräustüberl Öde");
        data.items = {ReceiptItem{.productName = QStringLiteral("Grüner Veltliner ¼"), .quantity = 1, .unitPrice = 4.2,
                                  .totalPrice = 4.2, .notes = QStringLiteral("Größe: groß, Ärger, Übel")}};
        data.options.receiptFooterText = QStringLiteral("Schönen Tag – bis bald!");
        const PrintedDocument doc = print(data);
        QVERIFY(doc.errors.isEmpty());
        const QStringList texts = doc.texts();
        QCOMPARE(texts.front(), QStringLiteral("Bräustüberl Öde"));
        QVERIFY(texts.contains("1x  Grüner Veltliner ¼           € 4,20   € 4,20"));
        QVERIFY(texts.contains("  * Größe: groß, Ärger, Übel"));
        QVERIFY(texts.contains("Schönen Tag - bis bald!"));
    }
};

// The class with Q_OBJECT lives in this source file, so the moc output has to be included below
// it; without that its meta-object code would be missing and the program would not link.
VPOS_TEST_MAIN(ReceiptLayoutTest)
#include "test_receipt_layout.moc"
