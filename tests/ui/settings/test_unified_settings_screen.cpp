// The settings screen against the fake back end, a fake network printer, a
// fake ZVT terminal and the recording Windows layer: what is shown from the
// stored settings, what each control stores, the test prints, the drawer
// test, the Windows-queue card and the payments tab (with a scripted Viva
// bridge and SumUp payment software in place of the device's).
#include "core/providers/device_settings_provider.h"
#include "core/providers/payment_provider.h"
#include "core/services/payment/payment_provider_registry.h"
#include "core/services/payment/sumup_service.h"
#include "core/providers/printer_provider.h"
#include "core/routing/routes.h"
#include "core/services/printing/printer_transport.h"
#include "features/settings/models/settings_logic.h"
#include "features/settings/presentation/printer_settings_tab.h"
#include "features/settings/presentation/unified_settings_screen.h"
#include "features/settings/widgets/settings_widgets.h"
#include "shared/routing/app_router.h"
#include "shared/theme/shown_text.h"
#include "shared/widgets/material_button.h"
#include "shared/widgets/material_text_field.h"
#include "shared/widgets/snackbar_utils.h"

#include "escpos_decoder.h"
#include "fake_printer.h"
#include "fake_zvt_terminal.h"
#include "ui/ui_fixture.h"

#include <QCoroSignal>

#include <QComboBox>
#include <QLabel>
#include <QtTest>
#include "test_main.h"

using namespace vpos;
using namespace vpos::test;

namespace {

// The text of the toast or snack bar as it reads on screen ("" when none).
QString message(VaskorinePosApp& app)
{
    // A toast's label is looked for first, then a snack bar's. A bar with neither label falls back
    // to its own text, so callers need not know which kind is showing.
    SnackBarWidget* bar = SnackBarHost::of(&app)->current();
    if (!bar)
        return {};
    for (const char* name : {"toastMessage", "snackBarText"})
        if (auto* label = bar->findChild<QLabel*>(QLatin1String(name)))
            return label->text();
    return bar->text();
}

// One ZVT vendor's answer in the back end's form. The inactive default answer passes an empty host
// and port 0, which is fine because an inactive vendor gets no row.
Json zvtSettings(const QString& host, int port, bool active = true)
{
    return Json{{"isActive", active}, {"host", host.toStdString()}, {"port", port}, {"password", "000000"}};
}

// Viva's bridge on a device that has one: initialises, answers every sale
// with `answer` and records the sales. With `held` a sale waits for release().
class ScriptedVivaChannel final : public QObject, public VivaChannel {
    Q_OBJECT
public:
    bool isSupported() const override { return true; }
    QCoro::Task<QVariant> invokeMethod(QString method, ChannelArguments arguments) override
    {
        // Other calls, such as initialising, get an empty answer and are not recorded, so the size
        // of the list is the number of sales.
        if (method != QLatin1String("startSale"))
            co_return QVariant();
        // Recorded before any waiting, so a test can see that a held sale has begun.
        sales << arguments;
        // The flag is read once per sale, so it must be set before the sale starts. A release()
        // sent before the coroutine waits here is lost, because a signal is not remembered.
        if (held)
            co_await qCoro(this, &ScriptedVivaChannel::released);
        // Read only when the sale ends, so a held sale returns whatever the answer is at its
        // release.
        co_return answer;
    }
    void release() { Q_EMIT released(); }
    // Looks in the latest sale, so at least one must have been recorded: last() on an empty list
    // is invalid. An absent key gives an invalid QVariant, which converts to 0, false or an empty
    // string.
    QVariant argument(const QString& key) const
    {
        for (const auto& [k, value] : sales.last())
            if (k == key)
                return value;
        return {};
    }

    // The default is a success without a transaction code; tests that check the shown result
    // replace it.
    QVariantMap answer{{QStringLiteral("status"), QStringLiteral("success")}};
    bool held = false;
    QList<ChannelArguments> sales;

Q_SIGNALS:
    void released();
};

// The SumUp payment software on a phone: signs in and out as it is told.
class SignInSumUp final : public SumUpBridge {
public:
    // Claims that the software is there, unlike the desktop's own bridge, which
    // sumUpOnTheDesktopStaysSignedOut uses by leaving out the override.
    bool isPresent() const override { return true; }
    QCoro::Task<> setUp() override { co_return; }
    QCoro::Task<LoginAnswer> login() override
    {
        // The flag is the whole state of this bridge: login() sets it, logout() clears it and
        // isLoggedIn() reports it. A tab that asks again after signing in therefore sees the
        // change.
        signedIn = true;
        co_return LoginAnswer{true, std::nullopt};
    }
    QCoro::Task<> logout() override
    {
        signedIn = false;
        co_return;
    }
    QCoro::Task<std::optional<bool>> isLoggedIn() override { co_return signedIn; }
    // Pays nothing and returns a default answer; the tests here use this bridge just for signing
    // in and out.
    QCoro::Task<CheckoutAnswer> checkout(QString, QString, double) override { co_return CheckoutAnswer{}; }
    bool signedIn = false;
};

}  // namespace

// Each test prepares stored preferences, back-end routes and provider overrides first, then calls
// open() or openPayments(), because the app starts there and the screen reads them as it opens.
// Controls are found by object name. Results are read back through pref(), the message on screen,
// the fake devices and the providers.
class UnifiedSettingsScreenTest : public QObject {
    Q_OBJECT

    std::unique_ptr<UiFixture> f;

