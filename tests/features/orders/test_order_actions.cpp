// The actions of the orders screen against the fake back end: change of
// payment, cancel and restore (each request's body, the state after success
// and after failure, one request per tap), the reprint on a real TCP
// printer, the A4 invoice, the digital-receipt link, and each run going on
// when the screen has gone.
#include "core/providers/app_runs_provider.h"
#include "core/providers/map_provider.h"
#include "core/services/printing/printer_transport.h"
#include "features/checkout/services/share_sheet.h"
#include "features/orders/data/orders_providers.h"
#include "features/orders/presentation/order_actions.h"
#include "features/orders/presentation/order_dialogs.h"
#include "features/orders/services/order_receipt.h"
#include "shared/printing/system_pdf_print_dialog.h"
#include "shared/widgets/material_button.h"
#include "shared/widgets/material_text_field.h"
#include "shared/widgets/overlay_dialog.h"
#include "shared/widgets/snackbar_utils.h"

#include "await.h"
#include "escpos_decoder.h"
#include "fake_printer.h"
#include "orders_ui_bed.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>
#include "test_main.h"

using namespace vpos;
using namespace vpos::test;
using namespace std::chrono_literals;

namespace {

// Keeps each share as one text, "subject|text", so a test can compare both at once. The done text
// is the tail of the toast: after "Link zur Rechnung " comes "in die Zwischenablage kopiert".
class RecordingShareSheet final : public ShareSheet {
public:
    void share(const QString& text, const QString& subject) override { shared << subject + QLatin1Char('|') + text; }
    QString doneText() const override { return QStringLiteral("in die Zwischenablage kopiert"); }
    QStringList shared;
};

// 25 characters, as the installation's key is.
const QString kLinkKey = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXY");

// isCash follows from the name: only "Bar" is cash. isCard is a JSON value and not a bool, so it
// can hold something the till cannot read.
Json paymentMethod(const char* id, const char* name, Json isCard = false)
{
    return Json{{"id", id}, {"name", name}, {"isCash", std::string(name) == "Bar"}, {"isCard", std::move(isCard)},
                {"isDefault", false}};
}

// Works on its own copy and returns it. Tests use the delay to keep a request under way long
// enough to tap again or to leave the screen.
Response slow(Response r, int ms = 400)
{
    r.delayMs = ms;
    return r;
}

}  // namespace

