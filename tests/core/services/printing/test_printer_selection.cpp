// Where a print goes: the Sunmi printer, the Windows queue, a Bluetooth
// printer or a network printer, as the stored settings and the caller's
// back-end address decide.
#include "core/providers/printer_provider.h"
#include "core/services/bluetooth_printer_service.h"
#include "core/services/printer_selection_service.h"
#include "core/services/sunmi_printer_service.h"
#include "core/services/usb_printer_service.h"

#include "await.h"
#include "backend_fixture.h"

#include <QtTest>
#include "test_main.h"

using namespace vpos;
using namespace vpos::test;
using namespace std::chrono_literals;

namespace {

// The Windows-queue service as the selection sees it: queues to find, a
// connect that can fail, and a record of both.
class FakeQueueService final : public UsbPrinterService {
public:
    // Counts the scan before it answers, so the tests can tell 0 scans for a queue that was
    // already connected from 2 scans after two failed reconnects. There is no co_await inside, so
    // the task is finished as soon as it is returned.
    QCoro::Task<std::vector<UsbPrinterDevice>> scanForPrinters() override
    {
        ++scans;
        co_return queues;
    }
    // Notes the requested name before the outcome is known, so a refused attempt appears in
    // `connects` as well. The comparison with the expected list therefore covers attempts, not
    // just successes.
    QCoro::Task<bool> connectToPrinter(UsbPrinterDevice device) override
    {
        connects << device.name;
        // The old connection is dropped before the result is decided: a refused connect leaves the
        // service with no queue instead of with the previous one.
        setConnectedDevice(std::nullopt);
        if (refuseConnect)
            co_return false;
        setConnectedDevice(device);
        co_return true;
    }
    // Reaches the connected state without going through connectToPrinter(), so `connects` stays
    // empty and an entry found there later comes from the selection itself.
    void connectNow(const QString& name) { setConnectedDevice(UsbPrinterDevice{.name = name, .portName = "USB001"}); }

    std::vector<UsbPrinterDevice> queues;
    bool refuseConnect = false;
    int scans = 0;
    QStringList connects;
};

// One row of stored settings. A field left at its default makes store() skip that key, so the
// selection meets a missing key and has to apply its own default.
struct PrinterSettings {
    // Unset differs from false: without the key, back-end printing counts as on.
    std::optional<bool> useBackend;
    QString type;            // empty: not stored
    QString ip;              // empty: not stored
    int port = 0;            // 0: not stored
    QString model;
    QString usbSaved;        // empty: not stored
    QString usbConnected;    // empty: not connected
    QStringList queues;      // what a scan finds
};

}  // namespace

// QTest keeps a row's values as Qt meta types, which is how addColumn and QFETCH can carry this
// struct. The macro has to stand outside any namespace, hence its place after the closing brace.
Q_DECLARE_METATYPE(PrinterSettings)

class PrinterSelectionTest : public QObject {
    Q_OBJECT

    std::unique_ptr<BackendFixture> f;
    // Shared with the container through the override in init(), so the counters read here belong
    // to the same object the selection works with.
    std::shared_ptr<FakeQueueService> m_usb;
    std::unique_ptr<state::ProviderContainer> m_container;

    platform::MemoryPreferences& prefs() { return f->platform.preferences(); }
    state::ProviderContainer& c() { return *m_container; }
    std::shared_ptr<PrinterSelectionService> selection() { return c().read(printerSelectionServiceProvider); }

    // Queues are appended to the fake's list, not replaced, so a second call within one test would
    // add to the first. A stored key is likewise left alone when the new value is empty.
    void store(const PrinterSettings& s)
    {
        if (s.useBackend)
            prefs().setBool("use_backend_printer_settings", *s.useBackend);
        if (!s.type.isEmpty())
            prefs().setString("printer_connection_type", s.type);
        // An empty `ip` already means that the key is not written, so the marker is needed to
        // store an empty text: "<empty>" writes the key with "".
        if (!s.ip.isEmpty())
            prefs().setString("printer_ip", s.ip == "<empty>" ? QString() : s.ip);
        if (s.port)
            prefs().setInt("printer_port", s.port);
        if (!s.model.isEmpty())
            prefs().setString("printer_model", s.model);
        if (!s.usbSaved.isEmpty())
            prefs().setString("usb_printer_device", s.usbSaved);
        // Changes the fake service alone. The two providers that publish the connection stay as
        // they are, and a test that needs them set does so itself.
        if (!s.usbConnected.isEmpty())
            m_usb->connectNow(s.usbConnected);
        for (const QString& q : s.queues)
            m_usb->queues.push_back(UsbPrinterDevice{.name = q, .driverName = "EPSON", .portName = "USB001"});
    }

