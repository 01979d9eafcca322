// The two printer back ends a desktop till never chooses: the Sunmi built-in
// printer's 32-column layouts and the Bluetooth stub.
#include "core/services/bluetooth_printer_service.h"
#include "core/services/printing/sunmi_layouts.h"
#include "core/services/sunmi_printer_service.h"
#include "core/utils/log.h"

#include "await.h"
#include "test_platform.h"

#include <QtTest>
#include "test_main.h"

using namespace vpos;
using namespace vpos::test;
using platform::SunmiCommand;

namespace {

// One token per call: "24L|text" (size, alignment L/C/R, B for bold), "---"
// for a separator, "WRAP n", "QR4H|data", "CUT".
QStringList outline(const std::vector<SunmiCommand>& commands)
{
    // Each command becomes exactly one token, so a test compares order and content as a plain
    // string list and a mismatch shows up as readable text. There is no default branch, so a
    // command kind missing from the switch would vanish from the list without an error.
    QStringList out;
    for (const SunmiCommand& c : commands) {
        switch (c.kind) {
        case SunmiCommand::Kind::text: {
            // Anything that is neither left nor center falls through to R.
            const char align = c.style.align == platform::SunmiAlign::left ? 'L'
                               : c.style.align == platform::SunmiAlign::center ? 'C' : 'R';
            // The text is filled in last, together with the bold flag, so a percent sign in it, as
            // in "MwSt 10%:", is not taken for a placeholder by a later arg call.
            out << QStringLiteral("%1%2%3|%4").arg(c.style.fontSize).arg(QLatin1Char(align))
                       .arg(c.style.bold ? QStringLiteral("B") : QString(), c.text);
            break;
        }
        case SunmiCommand::Kind::separator:
            out << QStringLiteral("---");
            break;
        case SunmiCommand::Kind::lineWrap:
            out << QStringLiteral("WRAP %1").arg(c.count);
            break;
        case SunmiCommand::Kind::qrCode:
            // The leading number is the command's count. Any error level other than high shows as
            // "?", so the expected "QR4H" checks the level as well as the data.
            out << QStringLiteral("QR%1%2|%3").arg(c.count)
                       .arg(c.qrLevel == platform::SunmiQrErrorLevel::high ? QStringLiteral("H") : QStringLiteral("?"), c.text);
            break;
        case SunmiCommand::Kind::cut:
            out << QStringLiteral("CUT");
            break;
        }
    }
    return out;
}

// Fixed and in local time, so the layouts print 05.03.2025 18:42 whatever time zone the test
// machine uses.
const QDateTime kEvening(QDate(2025, 3, 5), QTime(18, 42), Qt::LocalTime);

ReceiptData sampleReceipt()
{
    // The two items add up to the total: 24.50 + 4.90 = 29.40. Their rates are given in both
    // accepted forms, 0.1 as a fraction and 20 as a percentage. taxAmount is 4.05 while the rates
    // yield 2.23 + 0.82 = 3.05, which lets a test tell the amount passed in from the amounts
    // worked out per rate.
    return ReceiptData{
        .address = QStringLiteral("Neubaugasse 12"),
        .cityLine = QStringLiteral("1070 Wien"),
        .companyName = QStringLiteral("Goldener Hirsch"),
        .phone = QStringLiteral("+43 1 523 45 67"),
        .vatNumber = QStringLiteral("ATU12345678"),
        .subtotal = 29.4,
        .taxAmount = 4.05,
        .total = 29.4,
        .receiptNumber = QStringLiteral("RE-2025-0042"),
        .items = {ReceiptItem{.productName = QStringLiteral("Wiener Schnitzel vom Kalb mit Erdäpfelsalat"), .quantity = 1,
                              .unitPrice = 24.5, .totalPrice = 24.5,
                              .modifiers = std::vector<ReceiptSide>{{QStringLiteral("Preiselbeeren"), 0.0},
                                                                    {QStringLiteral("Ohne Zitrone"), -0.5}},
                              .taxRate = 0.1},
                  ReceiptItem{.productName = QStringLiteral("Almdudler"), .quantity = 2, .unitPrice = 2.45,
                              .totalPrice = 4.9, .notes = QStringLiteral("ohne Eis"), .taxRate = 20}},
        .paymentMethod = QStringLiteral("Bar"),
        .staffName = QStringLiteral("Maria Gruber"),
        .tableName = QStringLiteral("T4"),
        .dateTime = kEvening,
        .options = {.companyWebsite = QStringLiteral("goldener-hirsch.example"), .qrCodeData = QStringLiteral("_R1-AT0_sig")},
    };
}

}  // namespace

