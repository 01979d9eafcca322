/*
 * Supplies a checkout controller with surroundings a test can steer and read back. The fixture's
 * constructor sets up the back end's routes and data; a test then changes methods, overrides or
 * answers, adds a cart, and calls open(), which builds the provider container once and a new
 * controller each time. runFlow() drives a payment to its end on the fake clock. What comes out is
 * collected in plain members: request bodies, toasts, navigations, and the receipt outputs shared
 * between the recording outputs and the controller. Overrides must be in place before the first
 * open(), because a container that exists is used again.
 */
#pragma once
// The checkout controller's ground in its tests: a real fake back end with
// the branch "wien" (tables T1 and a customer seat, Bar, Karte and Gutschein,
// kitchen and bar printers on loopback sockets), the fake clock, and a
// controller whose receipt outputs are recorded.
#include "core/platform/platform.h"
#include "core/providers/device_settings_provider.h"
#include "core/providers/pos_settings_provider.h"
#include "core/providers/printer_provider.h"
#include "core/services/usb_printer_service.h"
#include "core/providers/staff_provider.h"
#include "core/services/printing/printer_transport.h"
#include "features/checkout/models/checkout_rules.h"
#include "core/providers/app_runs_provider.h"
#include "features/checkout/presentation/checkout_controller.h"
#include "features/checkout/services/checkout_booking.h"
#include "features/checkout/services/checkout_devices.h"
#include "features/checkout/services/share_sheet.h"
#include "shared/printing/system_pdf_print_dialog.h"

#include "core/services/data_services_fixture.h"
#include "fake_printer.h"
#include "task_probe.h"

#include <QtTest>

// Runs the event loop until the condition holds, for at most five seconds of real time. On failure
// it returns from the calling function, so it belongs in functions returning void, and the second
// argument must be a string literal because it is joined to the message at compile time.
#define WAIT_FOR(condition, what) QVERIFY2(QTest::qWaitFor([&] { return bool(condition); }, 5000), "waited for " what)

namespace vpos::test {

inline Json line(const char* productId, const char* name, int quantity, double price, double tax, std::optional<int> printed)
{
    Json j{{"productId", productId}, {"productName", name}, {"quantity", quantity}, {"price", price}, {"tax", tax},
           {"addedAt", "2026-03-14T11:00:00.000Z"}};
    // Without a printed count the key is left out altogether, which is a different input from a
    // count of zero.
    if (printed)
        j["printedQuantity"] = *printed;
    return j;
}

inline Json method(const char* id, const char* name, bool isDefault = false, bool isCash = false, bool isCard = false)
{
    return Json{{"id", id}, {"name", name}, {"isDefault", isDefault}, {"isCash", isCash}, {"isCard", isCard}};
}

inline Json product(const char* id, const char* name, double price, double tax, bool deposit = false)
{
    return Json{{"id", id}, {"name", name}, {"price", price}, {"tax", tax}, {"category", "/category/1"},
                {"isDepositArticle", deposit}};
}

inline Json printerAt(const FakeNetworkPrinter& printer, const char* name)
{
    // Address and port are read from the fake printer when this is called, so the printer must
    // already exist.
    return Json{{"id", std::string("/printer/") + name}, {"name", name}, {"ipAddress", printer.address().toStdString()},
                {"port", printer.port()}, {"model", "tm-m30"}};
}

// The checkout's receipt outputs recorded instead of printed (unless
// `record` is off).
class RecordingReceiptOutputs final : public CheckoutReceiptOutputs {
public:
    using CheckoutReceiptOutputs::CheckoutReceiptOutputs;
    // One entry per output, in the order of the calls, such as "print /invoice/1001", "print
    // /invoice/1001 deposit", "a4 /invoice/1001" or "email /invoice/1001".
    QStringList outputs;
    bool failPrint = false;
    bool record = true;

