// The guest's receipt of a checkout, built from the back end's answer and
// read back from the fake printer, and the digital receipt's links and QR
// payload.
#include "core/error/exceptions.h"
#include "core/services/printer_service.h"
#include "core/services/printing/printer_transport.h"
#include "features/checkout/services/checkout_receipt.h"
#include "features/checkout/services/receipt_links.h"

#include "await.h"
#include "backend_fixture.h"
#include "escpos_decoder.h"
#include "fake_printer.h"
#include "printed_receipt.h"
#include "test_main.h"

#include <QtTest>

using namespace vpos;
using namespace vpos::checkout;
using namespace vpos::test;

namespace {

// One answer carries many edge cases at once. The amounts agree: 2.73 + 0.27 = 3.00, the sum of
// three lines at 1.00. The voucher is larger than that total, the tax rates come as a fraction and
// as percents, one modifier has no name, one split has no method, and the VAT number has blanks
// around it. Changing a value here shifts expectations in two tests.
const QByteArray kAnswer = R"({
    "id": "/invoice/1001", "invoiceNumber": "RE-1001", "receiptHash": "h4sh",
    "subtotal": 2.73, "tax": 0.27, "total": 3.0,
    "voucherCode": "HIRSCH25", "voucherDiscount": 5,
    "items": [
        {"productName": "Frittatensuppe", "quantity": 1, "unitPrice": 1.0, "taxRate": 0.07,
         "modifiers": [{"name": "Schnittlauch", "price": 0}, {"name": "", "price": 1}], "notes": "heiß"},
        {"productName": "Apfelsaft", "quantity": 1, "unitPrice": 1.0, "taxRate": 7},
        {"productName": "Kleinigkeit", "quantity": 1, "unitPrice": 1.0, "taxRate": 1}],
    "paymentSplits": [{"paymentMethod": "Bar", "amount": 12.5}, {"amount": 7}],
    "customer": {"lastName": "Huber", "street": "Hauptplatz", "houseNumber": "3", "zip": "8010", "city": "Graz",
                 "vatNumber": " ATU123 "},
    "branch": {"name": "Gasthaus Hirsch", "address": "Gasse 1", "zip": "1010", "city": "Wien", "phone": "01 234",
               "uid": "ATU999"},
    "seat": {"name": "T1"}, "staff": {"name": "Maria Gruber"},
    "createdAt": "2026-03-14T17:30:00.000Z", "qrCodeData": "_R1-AT0_kasse_RE-1001",
    "companySettings": {"website": "www.hirsch.at", "receiptFooterText": "Danke!"}
})";

// What the checkout screen knew when the guest paid. Its values differ from those in kAnswer on
// purpose of comparison: Bier, SCREEN and Karte on a receipt show that it fell back to the screen,
// while HIRSCH25 and Bar show that it used the answer.
ReceiptContext context()
{
    // Line prices are in euros but voucherAmount is in cents: 2 x 4.50 makes 9.00, and 300 takes
    // 3.00 off it. The tax of 20 is a percentage.
    return {.cartLines = {CartItem{.productId = "p", .productName = "Bier", .quantity = 2, .price = 4.5, .tax = 20}},
            .voucherCode = QStringLiteral("SCREEN"),
            .voucherAmount = 300,
            .paymentMethodName = QStringLiteral("Karte"),
            .now = QDateTime(QDate(2026, 3, 14), QTime(12, 0))};
}