// Fixture shared by the layout tests, which only compare command lists, and the service tests,
// which run against the fake devices in m_platform and read the outcome from m_log.
class SunmiAndBluetoothTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestPlatform> m_platform;
    // Lines logged since init, in order; the tests mostly look at the last one to see how a call
    // ended.
    QStringList m_log;

private Q_SLOTS:
    // QtTest calls this before each test function and each data row, so fault switches set on a
    // fake device in one test do not carry over into the next.
    void init()
    {
        m_platform = std::make_unique<TestPlatform>();
        m_log.clear();
        // The sink captures this, so it must be taken out again before the fixture goes away;
        // cleanup does that.
        setLogSink([this](const QString& line) { m_log << line; });
    }
    void cleanup()
    {
        // The sink goes first, so nothing logged while the platform is torn down is still written
        // to m_log.
        setLogSink(nullptr);
        m_platform.reset();
    }

    void kitchenTicket()
    {
        // The first item has a note, a free side and a side with a negative price; the second has
        // a note that is set but empty, which must print no arrow line.
        const std::vector<ReceiptItem> items{
            {.productName = QStringLiteral("Schnitzel"), .quantity = 2, .notes = QStringLiteral("gut durch"),
             .modifiers = std::vector<ReceiptSide>{{QStringLiteral("Pommes"), 0.0}, {QStringLiteral("Ohne Salat"), -1.0}}},
            {.productName = QStringLiteral("Suppe"), .quantity = 1, .notes = QStringLiteral("")},
        };
        // The title is only examined: one containing "Storno" puts the STORNO line on top. Notes
        // come before sides, and each side gets a plus sign here, even "Ohne Salat" at -1.0,
        // because the kitchen ticket ignores prices. A blank line follows each item.
        QCOMPARE(outline(sunmi::buildKitchenTicket(items, QStringLiteral("Maria"), QStringLiteral("T4"), kEvening,
                                                   QStringLiteral("*** Storno Küche ***"), {})),
                 (QStringList{"22LB|STORNO", "36LB|Tisch: T4", "24L|Mitarbeiter: Maria", "24L|05.03.2025 18:42", "---",
                              "WRAP 1", "26LB|2x Schnitzel", "24L|  → gut durch", "24L|  + Pommes", "24L|  + Ohne Salat",
                              "WRAP 1", "26LB|1x Suppe", "WRAP 1", "---", "WRAP 4", "CUT"}));

        // No table in kiosk mode, none without a name; the title is never printed.
        QCOMPARE(outline(sunmi::buildKitchenTicket({}, QStringLiteral("Maria"), QStringLiteral("T4"), kEvening,
                                                   QStringLiteral("KÜCHE"), {.showTableName = false})),
                 (QStringList{"24L|Mitarbeiter: Maria", "24L|05.03.2025 18:42", "---", "WRAP 1", "---", "WRAP 4", "CUT"}));
        QVERIFY(!outline(sunmi::buildKitchenTicket({}, "Maria", "", kEvening, "BAR", {})).join('\n').contains("Tisch"));
    }

    void customerReceipt()
    {
        // The width check at the end picks article and sum lines by index, so adding or removing a
        // line in the expected list means shifting those indexes too.
        const QStringList lines = outline(sunmi::buildReceipt(sampleReceipt()));
        // VAT is taken out of gross prices: 24.50 - 24.50 / 1.1 = 2.23 and 4.90 - 4.90 / 1.2 =
        // 0.82, while "MwSt gesamt" prints the taxAmount of 4.05 unchanged. The long name is cut
        // to 19 characters plus an ellipsis: 4 for the quantity, 20 for the name and 8 for the
        // price make 32. A side without a price gets a plus, one with a negative price a minus and
        // its amount.
        QCOMPARE(lines, (QStringList{
                            "32CB|Goldener Hirsch",
                            "24C|Neubaugasse 12",
                            "24C|1070 Wien",
                            "24C|UID: ATU12345678",
                            "24C|Tel: +43 1 523 45 67",
                            "WRAP 1",
                            "---",
                            "24L|Beleg Nr.: RE-2025-0042",
                            "24L|Datum: 05.03.2025  Zeit: 18:42",
                            "24L|Tisch: T4",
                            "24L|Bedienung: Maria Gruber",
                            "WRAP 1",
                            "---",
                            "24LB|Anz Artikel              Betrag",
                            "---",
                            "24L|1x  Wiener Schnitzel vo… € 24,50",
                            "24L|  + Preiselbeeren",
                            "24L|  - Ohne Zitrone (-€ 0,50)",
                            "24L|2x  Almdudler             € 4,90",
                            "24L|  * ohne Eis",
                            "---",
                            "24L|Zwischensumme:           € 29,40",
                            "24L|MwSt gesamt:              € 4,05",
                            "24L|MwSt 10%:                 € 2,23",
                            "24L|MwSt 20%:                 € 0,82",
                            "WRAP 1",
                            "28LB|GESAMT:",
                            "28RB|€ 29,40",
                            "WRAP 1",
                            "---",
                            "24L|Zahlungsart: Bar",
                            "24L|Bezahlt: € 29,40",
                            "WRAP 1",
                            "---",
                            "24CB|RKSV Signatur:",
                            "WRAP 1",
                            "QR4H|_R1-AT0_sig",
                            "WRAP 1",
                            "---",
                            "24CB|Vielen Dank für Ihren Besuch!",
                            "24C|goldener-hirsch.example",
                            "WRAP 4",
                            "CUT",
                        }));
        // Article and sum lines fill the 32 columns, also under a cut name.
        for (int i : {15, 18, 21, 22, 23, 24})
            QCOMPARE(lines[i].section('|', 1).size(), sunmi::kCharsPerLine);
    }

    void depositReturnAndBillingAddress()
    {
        // Starts from the normal receipt and overrides what differs; taxAmount stays at 4.05 and
        // is checked further down.
        ReceiptData d = sampleReceipt();
        d.total = -4.5;
        d.companyName = QString();
        d.items = {ReceiptItem{.productName = QStringLiteral("Pfand Flasche"), .quantity = -3, .unitPrice = -1.5,
                               .totalPrice = -4.5}};
        // Replaces the whole options block, so the sample's website and QR data are gone too. The
        // padded name and city must come out trimmed, and a company made only of blanks must print
        // no line. The footer is set but empty, which differs from leaving it unset: unset gives
        // the default thank-you line.
        d.options = {.customerCity = QStringLiteral(" 8010 Graz "), .customerCompany = QStringLiteral("  "),
                     .customerName = QStringLiteral(" Eva Leitner "), .customerVatNumber = QStringLiteral("ATU999"),
                     .isDepositReturn = true, .receiptFooterText = QString()};
        const QStringList lines = outline(sunmi::buildReceipt(d));
        QCOMPARE(lines.mid(0, 2), (QStringList{"36CB|*** PFANDRETOURE ***", "WRAP 1"}));
        // contains compares whole entries, so this matches only a heading with no text after the
        // bar.
        QVERIFY(!lines.contains("32CB|"));   // an empty company name prints nothing
        const int billing = int(lines.indexOf("24LB|Rechnungsadresse:"));
        // indexOf gives -1 when the heading is missing; stopping here keeps the offsets below
        // meaningful.
        QVERIFY(billing > 0);
        QCOMPARE(lines.mid(billing - 2, 5),
                 (QStringList{"WRAP 1", "---", "24LB|Rechnungsadresse:", "24L|Eva Leitner", "24L|8010 Graz"}));
        // The VAT number closes the address block, right after the name and the city.
        QCOMPARE(lines[billing + 3], QStringLiteral("24L|UID: ATU999"));
        QVERIFY(lines.contains("24L|MwSt:                     € 4,05"));   // no rate: the amount passed in
        const int total = int(lines.indexOf("24LB|Retoure-Betrag:"));
        // The total of -4.5 is printed without its sign, both as the return amount and as the
        // grand total, since the label already says that money goes back.
        QCOMPARE(lines.mid(total, 4), (QStringList{"24LB|Retoure-Betrag:", "24RB|€ 4,50", "28LB|GESAMT:", "28RB|€ 4,50"}));
        QVERIFY(lines.contains("24LB|Auszahlung: € 4,50"));
        // A deposit return shows the payout line in place of the payment method and the paid
        // amount.
        QVERIFY(!lines.join('\n').contains("Zahlungsart"));
        QVERIFY(!lines.join('\n').contains("Bezahlt"));
        QVERIFY(lines.contains("24CB|"));     // an empty footer is an empty line
    }

    void theVatFollowsTheRatesOfTheItems_data()
    {
        // QtTest runs this function first, then the test of the same name once per row. Each rate
        // stands for one item with a gross price of 10.
        QTest::addColumn<QList<double>>("rates");   // 0: no rate
        QTest::addColumn<QStringList>("expected");
        // 9.99 is the taxAmount the test sets, and no rate used here produces it, so seeing it
        // proves the fallback was taken.
        QTest::newRow("none") << QList<double>{0, 0} << QStringList{"MwSt:                     € 9,99"};
        // Two items at the same rate share one line: 20 - 20 / 1.1 = 1.82. With a single rate
        // there is no "MwSt gesamt" line; that one appears in the receipt test, which has two
        // rates.
        QTest::newRow("one, as fraction") << QList<double>{0.1, 0.1} << QStringList{"MwSt 10%:                 € 1,82"};
        // 10 - 10 / 1.135 = 1.19. A rate that is not whole is printed with two decimals.
        QTest::newRow("one, 13.5") << QList<double>{13.5} << QStringList{"MwSt 13,50%:              € 1,19"};
    }
    void theVatFollowsTheRatesOfTheItems()
    {
        QFETCH(QList<double>, rates);
        QFETCH(QStringList, expected);
        ReceiptData d = sampleReceipt();
        d.taxAmount = 9.99;
        // Without this the sample's own 10% and 20% items would add lines to every row.
        d.items.clear();
        for (double rate : rates)
            d.items.push_back({.productName = "Bier", .quantity = 1, .unitPrice = 10, .totalPrice = 10,
                               .taxRate = rate ? std::optional<double>(rate) : std::nullopt});
        QStringList vat;
        // The prefix also catches "MwSt gesamt", so an unwanted sum line would make the comparison
        // fail.
        for (const QString& line : outline(sunmi::buildReceipt(d)))
            if (line.startsWith(QStringLiteral("24L|MwSt")))
                vat << line.section('|', 1);
        QCOMPARE(vat, expected);
    }

    void closingReport()
    {
        ClosingReportData d{
            .branchName = QStringLiteral("Wien"),
            .categorySummaries = {{QStringLiteral("Hauptspeisen"), 12, 310.5}},
            .closingDate = QStringLiteral("2025-03-05"),
            .fromDate = QStringLiteral("2025-03-05T08:00:00"),
            .paymentSummaries = {{QStringLiteral("Bar"), 4, 120.0},
                                 {QStringLiteral("Gutschein Weihnachtsaktion 2024"), 1, -3.2}},
            .staffSummaries = {{QStringLiteral("Maria Gruber"), 5, -3.2}},
            .taxSummaries = {{12.5, 10.0}},
            .title = QStringLiteral("TAGESABSCHLUSS"),
            .toDate = QStringLiteral("2025-03-05T23:00:00"),
            .totals = {.revenue = 1234.5, .tax = 205.75, .tips = 0, .orderCount = 17, .cancelledCount = 1,
                       .cancelledAmount = 0},
        };
        // Label and count are cut together: "Gutschein Weihnachtsaktion 2024 (1)" keeps 21
        // characters plus an ellipsis and loses its count. Unlike the receipt, amounts have no
        // space after the euro sign and the rate is rounded to a whole number, 12.5 to 13%.
        // Negative amounts read -€3,20 under payments but €-3,20 under staff. The zero tips and
        // the zero cancelled amount print no line.
        QCOMPARE(outline(sunmi::buildClosingReport(d, kEvening)),
                 (QStringList{"32CB|TAGESABSCHLUSS", "24C|Wien", "WRAP 1", "---",
                              "24L|Datum: 05.03.2025", "24L|Zeitraum: 05.03.2025 - 05.03.2025", "---",
                              "24LB|Umsatz:                 €1234,50",
                              "24L|MwSt:                    €205,75",
                              "24L|Bestellungen:                 17",
                              "24L|Storniert:                     1",
                              "---",
                              "24LB|ZAHLUNGSARTEN",
                              "24L|Bar (4)                  €120,00",
                              "24L|Gutschein Weihnachtsa…    -€3,20",
                              "---",
                              "24LB|STEUER",
                              "24L|MwSt 13%:                 €10,00",
                              "---",
                              "24LB|MITARBEITER",
                              "24L|Maria Gruber (5)          €-3,20",
                              "---",
                              "24LB|ARTIKELGRUPPEN",
                              "24L|Hauptspeisen (12)        €310,50",
                              "---",
                              "WRAP 3", "CUT"}));

        // An unreadable business day prints today; one period end alone prints no period.
        d.closingDate = QStringLiteral("gestern");
        d.toDate.reset();
        // The second argument is the moment of printing. Moving it to 6 March shows that the
        // fallback date comes from there and not from the period, which still starts on 5 March.
        const QStringList lines = outline(sunmi::buildClosingReport(d, kEvening.addDays(1)));
        QCOMPARE(lines[4], QStringLiteral("24L|Datum: 06.03.2025"));
        QCOMPARE(lines[5], QStringLiteral("---"));
    }

    // The service plays the layout on the printer service; every failure is
    // logged and gives false.
    void theServicePlaysTheLayout()
    {
        SunmiPrinterService printer;
        // The service is built without arguments and finds this same fake through the current
        // platform, so what it prints lands in device.commands.
        auto& device = m_platform->sunmiPrinter();
        QVERIFY(await(printer.printKitchenReceipt({}, "Maria", "T4", kEvening, "KÜCHE")));
        QCOMPARE(device.commands, sunmi::buildKitchenTicket({}, "Maria", "T4", kEvening, "KÜCHE", {}));
        QCOMPARE(m_log.last(), QStringLiteral("[SunmiPrinter] ✅ Kitchen receipt printed"));

        // The fake keeps collecting across print jobs, so it has to be emptied before each
        // comparison.
        device.commands.clear();
        const ReceiptData d = sampleReceipt();
        QVERIFY(await(printer.printReceipt(d)));
        QCOMPARE(device.commands, sunmi::buildReceipt(d));
        QCOMPARE(m_log.last(), QStringLiteral("[SunmiPrinter] ✅ Receipt printed"));

        device.commands.clear();
        // The fake accepts three commands and then fails. Those three stay recorded: a job that
        // breaks off is not rolled back, it only ends in false and a log line.
        device.failAt = 3;
        QVERIFY(!await(printer.printReceipt(d)));
        QCOMPARE(device.commands.size(), size_t(3));
        QCOMPARE(m_log.last(), QStringLiteral("[SunmiPrinter] printReceipt error: Druckerdienst antwortet nicht"));

        // With the device fault switched off, the unreadable toDate is what makes the next call
        // fail. A bad closing date falls back to today, but a bad period end is an error.
        device.failAt = -1;
        QVERIFY(!await(printer.printClosingReceipt({.closingDate = "2025-03-05", .fromDate = "2025-03-05", .title = "X",
                                                    .toDate = "kaputt"})));
        QVERIFY(m_log.last().startsWith(QStringLiteral("[SunmiPrinter] printClosingReceipt error: ")));
    }

    void aDesktopHasNoSunmiPrinter()
    {
        // Works on a copy of the current services and swaps only the printer. The scoped object
        // puts the copy in force for the rest of this function, so it must exist before the
        // service is used.
        auto services = platform::current();
        services.sunmiPrinter = std::make_shared<platform::UnavailableSunmiPrinter>();
        platform::ScopedPlatform desktop(services);
        QVERIFY(!await(SunmiPrinterService().printKitchenReceipt({}, "Maria", "T4", kEvening, "KÜCHE")));
        QCOMPARE(m_log.last(), QStringLiteral("[SunmiPrinter] printKitchenReceipt error: Sunmi-Drucker ist auf diesem Gerät nicht verfügbar"));
    }

    void bluetoothStub()
    {
        BluetoothPrinterService bluetooth;
        auto& radio = m_platform->bluetooth();
        // Nothing has been connected, so the test print is refused with a log line and not with an
        // exception.
        QVERIFY(!await(bluetooth.printTest()));
        QCOMPARE(m_log.last(), QStringLiteral("[BluetoothPrinter] ❌ Not connected for test print"));
        // Disconnecting without a connection is allowed and logs the same line as usual.
        await(bluetooth.disconnectPrinter());
        QCOMPARE(m_log.last(), QStringLiteral("[BluetoothPrinter] Disconnected"));
        QVERIFY(!bluetooth.isConnected());

        QVERIFY(await(bluetooth.isBluetoothEnabled()));
        radio.state = platform::BluetoothAdapterState::off;
        QVERIFY(!await(bluetooth.isBluetoothEnabled()));
        // A failing state query is caught, logged and reported as switched off.
        radio.failState = QStringLiteral("Adapter weg");
        QVERIFY(!await(bluetooth.isBluetoothEnabled()));
        QCOMPARE(m_log.last(), QStringLiteral("[BluetoothPrinter] Bluetooth check error: Adapter weg"));
        // failState is still set from the step above, yet the log names missing support, which
        // shows that support is checked before the state is queried.
        radio.supported = false;
        QVERIFY(!await(bluetooth.isBluetoothEnabled()));
        QCOMPARE(m_log.last(), QStringLiteral("[BluetoothPrinter] Bluetooth not supported"));

        // supported is still false here, but the error from the enable request is what gets
        // logged, so this call does not stop at the support check. The error is swallowed and the
        // await returns normally.
        radio.failEnable = QStringLiteral("verweigert");
        await(bluetooth.requestBluetoothEnable());
        QCOMPARE(m_log.last(), QStringLiteral("[BluetoothPrinter] Enable Bluetooth error: verweigert"));

        // Scan errors reach the caller; so does the desktop's missing radio.
        radio.failScan = QStringLiteral("kein Scan");
        QVERIFY(failureOf(bluetooth.startScan()));
        // From here on the fake radio is replaced as a whole, so its fault switches no longer
        // matter. Scanning still fails towards the caller, while the enabled check turns the
        // missing radio into a plain false.
        auto services = platform::current();
        services.bluetooth = std::make_shared<platform::UnavailableBluetooth>();
        platform::ScopedPlatform desktop(services);
        QVERIFY(failureOf(bluetooth.startScan()));
        QVERIFY(!await(bluetooth.isBluetoothEnabled()));
    }
};

// Has to come after the class it runs. The moc file is included by hand because a Q_OBJECT class
// defined in a .cpp file needs its generated code in the same translation unit.
VPOS_TEST_MAIN(SunmiAndBluetoothTest)
#include "test_sunmi_and_bluetooth.moc"