    UnifiedSettingsScreen* open(QSize size = QSize(1280, 800))
    {
        // The branch and staff ids given here have to match those used for signing in below.
        f->setUser(Json::array({UiFixture::branch("wien", "Wien")}));
        f->setStaff("wien", Json::array({UiFixture::member("/staff/2", "Max", "Mustermann")}));
        f->start(size);
        f->signInTo(QStringLiteral("/branch/wien"), QStringLiteral("/staff/2"));
        // The sign-in's last steps land first (they rebuild the router).
        QTest::qWait(300);
        // Pushed on top of the current page, so that a test can leave the settings with pop() and
        // open them again.
        f->router()->push(routes::settings());
        f->waitForLocation(QStringLiteral("/settings"));
        // Gives nullptr if another kind of page is on top. Most tests ignore the result and find
        // their widgets through the fixture.
        auto* screen = qobject_cast<UnifiedSettingsScreen*>(f->page());
        return screen;
    }
    // Waits for the message, moving the fake clock on meanwhile (a Windows
    // queue's job waits a moment before it removes its file).
    void waitForMessage(const QString& text)
    {
        // The text must match exactly and in full. Tests that know just a part of the message,
        // such as the desktop's Viva answer, poll for themselves.
        waitFor(
            [&] {
                // Each poll adds 20 ms to the fake clock before it compares. Without this, work
                // that waits on that clock would not get on and its message would not appear.
                f->platform.clock().advance(std::chrono::milliseconds(20));
                return message(f->app()) == text;
            },
            QStringLiteral("the message \"%1\"").arg(text));
        // Every character on screen has a glyph: a leading sign is the bar's icon, never a box.
        for (QLabel* label : SnackBarHost::of(&f->app())->current()->findChildren<QLabel*>())
            QVERIFY2(label->text().isEmpty() || canShowText(label->text(), label->font()), qPrintable(label->text()));
    }
    // A stored value as text ("" when absent).
    QString pref(const char* key)
    {
        // Tries bool, then int, then string, so that a test can compare any stored setting as
        // text: a stored true gives "true" and pin index 1 gives "1". An absent key and an empty
        // string look the same here; use contains() where the difference matters.
        const auto& p = f->platform.preferences();
        const QString k = QString::fromLatin1(key);
        if (const auto b = p.getBool(k))
            return *b ? QStringLiteral("true") : QStringLiteral("false");
        if (const auto i = p.getInt(k))
            return QString::number(*i);
        return p.getString(k).value_or(QString());
    }
    void typeInto(const QString& field, const QString& text)
    {
        // The field is emptied explicitly and then typed into key by key. Unlike setText(), key
        // presses also emit textEdited, as a cashier's typing does.
        auto* edit = f->find<MaterialTextField>(field)->lineEdit();
        edit->selectAll();
        edit->clear();
        QTest::keyClicks(edit, text);
    }
    void chooseLocalNetwork(const QString& ip, const QString& port)
    {
        // Has to run before open(), which reads these keys. A port that is not a number would be
        // stored as 0, because toInt() gives 0 on failure.
        auto& prefs = f->platform.preferences();
        // Branch printing is on by default, so it is switched off here for the local printer to be
        // the one in use.
        prefs.setBool("use_backend_printer_settings", false);
        prefs.setString("printer_connection_type", "network");
        prefs.setString("printer_ip", ip);
        prefs.setInt("printer_port", port.toInt());
    }

    // The back end's payment providers: Viva's and SumUp's settings (none:
    // 404) and each ZVT vendor's answer.
    void paymentProviders(std::optional<Json> viva, std::optional<Json> sumUp,
                          std::function<backend::Response(const QString& vendor)> zvt = {})
    {
        // Without settings the provider answers 404, which is a different case from settings whose
        // isActive is false. withoutActiveProvidersTheTabSaysSo covers both.
        f->backend.route("GET", QStringLiteral("/api/viva/settings"),
                         viva ? backend::Response::json(*viva) : backend::Response::error(404, QStringLiteral("keine")));
        f->backend.route("GET", QStringLiteral("/api/sumup/settings"),
                         sumUp ? backend::Response::json(*sumUp) : backend::Response::error(404, QStringLiteral("keine")));
        // The handler keeps its own copy of zvt, since it runs long after this function has
        // returned. Whatever zvt itself refers to, such as a fake terminal, must live as long as
        // the app does.
        f->backend.route("GET", QStringLiteral("/api/zvt/settings"), [zvt](const backend::Request& r) {
            if (zvt)
                return zvt(r.queryValue(QStringLiteral("vendor")));
            // Without a handler each vendor is answered as inactive, so tests for Viva or SumUp
            // see no ZVT card.
            return backend::Response::json(zvtSettings(QString(), 0, false));
        });
    }
    void openPayments()
    {
        open();
        f->tap(QStringLiteral("settingsTab-Zahlungen"));
        // The cards follow from the providers' answers. Until the check is over, a missing card
        // proves nothing, so tests may assert that one is absent only after this wait.
        waitFor([&] { return !f->shown(QStringLiteral("paymentsProgress")); }, QStringLiteral("the activity check"));
    }
    QString text(const char* label) { return f->find<QLabel>(QString::fromLatin1(label))->text(); }
    void savePayments(const QString& name)
    {
        // Lets the layout come to rest before the first picture. The light theme is restored at
        // the end because tests go on using the screen after saving.
        f->harness().settle(50);
        f->harness().save(name + QStringLiteral("_light"));
        f->setDark(true);
        f->harness().save(name + QStringLiteral("_dark"));
        f->setDark(false);
    }

private Q_SLOTS:
    void init()
    {
        f = std::make_unique<UiFixture>();
        // Reached without an object, so what it holds is not replaced along with the fixture.
        // Clearing it keeps one test's unreachable printer from affecting the next.
        printing::PrinterAvailability::clear();
    }
    void cleanup() { f.reset(); }

    void theSettingsOpenWithTheirDefaults()
    {
        // No preference is stored before opening, so the values below are the screen's own
        // defaults.
        open();
        f->tap(QStringLiteral("settingsTab-Drucker"));
        QCOMPARE(f->find<MaterialTextField>(QStringLiteral("printerIpField"))->text(), QStringLiteral("192.168.1.11"));
        QCOMPARE(f->find<MaterialTextField>(QStringLiteral("printerPortField"))->text(), QStringLiteral("9100"));
        QVERIFY(f->find<SwitchRow>(QStringLiteral("useBackendSwitch"))->isChecked());
        // The branch has no printer: the orange notice.
        f->waitForShown(QStringLiteral("backendNotice"));
        QCOMPARE(f->find<InfoTile>(QStringLiteral("backendNotice"))->title(), QStringLiteral("Im Standort ist kein Drucker hinterlegt"));
        f->harness().settle(50);
        f->harness().save(QStringLiteral("settings_printer_backend_light"));
    }