// Gives the place of a format error as "record.key", for example "ReceiptItem.quantity", or an
// empty string if the answer was accepted. A row that expects a failure therefore also fails when
// nothing is thrown.
QString formatFailure(const QByteArray& answer)
{
    try {
        // The receipt itself is dropped, since only the exception matters here. Exceptions of
        // another type are not caught and so fail the test that called.
        checkoutReceipt(json::parse(answer), context(), false);
    } catch (const json::FormatError& e) {
        return e.record() + QLatin1Char('.') + e.key();
    }
    return QString();
}

}  // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills the table for the slot of
// the same name, which then runs once per row and reads its columns with QFETCH, so column names
// and types must match in both.
class CheckoutReceiptTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before each test and each data row, so that printer availability noted by one receipt
    // test cannot influence the next one.
    void init() { printing::PrinterAvailability::clear(); }

    // The receipt as the guest gets it, read back from the printer.
    void theReceiptReadsBackFromThePrinter()
    {
        BackendFixture f;
        const ReceiptData r = checkoutReceipt(json::parse(kAnswer), context(), false);
        // Three lines from the answer plus the voucher, which is appended as a line of its own.
        QCOMPARE(r.items.size(), size_t(4));
        QCOMPARE(r.items[0].modifiers->size(), size_t(1));  // a side without a name stays out
        QCOMPARE(r.items[3].productName, QStringLiteral("Gutschein HIRSCH25"));
        // The voucher line keeps its full -5.00 even though only 3.00 was due; the limit at 0
        // applies to the total, not to this line.
        QCOMPARE(r.items[3].totalPrice, -5.0);
        QCOMPARE(r.total, 0.0);  // 3.00 less a 5.00 voucher, never below 0
        // With splits in the answer, the context's "Karte" is not used. Each split gives its
        // method and amount, joined by " + ", and the second one, which has no method, becomes
        // "Unbekannt".
        QCOMPARE(r.paymentMethod, QStringLiteral("Bar €12,50 + Unbekannt €7,00"));
        QCOMPARE(r.cityLine, QStringLiteral("1010 Wien"));
        // The answer has a last name only, so the name must come out without a leading blank.
        QCOMPARE(r.options.customerName, QStringLiteral("Huber"));
        QVERIFY(!r.options.customerCompany);
        QCOMPARE(r.options.customerStreet, QStringLiteral("Hauptplatz 3"));
        // The answer's time is UTC and the receipt shows local time. Converting the expected value
        // as well keeps the test independent of the machine's time zone.
        QCOMPARE(r.dateTime, QDateTime(QDate(2026, 3, 14), QTime(17, 30), Qt::UTC).toLocalTime());
        QVERIFY(r.options.showTableName);

        // From here on the checks are on what was printed and decoded again, no longer on the
        // ReceiptData, so they cover the layout as well.
        const PrintedDocument doc = printedReceipt(r);
        QVERIFY2(doc.errors.isEmpty(), qPrintable(doc.errors.join(", ")));
        const QStringList texts = doc.texts();
        // 0.07 is a fraction (7 %), 7 is 7 %, and 1 is 1 %, never 100 %.
        QVERIFY(doc.lineStartingWith("MwSt 7%:"));
        QVERIFY(doc.lineStartingWith("MwSt 1%:"));
        QVERIFY(!doc.lineStartingWith("MwSt 100%"));
        QVERIFY(doc.lineStartingWith("1x  Gutschein HIRSCH25"));
        // QVERIFY leaves the test on failure, so the check above has to come before this
        // dereference. The voucher's minus sign must survive printing.
        QVERIFY(doc.lineStartingWith("1x  Gutschein HIRSCH25")->text.endsWith(QStringLiteral("€ -5,00")));
        // simplified() folds the padding between label and amount into one blank, so the check
        // does not depend on the paper's column width.
        QCOMPARE(doc.lineStartingWith("GESAMT:")->text.simplified(), QStringLiteral("GESAMT: € 0,00"));
        const int address = texts.indexOf(QStringLiteral("Rechnungsadresse:"));
        QVERIFY(address > 0);
        // These four lines must follow the heading directly and in this order. No company line
        // appears because the answer has none, and the blanks around the VAT number are gone.
        QCOMPARE(texts.mid(address + 1, 4), (QStringList{"Huber", "Hauptplatz 3", "8010 Graz", "UID: ATU123"}));
        QCOMPARE(doc.qrCodes.size(), size_t(1));
        QCOMPARE(doc.qrCodes[0].data, QByteArray("_R1-AT0_kasse_RE-1001"));
    }

    // The cashier went on without redeeming the voucher: no voucher on the
    // receipt (neither the invoice's nor the screen's), and the invoice's amount.
    void aVoucherNotRedeemedIsOnNoReceipt()
    {
        BackendFixture f;
        ReceiptContext withoutVoucher = context();
        withoutVoucher.voucherNotRedeemed = true;
        const ReceiptData r = checkoutReceipt(json::parse(kAnswer), withoutVoucher, false);
        // Only the answer's three lines are left: the flag suppresses HIRSCH25 from the answer,
        // and SCREEN from the context does not take its place.
        QCOMPARE(r.items.size(), size_t(3));
        for (const ReceiptItem& item : r.items)
            QVERIFY(!item.productName.startsWith(QStringLiteral("Gutschein")));
        // The answer's 3.00 stands as it is; with the voucher deducted it would be 0.00, as in the
        // test above.
        QCOMPARE(r.total, 3.0);
    }

    void withoutLinesTheCheckoutsCartIsPrinted()
    {
        BackendFixture f;
        // An empty items list counts as no lines, so the context's cart is used, while the total
        // of 9 still comes from the answer.
        const ReceiptData r = checkoutReceipt(json::parse(QByteArray(R"({"total": 9, "items": []})")), context(), true);
        QCOMPARE(r.items.size(), size_t(2));
        QCOMPARE(r.items[0].productName, QStringLiteral("Bier"));
        QCOMPARE(r.items[0].totalPrice, 9.0);
        QCOMPARE(r.items[0].taxRate, 20.0);
        QCOMPARE(r.items[1].productName, QStringLiteral("Gutschein SCREEN"));  // the voucher applied on the screen
        // 9.00 from the answer less the screen's 300 cents gives 6.00.
        QCOMPARE(r.total, 6.0);
        QCOMPARE(r.paymentMethod, QStringLiteral("Karte"));
        // This and the next checks pin the fallbacks for absent fields: "N/A" for number and
        // staff, "Unbekannt" for the table, and the context's time for createdAt.
        QCOMPARE(r.receiptNumber, QStringLiteral("N/A"));
        QCOMPARE(r.tableName, QStringLiteral("Unbekannt"));
        QCOMPARE(r.staffName, QStringLiteral("N/A"));
        QCOMPARE(r.dateTime, context().now);
        // Follows from the last argument, true, and not from the amounts, which are positive here.
        QVERIFY(r.options.isDepositReturn);
        QVERIFY(f.logged("[CheckoutScreen] WARNING: backend order items missing, falling back to local _cart snapshot"));
    }

    // A deposit return pays out: the receipt prints the amount paid out,
    // never € 0,00.
    void aDepositReturnPrintsTheAmountPaidOut()
    {
        BackendFixture f;
        const QByteArray answer = R"({"invoiceNumber": "RE-7", "subtotal": -3.75, "tax": -0.75, "total": -4.5,
            "items": [{"productName": "Pfand Flasche", "quantity": 3, "unitPrice": -1.5, "taxRate": 20}]})";
        const ReceiptData r = checkoutReceipt(json::parse(answer), context(), true);
        // 3 x -1.50 gives -4.50. The sign is kept because the last argument is true, and the 3.00
        // voucher in the context does not change the amount.
        QCOMPARE(r.total, -4.5);
        QCOMPARE(r.items.at(0).totalPrice, -4.5);

        const PrintedDocument doc = printedReceipt(r);
        QVERIFY2(doc.errors.isEmpty(), qPrintable(doc.errors.join(", ")));
        for (const char* label : {"Retoure-Betrag:", "GESAMT:", "Auszahlung:"}) {
            const auto line = doc.lineStartingWith(label);
            QVERIFY2(line, label);
            // The printed amount has no sign: a line ending in "€ -4,50" would not match this
            // ending.
            QVERIFY2(line->text.endsWith(QStringLiteral("€ 4,50")), qPrintable(line->text));
        }
        QVERIFY(!doc.lineStartingWith("Bezahlt:"));

        // Anywhere else the amount the guest pays is never below 0.
        QCOMPARE(checkoutReceipt(json::parse(answer), context(), false).total, 0.0);
    }

    // Postcode and town of the branch and of the customer as the back end
    // sends them: a postcode given as a number still makes the city line,
    // never a failed receipt.
    void theCityLines_data()
    {
        QTest::addColumn<QByteArray>("address");
        QTest::addColumn<QString>("cityLine");
        QTest::newRow("texts") << QByteArray(R"({"zip": "1010", "city": "Wien"})") << "1010 Wien";
        QTest::newRow("postcode a number") << QByteArray(R"({"zip": 8010, "city": "Graz"})") << "8010 Graz";
        QTest::newRow("blanks around") << QByteArray(R"({"zip": " 4020 ", "city": " Linz "})") << "4020 Linz";
        // A part that is blank after trimming is left out together with the separating blank, so
        // the line is "Linz" and not " Linz".
        QTest::newRow("blank postcode") << QByteArray(R"({"zip": "  ", "city": "Linz"})") << "Linz";
        QTest::newRow("postcode null") << QByteArray(R"({"zip": null, "city": "Linz"})") << "Linz";
        QTest::newRow("postcode only") << QByteArray(R"({"zip": 5020})") << "5020";
        QTest::newRow("neither") << QByteArray(R"({"zip": null, "city": ""})") << "";
    }
    void theCityLines()
    {
        QFETCH(QByteArray, address);
        QFETCH(QString, cityLine);
        // The same object is used for branch and customer, so one row checks both city lines.
        const QByteArray answer = R"({"total": 3, "items": [], "branch": )" + address + R"(, "customer": )" + address +
                                  R"(})";
        const ReceiptData r = checkoutReceipt(json::parse(answer), context(), false);
        QCOMPARE(r.cityLine, cityLine);
        QCOMPARE(r.options.customerCity.value_or(QStringLiteral("<none>")),
                 cityLine.isEmpty() ? QStringLiteral("<none>") : cityLine);
    }

    void fieldsOfAnotherTypeFail_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("failure");
        QTest::newRow("items an object") << QByteArray(R"({"items": {}})") << "CheckoutResponse.items";
        // The failure names the record and its key but not the position in the list.
        QTest::newRow("quantity a text") << QByteArray(R"({"items": [{"quantity": "2"}]})") << "ReceiptItem.quantity";
        QTest::newRow("total a text") << QByteArray(R"({"total": "3"})") << "CheckoutResponse.total";
        QTest::newRow("customer a text") << QByteArray(R"({"customer": "Huber"})") << "CheckoutResponse.customer";
        QTest::newRow("createdAt no time") << QByteArray(R"({"createdAt": "gestern"})") << "CheckoutResponse.createdAt";
        QTest::newRow("split amount a text") << QByteArray(R"({"paymentSplits": [{"amount": "7"}]})") << "PaymentSplit.amount";
        // Out of any sane range: refused instead of overflowing a line total.
        QTest::newRow("units beyond a million") << QByteArray(R"({"items": [{"quantity": 2147483647, "unitPrice": 1}]})")
                                                << "ReceiptItem.quantity";
        QTest::newRow("no units") << QByteArray(R"({"items": [{"quantity": 0}]})") << "ReceiptItem.quantity";
        QTest::newRow("unit price beyond ten million") << QByteArray(R"({"items": [{"unitPrice": 1e16}]})")
                                                       << "ReceiptItem.unitPrice";
        // The limit applies to the size of the amount in both directions: -4.50 is a valid payout,
        // -20,000,000 is refused.
        QTest::newRow("total beyond ten million") << QByteArray(R"({"total": -2e7})") << "CheckoutResponse.total";
    }
    void fieldsOfAnotherTypeFail()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, failure);
        QCOMPARE(formatFailure(answer), failure);
    }

    void theAnswersPrinter()
    {
        QVERIFY(!answerPrinter(json::parse(QByteArray(R"({})"))));
        // A blank address counts as no printer, so the result is empty and no format error is
        // raised.
        QVERIFY(!answerPrinter(json::parse(QByteArray(R"({"printer": {"ipAddress": " "}})"))));
        const PrinterInfo printer = *answerPrinter(json::parse(QByteArray(R"({"printer": {"ipAddress": "10.0.0.7", "model": "tm-m20ii"}})")));
        QCOMPARE(printer.ipAddress, QStringLiteral("10.0.0.7"));
        // The answer names no port, so the default 9100 applies.
        QCOMPARE(printer.port, 9100);
        QCOMPARE(printer.model, QStringLiteral("tm-m20ii"));
    }

    // The answer's printer port reaches a socket only when it is a TCP port;
    // anything else is a format error, as in the printer settings.
    void thePrinterPortOfTheAnswer_data()
    {
        // The port is kept as text and pasted into the JSON unquoted, so that a row can hold a
        // fraction, a number beyond int, or nothing at all.
        QTest::addColumn<QString>("port");
        QTest::addColumn<int>("expected");   // 0: refused
        QTest::newRow("absent") << "" << 9100;
        // The fraction is cut off, not rounded: rounding would give 9101.
        QTest::newRow("a real number") << "9100.7" << 9100;
        QTest::newRow("highest") << "65535" << 65535;
        QTest::newRow("zero") << "0" << 0;
        QTest::newRow("negative") << "-9100" << 0;
        QTest::newRow("above 65535") << "74636" << 0;   // would be 9100 as a 16-bit port
        // 4294976396 is 4294967296 + 9100, so cutting it to 32 bits would yield a plausible 9100.
        // The range must be checked before the number is narrowed.
        QTest::newRow("beyond int") << "4294976396" << 0;
    }
    void thePrinterPortOfTheAnswer()
    {
        QFETCH(QString, port);
        QFETCH(int, expected);
        // An empty text leaves the key out altogether, which is the "absent" row.
        const QByteArray text = R"({"printer": {"ipAddress": "10.0.0.7")" + (port.isEmpty() ? QByteArray() : ", \"port\": " + port.toLatin1())
                                + "}}";
        const json::Value answer = json::parse(text);
        if (expected != 0) {
            QCOMPARE(answerPrinter(answer)->port, expected);
            return;
        }
        try {
            answerPrinter(answer);
            QFAIL("the port was taken");
        } catch (const json::FormatError& e) {
            QVERIFY2(e.message().contains(QStringLiteral("kein gültiger TCP-Port")), qPrintable(e.message()));
        }
    }

    // --- links ---------------------------------------------------------------

    void channelLinks_data()
    {
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QString>("link");
        // The number contains a blank and a slash, and the hash an ampersand. Unencoded, that "&"
        // would end the text parameter and cut the link short; the %0A is the line break before
        // the link.
        QTest::newRow("whatsapp") << "whatsapp"
                                  << "whatsapp://send?text=Ihre%20digitale%20Rechnung%20RE%201%2F2%20ist%20bereit%3A%0A"
                                     "http%3A%2F%2Fkasse%3A8787%2Freceipt%2FRE%201%2F2%2Fh%26sh";
        QTest::newRow("sms") << "sms" << "sms:?body=Ihre%20digitale%20Rechnung%20RE%201%2F2%20ist%20bereit%3A%0A"
                                         "http%3A%2F%2Fkasse%3A8787%2Freceipt%2FRE%201%2F2%2Fh%26sh";
        // The "&" before body stays bare because it separates two parameters, while the one inside
        // the hash is encoded as %26.
        QTest::newRow("email") << "email"
                               << "mailto:?subject=Rechnung%20RE%201%2F2&body=Ihre%20digitale%20Rechnung%20RE%201%2F2%20ist%20"
                                  "bereit%3A%0Ahttp%3A%2F%2Fkasse%3A8787%2Freceipt%2FRE%201%2F2%2Fh%26sh";
        // The empty text stands for no link: value_or() below turns an absent result into it.
        QTest::newRow("anything else: the share sheet") << "teilen" << "";
    }
    void channelLinks()
    {
        QFETCH(QString, channel);
        QFETCH(QString, link);
        const QString text = receiptShareText(QStringLiteral("RE 1/2"), QStringLiteral("http://kasse:8787/receipt/RE 1/2/h&sh"));
        QCOMPARE(channelLink(channel, text, QStringLiteral("RE 1/2")).value_or(QString()), link);
    }

    void uriComponentsAreEncoded_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("encoded");
        // These are the characters JavaScript's encodeURIComponent leaves alone.
        // QUrl::toPercentEncoding would by default also encode !*'() and so does not give this
        // result without exceptions.
        QTest::newRow("kept") << "aZ09-_.!~*'()" << "aZ09-_.!~*'()";
        QTest::newRow("blank and line break") << "a b\nc" << "a%20b%0Ac";
        // Encoding works on UTF-8 bytes, so the one letter ü becomes the two escapes %C3%BC.
        QTest::newRow("umlaut as UTF-8") << QStringLiteral("Müller") << "M%C3%BCller";
        QTest::newRow("reserved") << "&=?#/+" << "%26%3D%3F%23%2F%2B";
    }
    void uriComponentsAreEncoded()
    {
        QFETCH(QString, text);
        QFETCH(QString, encoded);
        QCOMPARE(encodeUriComponent(text), encoded);
    }

    void theReceiptLinkNeedsItsHash()
    {
        QCOMPARE(buildReceiptUrl("http://k", "RE-1", "abc"), QStringLiteral("http://k/receipt/RE-1/abc"));
        try {
            // An empty hash has to throw; otherwise the link would end in "/receipt/RE-1/" and
            // point to no receipt.
            buildReceiptUrl("http://k", "RE-1", "");
            QFAIL("an empty hash was accepted");
        } catch (const ServiceException& e) {
            QCOMPARE(e.toText(), QStringLiteral("Exception: Receipt hash not available"));
        }
    }

    void tenantFromTheServer_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("tenant");
        QTest::newRow("tenant host") << "https://gasthaus.vaskorine.app" << "gasthaus";
        QTest::newRow("deeper host: first label") << "https://kasse.gasthaus.vaskorine.app/api" << "kasse";
        QTest::newRow("case") << "https://Hirsch.Vaskorine.App" << "hirsch";
        QTest::newRow("the domain itself") << "https://vaskorine.app" << "";
        // Ends with the domain's letters but has no dot before them. Comparing the ending without
        // that dot would wrongly accept this host.
        QTest::newRow("look-alike") << "https://gasthausvaskorine.app" << "";
        QTest::newRow("other host") << "http://127.0.0.1:8787" << "";
        QTest::newRow("not an address") << "http://exa mple.vaskorine.app" << "";
    }
    void tenantFromTheServer()
    {
        QFETCH(QString, server);
        QFETCH(QString, tenant);
        // No tenant and an empty one look the same here, because value_or() maps an absent result
        // to an empty string.
        QCOMPARE(tenantIdFromServer(server, QStringLiteral("vaskorine.app")).value_or(QString()), tenant);
    }

    void thePayloadIsUrlSafeWithoutPadding()
    {
        const QByteArray payload =
            encodeReceiptPayload(QStringLiteral("h4sh"), QStringLiteral("RE-1001"), QStringLiteral("http://kasse"), std::nullopt, 12.0);
        // The payload goes into a query string, where "+", "/" and "=" can be misread or need
        // escaping; the URL alphabet uses "-" and "_" instead.
        QVERIFY(!payload.contains('=') && !payload.contains('+') && !payload.contains('/'));
        const QByteArray json = QByteArray::fromBase64(payload, QByteArray::Base64UrlEncoding);
        // Compared byte for byte, so the key order, the amount written as 12.0 and the explicit
        // null for a missing tenant are all fixed.
        const QByteArray expected =
            "{\"posBaseUrl\":\"http://kasse\",\"invoice\":\"RE-1001\",\"hash\":\"h4sh\",\"amount\":12.0,\"posTenantId\":null}";
        QCOMPARE(json, expected);
        QCOMPARE(communityReceiptLink("https://beleg.example", "abc"), QStringLiteral("https://beleg.example/receipt?p=abc"));
    }
};

// The .moc file included after this holds the meta-object code that a Q_OBJECT class defined in a
// .cpp file needs to link.
VPOS_TEST_MAIN(CheckoutReceiptTest)
#include "test_checkout_receipt.moc"