    QCoro::Task<> printReceipt(json::Value answer, checkout::ReceiptContext context, bool isDepositReturn, Tell tell) override
    {
        // With recording off the call goes to the real implementation and leaves no entry in the
        // list.
        if (!record) {
            co_await CheckoutReceiptOutputs::printReceipt(answer, context, isDepositReturn, tell);
            co_return;
        }
        outputs << QStringLiteral("print %1%2").arg(answer["id"].toString(), isDepositReturn ? " deposit" : "");
        // The entry is written before the exception, so a test can see that printing was attempted
        // even when it failed.
        if (failPrint)
            throw std::runtime_error("paper out");
    }
    QCoro::Task<> printInvoicePdf(json::Value answer, Tell tell) override
    {
        if (!record) {
            co_await CheckoutReceiptOutputs::printInvoicePdf(answer, tell);
            co_return;
        }
        outputs << QStringLiteral("a4 ") + answer["id"].toString();
    }
    QCoro::Task<> shareDigitalReceipt(json::Value answer, QString channel, Tell tell) override
    {
        if (!record) {
            co_await CheckoutReceiptOutputs::shareDigitalReceipt(answer, channel, tell);
            co_return;
        }
        outputs << channel + QLatin1Char(' ') + answer["id"].toString();
    }
};

// The controller, with the fixture's recorded receipt outputs at hand.
class RecordingCheckout : public CheckoutController {
public:
    // The three references are bound to members of the recorder, so a test can reach them through
    // the checkout. The recorder must therefore outlive this object.
    RecordingCheckout(QString branchId, QString seat, bool split, state::ProviderContainer& container,
                      RecordingReceiptOutputs& recorded)
        : CheckoutController(std::move(branchId), std::move(seat), split, container), outputs(recorded.outputs),
          failPrint(recorded.failPrint), record(recorded.record)
    {
    }
    using CheckoutController::mutableState;   // to set up a state directly
    QStringList& outputs;
    bool& failPrint;
    bool& record;
};

// The Windows queue as the printer choice finds it: one queue, "Kasse",
// which records the raw jobs it is sent.
class FakeQueue final : public UsbPrinterService {
public:
    QCoro::Task<std::vector<UsbPrinterDevice>> scanForPrinters() override
    {
        co_return std::vector<UsbPrinterDevice>{{.name = "Kasse", .portName = "USB001"}};
    }
    QCoro::Task<bool> connectToPrinter(UsbPrinterDevice device) override
    {
        // Marks the queue as connected, which is what printData reports back below.
        setConnectedDevice(device);
        co_return true;
    }
    QCoro::Task<bool> printData(QByteArray bytes) override
    {
        // The job is kept even when no device is connected; the answer is then false, so a test
        // has to look at both.
        jobs.push_back(bytes);
        co_return isConnected();
    }
    std::vector<QByteArray> jobs;
};

class RecordingShareSheet final : public ShareSheet {
public:
    // Subject and text are joined by a bar, so one string comparison covers both.
    void share(const QString& text, const QString& subject) override { shared << subject + QLatin1Char('|') + text; }
    QString doneText() const override { return QStringLiteral("geteilt (Test)"); }
    QStringList shared;
};

class CheckoutFixture : public DataServicesFixture {
public:
    CheckoutFixture()
    {
        // The availability record is reached through the class and not through an object, so what
        // an earlier test left there has to be cleared before this one starts.
        printing::PrinterAvailability::clear();
        // The data services get the back end's own cart store, so both sides work on the same
        // carts.
        data.cartStore = &backend.carts();
        methods = Json::array({method("/payment/bar", "Bar", true, true), method("/payment/karte", "Karte", false, false, true),
                               method("/payment/gutschein", "Gutschein")});
        // The handler reads the failure counter and the methods when a request arrives. A test can
        // thus change both after construction, as long as it does so before the checkout loads.
        // With a counter of 2, the first two requests get a 503 and the third the list.
        backend.route("GET", "/api/pos/payments", [this](const Request&) {
            if (paymentFailures > 0) {
                --paymentFailures;
                return Response::error(503, "busy");
            }
            return Response::json(Json{{"payments", methods}});
        });
        // Describes the branch without any cart; the carts a test needs are added through
        // addCart().
        data.mapData["wien"] = Json{
            {"branch", Json{{"id", "/branch/wien"}, {"name", "Wien"}, {"isKioskMode", false}}},
            {"sections", Json::array({Json{{"id", "/section/stube"}, {"name", "Stube"}}})},
            {"seats", Json::array({Json{{"id", "/seat/wien-t1"}, {"name", "T1"}, {"section", "/section/stube"}},
                                   Json{{"id", "/seat/customer-42"}, {"name", "Firma Huber"}, {"section", "/section/stube"}}})},
            {"carts", Json::array()}};
        // Both printers are members and fully constructed before this body runs, so their
        // addresses and ports can be written into the settings here.
        data.posSettings["wien"] = Json{{"branchId", "/branch/wien"}, {"monitorEnabled", false},
                                        {"orderOutputMode", "printer-only"}, {"kitchenPrinter", printerAt(kitchen, "kueche")},
                                        {"barPrinter", printerAt(bar, "schank")}};
        data.catalog["products"] = Json::array({product("/product/schnitzel", "Schnitzel", 14.9, 10),
                                                product("/product/bier", "Bier", 4.5, 20),
                                                product("/product/pfand", "Pfand", 1.0, 20, true)});
        backend.route("POST", "/api/cart/checkout", [this](const Request& r) {
            const Json body = *r.json();
            // The body is recorded before the answer is chosen, so requests answered with an error
            // count as well. A test that expects one booking after one failure sees two entries.
            checkoutBodies.push_back(body);
            // A test's own answer takes the place of the booking. If it should still close the
            // cart, it has to call bookAndAnswer itself.
            if (checkoutAnswer)
                return checkoutAnswer(body);
            return bookAndAnswer(body, true);
        });
        backend.route("POST", "/api/pos/voucher/validate", [this](const Request& r) {
            validateBodies.push_back(*r.json());
            return voucherAnswer;
        });
        backend.route("POST", "/api/pos/voucher/redeem", [this](const Request& r) {
            // Like the checkout route, this records the attempt first and then counts down the
            // failures.
            redeemBodies.push_back(*r.json());
            if (redeemFailures > 0) {
                --redeemFailures;
                return Response::error(503, "Gutscheinserver nicht erreichbar");
            }
            return Response::json(Json{{"success", true}});
        });
    }