    void theStoredSettingsAreReadAndEachChoiceIsStored()
    {
        // Port 515 differs from the default 9100, so seeing it in the field proves that the stored
        // settings were read.
        chooseLocalNetwork(QString(), QStringLiteral("515"));
        f->platform.preferences().setString("printer_ip", "");
        open(QSize(1280, 1500));
        // The stored values arrive after the page is shown. Waiting for the port first matters for
        // the address check below: before loading, the example address would be there anyway.
        waitFor([&] { return f->find<MaterialTextField>(QStringLiteral("printerPortField"))->text() == "515"; }, "the saved port");
        // An empty saved address keeps the field's example.
        QCOMPARE(f->find<MaterialTextField>(QStringLiteral("printerIpField"))->text(), QStringLiteral("192.168.1.11"));
        QVERIFY(!f->find<SwitchRow>(QStringLiteral("useBackendSwitch"))->isChecked());
        f->waitForShown(QStringLiteral("networkPrinterCard"));

        // The switch is on by default, so one click must store false.
        QTest::mouseClick(f->find<SwitchRow>(QStringLiteral("kitchenBarSwitch")), Qt::LeftButton);
        waitFor([&] { return pref("local_printer_handles_kitchen_bar") == "false"; }, "kitchen and bar stored");
        QTest::mouseClick(f->find<SwitchRow>(QStringLiteral("drawerSwitch")), Qt::LeftButton);
        // The pin choice appears once the drawer is switched on, so it must be awaited before it
        // can be tapped.
        f->waitForShown(QStringLiteral("drawerPin5"));
        QCOMPARE(pref("cash_drawer_enabled"), QStringLiteral("true"));
        f->tap(QStringLiteral("drawerPin5"));
        // Pin 5 is stored as 1, the index of the choice and not the pin's own number.
        waitFor([&] { return pref("cash_drawer_pin") == "1"; }, "pin 5 stored");
        auto* model = f->find<QComboBox>(QStringLiteral("printerModelCombo"));
        // Emits the combo box's signal for a choice made by the user without opening its list.
        // setCurrentIndex() would not do, since it does not emit activated. Index 1 is the
        // TM-M20II.
        QVERIFY(QMetaObject::invokeMethod(model, "activated", Q_ARG(int, 1)));
        waitForMessage(QStringLiteral("Drucker-Modell: TM-M20II"));
        QCOMPARE(pref("printer_model"), QStringLiteral("tm-m20ii"));
        f->harness().save(QStringLiteral("settings_printer_network_light"));
        f->setDark(true);
        f->harness().save(QStringLiteral("settings_printer_network_dark"));
        f->setDark(false);

        // The providers were invalidated: what the till reads now is the new value.
        auto& c = f->container();
        // A provider that still held its earlier result would give the old pin here, even though
        // the preference is already right.
        QCOMPARE(QCoro::waitFor(c.future(cashDrawerPinProvider)), 1);
        QCOMPARE(QCoro::waitFor(c.future(printerModelProvider)), PrinterModel::tmM20II);

        // Read back on the next opening.
        f->router()->pop();
        // Opens a new page, so the checks below can pass only if the choices were loaded from the
        // store and not kept in the old widgets.
        f->router()->push(routes::settings());
        f->waitForLocation(QStringLiteral("/settings"));
        f->waitForShown(QStringLiteral("drawerPin5"));
        QCOMPARE(f->find<QComboBox>(QStringLiteral("printerModelCombo"))->currentText(), QStringLiteral("TM-M20II"));
        QVERIFY(!f->find<SwitchRow>(QStringLiteral("kitchenBarSwitch"))->isChecked());
        QCOMPARE(QCoro::waitFor(f->container().future(cashDrawerPinProvider)), 1);
    }

    void savingChecksAddressAndPort_data()
    {
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("savedPort");   // 0: nothing saved
        // Blanks alone count as no address, so the message asks for one and does not complain
        // about the port, which is valid in this row.
        QTest::newRow("only blanks") << "   " << "9100" << "Bitte Drucker-IP eingeben" << 0;
        // The four numeric rows stand on both sides of each limit: 0 and 65536 are refused, 1 and
        // 65535 are saved.
        QTest::newRow("port 0") << "10.0.0.5" << "0" << "Ungültiger Port (1-65535)" << 0;
        QTest::newRow("port 65536") << "10.0.0.5" << "65536" << "Ungültiger Port (1-65535)" << 0;
        // Letters make the whole port invalid; it is not cut down to the digits in front, 91.
        QTest::newRow("letters") << "10.0.0.5" << "91a0" << "Ungültiger Port (1-65535)" << 0;
        // The address is typed with blanks around it but must be stored without them, as the check
        // on printer_ip shows.
        QTest::newRow("port 1") << " 10.0.0.5 " << "1" << "Drucker-Konfiguration gespeichert" << 1;
        QTest::newRow("port 65535") << "10.0.0.5" << "65535" << "Drucker-Konfiguration gespeichert" << 65535;
    }
    void savingChecksAddressAndPort()
    {
        QFETCH(QString, ip);
        QFETCH(QString, port);
        QFETCH(QString, message);
        QFETCH(int, savedPort);
        // The address stored beforehand differs from the one in the table, so a refused save can
        // be told from one that went through.
        chooseLocalNetwork(QStringLiteral("10.9.9.9"), QStringLiteral("9100"));
        open(QSize(1280, 1300));
        f->waitForShown(QStringLiteral("networkSave"));
        typeInto(QStringLiteral("printerIpField"), ip);
        typeInto(QStringLiteral("printerPortField"), port);
        f->tap(QStringLiteral("networkSave"));
        waitForMessage(message);
        // 0 can mean "nothing saved" because it is not a valid port. For example, the row with
        // port 1 goes through the saved branch and the row with port 0 through the other.
        if (savedPort) {
            QCOMPARE(pref("printer_ip"), QStringLiteral("10.0.0.5"));
            QCOMPARE(pref("printer_port"), QString::number(savedPort));
            QCOMPARE(pref("printer_connection_type"), QStringLiteral("network"));
            // The provider must deliver the new address as well, so that the next print goes there
            // without a restart.
            QCOMPARE(QCoro::waitFor(f->container().future(printerIpProvider)), std::optional<QString>("10.0.0.5"));
        } else {
            // A refused save leaves the earlier address in the store, although the field on screen
            // already shows something else.
            QCOMPARE(pref("printer_ip"), QStringLiteral("10.9.9.9"));
        }
    }

