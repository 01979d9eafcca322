// Selling warehouse articles and gift vouchers at the order screen: what a
// scanned text is looked up as, the grid's filter, how an article becomes a
// line, the voucher form's rules and request, and the voucher receipt read
// back from the printer.
#include "core/json/json_writer.h"
#include "core/services/printer_service.h"
#include "core/providers/printer_provider.h"
#include "core/services/printing/printer_transport.h"
#include "core/services/usb_printer_service.h"
#include "features/checkout/services/checkout_devices.h"
#include "features/order/models/voucher_sale.h"
#include "features/order/models/warehouse_sale.h"

#include "await.h"
#include "backend_fixture.h"
#include "escpos_decoder.h"
#include "fake_printer.h"
#include "printed_receipt.h"
#include "test_main.h"

#include <QtTest>

using namespace vpos;
using namespace vpos::order;
using namespace vpos::test;

namespace {

// The article number is built from the id, so article("kernoel", ...) carries "HL-kernoel", and
// theGridsFilter searches for just that. Price, tax, stock and unit are the same for each article
// made here; a test that needs other values sets them afterwards. Only the name may hold umlauts,
// as id and barcode are read as Latin-1.
WarehouseLookupItem article(const char* id, const char* name, const char* barcode = nullptr, bool available = true)
{
    WarehouseLookupItem a;
    a.id = QString::fromLatin1(id);
    a.name = QString::fromUtf8(name);
    // Without the check an article made with no barcode would hold a set but null text instead of
    // an unset field, and the row texts treat an unset barcode as "no code".
    if (barcode)
        a.barcode = QString::fromLatin1(barcode);
    a.articleNumber = QStringLiteral("HL-") + a.id;
    a.sellPrice = 9.9;
    a.sellTax = 10;
    a.stock = 12;
    a.unit = QStringLiteral("Stk");
    a.available = available;
    return a;
}

// Copies the text up to its closing zero, so a literal or the bytes of a temporary can be passed
// in without having to outlive the call.
json::Value parseJson(const char* text) { return json::parse(QByteArray(text)); }

// The till's Windows queue, connected to "Kasse".
class ConnectedQueue final : public UsbPrinterService {
public:
    // The device is set on construction, so the container's override hands out a service that is
    // already connected and the test needs no connecting step of its own.
    ConnectedQueue() { setConnectedDevice(UsbPrinterDevice{.name = QStringLiteral("Kasse"), .portName = QStringLiteral("USB001")}); }
};

// Fills id and name only; the other fields keep their defaults. voucherRefusals needs no more, as
// it asks whether a method was picked at all.
PaymentMethod method(const char* id, const char* name)
{
    PaymentMethod m;
    m.id = QString::fromLatin1(id);
    m.name = QString::fromLatin1(name);
    return m;
}

}  // namespace

