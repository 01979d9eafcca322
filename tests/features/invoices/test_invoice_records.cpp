// Reading supplier invoices: every status text, what is required, what
// defaults, which kinds fail the whole answer; and the texts the review
// screen makes of the figures.
#include "features/invoices/models/invoice_records.h"
#include "features/invoices/models/invoice_texts.h"

#include "test_main.h"

#include <QtTest>

using namespace vpos;

namespace {

// An invoice answer with `extra` spliced into its object (JSON text without braces).
QByteArray invoiceJson(const QByteArray& extra = {})
{
    // The closing brace is left off here and added by the return, so that further members can
    // follow. The four members are the ones an invoice is read from without any extra; with
    // "status": "linked" as `extra` the text ends in ..."uploadedAt": "2026-03-14T11:00:00.000Z",
    // "status": "linked"}.
    QByteArray text = R"({"id": "/invoice/abc", "branchId": "/branch/wien", "uploadedBy": "Anna Berger",
                         "uploadedAt": "2026-03-14T11:00:00.000Z")";
    // The comma goes in together with the extra members; a comma before the closing brace would
    // not be valid JSON.
    if (!extra.isEmpty())
        text += ", " + extra;
    return text + "}";
}

// Parses and reads in one step and catches nothing, so a json::FormatError reaches failureOf(), or
// fails the test that called it.
Invoice read(const QByteArray& text)
{
    const json::Value value = json::parse(text);
    return Invoice::fromJson(value);
}

// Where a reading failed ("Record.key"), or "" when it read.
QString failureOf(const QByteArray& text)
{
    // The invoice itself is dropped; what counts is whether reading it throws.
    try {
        read(text);
    } catch (const json::FormatError& e) {
        // The record is the one in which reading stopped, which may be nested: a position without
        // its number gives "InvoicePosition.n", not "Invoice.positions".
        return e.record() + QLatin1Char('.') + e.key();
    }
    // No row of the failure table expects an empty text, so an answer that reads without an error
    // fails its row.
    return QString();
}

// The no-break space stands between currency and figure and between groups of thousands. It looks
// like a blank in a failure message but does not compare equal to one.
const QChar nbsp(0x00A0);

}  // namespace

