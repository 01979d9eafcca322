// The printer and drawer settings of the till, the till's own network
// printer, and the branch printer the back end names.
#include "core/error/exceptions.h"
#include "core/providers/printer_provider.h"
#include "core/services/usb_printer_service.h"

#include "await.h"
#include "backend_fixture.h"

#include <QtTest>
#include "test_main.h"

using namespace vpos;
using namespace vpos::test;

namespace {

// Builds the branch body the fake back end answers with. A null `printer` leaves the key out, so a
// test that needs an explicit "printer": null has to write its body as text.
Json branchWith(const Json& printer)
{
    Json branch{{"id", "/branch/wien"}, {"name", "Wien"}, {"address", "Neubaugasse 12"}};
    if (!printer.is_null())
        branch["printer"] = printer;
    return branch;
}

}  // namespace

// Each test fills the store or the routes first and then reads through a fresh ProviderContainer.
// The order matters, because a provider caches its first value and later store changes stay hidden
// from it until it is invalidated.
class PrinterPreferencesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<BackendFixture> f;
    // The store that both the providers and the save functions use. The reference points into the
    // fixture, so it is valid only between init() and cleanup().
    platform::MemoryPreferences& prefs() { return f->platform.preferences(); }

private Q_SLOTS:
    // QtTest calls this before each test function and before each data row, so stored keys,
    // failure switches, routes and counted requests never carry over to the next case.
    void init() { f = std::make_unique<BackendFixture>(); }
    // Runs after a failed check too. The containers are locals of the test functions, so they are
    // gone before the fixture is destroyed.
    void cleanup() { f.reset(); }

    // Nothing is written before the container is made, so each value here comes from the code's
    // own fallback and not from a stored key.
    void anEmptyStoreGivesTheDefaults()
    {
        state::ProviderContainer c;
        QCOMPARE(await(c.future(useBackendPrinterSettingsProvider)), true);
        QCOMPARE(await(c.future(savedPrinterConnectionTypeProvider)), QStringLiteral("network"));
        QCOMPARE(await(c.future(printerIpProvider)), std::optional<QString>());
        QCOMPARE(await(c.future(printerPortProvider)), 9100);
        QCOMPARE(await(c.future(printerModelProvider)), PrinterModel::tmM30);
        QCOMPARE(await(c.future(savedUsbPrinterDeviceProvider)), std::optional<QString>());
        QCOMPARE(await(c.future(savedBluetoothPrinterIdProvider)), std::optional<QString>());
        QCOMPARE(await(c.future(savedBluetoothPrinterNameProvider)), std::optional<QString>());
        QCOMPARE(await(c.future(localPrinterHandlesKitchenBarProvider)), true);
        QCOMPARE(await(c.future(cashDrawerEnabledProvider)), false);
        QCOMPARE(await(c.future(cashDrawerPinProvider)), 0);
        QVERIFY(!c.read(usbPrinterConnectedProvider));
        QVERIFY(!c.read(usbPrinterDeviceNameProvider));
        QVERIFY(!c.read(bluetoothPrinterConnectedProvider));
        QVERIFY(!c.read(bluetoothPrinterDeviceNameProvider));
        QVERIFY(!c.read(usbPrinterServiceProvider)->isConnected());
        QVERIFY(!c.read(bluetoothPrinterServiceProvider)->isConnected());
        // Port and model have defaults but the address has none, so there is no printer to build
        // from an empty store.
        QVERIFY(!c.read(printerServiceProvider));
    }

    // An unreadable model text is no error: it falls back to tmM30, the same model an absent key
    // gives.
    void theModelIsReadByItsExactKeyText_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<PrinterModel>("model");
        QTest::newRow("tm-m30") << "tm-m30" << PrinterModel::tmM30;
        QTest::newRow("tm-m20ii") << "tm-m20ii" << PrinterModel::tmM20II;
        QTest::newRow("tm-t88vii") << "tm-t88vii" << PrinterModel::tmT88VII;
        QTest::newRow("generic") << "generic-escpos" << PrinterModel::genericEscpos;
        // Differs from the "tm-m20ii" row only in case and still gives the fallback, so the
        // comparison is case-sensitive.
        QTest::newRow("upper case") << "TM-M20II" << PrinterModel::tmM30;
        QTest::newRow("unknown") << "star-tsp100" << PrinterModel::tmM30;
    }
    void theModelIsReadByItsExactKeyText()
    {
        QFETCH(QString, stored);
        QFETCH(PrinterModel, model);
        prefs().setString("printer_model", stored);
        state::ProviderContainer c;
        QCOMPARE(await(c.future(printerModelProvider)), model);
    }

    // The writers change only the store; a reader keeps its first value
    // until it is invalidated.
    void writersChangeTheStoreAndReadersFollowOnInvalidation()
    {
        // These two reads put the defaults "network" and true into the container's cache. The
        // checks for old values after the save depend on them.
        state::ProviderContainer c;
        QCOMPARE(await(c.future(savedPrinterConnectionTypeProvider)), QStringLiteral("network"));
        QCOMPARE(await(c.future(useBackendPrinterSettingsProvider)), true);

        // One call writes three keys: the device name, the connection type "usb", and back-end
        // printing switched off. The quotes and brackets in the name must come back unchanged.
        await(saveUsbPrinterConfig(QStringLiteral("EPSON TM-T20III ('Kasse 1')")));
        QCOMPARE(prefs().getString("usb_printer_device"), QStringLiteral("EPSON TM-T20III ('Kasse 1')"));
        QCOMPARE(prefs().getString("printer_connection_type"), QStringLiteral("usb"));
        QCOMPARE(prefs().getBool("use_backend_printer_settings"), false);
        QCOMPARE(await(c.future(savedPrinterConnectionTypeProvider)), QStringLiteral("network"));
        QCOMPARE(await(c.future(useBackendPrinterSettingsProvider)), true);
        // Each provider is invalidated by itself; dropping the connection type would not refresh
        // the back-end switch.
        c.invalidate(savedPrinterConnectionTypeProvider);
        c.invalidate(useBackendPrinterSettingsProvider);
        QCOMPARE(await(c.future(savedPrinterConnectionTypeProvider)), QStringLiteral("usb"));
        QCOMPARE(await(c.future(useBackendPrinterSettingsProvider)), false);

        // Saving a network address also sets the connection type, so the "usb" stored above
        // becomes "network" again.
        await(savePrinterConfig(QStringLiteral("192.168.1.50"), 9101));
        await(savePrinterModel(PrinterModel::tmM20II));
        await(saveCashDrawerEnabled(true));
        await(saveCashDrawerPin(1));
        await(saveLocalPrinterHandlesKitchenBar(false));
        // Removes the device key itself instead of storing an empty name, which is why the check
        // below uses contains().
        await(clearUsbPrinterConfig());
        QCOMPARE(prefs().getString("printer_ip"), QStringLiteral("192.168.1.50"));
        QCOMPARE(prefs().getInt("printer_port"), 9101);
        QCOMPARE(prefs().getString("printer_connection_type"), QStringLiteral("network"));
        // The model is stored as its key text, the same text the reader maps back to the enum
        // value.
        QCOMPARE(prefs().getString("printer_model"), QStringLiteral("tm-m20ii"));
        QCOMPARE(prefs().getBool("cash_drawer_enabled"), true);
        QCOMPARE(prefs().getInt("cash_drawer_pin"), 1);
        QCOMPARE(prefs().getBool("local_printer_handles_kitchen_bar"), false);
        QVERIFY(!prefs().contains("usb_printer_device"));

        // Nothing writes the Bluetooth keys; clearing them works on any store.
        await(clearBluetoothPrinterConfig());
        prefs().setString("bluetooth_printer_name", "PT-210");
        prefs().setString("bluetooth_printer_id", "66:22:01:AB");
        await(clearBluetoothPrinterConfig());
        QVERIFY(!prefs().contains("bluetooth_printer_name"));
        QVERIFY(!prefs().contains("bluetooth_printer_id"));
    }

    // Covers three kinds of failure: a value of the wrong type, a failed write and a failed read.
    // None of them is replaced by a default; the future fails.
    void aStoreThatFailsOrHoldsTheWrongKindReachesTheCaller()
    {
        // A text under a key read as a number, and a bool under a key read as a text. Both are set
        // before the container exists, so the first read meets them.
        prefs().setString("printer_port", "neunzigeinhundert");
        prefs().setBool("printer_ip", true);
        state::ProviderContainer c;
        QVERIFY(failureOf(c.future(printerPortProvider)));
        QVERIFY(failureOf(c.future(printerIpProvider)));
        // The failure also stays in the provider's state, where a plain read() finds it without
        // awaiting.
        QVERIFY(c.read(printerPortProvider).hasError());
        // The till's own printer counts a failed key as not loaded.
        QVERIFY(!c.read(printerServiceProvider));

        prefs().failWrites = true;
        QVERIFY(failureOf(saveCashDrawerEnabled(true)));
        // This container has not read the drawer setting before. With a cached value the read
        // would not reach the store and the failure would not show.
        prefs().failReads = true;
        QVERIFY(failureOf(c.future(cashDrawerEnabledProvider)));
    }

    // The printer is built from address, port and model, but only a missing address prevents it;
    // the other two fall back to 9100 and tmM30.
    void theTillsOwnPrinterNeedsAnAddress()
    {
        state::ProviderContainer c;
        QVERIFY(!c.read(printerServiceProvider));

        prefs().setString("printer_ip", "");
        c.invalidate(printerIpProvider);
        QVERIFY(!c.read(printerServiceProvider));

        // Only the address is written and invalidated. The printer provider itself is not touched,
        // yet the next read gives a printer, so it follows the providers it reads.
        prefs().setString("printer_ip", "192.168.1.50");
        c.invalidate(printerIpProvider);
        auto printer = c.read(printerServiceProvider);
        QVERIFY(printer);
        QCOMPARE(printer->ipAddress(), QStringLiteral("192.168.1.50"));
        QCOMPARE(printer->port(), 9100);
        QCOMPARE(printer->printerModel(), PrinterModel::tmM30);

        // Made again when a setting it reads changes.
        prefs().setInt("printer_port", 9101);
        prefs().setString("printer_model", "tm-m20ii");
        c.invalidate(printerPortProvider);
        c.invalidate(printerModelProvider);
        printer = c.read(printerServiceProvider);
        QCOMPARE(printer->port(), 9101);
        QCOMPARE(printer->printerModel(), PrinterModel::tmM20II);
        // The profile follows the model: the line width comes from the newly stored tm-m20ii, not
        // from a separate setting.
        QCOMPARE(printer->profile().charsPerLine, 42);
    }

    // "/branch/wien" and "wien" are one branch: one request, one cache entry.
    void branchDetailsAreRequestedOnceUnderTheBranchKey()
    {
        // The wildcard answers for any branch key, which the last part of this test needs for its
        // unusual one.
        f->backend.route("GET", "/api/pos/branch/*", Response::json(branchWith(Json{{"ipAddress", "10.0.0.7"}})));
        state::ProviderContainer c;
        const auto full = await(c.future(branchDetailsProvider(QStringLiteral("/branch/wien"))));
        const auto bare = await(c.future(branchDetailsProvider(QStringLiteral("wien"))));
        QVERIFY(full && bare);
        QCOMPARE((*full)["address"].toString(), QStringLiteral("Neubaugasse 12"));
        // Two reads under two spellings made a single request, so the prefix is removed before the
        // cache entry is chosen and not just when the path is built.
        QCOMPARE(f->backend.requests().size(), size_t(1));
        QCOMPARE(f->backend.requests()[0].path, QStringLiteral("/api/pos/branch/wien"));
        QVERIFY(f->backend.requests()[0].authorized);

        // The printer of the branch asks for nothing more.
        QVERIFY(await(c.future(branchPrinterServiceProvider(QStringLiteral("wien")))));
        QVERIFY(await(c.future(branchPrinterServiceProvider(QStringLiteral("/branch/wien")))));
        QCOMPARE(f->backend.requests().size(), size_t(1));

        // Invalidated, they are asked for again.
        c.invalidateFamily(branchDetailsProvider);
        // Dropping the family clears the entries of all branch keys, so this read goes to the back
        // end and the count rises from 1 to 2.
        QVERIFY(await(c.future(branchDetailsProvider(QStringLiteral("wien")))));
        QCOMPARE(f->backend.requests().size(), size_t(2));

        // A key with characters that would end the segment stays one segment.
        QVERIFY(await(c.future(branchDetailsProvider(QStringLiteral("/branch/a?b#c d")))));
        // Left unescaped, the "?" would end the path at "a" and turn the rest into a query. The
        // full key in the path and the empty query together show that it was escaped.
        QCOMPARE(f->backend.requests().back().path, QStringLiteral("/api/pos/branch/a?b#c d"));
        QVERIFY(f->backend.requests().back().query.isEmpty());
    }

    // An error status, a body that is no object, a body that is no JSON and a refused connection
    // all end the same way: no details and a log entry, but no failed future.
    void branchDetailsThatCannotBeLoadedAreNone_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("not found") << 404 << QByteArray(R"({"error":"Standort unbekannt"})");
        QTest::newRow("a list") << 200 << QByteArray(R"([{"name":"Wien"}])");
        QTest::newRow("not json") << 200 << QByteArray("<html>");
        // Status 0 is no HTTP status; it tells the test to register no route and to use a closed
        // port instead.
        QTest::newRow("no server") << 0 << QByteArray();
    }
    void branchDetailsThatCannotBeLoadedAreNone()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        if (status)
            f->backend.route("GET", "/api/pos/branch/*", Response::text(body, status, "application/json"));
        else
            ApiConfig::setConfiguredAddress(closedPortAddress());
        state::ProviderContainer c;
        QCOMPARE(await(c.future(branchDetailsProvider(QStringLiteral("/branch/wien")))), std::optional<json::Value>());
        // Only the start of the message is compared, because the rest depends on the kind of
        // failure.
        QVERIFY(f->loggedStartingWith("[BranchDetailsProvider] Error loading branch details: "));
        // The branch has no printer then, also when the till has one.
        prefs().setString("printer_ip", "192.168.1.50");
        QCOMPARE(await(c.future(branchPrinterServiceProvider(QStringLiteral("wien")))).has_value(), false);
    }

    // Missing or null parts have fallbacks, and a missing printer or address means "none". A part
    // of the wrong type or range is an error, so a broken setting is not mistaken for an absent
    // one.
    void theBranchPrinterFollowsTheBackendsDetails_data()
    {
        QTest::addColumn<QByteArray>("printer");
        QTest::addColumn<QString>("expected");   // "ip:port:model", "none" or "error"
        QTest::newRow("full") << QByteArray(R"({"ipAddress":"10.0.0.7","port":9105,"model":"tm-t88vii"})")
                              << "10.0.0.7:9105:tm-t88vii";
        // The fraction is cut off, not rounded: 9101.9 gives 9101, not 9102.
        QTest::newRow("real port, no model: the till's model")
            << QByteArray(R"({"ipAddress":"10.0.0.7","port":9101.9})") << "10.0.0.7:9101:tm-m20ii";
        // An unknown model text gives tm-m30. The till's tm-m20ii is used only when the model is
        // missing or null, as in the rows before and after this one.
        QTest::newRow("no port") << QByteArray(R"({"ipAddress":"10.0.0.7","model":"x"})") << "10.0.0.7:9100:tm-m30";
        QTest::newRow("null port and model") << QByteArray(R"({"ipAddress":"10.0.0.7","port":null,"model":null})")
                                             << "10.0.0.7:9100:tm-m20ii";
        QTest::newRow("empty address") << QByteArray(R"({"ipAddress":"","port":9100})") << "none";
        QTest::newRow("no address") << QByteArray(R"({"port":9100})") << "none";
        // Empty bytes leave the "printer" key out of the body; the next row sends the key with a
        // null value.
        QTest::newRow("no printer") << QByteArray() << "none";
        QTest::newRow("printer null") << QByteArray("null") << "none";
        QTest::newRow("printer a text") << QByteArray(R"("10.0.0.7")") << "error";
        QTest::newRow("address a number") << QByteArray(R"({"ipAddress":10007})") << "error";
        QTest::newRow("port a text") << QByteArray(R"({"ipAddress":"10.0.0.7","port":"9100"})") << "error";
        QTest::newRow("model a number") << QByteArray(R"({"ipAddress":"10.0.0.7","model":30})") << "error";
        // 70000 is above 65535, the highest TCP port. It is refused and does not fall back to
        // 9100.
        QTest::newRow("port out of range") << QByteArray(R"({"ipAddress":"10.0.0.7","port":70000})") << "error";
    }
    void theBranchPrinterFollowsTheBackendsDetails()
    {
        QFETCH(QByteArray, printer);
        QFETCH(QString, expected);
        // The body is put together as text so that each row's JSON arrives exactly as written. The
        // object stays open here and is closed after the optional printer, for example
        // {"id":"/branch/wien","name":"Wien","printer":null}.
        QByteArray body = R"({"id":"/branch/wien","name":"Wien")";
        if (!printer.isEmpty())
            body += R"(,"printer":)" + printer;
        body += "}";
        f->backend.route("GET", "/api/pos/branch/wien", Response::text(body, 200, "application/json"));
        // The till's own printer plays no part while back-end printing is on.
        prefs().setString("printer_ip", "192.168.1.50");
        // Differs from the tm-m30 fallback on purpose, so the result shows which of the two models
        // was used.
        prefs().setString("printer_model", "tm-m20ii");
        state::ProviderContainer c;
        std::optional<PrinterService> result;
        // Only a FormatError counts as "error"; other exceptions leave the function and fail the
        // test. A row that expects "error" but gets a result fails at the last comparison, since
        // `got` never has that text.
        try {
            result = await(c.future(branchPrinterServiceProvider(QStringLiteral("/branch/wien"))));
        } catch (const json::FormatError&) {
            QCOMPARE(expected, QStringLiteral("error"));
            return;
        }
        const QString got = result ? result->ipAddress() + ":" + QString::number(result->port()) + ":" +
                                         printerModelText(result->printerModel())
                                   : QStringLiteral("none");
        QCOMPARE(got, expected);
    }

    // With the switch off, the branch key has no influence on the result: the printer comes from
    // the till's stored address and port.
    void withBackendPrintingOffTheBranchPrinterIsTheTillsOwn()
    {
        f->backend.route("GET", "/api/pos/branch/*", Response::json(branchWith(Json{{"ipAddress", "10.0.0.7"}})));
        prefs().setBool("use_backend_printer_settings", false);
        state::ProviderContainer c;
        QCOMPARE(await(c.future(branchPrinterServiceProvider(QStringLiteral("wien")))).has_value(), false);
        // The back end is not even asked, although its route would have offered a printer.
        QVERIFY(f->backend.requests().empty());

        prefs().setString("printer_ip", "192.168.1.50");
        prefs().setInt("printer_port", 9101);
        // The container has already cached the missing address, so the new one is seen only after
        // this. The branch printer is then made again without being invalidated itself.
        c.invalidate(printerIpProvider);
        c.invalidate(printerPortProvider);
        const auto printer = await(c.future(branchPrinterServiceProvider(QStringLiteral("wien"))));
        QVERIFY(printer);
        QCOMPARE(printer->ipAddress(), QStringLiteral("192.168.1.50"));
        QCOMPARE(printer->port(), 9101);

        // Switching back-end printing on again is seen after invalidation.
        prefs().setBool("use_backend_printer_settings", true);
        c.invalidate(useBackendPrinterSettingsProvider);
        QCOMPARE(await(c.future(branchPrinterServiceProvider(QStringLiteral("wien"))))->ipAddress(), QStringLiteral("10.0.0.7"));
    }
};

// The .moc include has to follow because the Q_OBJECT class is defined in this .cpp and not in a
// header; without it the class's meta-object code would be missing at link time.
VPOS_TEST_MAIN(PrinterPreferencesTest)
#include "test_printer_preferences.moc"