// The members below are the back end's state. The route handlers read them through this when a
// request comes in, so a test can change them while the till is running and the next request sees
// the change.
class OrderActionsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<UiFixture> f;
    // Served by the list route and altered by the change routes, so a reload shows what was
    // booked.
    Json invoices;
    Json payments;
    // Null stands for an invoice the back end does not know: the route then answers 404.
    Json orderAnswer;
    std::vector<QByteArray> bodies;  // of every POST to /api/pos/orders/...
    std::optional<Response> refusal;  // answers the changes instead of doing them
    // Applies to the three change routes and only when it is not 0, so a refusal that brings its
    // own delay keeps it.
    int delayMs = 0;
    // Shared with the provider's override: the till writes to the same object the test reads. The
    // print dialog below works likewise.
    std::shared_ptr<RecordingShareSheet> sheet;
    std::shared_ptr<platform::RecordingPdfPrintDialog> pdfDialog;
    // Set only by the test that prints; the others run without any printer.
    std::unique_ptr<FakeNetworkPrinter> printer;

    // Null as soon as another page is shown, which is how the tests notice that the screen has
    // gone.
    OrdersScreen* screen() const { return ordersScreen(*f); }
    AppRuns& runs() const { return *f->container().read(appRunsProvider); }
    // Returns at once when no run has started, so it has to come after the tap that starts one.
    // For the same reason it is harmless after a tap that is expected to start nothing.
    void waitForRuns() { waitFor([this] { return runs().running() == 0; }, QStringLiteral("the runs to end"), 10000); }
    QString toastText() const
    {
        SnackBarWidget* bar = SnackBarHost::of(&f->app())->current();
        if (!bar)
            return {};
        // A simple toast carries its text itself. One built from a widget leaves that empty, and
        // its labels are then gathered and joined by line breaks.
        if (!bar->text().isEmpty())
            return bar->text();
        QStringList texts;
        for (QLabel* l : bar->findChildren<QLabel*>())
            if (!l->text().isEmpty())
                texts << l->text();
        return texts.join(QLatin1Char('\n'));
    }
    ToastType toastType() const
    {
        SnackBarWidget* bar = SnackBarHost::of(&f->app())->current();
        // The kind is worked back from the background colour. With no toast on screen the answer
        // is info, so a test should check the text as well.
        return bar ? toastTypeForColor(bar->bar().background) : ToastType::info;
    }
    template <class D = OverlayDialog>
    D* dialog() const
    {
        // Looks at the topmost dialog only, and gives null if there is none or if it is of another
        // kind. With the default type, !dialog() therefore means that no dialog is open.
        return qobject_cast<D*>(OverlayDialog::topmost(&f->app()));
    }
    void tapInDialog(const QString& name)
    {
        waitFor([this] { return dialog() != nullptr; }, QStringLiteral("a dialog"));
        auto* button = dialog()->findChild<QAbstractButton*>(name);
        // A failed check leaves only this helper; the calling test goes on and fails again at its
        // next comparison.
        QVERIFY2(button, qPrintable(QStringLiteral("no button ") + name));
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Points into the array, so the pointer is good only until entries are added or the array is
    // replaced. An unknown id gives null, and the change routes dereference the result without
    // asking: post only ids from the sample.
    Json* invoice(const char* id)
    {
        for (Json& i : invoices)
            if (i.value("id", "") == id)
                return &i;
        return nullptr;
    }
    // The screen of Wien with invoice RE-1005 (today, paid, "Bar") selected.
    void openWith1005(QSize size = QSize(1280, 800))
    {
        openOrders(*f, size);
        // openOrders returns when the screen is there, which can be before its list has arrived;
        // tapping a card that is not shown yet would fail the test.
        waitFor([this] { return screen() && !screen()->shownOrders().empty(); }, QStringLiteral("the invoices"));
        tapCard(screen(), QStringLiteral("RE-1005"));
        QVERIFY(screen()->selectedOrder());
    }
    // Counts from the start of the test: 1 for the first load, plus 1 for each reload.
    int listLoads() const { return int(f->backend.requestsTo(QStringLiteral("/api/pos/orders/wien")).size()); }

private Q_SLOTS:
    void init()
    {
        printing::PrinterAvailability::clear();
        // Comes before everything that registers routes or overrides, as both belong to this
        // fixture. The till itself starts only in openOrders, which leaves each test time to
        // change them.
        f = std::make_unique<UiFixture>();
        invoices = sampleInvoices();
        // The order here is the order of the rows in the dialog: 0 is "Bar", 1 "Bankomat", 2
        // "Kreditkarte".
        payments = Json::array({paymentMethod("/payment/bar", "Bar"), paymentMethod("/payment/bankomat", "Bankomat", true),
                                paymentMethod("/payment/kk", "Kreditkarte", true)});
        bodies.clear();
        refusal.reset();
        delayMs = 0;
        sheet = std::make_shared<RecordingShareSheet>();
        pdfDialog = std::make_shared<platform::RecordingPdfPrintDialog>();
        f->overrides.push_back(shareSheetProvider.overrideWithValue(sheet));
        f->overrides.push_back(pdfPrintDialogProvider.overrideWithValue(pdfDialog));
        // Has to stay the last override added: noLinkWithoutAKey replaces the one at the back.
        f->overrides.push_back(receiptLinkKeyProvider.overrideWithValue(kLinkKey));
        // The answer is built for each request, not once here, so it carries the invoices as they
        // stand at that moment.
        f->backend.route("GET", "/api/pos/orders/wien", [this](const Request&) { return Response::json(Json{{"orders", invoices}}); });
        f->backend.route("GET", "/api/pos/payments", [this](const Request&) { return Response::json(Json{{"payments", payments}}); });
        // The back end's side of the three changes, as it books them.
        auto change = [this](std::function<void(const Json&)> apply) {
            // Wraps one booking in what the three routes share. The booking is captured by copy
            // because the outer function has returned long before the first request arrives.
            return [this, apply](const Request& r) {
                // Noted before the refusal is looked at, so refused requests count in bodies too.
                bodies.push_back(r.body);
                // A refusal takes the place of the booking: the answer is the error, and the
                // invoices stay untouched.
                Response answer = refusal ? *refusal : Response::json(Json{{"success", true}});
                if (!refusal)
                    apply(*r.json());
                if (delayMs)
                    answer.delayMs = delayMs;
                return answer;
            };
        };
        f->backend.route("POST", "/api/pos/orders/change-payment", change([this](const Json& body) {
            (*invoice(body.at("orderId").get<std::string>().c_str()))["paymentMethod"] = body.at("paymentMethod");
        }));
        f->backend.route("POST", "/api/pos/orders/cancel", change([this](const Json& body) {
            (*invoice(body.at("orderId").get<std::string>().c_str()))["isCanceled"] = true;
        }));
        // Restoring marks the invoice as cancelled as well. That fits the dialog's question, which
        // speaks of cancelling the invoice and opening the table again; the table's side is not
        // modelled here.
        f->backend.route("POST", "/api/pos/orders/restore", change([this](const Json& body) {
            (*invoice(body.at("orderId").get<std::string>().c_str()))["isCanceled"] = true;
        }));
        orderAnswer = nullptr;
        f->backend.route("GET", "/api/pos/order/*", [this](const Request&) {
            return orderAnswer.is_null() ? Response::error(404, QStringLiteral("Rechnung nicht gefunden")) : Response::json(orderAnswer);
        });
    }
    void cleanup()
    {
        // The till goes first, so nothing is left that could still be talking to the printer when
        // that is taken down.
        f.reset();
        printer.reset();
    }

    // The first change of payment of a run only loads the methods; the next
    // opens the dialog, which sends the method's name.
    void changeOfPayment()
    {
        openWith1005();
        f->tap(QStringLiteral("action-changePayment"));
        // The methods are loaded on demand. The first tap finds none and can only say so; the
        // cashier has to tap again once they are there.
        QCOMPARE(toastText(), QStringLiteral("Lade Zahlungsarten..."));
        QVERIFY(!dialog());
        waitFor([this] { return f->container().read(orderPaymentMethodsProvider).hasValue(); }, QStringLiteral("the methods"));
        f->tap(QStringLiteral("action-changePayment"));
        auto* change = dialog<ChangePaymentDialog>();
        QVERIFY(change);
        QCOMPARE(change->methods()->count(), 3);
        QCOMPARE(change->choice(), QStringLiteral("Bar"));  // starts with the invoice's own
        QCOMPARE(change->findChild<QLabel*>(QStringLiteral("changePaymentCurrent"))->text(), QStringLiteral("Aktuelle Zahlungsart: Bar"));
        f->harness().save(QStringLiteral("orders_change_payment_light"));
        change->methods()->setCurrentIndex(1);
        // Keeps the request open for the checks that follow; without it the run could be over
        // before the second tap and the busy state never seen.
        delayMs = 300;
        tapInDialog(QStringLiteral("dialogConfirm"));
        // Busy while the request runs: a second tap sends nothing.
        QVERIFY(change->confirmButton()->isLoading());
        QTest::mouseClick(change->confirmButton(), Qt::LeftButton);
        // The action behind the dialog is off too, so the same change cannot be started from there
        // while it runs.
        QVERIFY(!f->find<MaterialButton>(QStringLiteral("action-changePayment"))->isEnabled());
        waitForRuns();
        QCOMPARE(bodies.size(), size_t(1));
        // The method goes out by its name, "Bankomat", and not by its id "/payment/bankomat".
        QCOMPARE(bodies[0], QByteArray(R"({"orderId":"/invoice/1005","paymentMethod":"Bankomat"})"));
        QCOMPARE(toastText(), QStringLiteral("Zahlungsart geändert"));
        QVERIFY(!dialog());
        // The list is loaded again; the detail follows it.
        waitFor([this] { return screen()->selectedOrder()->paymentMethod == QLatin1String("Bankomat"); },
                QStringLiteral("the detail with the new method"));
        QCOMPARE(screen()->detailView()->informationView()->value(QStringLiteral("Zahlungsmethode")), QStringLiteral("Bankomat"));
        // The first load and the one after the change. Loading the methods does not touch this
        // count.
        QCOMPARE(listLoads(), 2);
        QVERIFY(f->find<MaterialButton>(QStringLiteral("action-changePayment"))->isEnabled());

        // "Ändern" without another pick sends the method as it is.
        f->tap(QStringLiteral("action-changePayment"));
        tapInDialog(QStringLiteral("dialogConfirm"));
        waitForRuns();
        QCOMPARE(bodies.back(), QByteArray(R"({"orderId":"/invoice/1005","paymentMethod":"Bankomat"})"));

        // A refusal leaves the invoice as it was and says why.
        refusal = Response::error(409, QStringLiteral("Die Rechnung ist bereits abgeschlossen."));
        f->tap(QStringLiteral("action-changePayment"));
        // Picks "Kreditkarte" while the invoice stands at "Bankomat", so a change applied in spite
        // of the refusal would show in the detail.
        dialog<ChangePaymentDialog>()->methods()->setCurrentIndex(2);
        tapInDialog(QStringLiteral("dialogConfirm"));
        waitForRuns();
        QCOMPARE(toastText(), QStringLiteral("Fehler: Die Rechnung ist bereits abgeschlossen."));
        QCOMPARE(toastType(), ToastType::error);
        QCOMPARE(screen()->selectedOrder()->paymentMethod, QStringLiteral("Bankomat"));
        // A reload started by mistake needs a moment to reach the back end; counting at once would
        // miss it.
        processEvents(100);
        // The first load, one after the change to "Bankomat" and one after it was sent again
        // unchanged make 3. The refused change adds none.
        QCOMPARE(listLoads(), 3);  // no reload after a failure
    }

    // A list of methods that cannot be read is told, and loaded again the next time.
    void aFailedMethodListIsLoadedAgain()
    {
        // Null where a yes or no belongs makes the whole list unreadable, not just this one
        // method.
        payments[1]["isCard"] = nullptr;
        openWith1005();
        f->tap(QStringLiteral("action-changePayment"));
        waitFor([this] { return f->container().read(orderPaymentMethodsProvider).hasError(); }, QStringLiteral("the failed list"));
        // This tap does two things: it tells the error of the first load, and it starts the second
        // one that is awaited below.
        f->tap(QStringLiteral("action-changePayment"));
        QCOMPARE(toastText(), QStringLiteral("Fehler: Die Antwort des Servers konnte nicht gelesen werden."));
        QVERIFY(!dialog());
        // Put right only after the tap has shown the old error. The back end builds its answer
        // when it serves the request, so the load that is now under way gets the good list.
        payments[1]["isCard"] = true;
        waitFor([this] { return f->container().read(orderPaymentMethodsProvider).hasValue(); }, QStringLiteral("the list loaded again"));
        f->tap(QStringLiteral("action-changePayment"));
        QVERIFY(dialog<ChangePaymentDialog>());
        // One failed load and one repeated; the last tap opens the dialog from what is already
        // there.
        QCOMPARE(f->backend.requestsTo(QStringLiteral("/api/pos/payments")).size(), size_t(2));
    }

    // The reason sent: a preset replaces the text, typing clears the preset.
    void cancelReason_data()
    {
        QTest::addColumn<QStringList>("steps");  // "preset:<n>" or "type:<text>"
        QTest::addColumn<QString>("sent");       // "" when nothing is sent
        QTest::newRow("a preset") << QStringList{"preset:0"} << QStringLiteral("Gast hat storniert");
        // "preset:2" fills in a reason, "clear" empties the field, and the typed words are what is
        // sent. The row after it goes the other way round: the preset wins over what was typed
        // before.
        QTest::newRow("preset, then typed") << QStringList{"preset:2", "clear", "type:Gast ist gegangen"}
                                            << QStringLiteral("Gast ist gegangen");
        QTest::newRow("typed, then preset") << QStringList{"type:Irgendwas", "preset:2"} << QStringLiteral("Küchenfehler");
        // Three blanks count as a reason and go out as they are: only a field that is truly empty
        // stops the request.
        QTest::newRow("blanks only, unchanged") << QStringList{"type:   "} << QStringLiteral("   ");
        QTest::newRow("empty: nothing") << QStringList{} << QString();
    }
    void cancelReason()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, sent);
        openWith1005();
        f->tap(QStringLiteral("action-cancel"));
        auto* cancel = dialog<CancelOrderDialog>();
        QVERIFY(cancel);
        for (const QString& step : steps) {
            if (step.startsWith(QLatin1String("preset:"))) {
                // mid(7) cuts off "preset:", so "preset:2" taps button 2.
                QTest::mouseClick(cancel->presetButton(step.mid(7).toInt()), Qt::LeftButton);
            } else if (step == QLatin1String("clear")) {
                // Selecting all and one Backspace empties the field in a single edit, as a cashier
                // would do it by hand.
                cancel->reasonField()->lineEdit()->selectAll();
                QTest::keyClick(cancel->reasonField()->lineEdit(), Qt::Key_Backspace);
                QVERIFY(cancel->chosenPreset());  // emptying the field keeps the preset
            } else {
                // mid(5) cuts off "type:" and keeps blanks, so the row "type:   " really types
                // three of them.
                QTest::keyClicks(cancel->reasonField()->lineEdit(), step.mid(5));
                QVERIFY(!cancel->chosenPreset());
            }
        }
        if (steps == QStringList{"preset:0"})
            f->harness().save(QStringLiteral("orders_cancel_dialog_light"));
        tapInDialog(QStringLiteral("dialogConfirm"));
        waitForRuns();
        // Confirming with no reason closes the dialog without starting a run; the invoice is still
        // selected and the back end has heard nothing.
        if (sent.isEmpty()) {
            QVERIFY(bodies.empty());
            QVERIFY(!dialog());
            QCOMPARE(screen()->selectedOrder()->id, QStringLiteral("/invoice/1005"));
            return;
        }
        QCOMPARE(bodies.size(), size_t(1));
        // The body is parsed before it is compared, so it does not matter whether the "ü" of
        // "Küchenfehler" was sent as it is or escaped.
        QCOMPARE(json::parse(bodies[0]).toObject().dump(), (Json{{"orderId", "/invoice/1005"}, {"reason", sent.toStdString()}}).dump());
        QCOMPARE(toastText(), QStringLiteral("Rechnung storniert"));
        // The selection is dropped after a successful cancel; the list is loaded afresh to show
        // the invoice's new state.
        QVERIFY(!screen()->selectedOrder());
        waitFor([this] { return listLoads() == 2; }, QStringLiteral("the reload"));
    }

    // A double tap on "Stornieren" sends once; a refused cancel keeps the selection.
    void aRefusedCancelKeepsTheInvoice()
    {
        openWith1005();
        // The delay sits on the refusal itself. init() has set delayMs to 0, so the route does not
        // overwrite it.
        refusal = slow(Response::error(500, QStringLiteral("kaputt")), 300);
        f->tap(QStringLiteral("action-cancel"));
        QTest::mouseClick(dialog<CancelOrderDialog>()->presetButton(1), Qt::LeftButton);
        // Kept in a variable so that both taps hit the very same button, the second one while the
        // first request is still open.
        auto* confirm = dialog<CancelOrderDialog>()->confirmButton();
        QTest::mouseClick(confirm, Qt::LeftButton);
        QTest::mouseClick(confirm, Qt::LeftButton);
        // A run is known by its action together with the invoice's id, and that is how a second
        // cancel of the same invoice can be told from a cancel of another.
        QVERIFY(runs().isRunning(orders::runKey(orders::OrderAction::cancel, QStringLiteral("/invoice/1005"))));
        f->harness().save(QStringLiteral("orders_cancel_busy_light"));
        waitForRuns();
        QCOMPARE(bodies.size(), size_t(1));
        QCOMPARE(toastText(), QStringLiteral("Fehler: kaputt"));
        QCOMPARE(screen()->selectedOrder()->id, QStringLiteral("/invoice/1005"));
        QVERIFY(!screen()->selectedOrder()->isCanceled);
        // Only the first load: a refused change leaves nothing new to fetch.
        QCOMPARE(listLoads(), 1);
    }

    // Restoring asks first; while it runs its button is off and the action
    // sheet's does not ask again; afterwards the table map loads afresh.
    void restore()
    {
        // At this width the actions are reached through a button that opens a sheet, and the test
        // needs that sheet to stay open behind the dialog.
        openWith1005(QSize(800, 800));
        // The map's data must be in the container before the restore. If they were not, the look
        // at them further down would load them in any case and prove nothing.
        await(f->container().future(mapDataProvider(QStringLiteral("wien"))));
        const int mapLoads = int(f->backend.requestsTo(QStringLiteral("/api/pos/map-data")).size());
        f->tap(QStringLiteral("orderActionsButton"));
        waitFor([this] { return f->app().findChild<QWidget*>(QStringLiteral("ordersActionsSheet")) != nullptr; },
                QStringLiteral("the sheet"));
        // Searches anew on each call, as the sheet is closed and opened again further down and a
        // kept pointer would then dangle. Call it only while the sheet is open.
        auto sheetButton = [this](const char* name) {
            return f->app().findChild<QWidget*>(QStringLiteral("ordersActionsSheet"))->findChild<MaterialButton*>(QLatin1String(name));
        };
        QTest::mouseClick(sheetButton("action-restore"), Qt::LeftButton);
        auto* restore = dialog<RestoreOrderDialog>();
        QVERIFY(restore);
        QCOMPARE(restore->findChild<QLabel*>(QStringLiteral("alertMessage"))->text(),
                 QStringLiteral("Rechnung RE-1005 stornieren und den Tisch wieder öffnen?"));
        f->harness().save(QStringLiteral("orders_restore_dialog_narrow_light"));
        delayMs = 300;
        tapInDialog(QStringLiteral("dialogConfirm"));
        QVERIFY(restore->isRunning());
        QVERIFY(dialog<RestoreOrderDialog>());  // the dialog stays while its run runs
        // The sheet's own button shows that the run is under way and cannot ask a second time,
        // even though the sheet was open before the run began.
        QVERIFY(!sheetButton("action-restore")->isEnabled());
        QVERIFY(sheetButton("action-restore")->isWorking());
        waitForRuns();
        // Only the invoice's id is sent: unlike a cancel, a restore asks for no reason.
        QCOMPARE(bodies, (std::vector<QByteArray>{R"({"orderId":"/invoice/1005"})"}));
        QCOMPARE(toastText(), QStringLiteral("Rechnung wurde wiederhergestellt."));
        QCOMPARE(toastType(), ToastType::success);
        QVERIFY(!screen()->selectedOrder());
        // The table map's data were thrown away: the next look at them loads afresh.
        f->container().read(mapDataProvider(QStringLiteral("wien")));
        waitFor([&] { return int(f->backend.requestsTo(QStringLiteral("/api/pos/map-data")).size()) > mapLoads; },
                QStringLiteral("the table map loaded again"));
        // Closed so that the next wait for a sheet finds the newly opened one and not this one;
        // the pause after it lets the closing finish.
        f->app().findChild<Overlay*>(QStringLiteral("ordersActionsSheet"))->done(Overlay::Rejected);
        processEvents(50);

        // A failed restore says so in red; the invoice stays selected.
        refusal = Response::error(409, QStringLiteral("Die Rechnung ist bereits storniert."));
        // Another invoice is needed, as RE-1005 has been booked as cancelled by the first half.
        // The delay of 300 still applies to this refusal.
        tapCard(screen(), QStringLiteral("RE-1003"));
        f->tap(QStringLiteral("orderActionsButton"));
        waitFor([this] { return f->app().findChild<QWidget*>(QStringLiteral("ordersActionsSheet")) != nullptr; },
                QStringLiteral("the sheet again"));
        QTest::mouseClick(sheetButton("action-restore"), Qt::LeftButton);
        tapInDialog(QStringLiteral("dialogConfirm"));
        waitForRuns();
        QCOMPARE(toastText(), QStringLiteral("Fehler beim Wiederherstellen: Die Rechnung ist bereits storniert."));
        QCOMPARE(toastType(), ToastType::error);
        // A success would have cleared the selection; after a failure the cashier can try again on
        // the same invoice.
        QCOMPARE(screen()->selectedOrder()->id, QStringLiteral("/invoice/1003"));
    }

    // The receipt again, from the invoice as the back end sends it for
    // printing, on the back end's printer: its lines with their rates, the
    // invoice's payment method, the footer; a kiosk branch prints no table.
    void reprintOnTheBackEndsPrinter()
    {
        // Started before the answer is put together, since the answer has to name the port it
        // listens on.
        printer = std::make_unique<FakeNetworkPrinter>();
        QVERIFY(printer->isReady());
        // The answer is uneven on purpose: a postcode as a number, a town with blanks around it, a
        // null kiosk flag, a first name of blanks, an item without quantity. Rates are whole
        // percents here, 20 and not the 0.2 of the list. Address and town still have to come out
        // as "1070 Wien" and the customer as "Huber".
        orderAnswer = Json{{"invoiceNumber", "RE-1005"}, {"subtotal", 22.87}, {"tax", 3.43}, {"total", 26.30},
                           {"paymentMethod", "Bankomat"}, {"createdAt", ordersLocalIso(14, 11, 0)},
                           {"items", Json::array({Json{{"productName", "Märzen 0,5 l"}, {"quantity", 2}, {"unitPrice", 4.90},
                                                       {"total", 9.80}, {"taxRate", 20}},
                                                  Json{{"productName", "Schweinsbraten"}, {"unitPrice", 16.50}, {"total", 16.50},
                                                       {"taxRate", 10}, {"notes", "ohne Kraut"},
                                                       {"modifiers", Json::array({Json{{"name", "Knödel"}}})}}})},
                           {"branch", Json{{"name", "Goldener Hirsch"}, {"address", "Neubaugasse 12"}, {"zip", 1070},
                                           {"city", " Wien "}, {"uid", "ATU123"}, {"isKioskMode", nullptr}}},
                           {"printer", Json{{"ipAddress", "127.0.0.1"}, {"port", printer->port()}}},
                           {"seat", Json{{"name", "T2"}}}, {"staffName", "Maria Gruber"},
                           {"customer", Json{{"firstName", "  "}, {"lastName", "Huber"}}},
                           {"companySettings", Json{{"receiptFooterText", "Danke!"}}}};
        openWith1005();
        f->tap(QStringLiteral("action-reprint"));
        // The job reaching the printer comes before the end of the run, and the toast is read only
        // after both.
        QVERIFY(printer->waitForJobs(1, 10000));
        waitForRuns();
        QCOMPARE(toastText(), QStringLiteral("Bon wurde gedruckt"));
        const PrintedDocument doc = decodeEscPos(printer->lastJob());
        QVERIFY2(doc.errors.isEmpty(), qPrintable(doc.errors.join(", ")));
        const QStringList texts = doc.texts();
        // These lines hold nothing but their text and are compared whole. Lines that end in an
        // amount are looked up by their beginning further down.
        for (const char* line : {"Goldener Hirsch", "Neubaugasse 12", "1070 Wien", "UID: ATU123", "Beleg Nr.: RE-1005",
                                 "Datum: 14.03.2026", "Zeit: 11:00", "Tisch: T2", "Bedienung: Maria Gruber", "Huber",
                                 "  * ohne Kraut", "  + Knödel", "Zahlungsart: Bankomat", "Danke!"})
            QVERIFY2(texts.contains(QString::fromUtf8(line)), line);
        QVERIFY(doc.lineStartingWith(QStringLiteral("1x  Schweinsbraten")));  // no quantity: one
        QVERIFY(doc.lineStartingWith(QStringLiteral("MwSt gesamt:")));        // two rates, as on the first print
        QVERIFY(doc.lineStartingWith(QStringLiteral("MwSt 10%:")));
        QVERIFY(doc.lineStartingWith(QStringLiteral("MwSt 20%:")));
        QVERIFY(doc.endsWithCut());

        // Kiosk: no table line.
        orderAnswer["branch"]["isKioskMode"] = true;
        f->tap(QStringLiteral("action-reprint"));
        // The count includes the first print, so 2 means that the kiosk receipt has arrived and
        // lastJob() is that one.
        QVERIFY(printer->waitForJobs(2, 10000));
        waitForRuns();
        QVERIFY(!decodeEscPos(printer->lastJob()).lineStartingWith(QStringLiteral("Tisch:")));
    }

    void reprintWithoutPrinterOrAnswer()
    {
        // A readable answer without a printer: the till says that none is set up, as a warning and
        // not as an error.
        orderAnswer = Json{{"invoiceNumber", "1005"}, {"items", Json::array()}};
        openWith1005();
        f->tap(QStringLiteral("action-reprint"));
        waitForRuns();
        QCOMPARE(toastText(), QStringLiteral("Kein Drucker konfiguriert"));
        QCOMPARE(toastType(), ToastType::warning);

        // A text where the list of items belongs makes the answer unreadable. The cashier gets a
        // general sentence, and the log has a line for the failed print.
        orderAnswer = Json{{"items", "keine"}};
        f->tap(QStringLiteral("action-reprint"));
        waitForRuns();
        QCOMPARE(toastText(), QStringLiteral("Fehler beim Drucken: Die Antwort des Servers konnte nicht gelesen werden."));
        QVERIFY(f->logLines().join(QLatin1Char('\n')).contains(QStringLiteral("[OrdersScreen] Error printing receipt: ")));
    }

    // The A4 invoice: handed to the print dialog, a cancelled dialog says so,
    // and an invoice without a number is refused.
    void a4Invoice()
    {
        f->backend.route("GET", "/api/invoice/1005/pdf", Response::text("%PDF-1.4 demo", 200, "application/pdf"));
        openWith1005();
        f->tap(QStringLiteral("action-printA4"));
        waitForRuns();
        // The fake dialog keeps what it is given. The document is named after the bare number,
        // "Rechnung-1005.pdf", without the "RE-" shown on screen.
        QCOMPARE(pdfDialog->jobs.size(), size_t(1));
        QCOMPARE(pdfDialog->jobs[0].documentName, QStringLiteral("Rechnung-1005.pdf"));
        QCOMPARE(toastText(), QStringLiteral("A4 Rechnung wurde an den Systemdruck übergeben"));
        // Cancelling in the dialog is no failure: the run ends and the toast says that the print
        // was broken off.
        pdfDialog->cancels = true;
        f->tap(QStringLiteral("action-printA4"));
        waitForRuns();
        QCOMPARE(toastText(), QStringLiteral("A4-Druck abgebrochen"));

        // Entry 0 is RE-1005. The till works on its loaded copy, so the list has to be reloaded
        // before the empty number counts; the id is unchanged, so the invoice stays selected.
        invoices[0]["invoiceNumber"] = "";
        screen()->reload();
        waitFor([this] { return screen()->selectedOrder()->invoiceNumber.isEmpty(); }, QStringLiteral("the reloaded invoice"));
        f->tap(QStringLiteral("action-printA4"));
        waitForRuns();
        QCOMPARE(toastText(), QStringLiteral("Fehler beim A4-Druck: Keine Rechnungsnummer vorhanden"));
    }

    // The link: server address, "/receipt/", the number without its prefix,
    // and the SHA-1 of number, "-" and key (worked out here beforehand).
    void digitalReceipt()
    {
        // Renumbered before the till starts, which is why this test does not use openWith1005: no
        // card "RE-1005" would be shown.
        invoices[0]["invoiceNumber"] = "1042";
        openOrders(*f);
        waitFor([this] { return screen() && !screen()->shownOrders().empty(); }, QStringLiteral("the invoices"));
        tapCard(screen(), QStringLiteral("RE-1042"));
        f->tap(QStringLiteral("action-shareReceipt"));
        const QString link = f->backend.baseUrl() + QStringLiteral("/receipt/1042/2678a165041f194b73b3576ea48f0fb92aceef5f");
        // Subject and text name the invoice with its prefix, while the link below them uses the
        // bare "1042".
        QCOMPARE(sheet->shared, QStringList{QStringLiteral("Rechnung RE-1042|Ihre digitale Rechnung RE-1042 ist bereit:\n") + link});
        QCOMPARE(toastText(), QStringLiteral("Link zur Rechnung in die Zwischenablage kopiert"));
        f->tap(QStringLiteral("action-shareReceipt"));
        QCOMPARE(sheet->shared.size(), 2);
        QCOMPARE(sheet->shared[1], sheet->shared[0]);  // the same digits for every share
        // The key goes into the digits of the link; whoever reads the log must not find it there.
        QVERIFY(!f->logLines().join(QLatin1Char('\n')).contains(kLinkKey));
        // Another key, other digits (worked out beforehand as well).
        QCOMPARE(orders::receiptLinkHash(QStringLiteral("1042"), QStringLiteral("ZYXWVUTSRQPONMLKJIHGFEDCB")),
                 QStringLiteral("cc8f27a9df23d745385404bb66661f684e0d7725"));
    }

    void noLinkWithoutAKey()
    {
        // Replaces the override that init() added last, and does so before openWith1005 starts the
        // till with the list.
        f->overrides.back() = receiptLinkKeyProvider.overrideWithValue(std::nullopt);
        openWith1005();
        f->tap(QStringLiteral("action-shareReceipt"));
        QCOMPARE(toastText(), QStringLiteral("Digitale Rechnungen sind auf dieser Kasse nicht eingerichtet."));
        // The message alone is not enough: no half-built link may have been handed to the share
        // sheet either.
        QVERIFY(sheet->shared.isEmpty());
    }

    // Each run goes on when its screen has gone: the back end books the
    // change, and the cashier reads its result wherever the till stands.
    void aRunOutlivesItsScreen_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("told");
        QTest::newRow("cancel") << "cancel" << "Rechnung storniert";
        QTest::newRow("restore") << "restore" << "Rechnung wurde wiederhergestellt.";
        QTest::newRow("change of payment") << "changePayment" << "Zahlungsart geändert";
        // The order served in this test names no printer, so the reprint ends with this warning.
        // That is result enough to show that the run went on to its end.
        QTest::newRow("reprint") << "reprint" << "Kein Drucker konfiguriert";
        QTest::newRow("A4") << "printA4" << "A4 Rechnung wurde an den Systemdruck übergeben";
    }
    void aRunOutlivesItsScreen()
    {
        QFETCH(QString, action);
        QFETCH(QString, told);
        orderAnswer = Json{{"invoiceNumber", "1005"}, {"items", Json::array()}};
        // Reprint and A4 fetch their data by GET, which delayMs does not touch, so these two
        // routes are set again with a delay of their own. The three changes are slowed by delayMs
        // further down.
        f->backend.route("GET", "/api/invoice/1005/pdf", slow(Response::text("%PDF-1.4 demo", 200, "application/pdf")));
        f->backend.route("GET", "/api/pos/order/*", [this](const Request&) { return slow(Response::json(orderAnswer)); });
        openWith1005();
        if (action == QLatin1String("changePayment")) {
            // Loaded beforehand, as the first tap on a change of payment would otherwise only
            // fetch the methods and start no run.
            await(f->container().future(orderPaymentMethodsProvider));
        }
        delayMs = 400;
        f->tap(QStringLiteral("action-") + action);
        // A cancel without a reason sends nothing, so one is picked before confirming.
        if (action == QLatin1String("cancel"))
            QTest::mouseClick(dialog<CancelOrderDialog>()->presetButton(0), Qt::LeftButton);
        // Cancel, restore and change of payment ask first and are confirmed here; reprint and A4
        // start with the tap itself.
        if (dialog())
            tapInDialog(QStringLiteral("dialogConfirm"));
        // The run must still be open when the screen is left. If it had ended already, the rest of
        // the test would pass without showing anything.
        QCOMPARE(runs().running(), 1);
        f->router()->go(routes::map(QStringLiteral("wien")));
        f->waitForLocation(QStringLiteral("/map/wien"));
        // Makes sure the page has really changed before the result is awaited.
        QVERIFY(!screen());
        waitForRuns();
        // Toasts are looked up on the app and not on the page, so the result is readable on the
        // table map too.
        QCOMPARE(toastText(), told);
        // The three changes were booked exactly once each. Reprint and A4 send nothing to those
        // routes.
        if (action == QLatin1String("cancel") || action == QLatin1String("restore") || action == QLatin1String("changePayment"))
            QCOMPARE(bodies.size(), size_t(1));
        // Gives late events time to arrive after the run, so that one which still reached for the
        // closed screen would show up in this test and not in the next.
        processEvents(100);
    }
};

// As the test class is declared in this .cpp, its moc output is included right after the macro;
// without it the signals-and-slots code would be missing at link time.
VPOS_TEST_MAIN(OrderActionsTest)
#include "test_order_actions.moc"