    // The invoice of a checkout; the cart is done with when `close` holds.
    Response bookAndAnswer(const Json& body, bool close)
    {
        // A body without a cart id is allowed: no cart is looked up then, and the invoice is
        // answered all the same.
        const std::optional<Json> cart =
            body.contains("cartId") ? backend.carts().cart(QString::fromStdString(body["cartId"])) : std::nullopt;
        // A checkout of split items pays for part of the table, so the cart stays open in that
        // case whatever `close` says.
        if (close && cart && !body.contains("splitItems"))
            backend.carts().writeCart(QString::fromStdString((*cart)["id"]), (*cart)["items"], QStringLiteral("completed"));
        // The amounts are fixed and do not follow the cart: 23.17 + 3.13 = 26.30 is answered even
        // for a cart worth 9.00. Expected values taken from the invoice must use these numbers.
        return Response::json(Json{{"id", "/invoice/1001"}, {"invoiceNumber", "RE-1001"}, {"receiptHash", "h4sh"},
                                   {"total", 26.3}, {"subtotal", 23.17}, {"tax", 3.13}, {"isSpecialOrder", false}});
    }

    Json addCart(const QString& seat, Json items, const QString& status = QStringLiteral("checkout"))
    {
        return backend.carts().addCart(QStringLiteral("/seat/") + seat, QStringLiteral("/branch/wien"), std::move(items), status);
    }

    // A checkout of the seat, started, recording what it asks of the screen.
    RecordingCheckout* open(const QString& seat, bool split = false, bool waitLoaded = true)
    {
        // The container is kept for later openings within the same test, so providers keep their
        // state between two checkouts. An override added after this point has no effect unless the
        // container is reset first.
        if (!container) {
            std::vector<state::Override> all{currentStaffProvider.overrideWithValue(std::optional<StaffMember>(
                                                 StaffMember{.id = "/staff/1001", .firstName = "Maria", .lastName = "Gruber", .emailAddress = {}})),
                                             shareSheetProvider.overrideWithValue(sheet),
                                             pdfPrintDialogProvider.overrideWithValue(
                                                 std::static_pointer_cast<platform::PdfPrintDialog>(pdfDialog)),
                                             usbPrinterServiceProvider.overrideWithValue(std::static_pointer_cast<UsbPrinterService>(queue)),
                                             checkoutReceiptOutputsProvider.overrideWith([this](state::Ref& ref) {
                                                 // The recorder needs the container it runs in, so it
                                                 // is created by the provider itself and kept here
                                                 // for the test.
                                                 receipts = std::make_shared<RecordingReceiptOutputs>(ref.container());
                                                 return std::static_pointer_cast<CheckoutReceiptOutputs>(receipts);
                                             })};
            // The test's overrides are placed after the fixture's own.
            all.insert(all.end(), overrides.begin(), overrides.end());
            container = makeContainer(std::move(all));
        }
        // Reading the provider runs the factory above, which sets `receipts`. Without this the
        // next line would use a null pointer on the first opening.
        container->read(checkoutReceiptOutputsProvider);
        // The recorder lives as long as the container, so entries and switches from an earlier
        // opening are put back to their defaults.
        receipts->outputs.clear();
        receipts->failPrint = false;
        receipts->record = true;
        checkout.reset(new RecordingCheckout(QStringLiteral("wien"), seat, split, *container, *receipts));
        // The signals are connected before start(), so toasts and navigations raised while loading
        // are recorded too. The controller is also the context object, which ends the connection
        // with it.
        QObject::connect(checkout.get(), &CheckoutController::toastRequested, checkout.get(),
                         [this](const CheckoutToast& t) { toasts.push_back(t); });
        QObject::connect(checkout.get(), &CheckoutController::navigationRequested, checkout.get(),
                         [this](const QString& location) { navigations << location; });
        checkout->start();
        // Loaded means that the cart and the payment methods are there and the seat is known. A
        // time-out gives a warning and still returns the controller, so a test about failed
        // loading can go on; passing false for waitLoaded skips the wait.
        if (waitLoaded && !QTest::qWaitFor([&] {
                return !checkout->state().cartLoading && !checkout->state().paymentMethodsLoading && checkout->state().seat;
            }, 5000))
            qWarning("the checkout did not load");
        return checkout.get();
    }