    // The customer receipt's road: Sunmi, USB, Bluetooth, then the network.
    QString choose(const std::optional<QString>& backendIp = std::nullopt)
    {
        // The first step that gives a printer ends the search, so the order of the calls is the
        // rank of the printers. With "Kasse" connected and a back-end address passed in, the
        // answer is "usb:Kasse" and the network step is not reached.
        auto s = selection();
        if (await(s->getSunmiIfSelected()))
            return QStringLiteral("sunmi");
        // A service handed out without a connected queue would show as "usb:?", which keeps it
        // apart from "none".
        if (auto usb = await(s->getUsbIfSelected()))
            return QStringLiteral("usb:") + usb->printerName().value_or("?");
        if (await(s->getBluetoothIfSelected()))
            return QStringLiteral("bluetooth");
        if (auto net = await(s->getNetworkPrinter(backendIp)))
            return QStringLiteral("network:%1:%2:%3").arg(net->ipAddress).arg(net->port).arg(printerModelText(net->model));
        return QStringLiteral("none");
    }

private Q_SLOTS:
    void init()
    {
        // New fakes for each test bring the scan count back to 0 and the preferences back to
        // empty. The fixture comes first because the services in the container work on its
        // platform.
        f = std::make_unique<BackendFixture>();
        m_usb = std::make_shared<FakeQueueService>();
        // Replaces the Windows-queue service alone; the selection under test is the one the
        // provider builds.
        m_container = std::make_unique<state::ProviderContainer>(
            std::vector<state::Override>{usbPrinterServiceProvider.overrideWithValue(m_usb)});
    }
    void cleanup()
    {
        // Reverse order of init(): the container lets go of its services while the platform they
        // use still exists.
        m_container.reset();
        m_usb.reset();
        f.reset();
    }