    void theTestPrintAndTheDrawerReachThePrinter()
    {
        // Created before the preferences are written, because its address and port are known only
        // from the running printer.
        FakeNetworkPrinter printer;
        chooseLocalNetwork(printer.address(), QString::number(printer.port()));
        f->platform.preferences().setBool("cash_drawer_enabled", true);
        f->platform.preferences().setInt("cash_drawer_pin", 1);
        open(QSize(1280, 1500));
        f->waitForShown(QStringLiteral("drawerTest"));
        // The test print uses what the field contains, so a tap before the saved address has
        // loaded would go to the example address.
        waitFor([&] { return f->find<MaterialTextField>(QStringLiteral("printerIpField"))->text() == printer.address(); },
                "the saved address");
        f->tap(QStringLiteral("networkTestPrint"));
        waitForMessage(QStringLiteral("Test-Druck erfolgreich (Lokal)"));
        // The message comes from the app and the job from the printer's side, so the arrival of
        // the job is awaited separately.
        QVERIFY(printer.waitForJobs(1));
        // The receipt is compared by its decoded texts, so its layout and control codes can change
        // without breaking this test.
        const QString text = decodeEscPos(printer.lastJob()).texts().join(QLatin1Char('\n'));
        // 37,30 and 4,03 are the total and tax of the demo receipt, whose calculation
        // theDemoReceiptAddsUp checks by itself.
        for (const char* expected : {"VASKORINE POS", "Wiener Schnitzel", "Pommes Frites", "Ketchup", "0000-TEST", "37,30", "4,03"})
            QVERIFY2(text.contains(QString::fromUtf8(expected)), expected);

        f->tap(QStringLiteral("drawerTest"));
        waitForMessage(QStringLiteral("Kassenlade geöffnet"));
        // Jobs are counted over the whole test: the receipt was the first, so the drawer makes
        // two.
        QVERIFY(printer.waitForJobs(2));
        // The complete job is compared, so the drawer test must send these five bytes and nothing
        // more, without any receipt text.
        QCOMPARE(printer.lastJob().toHex(), QByteArray("1b700119fa"));
    }

    void aPrinterThatIsNotThereIsReported()
    {
        // The refusing printer still has an address and port, so connecting fails at the network
        // and not at the input check.
        FakeNetworkPrinter printer(FakeNetworkPrinter::Mode::refuse);
        chooseLocalNetwork(printer.address(), QString::number(printer.port()));
        f->platform.preferences().setBool("cash_drawer_enabled", true);
        open(QSize(1280, 1500));
        f->waitForShown(QStringLiteral("networkTestPrint"));
        waitFor([&] { return f->find<MaterialTextField>(QStringLiteral("printerPortField"))->text() == QString::number(printer.port()); },
                "the saved port");
        // The receipt and the drawer fail with messages of their own, so both are tried against
        // the same printer.
        f->tap(QStringLiteral("networkTestPrint"));
        waitForMessage(QStringLiteral("Druckfehler (Lokal) — Verbindung prüfen"));
        f->tap(QStringLiteral("drawerTest"));
        waitForMessage(QStringLiteral("Kassenlade konnte nicht geöffnet werden"));
        // An address of only blanks: no printer, no test.
        typeInto(QStringLiteral("printerIpField"), QStringLiteral("  "));
        // The new text is not saved first. The store still has the printer's address, and the
        // message therefore shows that the field's content is what counts.
        f->tap(QStringLiteral("networkTestPrint"));
        waitForMessage(QStringLiteral("Bitte Drucker-IP eingeben"));
    }

    void theBranchPrinterIsShownAndTested()
    {
        FakeNetworkPrinter printer;
        // Registered before open(), because the branch is loaded as the app signs in and shows its
        // settings. The port is sent as a real number.
        f->backend.route("GET", QStringLiteral("/api/pos/branch/*"),
                         backend::Response::json(Json{{"name", "Wien Zentrum"},
                                                      {"printer", {{"name", "Theke"},
                                                                   {"ipAddress", printer.address().toStdString()},
                                                                   {"port", double(printer.port())}}}}));
        open();
        f->waitForShown(QStringLiteral("backendTestPrint"));
        // Collects the labels anew at each call, so it does not keep pointers to labels that may
        // since have been rebuilt.
        auto texts = [&] {
            QStringList all;
            for (QLabel* l : f->find(QStringLiteral("backendPrinterFrame"))->findChildren<QLabel*>())
                all << l->text();
            return all;
        };
        QVERIFY(texts().contains(QStringLiteral("Backend-Drucker (Wien Zentrum)")));
        QVERIFY(texts().contains(QString::number(printer.port())));
        // The branch's answer names no printer model, so the label shows the default and marks it
        // as such.
        QVERIFY(texts().contains(QStringLiteral("TM-M30 (Default)")));
        f->harness().save(QStringLiteral("settings_printer_branch_light"));
        f->setDark(true);
        f->harness().save(QStringLiteral("settings_printer_branch_dark"));
        f->setDark(false);
        f->tap(QStringLiteral("backendTestPrint"));
        // Checked straight after the tap, while the print is still running: the other test button
        // has to be locked as well, not just the one that was tapped.
        QVERIFY(!f->find<MaterialButton>(QStringLiteral("networkTestPrint"))->isEnabled());
        // While it prints: "Drucke…" beside a small spinner.
        auto* test = f->find<MaterialButton>(QStringLiteral("backendTestPrint"));
        QCOMPARE(test->text(), QStringLiteral("Drucke…"));
        QVERIFY(test->isWorking() && !test->isEnabled());
        f->harness().save(QStringLiteral("settings_printer_branch_printing_light"));
        waitForMessage(QStringLiteral("Test-Druck erfolgreich (Standort)"));
        QVERIFY(printer.waitForJobs(1));
        // The same button object is used before and after, so it must survive the print and come
        // back enabled with its spinner gone.
        QVERIFY(test->isEnabled() && !test->isWorking());
    }