// Works on JSON texts and plain values, without a server or a screen. A slot ending in _data fills
// a table, and Qt Test runs the slot of the same name once for each row, so column names and types
// must match the QFETCH lines there.
class InvoiceRecordsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void statusFromItsWireText_data()
    {
        // Holds key and value together, because a column with the value alone could not tell a
        // null status from an absent one.
        QTest::addColumn<QByteArray>("status");   // the "status" member, or "" for none
        // The status travels as an int, so the table needs no meta type for the enumeration.
        QTest::addColumn<int>("expected");
        QTest::addColumn<bool>("pending");
        QTest::newRow("uploaded") << QByteArray(R"("status": "uploaded")") << int(InvoiceStatus::uploaded) << true;
        QTest::newRow("scanning") << QByteArray(R"("status": "scanning")") << int(InvoiceStatus::scanning) << true;
        QTest::newRow("scanned") << QByteArray(R"("status": "scanned")") << int(InvoiceStatus::scanned) << true;
        QTest::newRow("extracted") << QByteArray(R"("status": "extracted")") << int(InvoiceStatus::extracted) << true;
        QTest::newRow("awaiting") << QByteArray(R"("status": "awaiting-confirmation")") << int(InvoiceStatus::awaitingConfirmation)
                                  << false;
        QTest::newRow("confirmed") << QByteArray(R"("status": "confirmed")") << int(InvoiceStatus::confirmed) << false;
        QTest::newRow("linked") << QByteArray(R"("status": "linked")") << int(InvoiceStatus::linked) << false;
        QTest::newRow("rejected") << QByteArray(R"("status": "rejected")") << int(InvoiceStatus::rejected) << false;
        QTest::newRow("archived") << QByteArray(R"("status": "archived")") << int(InvoiceStatus::archived) << false;
        // The wire text is matched exactly: capitals, camel case or a leading blank give unknown.
        // Such a text does not fail the read, and unknown does not count as pending.
        QTest::newRow("capitals") << QByteArray(R"("status": "Awaiting-Confirmation")") << int(InvoiceStatus::unknown) << false;
        QTest::newRow("camel case") << QByteArray(R"("status": "awaitingConfirmation")") << int(InvoiceStatus::unknown) << false;
        QTest::newRow("blank") << QByteArray(R"("status": " scanning")") << int(InvoiceStatus::unknown) << false;
        // Null and absent are both read as unknown, while a status of another type, such as the
        // number 3, fails the whole invoice in the table of bad answers.
        QTest::newRow("null") << QByteArray(R"("status": null)") << int(InvoiceStatus::unknown) << false;
        QTest::newRow("absent") << QByteArray() << int(InvoiceStatus::unknown) << false;
    }
    void statusFromItsWireText()
    {
        QFETCH(QByteArray, status);
        QFETCH(int, expected);
        QFETCH(bool, pending);
        const Invoice invoice = read(invoiceJson(status));
        QCOMPARE(int(invoice.status), expected);
        QCOMPARE(invoice.status.isPending(), pending);
    }

    void statusTextForm()
    {
        // toString() gives the enumerator's name behind its type, not the wire text:
        // "awaitingConfirmation" here, but "awaiting-confirmation" in the JSON.
        QCOMPARE(InvoiceStatus(InvoiceStatus::awaitingConfirmation).toString(), QStringLiteral("InvoiceStatus.awaitingConfirmation"));
        QCOMPARE(InvoiceStatus::fromString(std::nullopt).toString(), QStringLiteral("InvoiceStatus.unknown"));
    }

    // Lists that are missing read empty; optional values stay none; the
    // nested records are read with their own rules.
    void aBareInvoiceReadsWithDefaults()
    {
        const Invoice bare = read(invoiceJson());
        QCOMPARE(bare.id, QStringLiteral("/invoice/abc"));
        QCOMPARE(bare.uploadedBy, QStringLiteral("Anna Berger"));
        QVERIFY(bare.positions.empty());
        QVERIFY(bare.taxLines.empty());
        QVERIFY(bare.imageResourceIds.isEmpty());
        // None is not the same as zero: the review shows a dash for a total that is missing, while
        // a total of 0 would be a real amount.
        QVERIFY(!bare.supplier && !bare.totalNet && !bare.totalGross && !bare.suggestedAccount && !bare.scanDurationMs);

        // Whole numbers are given on purpose for some real-valued members, such as "unitPriceNet":
        // 2 and "totalNet": 5, and must be accepted. The reverse does not hold: "n": 3.0 is
        // refused for a line number.
        const Invoice full = read(invoiceJson(R"(
            "imageResourceIds": ["/r/1", "/r/2"], "status": "awaiting-confirmation",
            "positions": [{"n": 1, "description": "Tomaten", "quantity": 2.5, "unit": "kg", "unitPriceNet": 2,
                           "lineTotalNet": 5, "taxRate": 0.1, "suggestedWarehouseId": "/warehouse/t",
                           "suggestionConfidence": 0.9, "priceDeltaPct": 12.5},
                          {"n": 2}],
            "taxLines": [{"rate": 0.1, "net": 5, "tax": 0.5}],
            "supplier": "Großmarkt", "totalNet": 5, "totalGross": 5.5,
            "suggestedAccount": {"code": "5300", "label": "Wareneinsatz", "confidence": 0.91},
            "createNewExpenseSuggested": true, "rawScanConfidence": 0.873, "scanDurationMs": 2500, "scanModel": "m")"));
        QCOMPARE(full.imageResourceIds.size(), 2);
        QCOMPARE(full.positions.size(), size_t(2));
        QCOMPARE(full.positions[0].quantity, 2.5);
        QCOMPARE(full.positions[0].priceDeltaPct, std::optional<double>(12.5));
        // A line without "quantity" and the other defaults.
        QCOMPARE(full.positions[1].quantity, 0.0);
        // QString compares null and empty as equal, so this does not tell which of the two the
        // default is.
        QCOMPARE(full.positions[1].description, QString());
        QVERIFY(!full.positions[1].unit && !full.positions[1].suggestedWarehouseId);
        // The outer parentheses keep the commas inside the braces from splitting the macro's
        // arguments. Comparing doubles exactly works here because 0.1 in the JSON and 0.1 in the
        // code round to the same value.
        QCOMPARE(full.taxLines, (std::vector<InvoiceTaxLine>{{0.1, 5.0, 0.5}}));
        QCOMPARE(full.suggestedAccount->label, QStringLiteral("Wareneinsatz"));
        QCOMPARE(full.scanDurationMs, std::optional<int>(2500));
        QCOMPARE(full.createNewExpenseSuggested, std::optional<bool>(true));
    }

    // Which answers fail, and where.
    void badAnswersFailTheWholeRead_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("failure");
        // Written out in full, since invoiceJson() puts the required members in and could not
        // leave one out.
        QTest::newRow("no id") << QByteArray(R"({"branchId": "b", "uploadedBy": "u", "uploadedAt": "t"})")
                               << QStringLiteral("Invoice.id");
        QTest::newRow("no uploader") << QByteArray(R"({"id": "i", "branchId": "b", "uploadedAt": "t"})")
                                     << QStringLiteral("Invoice.uploadedBy");
        // An int member takes neither a fraction nor a number in quotes; nothing is rounded or
        // converted.
        QTest::newRow("duration with a fraction") << invoiceJson(R"("scanDurationMs": 2500.5)")
                                                  << QStringLiteral("Invoice.scanDurationMs");
        QTest::newRow("duration as text") << invoiceJson(R"("scanDurationMs": "2500")") << QStringLiteral("Invoice.scanDurationMs");
        QTest::newRow("status as number") << invoiceJson(R"("status": 3)") << QStringLiteral("Invoice.status");
        // A decimal comma inside a string is not parsed as an amount.
        QTest::newRow("total as text") << invoiceJson(R"("totalGross": "12,50")") << QStringLiteral("Invoice.totalGross");
        QTest::newRow("line number as real") << invoiceJson(R"("positions": [{"n": 3.0}])") << QStringLiteral("InvoicePosition.n");
        QTest::newRow("line without number") << invoiceJson(R"("positions": [{"description": "x"}])")
                                             << QStringLiteral("InvoicePosition.n");
        // An element of the wrong type is blamed on the list that holds it, Invoice.positions.
        // Once the element is an object, its missing members are blamed on InvoicePosition.
        QTest::newRow("line that is no object") << invoiceJson(R"("positions": [1])") << QStringLiteral("Invoice.positions");
        QTest::newRow("tax line without tax") << invoiceJson(R"("taxLines": [{"rate": 0.2, "net": 10}])")
                                              << QStringLiteral("InvoiceTaxLine.tax");
        QTest::newRow("suggestion without label") << invoiceJson(R"("suggestedAccount": {"code": "1", "confidence": 1})")
                                                  << QStringLiteral("InvoiceAccountSuggestion.label");
        // Numbers are not turned into strings; one list with wrong elements fails the invoice
        // instead of reading as empty.
        QTest::newRow("page ids of numbers") << invoiceJson(R"("imageResourceIds": [1, 2])")
                                             << QStringLiteral("Invoice.imageResourceIds");
    }
    void badAnswersFailTheWholeRead()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, failure);
        QCOMPARE(failureOf(text), failure);
    }

    void shortIdCutsTheLeadingPrefixOnly_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("shortId");
        QTest::newRow("full") << QStringLiteral("/invoice/abc") << QStringLiteral("abc");
        QTest::newRow("short") << QStringLiteral("abc") << QStringLiteral("abc");
        // The prefix counts at the very start only, so an id that has it further in comes back
        // unchanged.
        QTest::newRow("inside") << QStringLiteral("x/invoice/abc") << QStringLiteral("x/invoice/abc");
        // One prefix is cut, not each one: what is left may begin with "/invoice/" again.
        QTest::newRow("twice") << QStringLiteral("/invoice//invoice/abc") << QStringLiteral("/invoice/abc");
        QTest::newRow("prefix only") << QStringLiteral("/invoice/") << QString();
    }
    void shortIdCutsTheLeadingPrefixOnly()
    {
        QFETCH(QString, id);
        QFETCH(QString, shortId);
        QCOMPARE(invoiceShortId(id), shortId);
    }

    // --- texts of the review -----------------------------------------------------------

    void moneyInTheAustrianFormat_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("text");
        const QString eur = QStringLiteral("EUR") + nbsp;
        // Groups of three digits are parted by a no-break space and cents by a comma, so 1234.5
        // becomes 1, 234 and then ",50".
        QTest::newRow("thousands") << 1234.5 << eur + QStringLiteral("1") + nbsp + QStringLiteral("234,50");
        QTest::newRow("millions") << 1234567.891 << eur + QStringLiteral("1") + nbsp + QStringLiteral("234") + nbsp +
                                                        QStringLiteral("567,89");
        QTest::newRow("small") << 4.2 << eur + QStringLiteral("4,20");
        QTest::newRow("zero") << 0.0 << eur + QStringLiteral("0,00");
        // The minus stands before the currency, not before the figure.
        QTest::newRow("negative") << -9.6 << QStringLiteral("-") + eur + QStringLiteral("9,60");
        QTest::newRow("negative thousands") << -1000.0 << QStringLiteral("-") + eur + QStringLiteral("1") + nbsp +
                                                              QStringLiteral("000,00");
        // 0.125 is exact in binary and therefore a true tie. Rounding half to even would give
        // 0,12; rounding away from zero gives 0,13.
        QTest::newRow("half cent up") << 0.125 << eur + QStringLiteral("0,13");
        // Rounding goes away from zero on the negative side too, so half a cent below zero keeps
        // its sign and does not vanish into 0,00.
        QTest::newRow("a cent below zero") << -0.005 << QStringLiteral("-") + eur + QStringLiteral("0,01");
    }
    void moneyInTheAustrianFormat()
    {
        QFETCH(double, amount);
        QFETCH(QString, text);
        QCOMPARE(invoice_texts::money(amount), text);
    }

    void percentagesQuantitiesAndDurations()
    {
        using namespace invoice_texts;
        // percent() takes a fraction and multiplies it: 0.873 is 87.3 and shows as 87.
        // priceDelta() further down takes a figure that is in percent already.
        QCOMPARE(percent(0.873), QStringLiteral("87 %"));
        QCOMPARE(percent(0.1), QStringLiteral("10 %"));
        QCOMPARE(percent(0.2), QStringLiteral("20 %"));
        QCOMPARE(percent(0.005), QStringLiteral("1 %"));   // halves away from zero
        QCOMPARE(quantity(2), QStringLiteral("2"));
        // A whole quantity has no decimals, any other shows two, with a point where money() has a
        // comma.
        QCOMPARE(quantity(2.5), QStringLiteral("2.50"));
        QCOMPARE(quantity(0), QStringLiteral("0"));
        QCOMPARE(scanDuration(2500), QStringLiteral("2.5 s"));
        // Milliseconds become seconds with one decimal: 12340 is 12.34 s and shows as 12.3.
        QCOMPARE(scanDuration(12340), QStringLiteral("12.3 s"));
        QCOMPARE(priceDelta(12.4), QStringLiteral("+12 %"));
        QCOMPARE(priceDelta(-3.2), QStringLiteral("-3 %"));
        QCOMPARE(priceDelta(0), QStringLiteral("0 %"));
        // The sign follows the value before rounding: 0.4 rounds to 0 but keeps its plus, while an
        // exact 0 has none.
        QCOMPARE(priceDelta(0.4), QStringLiteral("+0 %"));
        QCOMPARE(priceDelta(12.5), QStringLiteral("+13 %"));
        QCOMPARE(statusLabel(InvoiceStatus::scanning), QStringLiteral("Wird erkannt…"));
        QCOMPARE(statusLabel(InvoiceStatus::extracted), QStringLiteral("Vorschläge werden vorbereitet…"));
        QCOMPARE(statusLabel(InvoiceStatus::awaitingConfirmation), QStringLiteral("Bereit zur Prüfung"));
        QCOMPARE(statusLabel(InvoiceStatus::unknown), QStringLiteral("Unbekannt"));
    }

    void subtitleLeavesEmptyPartsOut()
    {
        const QString eur = QStringLiteral("EUR") + nbsp;
        InvoicePosition p;
        p.quantity = 3;
        p.unit = QStringLiteral("kg");
        p.unitPriceNet = 4.2;
        p.taxRate = 0.1;
        QCOMPARE(invoice_texts::positionSubtitle(p), QStringLiteral("3 kg · à ") + eur + QStringLiteral("4,20 · 10 % USt"));
        // Without a unit its blank must go too: "2.50 · à", not "2.50  · à".
        p.unit.reset();
        p.quantity = 2.5;
        QCOMPARE(invoice_texts::positionSubtitle(p), QStringLiteral("2.50 · à ") + eur + QStringLiteral("4,20 · 10 % USt"));
    }
};

// The moc include after this line is needed because the Q_OBJECT class is defined in a .cpp file.
VPOS_TEST_MAIN(InvoiceRecordsTest)
#include "test_invoice_records.moc"