    // Runs a flow to its end, moving the fake clock over the redirect wait
    // (which starts once the checkout has succeeded; no request is on its
    // way then, so no request's time-out is moved), and waits for the runs
    // it started.
    void runFlow(QCoro::Task<> flow)
    {
        auto probe = startTask(std::move(flow));
        if (!QTest::qWaitFor([&] {
                // The clock moves one second per poll, and just when the flow is still open, the
                // checkout has succeeded, a timer is waiting and no run is active. A flow that
                // fails before success ends without any change of the clock.
                if (!probe->done && checkout && checkout->state().checkoutSuccess && platform.clock().activeTimerCount() > 0 &&
                    runs()->running() == 0)
                    platform.clock().advance(std::chrono::milliseconds(1000));
                return probe->done && runs()->running() == 0;
            }, 5000))
            qWarning("the flow did not end");
    }
    std::shared_ptr<AppRuns> runs() const { return container->read(appRunsProvider); }
    // Waits for every run of the application to end.
    bool runsEnded() { return QTest::qWaitFor([&] { return runs()->running() == 0; }, 5000); }

    // The log line has been written `times` times (a wait starts right after its line).
    bool waitForLog(const QString& line, int times = 1)
    {
        // Counts at least `times` entries, so a line that is written again meanwhile does not make
        // the wait fail.
        return QTest::qWaitFor([&] { return logLines.count(line) >= times; }, 5000);
    }

    bool toasted(const QString& text) const
    {
        // The whole text must match; for a part of it, tests search in toastTexts().
        for (const CheckoutToast& t : toasts)
            if (t.text == text)
                return true;
        return false;
    }
    QStringList toastTexts() const
    {
        QStringList texts;
        for (const CheckoutToast& t : toasts)
            texts << t.text;
        return texts;
    }

    // The two printers listen on different loopback addresses, so the settings tell them apart by
    // address.
    FakeNetworkPrinter kitchen{FakeNetworkPrinter::Mode::accept, QStringLiteral("127.0.0.1")};
    FakeNetworkPrinter bar{FakeNetworkPrinter::Mode::accept, QStringLiteral("127.0.0.2")};
    Json methods;
    int paymentFailures = 0;
    int redeemFailures = 0;
    // Left empty, each checkout is booked and its cart completed, unless it pays split items.
    std::function<Response(const Json&)> checkoutAnswer;
    Response voucherAnswer = Response::json(Json{{"valid", false}});
    std::vector<Json> checkoutBodies, validateBodies, redeemBodies;
    std::shared_ptr<RecordingShareSheet> sheet = std::make_shared<RecordingShareSheet>();
    std::shared_ptr<FakeQueue> queue = std::make_shared<FakeQueue>();
    std::shared_ptr<platform::RecordingPdfPrintDialog> pdfDialog = std::make_shared<platform::RecordingPdfPrintDialog>();
    std::vector<state::Override> overrides;   // beside the fixture's own, for the next container
    std::shared_ptr<RecordingReceiptOutputs> receipts;
    // Members are destroyed in reverse order: the checkout goes before the container it uses, and
    // the container before the recorder the checkout refers to.
    std::unique_ptr<state::ProviderContainer> container;
    std::unique_ptr<RecordingCheckout> checkout;
    std::vector<CheckoutToast> toasts;
    QStringList navigations;
};

}  // namespace vpos::test