    // The branch printer's port as the back end wrote it: a whole number is
    // shown whole, and one beyond any port is shown as sent and never wraps
    // round into a port that a test print would go to.
    void theBranchPrintersPortIsShownAsSent_data()
    {
        QTest::addColumn<double>("port");   // 0: the fake printer's port, sent as a real number
        QTest::addColumn<QString>("shown");  // empty: the fake printer's port
        QTest::addColumn<QString>("result");
        // The real port is not known until the fake printer runs, so the table can only hold 0 in
        // its place; the test fills in both the number and the expected text.
        QTest::newRow("a whole real number") << 0.0 << QString() << "Test-Druck erfolgreich (Standort)";
        // The low 16 bits of 1000000000000 are 4096, so cutting the number down to 16 bits would
        // yield a usable port. It must be shown in full, not as 1e+12, and the print must fail.
        QTest::newRow("far beyond a port") << 1e12 << "1000000000000" << "Druckfehler (Standort) — Verbindung prüfen";
        // This is minus 2 to the power of 32, whose low 32 bits are all zero. Cut down to an int
        // it would read 0, so both the sign and the size must be kept.
        QTest::newRow("far below a port") << -4294967296.0 << "-4294967296" << "Druckfehler (Standort) — Verbindung prüfen";
    }
    void theBranchPrintersPortIsShownAsSent()
    {
        QFETCH(double, port);
        QFETCH(QString, shown);
        QFETCH(QString, result);
        FakeNetworkPrinter printer;
        // QFETCH makes ordinary local variables, so they can be replaced here before the route is
        // built from them.
        if (port == 0.0) {
            port = double(printer.port());
            shown = QString::number(printer.port());
        }
        f->backend.route("GET", QStringLiteral("/api/pos/branch/*"),
                         backend::Response::json(Json{{"name", "Wien"},
                                                      {"printer", {{"ipAddress", printer.address().toStdString()},
                                                                   {"port", port}}}}));
        open();
        f->waitForShown(QStringLiteral("backendTestPrint"));
        QStringList texts;
        for (QLabel* l : f->find(QStringLiteral("backendPrinterFrame"))->findChildren<QLabel*>())
            texts << l->text();
        // On failure the message lists every label in the frame, separated by bars, which shows
        // what the port was turned into.
        QVERIFY2(texts.contains(shown), qPrintable(texts.join(QLatin1Char('|'))));
        f->tap(QStringLiteral("backendTestPrint"));
        // The fake printer is listening in all three rows, so a failure in the last two is due to
        // the port alone.
        waitForMessage(result);
    }

    // The tab's own Windows-queue service, through the recording Windows layer.
    void theSavedQueueIsReconnectedAndForgotten()
    {
        // Stands in for the processes the service starts, so no real printer queue of the machine
        // is involved.
        auto& runner = f->platform.processRunner();
        runner.handler = [](const platform::RecordingProcessRunner::Call& call) {
            platform::ProcessResult r;
            // Only the command that lists the queues gets an answer with content; other calls get
            // a default result. The script is expected as the last argument, so the list of
            // arguments must not be empty.
            if (call.arguments.last().contains(QStringLiteral("Get-Printer | Select-Object")))
                r.standardOutput = QStringLiteral(R"([{"Name":"Bon 'Theke'","PortName":"USB001","DriverName":"EPSON TM-m30"},
                                                      {"Name":"Küche","PortName":"USB002","DriverName":""}])");
            return r;
        };
        // use_backend_printer_settings is left unset, which means on. The check further down can
        // then show that reconnecting the queue switched it off.
        auto& prefs = f->platform.preferences();
        prefs.setString("printer_connection_type", "usb");
        // The apostrophes in the name must come through the scan, the store and the spooler
        // unchanged.
        prefs.setString("usb_printer_device", "Bon 'Theke'");
        open(QSize(1280, 1100));
        f->waitForShown(QStringLiteral("usbConnectedName"));
        QCOMPARE(f->find<QLabel>(QStringLiteral("usbConnectedName"))->text(), QStringLiteral("Bon 'Theke'"));
        // Back-end printing went off, and the cashier is told so.
        QVERIFY(!f->find<SwitchRow>(QStringLiteral("useBackendSwitch"))->isChecked());
        QCOMPARE(pref("use_backend_printer_settings"), QStringLiteral("false"));
        // Only part of the notice is compared, and the wait does not need the fake clock to move.
        waitFor([&] { return message(f->app()).contains(QStringLiteral("nicht mehr auf dem Standort-Drucker")); }, "the notice");
        // The till reads its queue from this provider, so it has to hold the name as well as the
        // preference.
        QCOMPARE(f->container().read(usbPrinterDeviceNameProvider), std::optional<QString>("Bon 'Theke'"));
        f->harness().save(QStringLiteral("settings_printer_usb_light"));

        f->tap(QStringLiteral("usbTestPrint"));
        waitForMessage(QStringLiteral("USB Test-Druck erfolgreich!"));
        // The job must go to the queue under its exact name, which the spooler records as UTF-16.
        QCOMPARE(f->platform.rawSpooler().jobs.back().printerName, std::u16string(u"Bon 'Theke'"));

        f->tap(QStringLiteral("usbDisconnect"));
        waitForMessage(QStringLiteral("USB Drucker getrennt"));
        // The key must be gone altogether. pref() would not do here, because it also gives "" for
        // a key that is stored empty.
        QVERIFY(!f->platform.preferences().contains(QStringLiteral("usb_printer_device")));
        f->waitForShown(QStringLiteral("usbConnect"));
        // Once disconnected, the card lists what the scan found: the two queues of the scripted
        // answer, one tile each.
        QCOMPARE(int(f->page()->findChildren<QWidget*>(QStringLiteral("usbDeviceTile")).size()), 2);
        f->setDark(true);
        f->harness().save(QStringLiteral("settings_printer_usb_list_dark"));
        f->setDark(false);