    // Expected texts have the form choose() builds, for a network printer address, port and model.
    // Rows that give no port or model expect 9100 and tm-m30, which are the defaults filled in by
    // the service.
    void eachPrintFindsItsPrinter_data()
    {
        QTest::addColumn<PrinterSettings>("settings");
        QTest::addColumn<QString>("backendIp");   // empty: the caller has none
        QTest::addColumn<QString>("expected");

        QTest::newRow("nothing configured") << PrinterSettings{} << "" << "none";
        QTest::newRow("back-end printer") << PrinterSettings{} << "10.0.0.7" << "network:10.0.0.7:9100:tm-m30";
        // The stored port 9101 must not leak into the back-end printer: the address comes from the
        // caller, and so the port is the default 9100.
        QTest::newRow("back-end printer beats the local one")
            << PrinterSettings{.useBackend = false, .type = "network", .ip = "192.168.1.50", .port = 9101}
            << "10.0.0.7" << "network:10.0.0.7:9100:tm-m30";
        QTest::newRow("local network printer")
            << PrinterSettings{.useBackend = false, .type = "network", .ip = "192.168.1.50", .port = 9101, .model = "tm-m20ii"}
            << "" << "network:192.168.1.50:9101:tm-m20ii";
        // `useBackend` is unset and so counts as on. The local address is complete but is left
        // aside, and since the caller has no back-end address, nothing remains.
        QTest::newRow("local printer, back-end printing on")
            << PrinterSettings{.type = "network", .ip = "192.168.1.50"} << "" << "none";
        QTest::newRow("local printer, empty address")
            << PrinterSettings{.useBackend = false, .type = "network", .ip = "<empty>"} << "" << "none";
        // The leading blank is still there in the expected text: the address is passed on
        // untrimmed.
        QTest::newRow("local printer, address as stored")
            << PrinterSettings{.useBackend = false, .type = "network", .ip = " 192.168.1.50"} << "" << "network: 192.168.1.50:9100:tm-m30";
        QTest::newRow("windows queue chosen and connected")
            << PrinterSettings{.useBackend = false, .type = "usb", .usbSaved = "Kasse", .usbConnected = "Kasse"}
            << "10.0.0.7" << "usb:Kasse";
        // A connection is not enough, its name has to match the saved one. "Bar" is connected,
        // "Kasse" is saved and found by the scan, so the service switches over.
        QTest::newRow("windows queue connected to another queue: the saved one")
            << PrinterSettings{.useBackend = false, .type = "usb", .usbSaved = "Kasse", .usbConnected = "Bar", .queues = {"Bar", "Kasse"}}
            << "" << "usb:Kasse";
        // A saved queue counts even while the back-end flag is on; the next row shows that a
        // connected queue without a saved name does not.
        QTest::newRow("windows queue saved while back-end printing is on")
            << PrinterSettings{.type = "usb", .usbSaved = "Kasse", .queues = {"Kasse"}} << "" << "usb:Kasse";
        QTest::newRow("windows queue, back-end printing on, nothing saved")
            << PrinterSettings{.type = "usb", .usbConnected = "Kasse"} << "10.0.0.7" << "network:10.0.0.7:9100:tm-m30";
        // The scan finds only "Bar", so the reconnect fails. The USB step then gives nothing
        // instead of an error, which lets the search go on to the back-end printer.
        QTest::newRow("windows queue gone: the back-end printer")
            << PrinterSettings{.useBackend = false, .type = "usb", .usbSaved = "Kasse", .queues = {"Bar"}} << "10.0.0.7"
            << "network:10.0.0.7:9100:tm-m30";
        QTest::newRow("windows queue gone and no back-end printer")
            << PrinterSettings{.useBackend = false, .type = "usb", .usbSaved = "Kasse"} << "" << "none";
        QTest::newRow("usb type leaves the local network printer out")
            << PrinterSettings{.useBackend = false, .type = "usb", .ip = "192.168.1.50"} << "" << "none";
        QTest::newRow("bluetooth: only the back-end printer")
            << PrinterSettings{.useBackend = false, .type = "bluetooth", .ip = "192.168.1.50"} << "" << "none";
        // The connection type is compared with its case: "Network" is not "network", so the stored
        // address is not used.
        QTest::newRow("unknown connection text") << PrinterSettings{.useBackend = false, .type = "Network", .ip = "192.168.1.50"}
                                                 << "" << "none";
    }
    void eachPrintFindsItsPrinter()
    {
        QFETCH(PrinterSettings, settings);
        QFETCH(QString, backendIp);
        QFETCH(QString, expected);
        store(settings);
        // The column holds a plain QString, so the empty text stands for a caller without an
        // address and is turned into nullopt here.
        QCOMPARE(choose(backendIp.isEmpty() ? std::nullopt : std::optional<QString>(backendIp)), expected);
    }