// The upper tests call plain functions on values made in place. The receipt tests further down
// also need a fixture and a fake printer, which each of them creates for itself, so no test leaves
// objects to the next.
class WarehouseAndVoucherSaleTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QtTest calls this before each test and before each row of a data-driven one. The
    // availability is reached without an object and so outlives a test: what a row with a dead
    // printer left there could otherwise change the outcome of the next row.
    void init() { printing::PrinterAvailability::clear(); }

    // What a scanner typed is looked up as a barcode from 6 characters on,
    // and only when they are ASCII letters, digits and hyphens.
    void barcodeForm_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("barcode");
        QTest::newRow("13 digits") << "9001234500015" << true;
        // The shortest text that passes: two letters, a hyphen, two digits and a letter make
        // exactly 6, in mixed case. The row below it stays one short with 5.
        QTest::newRow("6 characters") << "AB-12x" << true;
        QTest::newRow("5 characters") << "12345" << false;
        // Nine characters, so it is long enough and only the blank can be what refuses it. The
        // next rows isolate their one bad character in the same way.
        QTest::newRow("blank inside") << "1234 5678" << false;
        QTest::newRow("slash") << "12/34567" << false;
        // A test for letters in the Unicode sense would let the "Ä" through; this row holds the
        // rule to ASCII.
        QTest::newRow("umlaut") << "Äpfel123" << false;
        // An underscore counts as a word character in regular expressions, so a pattern written
        // with \w in place of the explicit set would fail here.
        QTest::newRow("underscore") << "abc_def" << false;
        QTest::newRow("empty") << "" << false;
    }
    void barcodeForm()
    {
        QFETCH(QString, text);
        QFETCH(bool, barcode);
        QCOMPARE(looksLikeBarcode(text), barcode);
    }

    // A query filters by name, number and barcode and ignores the category;
    // without one the category does.
    void theGridsFilter()
    {
        // None of the three has a category at first; the next line gives one to the schnapps
        // alone. That lets the cases below tell "of another category" and "found by the query"
        // apart.
        std::vector<WarehouseLookupItem> items{article("kernoel", "Kürbiskernöl", "9001"), article("honig", "Waldhonig", "9002"),
                                               article("zirbe", "Zirbenschnaps", "9003")};
        items[2].posCategory = QStringLiteral("/warehouse-category/spirituosen");
        // Reduces the result to its ids in the order shown, so each comparison checks the order as
        // well as the choice.
        const auto ids = [](const std::vector<WarehouseLookupItem>& shown) {
            QStringList list;
            for (const WarehouseLookupItem& a : shown)
                list << a.id;
            return list;
        };
        const std::optional<QString> spirits = QStringLiteral("/warehouse-category/spirituosen");
        QCOMPARE(ids(filterWarehouseArticles(items, QString(), std::nullopt)), (QStringList{"kernoel", "honig", "zirbe"}));
        // Category alone: the two articles without any category drop out.
        QCOMPARE(ids(filterWarehouseArticles(items, QString(), spirits)), QStringList{"zirbe"});
        // The honey has no category, yet it is found while the spirits are chosen, because a query
        // switches the category off. The same line shows that blanks around the query and its case
        // do not matter.
        QCOMPARE(ids(filterWarehouseArticles(items, QStringLiteral("  HONIG "), spirits)), QStringList{"honig"});
        // "9003" stands only in the barcode of the schnapps, whose number is "HL-zirbe", so a hit
        // proves that barcodes are searched.
        QCOMPARE(ids(filterWarehouseArticles(items, QStringLiteral("9003"), std::nullopt)), QStringList{"zirbe"});
        // "hl-kern" is part of the number "HL-kernoel" and of no name or barcode here: the number
        // is searched too, by part and without regard to case.
        QCOMPARE(ids(filterWarehouseArticles(items, QStringLiteral("hl-kern"), std::nullopt)), QStringList{"kernoel"});
    }

    // Scanning an article twice makes one line of 2; a line of it with a
    // note is not merged into; the tile counts every line of the article.
    void articlesBecomeLines()
    {
        const WarehouseLookupItem oil = article("kernoel", "Kürbiskernöl");
        // The function hands back the new lines, and the test assigns them each time; the last
        // argument is the time the line is stamped with.
        OrderLines lines = addWarehouseArticle({}, oil, QStringLiteral("t1"));
        QCOMPARE(lines.size(), size_t(1));
        QCOMPARE(lines[0].productId, QStringLiteral("kernoel"));
        // The line carries the article's id twice, as the product and as its warehouse source, and
        // both have to be filled.
        QCOMPARE(lines[0].sourceWarehouseId, QStringLiteral("kernoel"));
        QCOMPARE(lines[0].price, 9.9);
        QCOMPARE(lines[0].tax, 10.0);
        lines = addWarehouseArticle(lines, oil, QStringLiteral("t2"));
        QCOMPARE(lines.size(), size_t(1));
        QCOMPARE(lines[0].quantity, 2);
        // Merging also moves the stamp: the line that began at "t1" with 1 piece is now at "t2"
        // with 2.
        QCOMPARE(lines[0].addedAt, QStringLiteral("t2"));

        // The note makes this line differ from a plain scan. If the third scan were merged into
        // it, the new piece would wrongly be marked as a present.
        lines[0].notes = QStringLiteral("Geschenk");
        lines = addWarehouseArticle(lines, oil, QStringLiteral("t3"));
        QCOMPARE(lines.size(), size_t(2));
        QCOMPARE(lines[1].quantity, 1);
        // 2 pieces in the line with the note and 1 in the fresh line make 3. An article that is in
        // no line counts 0.
        QCOMPARE(warehouseUnitsInCart(lines, QStringLiteral("kernoel")), 3);
        QCOMPARE(warehouseUnitsInCart(lines, QStringLiteral("honig")), 0);
    }

    void tileAndRowTexts()
    {
        WarehouseLookupItem honey = article("honig", "Waldhonig", "9001234500046", false);
        // A stock of 2.5 is shown as 3, so a half goes up; rounding halves to the even number
        // would give 2 and fail here.
        honey.stock = 2.5;
        QCOMPARE(stockText(honey), QStringLiteral("Bestand: 3 Stk"));
        // The parts come in a fixed order, joined by a middle dot: code, stock, sold out. The last
        // one appears because the article was made with available set to false.
        QCOMPARE(warehouseSubtitle(honey), QStringLiteral("Code: 9001234500046 · Bestand: 3 Stk · Ausverkauft"));
        // Unit, barcode and the sold-out mark are now taken away together, to show that each part
        // vanishes with its separator and leaves no stray blank or dot.
        honey.unit.clear();
        honey.barcode.reset();
        honey.available = true;
        // -0.2 rounds to zero, and the text must then read "0" and not "-0".
        honey.stock = -0.2;
        QCOMPARE(warehouseSubtitle(honey), QStringLiteral("Bestand: 0"));
    }

    // The amount field: a decimal comma reads as a point, no number is 0.
    void voucherAmounts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("amount");
        QTest::newRow("as preset") << "50.00" << 50.0;
        QTest::newRow("decimal comma") << "12,50" << 12.5;
        QTest::newRow("blanks") << " 7 " << 7.0;
        // Unreadable text becomes 0 and not an error of its own. voucherRefusals refuses 0 as an
        // amount, so letters in the field end in the same message as a typed zero.
        QTest::newRow("letters") << "zehn" << 0.0;
        QTest::newRow("empty") << "" << 0.0;
    }
    void voucherAmounts()
    {
        QFETCH(QString, text);
        QFETCH(double, amount);
        QCOMPARE(parseVoucherAmount(text), amount);
    }

    // What the form refuses before anything is sent.
    void voucherRefusals_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<double>("amount");
        QTest::addColumn<bool>("withMethod");
        QTest::addColumn<QString>("refusal");
        // The amount is valid here, so the missing method alone causes the refusal; the rows after
        // it have a method and vary only type and amount.
        QTest::newRow("no method") << kValueVoucher << 50.0 << false << "Bitte Zahlungsmethode auswählen";
        QTest::newRow("zero") << kValueVoucher << 0.0 << true << "Bitte einen gültigen Betrag eingeben";
        QTest::newRow("negative") << kPercentageVoucher << -5.0 << true << "Bitte einen gültigen Betrag eingeben";
        // The limit of 100 belongs to percentage vouchers. A value voucher of 1500 passes.
        QTest::newRow("large value") << kValueVoucher << 1500.0 << true << "";
        QTest::newRow("whole bill") << kPercentageVoucher << 100.0 << true << "";
        // Together with the row before, this pins the edge: 100 is still allowed, 100.01 is not.
        QTest::newRow("above 100 %") << kPercentageVoucher << 100.01 << true
                                     << "Ein Prozentgutschein kann höchstens 100 % betragen";
    }
    void voucherRefusals()
    {
        QFETCH(QString, type);
        QFETCH(double, amount);
        QFETCH(bool, withMethod);
        QFETCH(QString, refusal);
        const std::optional<PaymentMethod> m = withMethod ? std::optional(method("/payment/bar", "Bar")) : std::nullopt;
        // An accepted sale has no refusal text. value_or turns that into an empty text, which
        // equals the "" of the accepted rows.
        QCOMPARE(voucherSaleRefusal(type, amount, m).value_or(QString()), refusal);
    }

    // Every key is sent, in order; empty recipient fields as null.
    void theSaleRequest()
    {
        // Branch and staff go in as bare keys and come out as paths: "wien" becomes "/branch/wien"
        // and "7" becomes "/staff/7". The payment id is a path already and must stay as it is. The
        // recipient is left unset for the first comparison.
        VoucherSaleInput input{.type = kValueVoucher,
                               .amount = 12.5,
                               .paymentId = QStringLiteral("/payment/bar"),
                               .branchId = QStringLiteral("wien"),
                               .staffKey = QStringLiteral("7"),
                               .staffName = QStringLiteral("Anna Berger")};
        // Compared as one whole text, so a key that is missing, added or moved fails the test.
        QCOMPARE(QString::fromUtf8(json::dump(voucherSaleBody(input))),
                 QStringLiteral(R"({"type":"value","amount":12.5,"paymentId":"/payment/bar","branchId":"/branch/wien",)"
                                R"("staffId":"/staff/7","staffName":"Anna Berger","customerName":null,"customerEmail":null})"));
        input.customerName = QStringLiteral("Eva");
        input.customerEmail = QStringLiteral("eva@example.at");
        const json::Object body = voucherSaleBody(input);
        QCOMPARE(body["customerName"], "Eva");
        QCOMPARE(body["customerEmail"], "eva@example.at");
    }

    // A value voucher's receipt, read back from the printer: the code in the
    // line and as the number when the answer has no invoice number, the
    // branch with its VAT number, the footer.
    void aValueVoucherReceipt()
    {
        BackendFixture f;
        // The answer holds nothing but the code, which forces the fallback for the receipt number.
        // The time is given explicitly, so the receipt does not depend on the day the test runs.
        const ReceiptData r = voucherReceipt(
            {.answer = parseJson(R"({"code": "GS-1001"})"),
             .type = kValueVoucher,
             .amount = 50,
             .paymentMethodName = QStringLiteral("Bar"),
             .staffName = QStringLiteral("Anna Berger"),
             .branch = parseJson(R"({"name": "Gasthaus Hirsch", "address": "Gasse 1", "zip": "1010", "city": "Wien",
                                       "vatNo": "ATU999"})"),
             .now = QDateTime(QDate(2026, 3, 14), QTime(12, 0))});
        QCOMPARE(r.receiptNumber, QStringLiteral("GS-1001"));
        QCOMPARE(r.total, 50.0);
        QCOMPARE(r.vatNumber, QStringLiteral("ATU999"));
        QCOMPARE(r.cityLine, QStringLiteral("1010 Wien"));

        const PrintedDocument doc = printedReceipt(r);
        // Decoding errors are checked first, because the text checks below mean little on a job
        // that could not be read properly.
        QVERIFY2(doc.errors.isEmpty(), qPrintable(doc.errors.join(", ")));
        // Also guards the next line, which dereferences the line found.
        QVERIFY(doc.lineStartingWith("1x  Gutschein GS-1001"));
        QVERIFY(doc.lineStartingWith("1x  Gutschein GS-1001")->text.endsWith(QStringLiteral("€ 50,00")));
        QVERIFY(doc.texts().join(QLatin1Char('\n')).contains(QStringLiteral("Gutschein-Code: GS-1001")));
        // simplified() folds the padding between label and amount into one blank, so the check
        // does not depend on the paper's width.
        QCOMPARE(doc.lineStartingWith("GESAMT:")->text.simplified(), QStringLiteral("GESAMT: € 50,00"));
        QVERIFY(doc.texts().contains(QStringLiteral("Bitte Gutschein-Code auf die Karte schreiben.")));
        QVERIFY(doc.lineStartingWith("UID: ATU999"));
    }

    // A percentage voucher prints its share as a percentage and charges
    // only what the back end says it charged, never its figure as euros.
    void aPercentageVoucherIsNeverPrintedAsEuros()
    {
        BackendFixture f;
        // Takes only the back end's answer, since that is what differs between the two receipts.
        // The method's name is left out on purpose: the receipt must then say "Unbekannt".
        const auto receipt = [](const char* answer) {
            return voucherReceipt({.answer = parseJson(answer),
                                   .type = kPercentageVoucher,
                                   .amount = 10,
                                   .staffName = QStringLiteral("Anna Berger"),
                                   .now = QDateTime(QDate(2026, 3, 14), QTime(12, 0))});
        };
        const ReceiptData given = receipt(R"({"code": "GS-1002", "invoiceNumber": "G1005"})");
        // When the answer has both, the invoice number wins over the code.
        QCOMPARE(given.receiptNumber, QStringLiteral("G1005"));
        // The 10 entered is a share, and this answer names no charged amount, so the total is 0.
        // The second answer says 5, and then 5 is the total, not 10.
        QCOMPARE(given.total, 0.0);
        QCOMPARE(given.items[0].totalPrice, 0.0);
        // The share moves into the line's note next to the code; that is the place where the
        // customer still sees the 10.
        QCOMPARE(given.items[0].notes, QStringLiteral("Gutschein-Code: GS-1002 · Rabatt 10 %"));
        QCOMPARE(given.paymentMethod, QStringLiteral("Unbekannt"));
        const ReceiptData sold = receipt(R"({"code": "GS-1003", "amount": 5})");
        QCOMPARE(sold.total, 5.0);

        FakeNetworkPrinter printer;
        const PrinterService service(printer.address(), printer.port());
        const ReceiptData& r = given;
        // The same receipt now goes through the printer service field by field, to show that the
        // figure does not turn into euros on the way to paper either.
        QVERIFY(await(service.printReceipt(r.address, r.cityLine, r.companyName, r.phone, r.vatNumber, r.subtotal,
                                           r.taxAmount, r.total, r.receiptNumber, r.items, r.paymentMethod, r.staffName,
                                           r.tableName, r.dateTime, r.options)));
        // The service finishing its send and the fake printer having the whole job are separate
        // events; lastJob() is read only after the second.
        QVERIFY(printer.waitForJobs(1));
        const PrintedDocument doc = decodeEscPos(printer.lastJob());
        const QString all = doc.texts().join(QLatin1Char('\n'));
        QVERIFY(all.contains(QStringLiteral("Rabatt 10 %")));
        // "10,00" is how the share would look if it were formatted as money; "Rabatt 10 %" does
        // not contain it.
        QVERIFY(!all.contains(QStringLiteral("10,00")));
        QCOMPARE(doc.lineStartingWith("GESAMT:")->text.simplified(), QStringLiteral("GESAMT: € 0,00"));
    }

    // The branch's postcode and town as the back end sends them: a postcode
    // given as a number still makes the city line, never a failed receipt.
    void theCityLineOfTheBranch_data()
    {
        QTest::addColumn<QString>("branch");
        QTest::addColumn<QString>("cityLine");
        QTest::newRow("texts") << R"({"zip": "1010", "city": "Wien"})" << "1010 Wien";
        QTest::newRow("postcode a number") << R"({"zip": 1010, "city": "Wien"})" << "1010 Wien";
        QTest::newRow("blanks around") << R"({"zip": " 8010 ", "city": " Graz "})" << "8010 Graz";
        // With no postcode the line must not begin with a blank; the row below checks the same for
        // the end when the town is empty.
        QTest::newRow("town only") << R"({"zip": null, "city": "Linz"})" << "Linz";
        QTest::newRow("postcode only") << R"({"zip": 5020, "city": ""})" << "5020";
        // Neither key is there at all, which is a further case beside null and empty, and gives an
        // empty line.
        QTest::newRow("neither") << R"({"name": "Hirsch"})" << "";
    }

    void theCityLineOfTheBranch()
    {
        QFETCH(QString, branch);
        QFETCH(QString, cityLine);
        // The temporary UTF-8 bytes live until the end of this statement, and parseJson copies
        // them, so the pointer passed is still good when it is read.
        const ReceiptData r = voucherReceipt({.answer = parseJson(R"({"code": "GS-1001"})"),
                                              .type = kValueVoucher,
                                              .amount = 50,
                                              .staffName = QStringLiteral("Anna Berger"),
                                              .branch = parseJson(branch.toUtf8().constData()),
                                              .now = QDateTime(QDate(2026, 3, 14), QTime(12, 0))});
        QCOMPARE(r.cityLine, cityLine);
    }

    // A voucher receipt that the Windows queue refuses passes on to the
    // network printer; one the queue prints does not; the checkout's receipt
    // reports the queue's failure. With no network printer behind it, the
    // queue's failure is what the voucher sale learns, not "no printer".
    void aReceiptTheQueueRefuses_data()
    {
        // The first four columns set the scene: what the caller asks for, and which printers work
        // or exist. The last two are the result expected.
        QTest::addColumn<bool>("passOn");
        QTest::addColumn<bool>("queuePrints");
        QTest::addColumn<bool>("withNetworkPrinter");
        QTest::addColumn<bool>("networkUp");
        QTest::addColumn<int>("printer");   // ReceiptPrinterKind
        QTest::addColumn<bool>("printed");
        QTest::newRow("voucher sale") << true << false << true << true << int(ReceiptPrinterKind::network) << true;
        // The network printer is tried and fails too, so the result names it, as the last one
        // asked, and says not printed.
        QTest::newRow("voucher sale, network printer off") << true << false << true << false
                                                           << int(ReceiptPrinterKind::network) << false;
        // The fake would accept a connection, but the branch has no network printer set, so there
        // is nothing to pass on to and the queue stays the printer reported.
        QTest::newRow("voucher sale, no network printer") << true << false << false << true << int(ReceiptPrinterKind::usb)
                                                          << false;
        QTest::newRow("voucher sale, the queue prints") << true << true << true << true << int(ReceiptPrinterKind::usb) << true;
        // The network printer is there and working, yet the caller wants the failure reported, so
        // the receipt must not turn up there.
        QTest::newRow("checkout") << false << false << true << true << int(ReceiptPrinterKind::usb) << false;
    }
    void aReceiptTheQueueRefuses()
    {
        QFETCH(bool, passOn);
        QFETCH(bool, queuePrints);
        QFETCH(bool, withNetworkPrinter);
        QFETCH(bool, networkUp);
        QFETCH(int, printer);
        QFETCH(bool, printed);
        BackendFixture f;
        // A queue's job waits on the clock before it removes its file: on
        // the fake clock, which stands still, the print would never end.
        f.platform.useRealClock();
        // The stored device has the same name as the one ConnectedQueue is connected to, and the
        // connection type says USB; with both, the queue is the first printer to be asked.
        f.platform.preferences().setString(QStringLiteral("usb_printer_device"), QStringLiteral("Kasse"));
        f.platform.preferences().setString(QStringLiteral("printer_connection_type"), QStringLiteral("usb"));
        if (!queuePrints) {
            // Both ways out are closed: the raw spooler fails on opening the printer, and whatever
            // process the till starts ends with exit code 1. With only one of them closed, a print
            // by the other could pass as success.
            f.platform.rawSpooler().fail = platform::RawPrintResult::Failure::openPrinter;
            f.platform.processRunner().handler = [](const auto&) { return platform::ProcessResult{.exitCode = 1}; };
        }
        // Declared before the devices that are built on it, so it is destroyed after them.
        state::ProviderContainer container(
            std::vector<state::Override>{usbPrinterServiceProvider.overrideWithValue(std::make_shared<ConnectedQueue>())});
        FakeNetworkPrinter network(networkUp ? FakeNetworkPrinter::Mode::accept : FakeNetworkPrinter::Mode::refuse);
        // Stays empty in the row without a network printer, although the fake itself runs; its
        // connection count can then show that nobody called it.
        std::optional<PrinterInfo> branchPrinter;
        if (withNetworkPrinter)
            branchPrinter = PrinterInfo{.ipAddress = network.address(), .port = network.port()};
        const ReceiptData receipt = voucherReceipt({.answer = parseJson(R"({"code": "GS-1002"})"),
                                                    .type = kValueVoucher,
                                                    .amount = 20,
                                                    .now = QDateTime(QDate(2026, 3, 14), QTime(12, 0))});

        TillCheckoutDevices devices(container);
        const ReceiptPrint print =
            await(devices.printCustomerReceipt(receipt, branchPrinter,
                                               passOn ? WhenQueueRefuses::tryNetworkPrinter : WhenQueueRefuses::report),
                  QStringLiteral("the receipt print"), 5000);
        QCOMPARE(int(print.printer), printer);
        QCOMPARE(print.printed, printed);
        // Holds in all rows, the refused ones too: the fake spooler notes the job even when it
        // fails it.
        QCOMPARE(f.platform.rawSpooler().jobs.size(), size_t(1));   // the queue was asked first
        // With the network printer chosen and up, the job must have arrived with the voucher's
        // code and the log must tell of the passing on. The row with that printer off fits neither
        // branch and rests on the comparisons above.
        if (print.printer == ReceiptPrinterKind::network && networkUp) {
            QVERIFY(network.waitForJobs(1));
            QVERIFY(decodeEscPos(network.lastJob()).texts().join(QLatin1Char('\n')).contains(QStringLiteral("GS-1002")));
            QVERIFY(f.logged(QStringLiteral("[CheckoutScreen] ⚠️ Windows queue refused the receipt, passing it on to the next printer")));
        } else if (print.printer != ReceiptPrinterKind::network) {
            // Catches a connection that was opened even though the result names the queue.
            QCOMPARE(network.connectionCount(), 0);
        }
    }

    void answerFieldsOfAnotherTypeFail()
    {
        // A postcode may come as a number, but the voucher's code may not: 12 in place of a text
        // is refused with a format error and is not turned into "12".
        QVERIFY_THROWS_EXCEPTION(json::FormatError,
                                 voucherReceipt({.answer = parseJson(R"({"code": 12})"), .type = kValueVoucher, .amount = 5}));
    }
};

// The class with Q_OBJECT is defined in a .cpp, so the moc output has to be included here for its
// slots to be found.
VPOS_TEST_MAIN(WarehouseAndVoucherSaleTest)
#include "test_warehouse_and_voucher_sale.moc"