        // "Verbinden" saves the queue as the till's printer.
        f->tap(QStringLiteral("usbConnect"));
        // The first queue of the list is the one connected, so the stored values below must again
        // be those from the start of the test.
        waitForMessage(QStringLiteral("Verbunden mit Bon 'Theke'"));
        QCOMPARE(pref("usb_printer_device"), QStringLiteral("Bon 'Theke'"));
        QCOMPARE(pref("printer_connection_type"), QStringLiteral("usb"));
    }

    void aSavedQueueInAnotherCaseIsNotReconnected()
    {
        // Here each call gets the same answer: a single JSON object and not an array, which is how
        // PowerShell writes a list of one.
        f->platform.processRunner().handler = [](const platform::RecordingProcessRunner::Call&) {
            platform::ProcessResult r;
            r.standardOutput = QStringLiteral(R"({"Name":"BON","PortName":"USB001","DriverName":"x"})");
            return r;
        };
        auto& prefs = f->platform.preferences();
        prefs.setBool("use_backend_printer_settings", false);
        prefs.setString("printer_connection_type", "usb");
        // Differs from the scanned "BON" in case alone, so a comparison that ignores case would
        // connect it.
        prefs.setString("usb_printer_device", "Bon");
        open();
        // The offer to connect appears once the scan's result is on screen, so the checks below do
        // not run too early.
        f->waitForShown(QStringLiteral("usbConnect"));
        // The log line shows that the saved name was looked for and not found; a hidden label by
        // itself could also mean that nobody had looked.
        waitFor([&] { return f->logLines().contains(QStringLiteral("[Settings] Saved USB printer \"Bon\" not found in scan results")); },
                "the not-found line");
        // find() must return the label, so it exists on the page even now and is merely hidden.
        QVERIFY(!f->find(QStringLiteral("usbConnectedName"))->isVisible());
    }

    void theDeviceTabStoresItsSwitches()
    {
        open();
        f->tap(QStringLiteral("settingsTab-Gerät"));
        f->waitForShown(QStringLiteral("lockAfterCheckoutSwitch"));
        QCOMPARE(f->find<QLabel>(QStringLiteral("serverAddress"))->text(), f->backend.baseUrl());
        // Nothing is awaited after the click: the switch and the stored value must both have
        // changed by the time it returns.
        QTest::mouseClick(f->find<SwitchRow>(QStringLiteral("lockAfterCheckoutSwitch")), Qt::LeftButton);
        QVERIFY(f->find<SwitchRow>(QStringLiteral("lockAfterCheckoutSwitch"))->isChecked());
        QCOMPARE(pref("device_lock_after_checkout"), QStringLiteral("true"));
        f->harness().save(QStringLiteral("settings_device_light"));
        f->setDark(true);
        f->harness().save(QStringLiteral("settings_device_dark"));
    }

    void thePaymentsTabShowsActiveTerminalsAndTestsThem()
    {
        FakeZvtTerminal terminal;
        // The terminal must be listening before the app starts, because its port goes into the
        // vendor's settings.
        QVERIFY(terminal.listen());
        // One vendor is active, one fails with 503 and the rest are inactive. An error from one
        // must not take the working vendor's row away.
        paymentProviders(std::nullopt, std::nullopt, [&](const QString& vendor) {
            if (vendor == QLatin1String("hobex"))
                return backend::Response::json(zvtSettings(terminal.host(), terminal.port()));
            if (vendor == QLatin1String("global-payments"))
                return backend::Response::error(503, QStringLiteral("nicht erreichbar"));
            // Has a host and a port but is inactive, so it shows that the isActive flag decides
            // and not the presence of an address.
            return backend::Response::json(zvtSettings(QStringLiteral("10.0.0.9"), 20007, false));
        });
        openPayments();
        f->waitForShown(QStringLiteral("zvtTest"));
        // Three vendors are asked and one row remains.
        QCOMPARE(int(f->page()->findChildren<QWidget*>(QStringLiteral("zvtRow")).size()), 1);
        QCOMPARE(f->find<QLabel>(QStringLiteral("zvtName"))->text(), QStringLiteral("hobex (ZVT)"));
        QCOMPARE(f->find<QLabel>(QStringLiteral("zvtAddress"))->text(), terminal.host() + ":" + QString::number(terminal.port()));
        QVERIFY(!f->shown(QStringLiteral("vivaCard")));
        QVERIFY(!f->shown(QStringLiteral("sumUpCard")));
        QVERIFY(!f->shown(QStringLiteral("noPaymentProvider")));
        savePayments(QStringLiteral("settings_payments"));

        f->tap(QStringLiteral("zvtTest"));
        // One sale at a time on a terminal.
        QVERIFY(!f->find<MaterialButton>(QStringLiteral("zvtTest"))->isEnabled());
        // The terminal's default script approves the sale. The second sale, below, gets its own
        // script in which an abort follows the acknowledgement.
        waitForMessage(QStringLiteral("hobex (ZVT): erfolgreich"));
        QVERIFY(f->find<MaterialButton>(QStringLiteral("zvtTest"))->isEnabled());

        // Cancelled on the terminal: red, the terminal's name and its message.
        terminal.onAuthorisation({FakeZvtTerminal::ack(), FakeZvtTerminal::abort(0x6C)});
        f->tap(QStringLiteral("zvtTest"));
        waitForMessage(QStringLiteral("hobex (ZVT): Zahlung am Terminal abgebrochen"));
        // The colour is compared too, since the text alone does not tell an error from a success.
        QCOMPARE(SnackBarHost::of(&f->app())->current()->bar().background, std::optional<QColor>(InfoTile::red()));
    }

    void withoutActiveProvidersTheTabSaysSo_data()
    {
        QTest::addColumn<bool>("sumUpAnswers");
        QTest::newRow("all inactive") << true;
        QTest::newRow("SumUp and Viva unreachable") << false;
    }
    void withoutActiveProvidersTheTabSaysSo()
    {
        QFETCH(bool, sumUpAnswers);
        // These settings are otherwise usable, with a merchant, so being inactive is the one
        // reason for the missing card.
        const Json inactive{{"isActive", false}, {"merchantId", "m-1"}};
        if (sumUpAnswers)
            paymentProviders(inactive, Json{{"id", "/sumup/1"}, {"isActive", false}});
        else
            paymentProviders(std::nullopt, std::nullopt);
        openPayments();
        // The notice must be the same whether the providers answer as inactive or cannot be
        // reached at all.
        f->waitForShown(QStringLiteral("noPaymentProvider"));
        for (const char* card : {"vivaCard", "zvtCard", "sumUpCard"})
            QVERIFY2(!f->shown(QString::fromLatin1(card)), card);
        // Every provider asked, afresh: Viva, the three terminals and SumUp.
        QCOMPARE(int(f->backend.requestsTo(QStringLiteral("/api/viva/settings")).size()), 1);
        // One request for each of the three vendors, against a single one for Viva and for SumUp.
        // A second round of questions would raise these counts and fail the test.
        QCOMPARE(int(f->backend.requestsTo(QStringLiteral("/api/zvt/settings")).size()), 3);
        QCOMPARE(int(f->backend.requestsTo(QStringLiteral("/api/sumup/settings")).size()), 1);
        savePayments(QStringLiteral("settings_payments_none"));
    }

    void theVivaCardShowsItsSettings_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("terminal");
        QTest::addColumn<QString>("tapToPay");
        // Both terminal ids are given, and the terminal's own id wins over the source terminal's.
        QTest::newRow("terminal, Tap to Pay")
            << QByteArray(R"({"isActive":true,"terminalId":"VT-4711","sourceTerminalId":"S-2","mode":"demo","tapToPayEnabled":true})")
            << "demo" << "VT-4711" << "aktiviert";
        // An empty id is treated like a missing one and the source terminal steps in. The mode is
        // left out, which must read as production.
        QTest::newRow("empty terminal id: the source terminal")
            << QByteArray(R"({"isActive":true,"terminalId":"","sourceTerminalId":"S-2","tapToPayEnabled":false})")
            << "production" << "S-2" << "deaktiviert";
        // With the first id absent and the second null, a dash is shown. A missing tapToPayEnabled
        // counts as off.
        QTest::newRow("no terminal at all")
            << QByteArray(R"({"isActive":true,"merchantId":"m-1","sourceTerminalId":null})") << "production" << "—"
            << "deaktiviert";
    }
    void theVivaCardShowsItsSettings()
    {
        QFETCH(QByteArray, settings);
        QFETCH(QString, mode);
        QFETCH(QString, terminal);
        QFETCH(QString, tapToPay);
        // Parsed from raw text, so that the rows can distinguish an absent key, an empty string
        // and a null.
        paymentProviders(Json::parse(settings.toStdString()), std::nullopt);
        openPayments();
        f->waitForShown(QStringLiteral("vivaCard"));
        QCOMPARE(text("vivaMode"), mode);
        QCOMPARE(text("vivaTerminal"), terminal);
        QCOMPARE(text("vivaTapToPay"), tapToPay);
        // The Tap to Pay button follows its setting, while the ordinary test button stays enabled
        // even when no terminal is named.
        QCOMPARE(f->find<MaterialButton>(QStringLiteral("vivaTapToPayButton"))->isEnabled(), tapToPay == "aktiviert");
        QVERIFY(f->find<MaterialButton>(QStringLiteral("vivaTestButton"))->isEnabled());
        QCOMPARE(text("vivaHint"), QStringLiteral("Viva ist verbunden und einsatzbereit."));
        QVERIFY(!f->shown(QStringLiteral("zvtCard")));
        QVERIFY(!f->shown(QStringLiteral("sumUpCard")));
        if (tapToPay == "aktiviert")
            savePayments(QStringLiteral("settings_payments_viva"));
    }

    void theVivaTestPaysOneEuro_data()
    {
        QTest::addColumn<bool>("tapToPay");
        QTest::addColumn<QVariantMap>("answer");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("success");
        const QVariantMap approved{{"status", "success"}, {"transactionCode", "VT-881"}};
        // A transaction code is shown in brackets after the success text; the next row has none
        // and shows a dash there.
        QTest::newRow("terminal, approved") << false << approved << "Zahlung erfolgreich (VT-881)" << true;
        QTest::newRow("Tap to Pay, approved without a code")
            << true << QVariantMap{{"status", "success"}} << "Zahlung erfolgreich (—)" << true;
        // The answer's own message is preferred as the reason for a failure. The row after this
        // has no message, so the bare status "cancelled" takes its place.
        QTest::newRow("declined with a message")
            << false << QVariantMap{{"status", "failed"}, {"message", "Karte abgelehnt"}}
            << "Zahlung fehlgeschlagen: Karte abgelehnt" << false;
        QTest::newRow("cancelled without a message")
            << true << QVariantMap{{"status", "cancelled"}} << "Zahlung fehlgeschlagen: cancelled" << false;
    }
    void theVivaTestPaysOneEuro()
    {
        QFETCH(bool, tapToPay);
        QFETCH(QVariantMap, answer);
        QFETCH(QString, shown);
        QFETCH(bool, success);
        // The test shares ownership of the channel with the app, so it can read the recorded sales
        // after the payment.
        auto channel = std::make_shared<ScriptedVivaChannel>();
        channel->answer = answer;
        // Overrides are taken up when the app starts, so this has to come before openPayments().
        // The cast is needed because the provider holds the interface type.
        f->overrides.push_back(vivaChannelProvider.overrideWithValue(std::static_pointer_cast<VivaChannel>(channel)));
        paymentProviders(Json{{"isActive", true}, {"merchantId", "m-1"}, {"terminalId", "VT-4711"}, {"tapToPayEnabled", true}},
                         std::nullopt);
        openPayments();
        f->tap(tapToPay ? QStringLiteral("vivaTapToPayButton") : QStringLiteral("vivaTestButton"));
        waitForMessage(shown);
        QCOMPARE(SnackBarHost::of(&f->app())->current()->bar().background,
                 std::optional<QColor>(success ? InfoTile::green() : InfoTile::red()));
        // One tap must lead to exactly one sale, since each sale charges a card.
        QCOMPARE(channel->sales.size(), 1);
        // The amount is in cents: 100 makes the one euro.
        QCOMPARE(channel->argument(QStringLiteral("amountCents")).toLongLong(), 100);
        QCOMPARE(channel->argument(QStringLiteral("title")).toString(), QStringLiteral("Vaskorine Testzahlung"));
        QCOMPARE(channel->argument(QStringLiteral("preferTapToPay")).toBool(), tapToPay);
        // Only the beginning of the order id is compared, as the test does not know the rest.
        QVERIFY(channel->argument(QStringLiteral("orderId")).toString().startsWith(QStringLiteral("test-")));
    }

    // On the desktop there is no Viva bridge: the test says so and charges nothing.
    void theVivaTestOnTheDesktopIsUnsupported()
    {
        // The channel is not overridden here, so the app's own one for this platform answers.
        paymentProviders(Json{{"isActive", true}, {"terminalId", "VT-4711"}}, std::nullopt);
        openPayments();
        f->tap(QStringLiteral("vivaTestButton"));
        // Compares just the beginning, because the platform's name follows. waitForMessage() would
        // need the whole text, so the clock is moved on here in the same way.
        waitFor(
            [&] {
                f->platform.clock().advance(std::chrono::milliseconds(20));
                return message(f->app()).startsWith(QStringLiteral("Zahlung fehlgeschlagen: Viva ist auf "));
            },
            QStringLiteral("the unsupported Viva test"));
    }

    // The page goes while a test payment runs: its answer shows nothing.
    void aTestSaleOfAClosedScreenShowsNothing()
    {
        auto channel = std::make_shared<ScriptedVivaChannel>();
        // Set before the tap, so the sale stays open while the page is closed.
        channel->held = true;
        f->overrides.push_back(vivaChannelProvider.overrideWithValue(std::static_pointer_cast<VivaChannel>(channel)));
        paymentProviders(Json{{"isActive", true}, {"terminalId", "VT-4711"}}, std::nullopt);
        openPayments();
        f->tap(QStringLiteral("vivaTestButton"));
        // Once the sale is recorded the channel is already waiting for its release, so release()
        // below cannot come too early.
        waitFor([&] { return channel->sales.size() == 1; }, QStringLiteral("the sale on the bridge"));
        // A QPointer turns null when its widget is destroyed. A plain pointer would dangle and
        // could not show that the page is gone.
        const QPointer<QWidget> page = f->page();
        f->router()->pop();
        // Leaving the route is not enough: the answer must arrive after the page itself has been
        // deleted.
        waitFor(
            [&] {
                f->platform.clock().advance(std::chrono::milliseconds(20));
                return !page;
            },
            QStringLiteral("the settings page to go"));
        // Removes any earlier bar, so that an empty message at the end can only mean that the
        // sale's answer showed nothing.
        SnackBarHost::of(&f->app())->clear();
        channel->release();
        // Gives the released sale 100 ms to run to its end; checking at once would pass even if a
        // message were still to come.
        processEvents(100);
        QCOMPARE(message(f->app()), QString());
    }

    void theSumUpCardSignsInAndOut()
    {
        auto bridge = std::make_shared<SignInSumUp>();
        f->overrides.push_back(sumUpBridgeProvider.overrideWithValue(std::static_pointer_cast<SumUpBridge>(bridge)));
        // Viva is missing and the ZVT vendors are inactive, so SumUp's is the one card to expect.
        paymentProviders(std::nullopt, Json{{"id", "/sumup/1"}, {"isActive", true}, {"merchantCode", "MC1"}});
        openPayments();
        f->waitForShown(QStringLiteral("sumUpSignIn"));
        // The bridge starts signed out, so sign-in is offered and sign-out must stay hidden. The
        // two buttons exclude each other.
        QCOMPARE(text("sumUpState"), QStringLiteral("Nicht angemeldet"));
        QVERIFY(!f->shown(QStringLiteral("sumUpSignOut")));
        QVERIFY(!f->shown(QStringLiteral("vivaCard")));
        QVERIFY(!f->shown(QStringLiteral("zvtCard")));
        savePayments(QStringLiteral("settings_payments_sumup"));

        f->tap(QStringLiteral("sumUpSignIn"));
        // The tab is built anew and asks the software again.
        f->waitForShown(QStringLiteral("sumUpSignOut"));
        QCOMPARE(text("sumUpState"), QStringLiteral("Angemeldet"));
        QVERIFY(!f->shown(QStringLiteral("sumUpSignIn")));
        // Requests are counted from the start of the test, so the four cover the first build of
        // the tab as well as the one after signing in.
        QCOMPARE(int(f->backend.requestsTo(QStringLiteral("/api/sumup/settings")).size()), 4);
        savePayments(QStringLiteral("settings_payments_sumup_signed_in"));

        // Signing out must bring the card back to its first state, which shows that the state is
        // asked for again and not remembered.
        f->tap(QStringLiteral("sumUpSignOut"));
        f->waitForShown(QStringLiteral("sumUpSignIn"));
        QCOMPARE(text("sumUpState"), QStringLiteral("Nicht angemeldet"));
    }

    // The desktop has no SumUp software: signing in changes nothing and
    // bothers nobody with an error.
    void sumUpOnTheDesktopStaysSignedOut()
    {
        // No bridge is put in here, so the tap on the sign-in button reaches the one the desktop
        // really uses.
        paymentProviders(std::nullopt, Json{{"id", "/sumup/1"}, {"isActive", true}});
        openPayments();
        f->tap(QStringLiteral("sumUpSignIn"));
        // The card looks the same before and after, so waiting for the button would succeed at
        // once. The fourth request is what shows that the tab was built again.
        waitFor([&] { return f->backend.requestsTo(QStringLiteral("/api/sumup/settings")).size() == 4; },
                QStringLiteral("the tab built anew"));
        f->waitForShown(QStringLiteral("sumUpSignIn"));
        QCOMPARE(text("sumUpState"), QStringLiteral("Nicht angemeldet"));
        QVERIFY(!message(f->app()).contains(QStringLiteral("fehlgeschlagen")));
    }

    void theDemoReceiptAddsUp()
    {
        const auto items = settings::demoReceiptItems();
        const settings::DemoTotals totals = settings::demoTotals(items);
        // Amounts are doubles, so they are rounded to whole cents before comparing; 37.30 itself
        // has no exact binary form.
        QCOMPARE(qRound(totals.total * 100), 3730);
        // 28,90 at 10 % and 8,40 at 20 %: 2,63 + 1,40.
        QCOMPARE(qRound(totals.tax * 100), 403);
        // The lines are added up independently of demoTotals(), so the printed items and the
        // printed total cannot drift apart.
        double lines = 0;
        for (const ReceiptItem& item : items)
            lines += item.totalPrice;
        QCOMPARE(qRound(lines * 100), 3730);
        // Falls back to the default port 9100 for text that is not a number, and does not take the
        // leading 91. Saving the same text is refused instead, as savingChecksAddressAndPort
        // shows.
        QCOMPARE(settings::portOrDefault(QStringLiteral("91a0")), 9100);
        // Blanks around a valid number are ignored, so this gives 515 and not the default.
        QCOMPARE(settings::portOrDefault(QStringLiteral(" 515 ")), 515);
        // This model name is shown as TM-M30, whereas the generic one in the next line has a label
        // of its own.
        QCOMPARE(settings::backendModelLabel(QStringLiteral("TM-T88VII")), QStringLiteral("TM-M30"));
        QCOMPARE(settings::backendModelLabel(QStringLiteral("generic-escpos")), QStringLiteral("Generischer ESC/POS"));
    }
};

VPOS_TEST_MAIN(UnifiedSettingsScreenTest)
#include "test_unified_settings_screen.moc"
