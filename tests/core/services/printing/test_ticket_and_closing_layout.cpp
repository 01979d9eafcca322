// Kitchen and bar tickets and closing reports, decoded back into documents.
#include "core/services/printing/layouts.h"

#include "escpos_decoder.h"

#include <QtTest>

#include <stdexcept>
#include "test_main.h"

using namespace vpos;
using namespace vpos::test;

namespace {

// The suite runs at two paper widths: the expected rows count on 48 characters per line from k48
// and 42 from k42. The columns == 48 tests below pick between them, so a third width would need
// that choice extended.
const PrinterProfile k48 = PrinterProfile::fromModel(PrinterModel::tmM30);
const PrinterProfile k42 = PrinterProfile::fromModel(PrinterModel::genericEscpos);
// A fixed local time keeps the ticket's time line predictable in any time zone: it must come out
// as 05.03.2025 18:42.
const QDateTime kEvening(QDate(2025, 3, 5), QTime(18, 42), Qt::LocalTime);

// The first item has a note, a modifier at no charge and one at -1.0; the second has none of
// these. Together they cover an item with indented sub-lines and one that is a single line. The
// prices are there so that a test can show they stay off the ticket.
std::vector<ReceiptItem> ticketItems()
{
    return {
        ReceiptItem{.productName = QStringLiteral("Schnitzel"), .quantity = 2, .unitPrice = 18.9, .totalPrice = 37.8,
                    .notes = QStringLiteral("ohne Zitrone"),
                    .modifiers = std::vector<ReceiptSide>{{QStringLiteral("Pommes"), 0.0}, {QStringLiteral("ohne Salat"), -1.0}},
                    .taxRate = 10.0},
        ReceiptItem{.productName = QStringLiteral("Käsespätzle"), .quantity = 1, .unitPrice = 13.5, .totalPrice = 13.5},
    };
}

// Builds the ticket bytes and decodes them at once, so the tests compare lines, feeds and styles
// instead of raw printer commands. The defaults give a ticket with a table line at 48 columns; a
// test passes only what it wants to vary.
PrintedDocument ticket(const std::vector<ReceiptItem>& items, const QString& title, bool showTableName = true,
                       const PrinterProfile& profile = k48, const QString& table = QStringLiteral("Terrasse 4"))
{
    return decodeEscPos(layout::buildKitchenTicket(items, QStringLiteral("Anna"), table, kEvening, title,
                                                   {.showTableName = showTableName}, profile));
}

// The figures agree with each other where a report would be expected to: the payments sum to
// 800.00 + 434.50 = 1234.50 and 40 + 17 = 57 orders, and the taxes to 100.00 + 105.75 = 205.75.
// Staff and category rows are not meant to add up. Tests change single fields of this copy.
ClosingReportData sampleClosing()
{
    return ClosingReportData{
        .branchName = QStringLiteral("Filiale Mitte"),
        .categorySummaries = {{QStringLiteral("Speisen"), 80, 900.0}},
        .closingDate = QStringLiteral("2025-03-05"),
        .fromDate = QStringLiteral("2025-03-05T06:00:00"),
        .paymentSummaries = {{QStringLiteral("Bar"), 40, 800.0}, {QStringLiteral("Karte"), 17, 434.5}},
        .staffSummaries = {{QStringLiteral("Anna Berger"), 30, 700.0}},
        .taxSummaries = {{10.0, 100.0}, {20.0, 105.75}},
        .title = QStringLiteral("TAGESABSCHLUSS"),
        .toDate = QStringLiteral("2025-03-06T05:59:59"),
        .totals = {.revenue = 1234.5, .tax = 205.75, .tips = 12.0, .orderCount = 57, .cancelledCount = 2, .cancelledAmount = 8.4},
    };
}

// The current time handed to the layout is pinned to 2 January 2026, far from the sample's closing
// date, so a report that falls back to it can be told from one that used closingDate.
PrintedDocument closing(const ClosingReportData& data, const PrinterProfile& profile = k48)
{
    return decodeEscPos(layout::buildClosingReport(data, profile, QDateTime(QDate(2026, 1, 2), QTime(3, 4), Qt::LocalTime)));
}

}  // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name. A failed QVERIFY or QCOMPARE returns from the slot at once, so later
// checks may rely on earlier ones.
class TicketAndClosingLayoutTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void kitchenTicketAtBothWidths_data()
    {
        // The width travels as a plain number and is mapped to a profile in the test, which also
        // builds the expected rule from it.
        QTest::addColumn<int>("columns");
        QTest::newRow("48") << 48;
        QTest::newRow("42") << 42;
    }
    void kitchenTicketAtBothWidths()
    {
        QFETCH(int, columns);
        // Both widths share one expected outline; apart from the length of the rules nothing in
        // this ticket depends on the paper.
        const PrintedDocument doc = ticket(ticketItems(), QStringLiteral("KÜCHE"), true, columns == 48 ? k48 : k42);
        QVERIFY(doc.errors.isEmpty());
        const QString rule(columns, QLatin1Char('-'));
        // The complete sequence is compared, feeds included, so an added or missing blank line
        // fails as well. A feed precedes the first item and follows each one. The note comes
        // before the modifiers, marked > instead of +, and the free modifier and the one at -1.0
        // get the same + form.
        QCOMPARE(doc.outline(),
                 (QStringList{"INIT", "CP19", "L:Tisch: Terrasse 4", "L:Mitarbeiter: Anna", "L:05.03.2025 18:42", "L:" + rule,
                              "FEED1", "L:2x Schnitzel", "L:  > ohne Zitrone", "L:  + Pommes", "L:  + ohne Salat", "FEED1",
                              "L:1x Käsespätzle", "FEED1", "L:" + rule, "FEED3", "LF", "LF", "LF", "LF", "LF", "CUT"}));
        // The pointer-like result is used without a check because the outline comparison above has
        // already returned if the line is missing.
        const auto table = doc.lineStartingWith("Tisch: ");
        QVERIFY(table->bold && table->isDouble() && table->align == PrintAlign::left);
        QVERIFY(!doc.lineStartingWith("Mitarbeiter")->bold);
        // Bold tells the dishes from their details: the quantity line has it, the modifiers below
        // it do not.
        QVERIFY(doc.lineStartingWith("2x Schnitzel")->bold);
        QVERIFY(!doc.lineStartingWith("  + Pommes")->bold);
        // A kitchen ticket carries no amounts. The first item's unit price of 18.9 would show up
        // as 18,90, and the euro sign catches the other prices.
        for (const QString& text : doc.texts())
            QVERIFY2(!text.contains(u'€') && !text.contains(QLatin1String("18,90")), qPrintable(text));
    }

    void titleOnlyMarksCancellations_data()
    {
        // The title is not printed as such; it only decides whether the ticket is marked as a
        // cancellation. The rows cover the word inside a longer title, in lower case, and titles
        // without it.
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("storno");
        QTest::newRow("STORNO KÜCHE") << "*** STORNO KÜCHE ***" << true;
        QTest::newRow("lower case") << "storno bar" << true;
        QTest::newRow("KÜCHE") << "KÜCHE" << false;
        QTest::newRow("THEKE") << "THEKE" << false;
        QTest::newRow("QR order") << "📱 QR-BESTELLUNG" << false;
    }
    void titleOnlyMarksCancellations()
    {
        QFETCH(QString, title);
        QFETCH(bool, storno);
        const PrintedDocument doc = ticket(ticketItems(), title);
        // Comparing the two booleans checks both directions: a cancellation has to start with the
        // mark, and an ordinary ticket must not. The mark is exactly STORNO, so "storno bar"
        // prints neither in lower case nor with its second word.
        QCOMPARE(doc.lines.front().text == QLatin1String("STORNO"), storno);
        if (storno) {
            // The mark is bold at normal size and comes before the table line, which moves from
            // first to second place.
            QVERIFY(doc.lines.front().bold && !doc.lines.front().isDouble());
            QCOMPARE(doc.lines[1].text, QStringLiteral("Tisch: Terrasse 4"));
        }
        // Runs for the ordinary titles too: the words of a title such as THEKE or QR-BESTELLUNG
        // may not turn up anywhere on the paper.
        for (const QString& text : doc.texts())
            QVERIFY(!text.contains(QLatin1String("BESTELLUNG")) && !text.contains(QLatin1String("THEKE")));
    }

    void ticketWithoutTableName()
    {
        // There are two ways to lose the table line. Here the option turns it off although a table
        // name is given, and the staff line moves up directly below the mark.
        PrintedDocument doc = ticket(ticketItems(), QStringLiteral("STORNO"), false);
        QCOMPARE(doc.texts().mid(0, 2), (QStringList{"STORNO", "Mitarbeiter: Anna"}));
        // Here the option is on but the name is empty, and the line is left out instead of
        // printing a bare "Tisch:" label.
        doc = ticket(ticketItems(), QStringLiteral("KÜCHE"), true, k48, QString());
        QCOMPARE(doc.lines.front().text, QStringLiteral("Mitarbeiter: Anna"));
    }

    void emptyTicketStillPrintsHeadAndCut()
    {
        const PrintedDocument doc = ticket({}, QStringLiteral("KÜCHE"));
        QVERIFY(doc.errors.isEmpty());
        // Without items the two rules stay with the single feed that otherwise precedes the first
        // item, and the trailing feeds and the cut are the same as on a full ticket.
        QCOMPARE(doc.outline(), (QStringList{"INIT", "CP19", "L:Tisch: Terrasse 4", "L:Mitarbeiter: Anna", "L:05.03.2025 18:42",
                                             "L:" + QString(48, '-'), "FEED1", "L:" + QString(48, '-'), "FEED3", "LF", "LF",
                                             "LF", "LF", "LF", "CUT"}));
    }

    void closingReportAtBothWidths_data()
    {
        // The body column holds the text lines after the report's head. Each row fills the width
        // exactly, label on the left and value on the right: "Umsatz:" has 7 characters and
        // "€1234,50" has 8, so 33 blanks lie between them at 48 columns.
        QTest::addColumn<int>("columns");
        QTest::addColumn<QStringList>("body");
        // The section order is part of the expectation: totals, payments, taxes, staff,
        // categories, each closed by a rule. "Storno" is the cancelled amount and "Storniert" the
        // number of cancelled orders. Amounts have a decimal comma and no thousands separator.
        QTest::newRow("48") << 48
                            << QStringList{"Umsatz:                                 €1234,50",
                                           "MwSt:                                    €205,75",
                                           "Trinkgeld:                                €12,00",
                                           "Storno:                                    €8,40",
                                           "Bestellungen:                                 57",
                                           "Storniert:                                     2",
                                           QString(48, '-'),
                                           "ZAHLUNGSARTEN",
                                           "Bar (40)                                 €800,00",
                                           "Karte (17)                               €434,50",
                                           QString(48, '-'),
                                           "STEUER",
                                           "MwSt 10%:                                €100,00",
                                           "MwSt 20%:                                €105,75",
                                           QString(48, '-'),
                                           "MITARBEITER",
                                           "Anna Berger (30)                         €700,00",
                                           QString(48, '-'),
                                           "ARTIKELGRUPPEN",
                                           "Speisen (80)                             €900,00",
                                           QString(48, '-')};
        // The same rows with six blanks fewer between label and value; no label needs shortening
        // at this width.
        QTest::newRow("42") << 42
                            << QStringList{"Umsatz:                           €1234,50",
                                           "MwSt:                              €205,75",
                                           "Trinkgeld:                          €12,00",
                                           "Storno:                              €8,40",
                                           "Bestellungen:                           57",
                                           "Storniert:                               2",
                                           QString(42, '-'),
                                           "ZAHLUNGSARTEN",
                                           "Bar (40)                           €800,00",
                                           "Karte (17)                         €434,50",
                                           QString(42, '-'),
                                           "STEUER",
                                           "MwSt 10%:                          €100,00",
                                           "MwSt 20%:                          €105,75",
                                           QString(42, '-'),
                                           "MITARBEITER",
                                           "Anna Berger (30)                   €700,00",
                                           QString(42, '-'),
                                           "ARTIKELGRUPPEN",
                                           "Speisen (80)                       €900,00",
                                           QString(42, '-')};
    }
    void closingReportAtBothWidths()
    {
        QFETCH(int, columns);
        QFETCH(QStringList, body);
        const PrintedDocument doc = closing(sampleClosing(), columns == 48 ? k48 : k42);
        QVERIFY(doc.errors.isEmpty());
        const QString rule(columns, QLatin1Char('-'));
        // The head is checked through the outline because it includes commands and a feed. The
        // period shows the dates alone, so a day ending at 05:59:59 the next morning reads as
        // 05.03. to 06.03.
        QCOMPARE(doc.outline().mid(0, 9), (QStringList{"INIT", "CP19", "L:TAGESABSCHLUSS", "L:Filiale Mitte", "FEED1", "L:" + rule,
                                                         "L:Datum: 05.03.2025", "L:Zeitraum: 05.03.2025 - 06.03.2025", "L:" + rule}));
        // The nine outline entries above include INIT, CP19 and FEED1, which are not text. That
        // leaves six text lines to skip before the body starts.
        QCOMPARE(doc.texts().mid(6), body);
        QVERIFY(doc.endsWithCut());
        const PrintedLine& title = doc.lines[0];
        QVERIFY(title.bold && title.isDouble() && title.align == PrintAlign::center);
        QVERIFY(!doc.lines[1].bold && doc.lines[1].align == PrintAlign::center);
        // Among the totals the revenue row is bold and the tax row is not; section headings are
        // bold like the revenue.
        QVERIFY(doc.lineStartingWith("Umsatz:")->bold);
        QVERIFY(!doc.lineStartingWith("MwSt:")->bold);
        QVERIFY(doc.lineStartingWith("ZAHLUNGSARTEN")->bold);
        QCOMPARE(doc.lineStartingWith("Datum:")->align, PrintAlign::left);
    }

    void emptyReportKeepsOnlyTheMustLines()
    {
        // Starts from the full sample and empties it, so the title and the dates stay filled and
        // everything else that disappears does so because it is empty or zero.
        ClosingReportData data = sampleClosing();
        data.categorySummaries.clear();
        data.paymentSummaries.clear();
        data.staffSummaries.clear();
        data.taxSummaries.clear();
        // Zero tips and zero cancellations drop their rows, while revenue, tax and the order count
        // are printed even at zero.
        data.totals = {.revenue = 0, .tax = 0, .tips = 0, .orderCount = 0, .cancelledCount = 0, .cancelledAmount = 0};
        data.branchName = QString();
        const PrintedDocument doc = closing(data);
        const QString rule(48, QLatin1Char('-'));
        // An empty section leaves nothing behind, neither its heading nor its closing rule, so one
        // rule follows the totals and the final feeds come next. The empty branch name takes its
        // line with it.
        QCOMPARE(doc.outline(), (QStringList{"INIT", "CP19", "L:TAGESABSCHLUSS", "FEED1", "L:" + rule, "L:Datum: 05.03.2025",
                                             "L:Zeitraum: 05.03.2025 - 06.03.2025", "L:" + rule,
                                             "L:Umsatz:                                    €0,00",
                                             "L:MwSt:                                      €0,00",
                                             "L:Bestellungen:                                  0", "L:" + rule, "LF", "LF", "LF",
                                             "LF", "LF", "CUT"}));
    }

    void closingDates()
    {
        ClosingReportData data = sampleClosing();
        // A closing date that cannot be read is no error: the report takes the date of the time
        // passed in, here 02.01.2026. A missing end date removes the whole period line even though
        // the start date is still set.
        data.closingDate = QStringLiteral("heute");
        data.toDate = std::nullopt;
        const PrintedDocument doc = closing(data);
        QCOMPARE(doc.lineStartingWith("Datum:")->text, QStringLiteral("Datum: 02.01.2026"));
        QVERIFY(!doc.lineStartingWith("Zeitraum:"));

        data = sampleClosing();
        // The date is taken as written, without conversion to local time. In Central Europe 23:30
        // UTC is already 00:30 on the 6th, yet the report has to say the 5th.
        data.closingDate = QStringLiteral("2025-03-05T23:30:00.000Z");
        QCOMPARE(closing(data).lineStartingWith("Datum:")->text, QStringLiteral("Datum: 05.03.2025"));

        // The start of the period is stricter than the closing date: text in the wrong form throws
        // instead of falling back. The current time passed here has no influence on that.
        data.fromDate = QStringLiteral("05.03.2025");
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, layout::buildClosingReport(data, k48, QDateTime::currentDateTime()));
    }

    void closingRowForms()
    {
        ClosingReportData data = sampleClosing();
        // The sign sits differently by section: a negative payment prints as -€3,20, a negative
        // staff amount as €-3,20. Both forms are fixed by the checks below.
        data.paymentSummaries = {{QStringLiteral("Gutschein"), 1, -3.2}};
        // Forty letters plus " (3)" do not fit beside the amount. The label is cut and ends in a
        // period, which also costs it the count, while the amount stays whole.
        data.staffSummaries = {{QStringLiteral("Ben"), 1, -3.2}, {QString(40, 'A'), 3, 1.0}};
        // Rates are shown as whole percents with halves rounded up. 12.5 is the telling value,
        // since rounding halves to the even number would give 12 instead of 13.
        data.taxSummaries = {{12.5, 1.0}, {10.0, 1.0}, {9.5, 1.0}};
        const QStringList texts = closing(data).texts();
        QVERIFY(texts.contains("Gutschein (1)                             -€3,20"));
        QVERIFY(texts.contains("Ben (1)                                   €-3,20"));
        QVERIFY(texts.contains("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA.     €1,00"));
        QVERIFY(texts.contains("MwSt 13%:                                  €1,00"));
        QVERIFY(texts.contains("MwSt 10%:                                  €1,00"));
        // Two rates that round to the same label keep their own rows; they are not added together.
        QCOMPARE(texts.filter(QRegularExpression("^MwSt 10%:")).size(), 2);   // 9.5 rounds up to 10 as well
    }

    // A value wider than its column takes the room from the label: no line of
    // the report is longer than the printer's width.
    void closingLinesFitThePrinter_data()
    {
        QTest::addColumn<int>("columns");
        QTest::addColumn<double>("amount");
        // An empty staffLine selects the long-name case in the test, where only the general rules
        // are checked and no exact row.
        QTest::addColumn<QString>("staffLine");
        QTest::newRow("42: 100000,00") << 42 << 100000.0 << "Anna Berger (30)                €100000,00";
        QTest::newRow("42: -123456,78") << 42 << -123456.78 << "Anna Berger (30)               €-123456,78";
        // The value takes 12 characters and "Anna Berger (30)" takes 16, so 20 of the 48 columns
        // remain blank.
        QTest::newRow("48: 12345678,90") << 48 << 12345678.9 << "Anna Berger (30)                    €12345678,90";
        QTest::newRow("42: long name, 1000000,00") << 42 << 1000000.0 << "";
    }
    void closingLinesFitThePrinter()
    {
        QFETCH(int, columns);
        QFETCH(double, amount);
        QFETCH(QString, staffLine);
        ClosingReportData data = sampleClosing();
        // The same large amount goes into every money row at once. The order count is beyond 32
        // bits and has to survive in full.
        data.totals = {.revenue = amount, .tax = amount, .tips = amount, .orderCount = 123456789012, .cancelledCount = 3,
                       .cancelledAmount = amount};
        // The amount is forced negative so that the longer -€ form is tested in each row. The
        // label with its count has 31 characters and "-€123456,78" has 11, together exactly 42, so
        // the label must still give way for the blank.
        data.paymentSummaries = {{QStringLiteral("Kreditkarte Mastercard"), 123456, -std::fabs(amount)}};
        data.staffSummaries = {{QStringLiteral("Anna Berger"), 30, amount}};
        if (staffLine.isEmpty())
            data.staffSummaries.front().staffName = QString(60, QLatin1Char('N'));
        // The rate is 2 to the power of 63, one more than a signed 64-bit integer can hold, so the
        // percent label has to cope with a number that such a conversion could not represent.
        data.taxSummaries = {{9223372036854775808.0, amount}};
        const PrintedDocument doc = closing(data, columns == 48 ? k48 : k42);
        QVERIFY(doc.errors.isEmpty());
        // A double-sized character takes two columns, so those lines may hold half as many
        // characters.
        for (const PrintedLine& line : doc.lines)
            QVERIFY2(line.text.size() <= (line.isDouble() ? columns / 2 : columns), qPrintable(line.text));
        if (!staffLine.isEmpty())
            QVERIFY2(doc.texts().contains(staffLine), qPrintable(doc.texts().join(u'\n')));
        // Values are never cut, and a blank keeps them apart from the label.
        const QString value = QStringLiteral("€") + escpos::formatPrice(amount);
        // In the totals a minus follows the euro sign, as in €-123456,78, which is why the value
        // is the sign followed by the formatted amount. The leading blank in the comparison proves
        // the gap to the label.
        QVERIFY2(doc.lineStartingWith("Umsatz:")->text.endsWith(QLatin1Char(' ') + value), qPrintable(doc.texts().join(u'\n')));
        // Payments put the minus before the euro sign, so the amount is formatted without its sign
        // and the minus is added by hand.
        QVERIFY(doc.lineStartingWith("Kreditkarte")->text.endsWith(QStringLiteral(" -€") + escpos::formatPrice(std::fabs(amount))));
        QVERIFY(doc.lineStartingWith("Bestellungen:")->text.endsWith(QStringLiteral(" 123456789012")));
    }
};

// The .moc include after this line is needed because the Q_OBJECT class is defined in a .cpp file;
// its meta-object code is compiled in through that include.
VPOS_TEST_MAIN(TicketAndClosingLayoutTest)
#include "test_ticket_and_closing_layout.moc"