    void theBackendPrintersModelAndPortAreReadLikeTheStoredOnes_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("expected");
        QTest::newRow("given") << "tm-t88vii" << 9105 << "10.0.0.7:9105:tm-t88vii";
        // The model text is matched with its case: "TM-T88VII" is unknown and falls back to
        // tm-m30. Port 0 is passed as nullopt below and becomes 9100.
        QTest::newRow("upper case model") << "TM-T88VII" << 0 << "10.0.0.7:9100:tm-m30";
        QTest::newRow("none") << "" << 0 << "10.0.0.7:9100:tm-m30";
    }
    void theBackendPrintersModelAndPortAreReadLikeTheStoredOnes()
    {
        QFETCH(QString, model);
        QFETCH(int, port);
        QFETCH(QString, expected);
        // Nothing is read from the store for a back-end printer: a broken store does not matter.
        prefs().failReads = true;
        const auto net = await(selection()->getNetworkPrinter(QStringLiteral("10.0.0.7"),
                                                              model.isEmpty() ? std::nullopt : std::optional<QString>(model),
                                                              port ? std::optional<int>(port) : std::nullopt));
        QVERIFY(net);
        QCOMPARE(QStringLiteral("%1:%2:%3").arg(net->ipAddress).arg(net->port).arg(printerModelText(net->model)), expected);
    }

    // Without a back-end address the settings have to be read, and a failing read reaches the
    // caller as a failure. That keeps a broken store apart from a till with no printer configured.
    void theTillsOwnPrinterNeedsAReadableStore()
    {
        prefs().failReads = true;
        QVERIFY(failureOf(selection()->getNetworkPrinter()));
        QVERIFY(failureOf(selection()->useBackend()));
        // The local printers never fail: an unreadable store means none.
        QVERIFY(!await(selection()->getUsbIfSelected()));
        QVERIFY(!await(selection()->getBluetoothIfSelected()));
    }

    void aConnectedQueueIsUsedWithoutAScan()
    {
        store({.useBackend = false, .type = "usb", .usbSaved = "Kasse", .usbConnected = "Kasse", .queues = {"Kasse"}});
        // The cast gives both sides the same pointer type, which QCOMPARE needs. Equal pointers
        // show that the connected service itself is handed out.
        QCOMPARE(await(selection()->getUsbIfSelected()), std::static_pointer_cast<UsbPrinterService>(m_usb));
        QCOMPARE(m_usb->scans, 0);
        QVERIFY(m_usb->connects.isEmpty());
    }

    // The settings screen changed or removed the saved queue while the
    // application's service was still connected to the old one: the next
    // print goes to the saved queue, or to no queue at all, never the old one.
    void aQueueThatIsNoLongerSavedIsLeft_data()
    {
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QStringList>("connects");
        QTest::newRow("another queue saved") << "Kasse neu" << "usb:Kasse neu" << QStringList{"Kasse neu"};
        // A null text makes store() leave the key out, as after a removal in the settings.
        QTest::newRow("saved queue removed") << QString() << "none" << QStringList{};
    }
    void aQueueThatIsNoLongerSavedIsLeft()
    {
        QFETCH(QString, saved);
        QFETCH(QString, expected);
        QFETCH(QStringList, connects);
        store({.useBackend = false, .type = "usb", .usbSaved = saved, .usbConnected = "Kasse alt",
               .queues = {"Kasse alt", "Kasse neu"}});
        // connectNow() does not touch the providers, so they are set by hand. Without this, the
        // later check for false in the "removed" row would pass though nothing had been reset.
        c().setState(usbPrinterConnectedProvider, true);
        c().setState(usbPrinterDeviceNameProvider, std::optional<QString>("Kasse alt"));

        QCOMPARE(choose(), expected);
        QCOMPARE(m_usb->connects, connects);
        // The service and both providers must agree after the change; a leftover "Kasse alt" in
        // one of them would show a connection that no longer exists.
        QCOMPARE(m_usb->printerName(), saved.isEmpty() ? std::optional<QString>() : std::optional<QString>(saved));
        QCOMPARE(c().read(usbPrinterConnectedProvider), !saved.isEmpty());
        QCOMPARE(c().read(usbPrinterDeviceNameProvider),
                 saved.isEmpty() ? std::optional<QString>() : std::optional<QString>(saved));
        QVERIFY(f->logged("[PrinterSelection] USB printer Kasse alt is no longer the saved printer, disconnecting"));
    }

    // The reconnect finds the saved queue by its exact name, publishes the
    // connection and switches back-end printing off for good.
    void aSavedQueueIsReconnected()
    {
        // The wrong spelling comes first in the list, so a match that ignored case would pick it.
        // Quotes and $(1) must arrive unchanged. The back-end flag is left unset, so its change to
        // false can be seen.
        store({.type = "usb", .usbSaved = "Kasse 'A' $(1)", .queues = {"kasse 'a' $(1)", "Kasse 'A' $(1)"}});
        QCOMPARE(await(selection()->useBackend()), true);

        const auto usb = await(selection()->getUsbIfSelected());
        QVERIFY(usb);
        QCOMPARE(usb->printerName(), QStringLiteral("Kasse 'A' $(1)"));
        QCOMPARE(m_usb->connects, QStringList{"Kasse 'A' $(1)"});
        QCOMPARE(c().read(usbPrinterConnectedProvider), true);
        QCOMPARE(c().read(usbPrinterDeviceNameProvider), std::optional<QString>("Kasse 'A' $(1)"));
        QCOMPARE(prefs().getBool("use_backend_printer_settings"), false);
        QCOMPARE(await(selection()->useBackend()), false);
        // The order matters: the flag is written after the connect has succeeded, so a failed
        // reconnect cannot switch back-end printing off.
        QCOMPARE(f->logLines.mid(f->logLines.size() - 3),
                 (QStringList{"[PrinterSelection] USB printer not connected, attempting auto-reconnect to: Kasse 'A' $(1)",
                              "[PrinterSelection] ✅ Auto-reconnected to USB printer: Kasse 'A' $(1)",
                              "[PrinterSelection] Set use_backend_printer_settings to false"}));

        // From now on the connected service is handed out at once.
        QCOMPARE(await(selection()->getUsbIfSelected()), usb);
        QCOMPARE(m_usb->scans, 1);
    }

    void aFailedReconnectLeavesEverythingAsItWas_data()
    {
        QTest::addColumn<QStringList>("queues");
        QTest::addColumn<bool>("refuse");
        QTest::addColumn<QString>("logLine");
        // The scan works but lacks the saved name, which ends in an exception that is caught and
        // logged. The next row finds the queue and gets false from the connect, which has its own
        // log line.
        QTest::newRow("queue deleted") << QStringList{"Bar"} << false
                                       << "[PrinterSelection] ❌ Auto-reconnect error: Exception: Saved USB printer not found";
        QTest::newRow("connect refused") << QStringList{"Kasse"} << true << "[PrinterSelection] ❌ Auto-reconnect failed for: Kasse";
    }
    void aFailedReconnectLeavesEverythingAsItWas()
    {
        QFETCH(QStringList, queues);
        QFETCH(bool, refuse);
        QFETCH(QString, logLine);
        store({.useBackend = false, .type = "usb", .usbSaved = "Kasse", .queues = queues});
        m_usb->refuseConnect = refuse;
        QVERIFY(!await(selection()->getUsbIfSelected()));
        QVERIFY2(f->logged(logLine), qPrintable(f->logLines.join('\n')));
        // The saved name has to survive the failure, because the next attempt looks for it.
        QCOMPARE(prefs().getString("usb_printer_device"), QStringLiteral("Kasse"));
        QCOMPARE(c().read(usbPrinterConnectedProvider), false);
        QVERIFY(!m_usb->isConnected());
        // The next print tries again.
        QVERIFY(!await(selection()->getUsbIfSelected()));
        // One scan per attempt: a failed reconnect is not remembered.
        QCOMPARE(m_usb->scans, 2);
    }

    void bluetoothIsNeverChosen()
    {
        QVERIFY(!await(selection()->getSunmiIfSelected()));
        store({.useBackend = false, .type = "bluetooth"});
        QVERIFY(!await(selection()->getBluetoothIfSelected()));
        // With no name saved, the Bluetooth adapter is not touched at all.
        QVERIFY(f->platform.bluetooth().calls.empty());

        // With a saved name it scans and waits two seconds, then still gives none.
        prefs().setString("bluetooth_printer_name", "PT-210");
        // Makes the next read take the name just written instead of a value worked out while none
        // was stored.
        c().invalidate(savedBluetoothPrinterNameProvider);
        bool done = false;
        std::shared_ptr<BluetoothPrinterService> result;
        // The closure outlives the coroutine that refers to it.
        auto run = [&]() -> QCoro::Task<> {
            result = co_await selection()->getBluetoothIfSelected();
            done = true;
        };
        // Started without await(), which would block here: the wait inside ends only when the test
        // moves the fake clock.
        auto task = run();
        // The clock may be moved once the scan is under way. Moved earlier, the two seconds could
        // pass before anything waits for them.
        QTRY_VERIFY(f->logged("[BluetoothPrinter] Scan started"));
        QVERIFY(!done);
        f->platform.clock().advance(2s);
        QTRY_VERIFY(done);
        QVERIFY(!result);
        QCOMPARE(f->platform.bluetooth().calls, std::vector<QString>{"startScan"});
        QVERIFY(f->logged("[PrinterSelection] Bluetooth printer not connected, attempting auto-reconnect to: PT-210"));
        QVERIFY(f->logged("[PrinterSelection] Bluetooth auto-reconnect attempted, check service for connection status"));

        // A scan that fails is logged.
        f->platform.bluetooth().failScan = QStringLiteral("Bluetooth ist aus");
        // await() is enough this time. A failed scan ends the attempt before the two-second wait,
        // so the clock need not move.
        QVERIFY(!await(selection()->getBluetoothIfSelected()));
        QVERIFY(f->logged("[PrinterSelection] ❌ Bluetooth auto-reconnect error: Bluetooth ist aus"));
    }
};


// The .moc include below is needed because a class with Q_OBJECT is defined in a .cpp file: moc's
// code must be compiled where the class is visible.
VPOS_TEST_MAIN(PrinterSelectionTest)
#include "test_printer_selection.moc"
