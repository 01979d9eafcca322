/*
 * Runs a checkout from the request to the back end through to the receipt, as coroutines that can
 * outlive the screen that started them. bookCheckout() sends the request, then redeems the
 * voucher, opens the cash drawer, prints kitchen tickets, clears the local cart and delivers the
 * receipt. A failed request ends the run, while failures in voucher, drawer and printing are
 * logged or told and the invoice stands. The screen is reached through a ScreenLink, whose with()
 * reports whether the checkout took the call, so that important messages can fall back to notices.
 * settleRedemption() continues a run whose voucher failed.
 */
#include "features/checkout/services/checkout_booking.h"

#include "core/auth/auth_provider.h"
#include "core/auth/booking_staff.h"
#include "core/config/api_config.h"
#include "core/error/error_handler.h"
#include "core/error/exceptions.h"
#include "core/network/api_client.h"
#include "core/platform/platform.h"
#include "core/providers/catalog_provider.h"
#include "core/providers/map_provider.h"
#include "core/providers/order_provider.h"
#include "core/providers/pos_settings_provider.h"
#include "core/providers/staff_provider.h"
#include "core/providers/cart_provider.h"
#include "core/routing/routes.h"
#include "core/services/cart_service.h"
#include "core/services/invoice_pdf_print_service.h"
#include "core/services/printing/kitchen_ticket_plan.h"
#include "core/utils/log.h"
#include "features/checkout/models/checkout_rules.h"
#include "features/checkout/presentation/checkout_controller.h"
#include "features/checkout/presentation/checkout_format.h"
#include "features/checkout/services/checkout_devices.h"
#include "features/checkout/services/receipt_links.h"
#include "features/checkout/services/share_sheet.h"
#include "features/order/models/order_screen_cart_item.h"
#include "features/order/services/order_kitchen_output.h"
#include "features/order/services/seat_sessions.h"
#include "shared/printing/system_pdf_print_dialog.h"

#include <QUrl>

#include <algorithm>

namespace vpos {

namespace {

constexpr LogCategory lcCheckout("CheckoutScreen");
constexpr LogCategory lcCheckoutFlow("Checkout");

using std::chrono::milliseconds;
// Longer than the four seconds tell() uses by default, since these notices report a print that
// somebody has to look after.
constexpr milliseconds kPrintToast{5000};
// For a request that failed after the checkout had closed: the notice then stands in for the
// message on the checkout itself.
constexpr milliseconds kMustKnow{10000};

// Appended to print failures, so that nobody books the same bill again because a ticket or receipt
// didn't print.
const QString kStillCreated = QStringLiteral("\nRechnung wurde trotzdem erstellt.");

// An empty answerText() becomes the word null, so that a log line shows the gap in the answer
// instead of just ending.
QString logValue(const json::Value& answer, std::string_view key)
{
    const QString text = checkout::answerText(answer, key);
    return text.isEmpty() ? QStringLiteral("null") : text;
}

// The back end's own text in a refusal's body: its "error", else its "message".
std::optional<QString> backendMessageIn(const json::Value& body)
{
    // An array, a plain string or a number has no named text, so find() is asked on objects alone.
    if (!body.isObject())
        return std::nullopt;
    for (const char* key : {"error", "message"}) {
        // A key whose value is missing, not a string or empty falls through to the next one:
        // {"error": "", "message": "Closed"} gives "Closed".
        if (const std::optional<json::Value> text = body.find(key); text && text->isString() && !text->toString().isEmpty())
            return text->toString();
    }
    return std::nullopt;
}

// "Failed to process checkout: 409 - {"error": "…"}": the back end's own text.
std::optional<QString> backendMessageIn(const QString& message)
{
    // Cuts at the first separator, so a body that contains " - " itself stays whole. The body
    // starts three characters after the index found, which is the separator's length.
    const qsizetype separator = message.indexOf(QLatin1String(" - "));
    if (separator < 0)
        return std::nullopt;
    // Text after the separator that isn't JSON, an HTML error page for instance, ends as "no text"
    // instead of an exception, and checkoutErrorText() goes on to its next choice.
    try {
        return backendMessageIn(json::parse(message.mid(separator + 3).toUtf8()));
    } catch (const json::FormatError&) {
    }
    return std::nullopt;
}

}  // namespace

// --- failure texts -------------------------------------------------------------------

bool invoiceMayExistAfter(const std::exception_ptr& error)
{
    // An exception_ptr can't be inspected directly, so it is rethrown and sorted by the catch
    // blocks. A null pointer must not be rethrown, which would be undefined behaviour; it gives
    // false, as do the other error types.
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const TimeoutException&) {
        return true;  // sent, no answer in time
    } catch (const json::FormatError&) {
        return true;  // answered 200, but not with a readable invoice
    } catch (...) {
    }
    return false;
}

// Narrower than invoiceMayExistAfter(): only an unreadable answer adds the hint. It starts with a
// line break so that callers can append it straight to checkoutErrorText(), and is empty
// otherwise.
QString mayExistHint(const std::exception_ptr& error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const json::FormatError&) {
        return QStringLiteral("\nDie Rechnung wurde möglicherweise trotzdem erstellt - bitte vor einem neuen Versuch "
                              "die Bestellungen prüfen.");
    } catch (...) {
    }
    return QString();  // the time-out's own text says it already
}

// Picks the most specific German text available: the time-out's own message, then the back end's
// text from the body, then the bare status code, and last the general text of ErrorHandler. A null
// error also ends at the general text.
QString checkoutErrorText(const std::exception_ptr& error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const TimeoutException& timeout) {
        return timeout.message();
    } catch (const ServiceException& service) {
        if (const std::optional<QString> text = backendMessageIn(service.message()))
            return *text;
        // "Failed to …: <status> - <body>" without a readable text of the back end.
        const QString message = service.message();
        // This prefix marks a technical message that isn't meant to be shown as it is; it is
        // reduced to its status code or replaced.
        if (message.startsWith(QLatin1String("Failed to"))) {
            // Takes what follows the first ": " and cuts it at the first space. "Failed to process
            // checkout: 409 - <html>" gives "409"; "Failed to connect: no route" gives "no", which
            // isn't a number, so the general text is used instead.
            const QString status = message.section(QLatin1String(": "), 1).section(QLatin1Char(' '), 0, 0);
            bool isCode = false;
            status.toInt(&isCode);
            if (isCode)
                return QStringLiteral("Der Server hat die Anfrage abgelehnt (Code ") + status + QStringLiteral(").");
            return ErrorHandler::userMessage(error);  // a failure of the till itself, in English
        }
        // Shown to the cashier word for word, so a ServiceException without the "Failed to" start
        // has to be phrased for them.
        return message;
    } catch (const ApiError& api) {
        // Without a response, or with a body that holds no text, control leaves the try block and
        // reaches the general text at the end.
        if (api.response()) {
            if (std::optional<QString> text = backendMessageIn(api.response()->data))
                return *text;
        }
    } catch (...) {
    }
    return ErrorHandler::userMessage(error);
}

// --- unbooked card payments ------------------------------------------------------------

std::optional<ApprovedCardPayment> UnbookedCardPayments::take(const QString& key)
{
    // Hands a payment out once: it is copied before erase() invalidates the iterator, and a second
    // take() with the same key gives none. From then on the caller is responsible for it, and it
    // has to be kept again if its booking fails once more.
    const auto found = m_payments.find(key);
    if (found == m_payments.end())
        return std::nullopt;
    ApprovedCardPayment payment = *found;
    m_payments.erase(found);
    return payment;
}

// Held by the container and not by a checkout, so that a payment kept by a run whose screen has
// closed can be taken by the next checkout of the seat.
const state::Provider<std::shared_ptr<UnbookedCardPayments>> unbookedCardPaymentsProvider(
    [](state::Ref&) { return std::make_shared<UnbookedCardPayments>(); }, "unbookedCardPaymentsProvider");

// For the case that no checkout is left to settle the voucher on. The text therefore carries what
// is needed to do it by hand: code, amount, invoice and the reason of the refusal. Without an
// invoice number the invoice's id takes its place.
Notice unsettledVoucherNotice(const FailedVoucherRedemption& redemption, const QString& invoiceNumber)
{
    // The four texts go into one arg() call, which fills the markers in a single pass. With
    // chained calls, a "%1" inside a voucher code or an error text would be taken for a marker.
    return Notice{.text = QStringLiteral("Der Gutschein %1 (%2) wurde für die Rechnung %3 nicht eingelöst: %4\nDie Rechnung ist "
                                         "gebucht, der Beleg wurde nicht gedruckt. Bitte den Gutschein nachträglich einlösen "
                                         "und den Beleg nachdrucken.")
                              .arg(redemption.code, checkout::moneyText(redemption.amountUsed),
                                   invoiceNumber.isEmpty() ? redemption.invoiceId : invoiceNumber, redemption.error),
                  .kind = NoticeKind::error,
                  .duration = std::chrono::milliseconds(10000),
                  .title = QStringLiteral("Gutschein nicht eingelöst")};
}

// Branch "b1" and seat "t5" give "checkout:b1/t5". A payment must be taken with the same two parts
// it was kept with, otherwise it isn't found.
QString checkoutRunKey(const QString& branchId, const QString& seatKey)
{
    return QStringLiteral("checkout:") + branchId + QLatin1Char('/') + seatKey;
}

// --- receipt outputs -------------------------------------------------------------------

state::ProviderContainer& CheckoutReceiptOutputs::container() const
{
    // The outputs are used by coroutines that may outlive the container, so a missing one becomes
    // an exception the caller can catch instead of a null dereference.
    if (!m_container)
        throw state::ProviderError("receipt outputs used after their container was gone");
    return *m_container;
}

// The parameters are taken by value because the coroutine suspends while printing and may outlast
// the caller's originals. A print that fails isn't thrown: it ends as an error notice, worded by
// the printer kind the devices report.
QCoro::Task<> CheckoutReceiptOutputs::printReceipt(json::Value answer, checkout::ReceiptContext context, bool isDepositReturn,
                                                   Tell tell)
{
    ReceiptData receipt = checkout::checkoutReceipt(answer, context, isDepositReturn);
    std::optional<PrinterInfo> printer = checkout::answerPrinter(answer);
    const std::shared_ptr<CheckoutDevices> devices = container().read(checkoutDevicesProvider);
    const ReceiptPrint print = co_await devices->printCustomerReceipt(std::move(receipt), std::move(printer));
    const auto shown = [&](const QString& printed, const QString& failed) {
        tell(Notice{print.printed ? printed : failed, print.printed ? NoticeKind::success : NoticeKind::error});
    };
    // A deposit return changes just the success texts of the first two printer kinds; Bluetooth
    // and network use one wording for both kinds of receipt.
    const QString deposit = isDepositReturn ? QStringLiteral("Pfandretour-Bon") : QStringLiteral("Bon");
    switch (print.printer) {
    case ReceiptPrinterKind::sunmi:
        shown(deposit + QStringLiteral(" wurde gedruckt (Sunmi)"), QStringLiteral("Sunmi Druckfehler"));
        break;
    case ReceiptPrinterKind::usb:
        shown(deposit + QStringLiteral(" wurde gedruckt (USB)"), QStringLiteral("USB Druckfehler"));
        break;
    case ReceiptPrinterKind::bluetooth:
        shown(QStringLiteral("Bluetooth Druck gesendet"), QStringLiteral("Bluetooth Druckfehler"));
        break;
    case ReceiptPrinterKind::network:
        shown(QStringLiteral("Bon wurde gedruckt"), QStringLiteral("Druckfehler - Drucker nicht erreichbar"));
        break;
    // There was no printer to fail, so this is a warning and print.printed isn't consulted.
    case ReceiptPrinterKind::none:
        tell(Notice{QStringLiteral("Kein Drucker konfiguriert"), NoticeKind::warning});
        break;
    }
}

// Success means that the PDF reached the system's print dialog, not that paper came out. Unlike
// printReceipt(), a failure is told and then rethrown, so a caller needs its own catch.
QCoro::Task<> CheckoutReceiptOutputs::printInvoicePdf(json::Value answer, Tell tell)
{
    std::exception_ptr failure;
    try {
        InvoicePdfPrintService service(container().read(apiClientProvider), container().read(pdfPrintDialogProvider));
        co_await service.printInvoice(checkout::answerText(answer, "invoiceNumber"));
        tell(Notice{QStringLiteral("A4 Rechnung wurde an den Systemdruck übergeben"), NoticeKind::success});
        co_return;
    } catch (...) {
        // Kept as a pointer, since the log, the notice and the rethrow after this block need the
        // same error.
        failure = std::current_exception();
    }
    lcCheckout(QStringLiteral("Error printing A4 invoice PDF: ") + errorText(failure));
    tell(Notice{QStringLiteral("Fehler beim A4-Druck: ") + checkoutErrorText(failure), NoticeKind::error});
    std::rethrow_exception(failure);
}

QCoro::Task<> CheckoutReceiptOutputs::shareDigitalReceipt(json::Value answer, QString channel, Tell tell)
{
    // A missing number doesn't stop the sharing: "N/A" takes its place in the link, the text and
    // the subject. A missing hash does stop it.
    const QString invoice = checkout::answerText(answer, "invoiceNumber").isEmpty() ? QStringLiteral("N/A")
                                                                                     : checkout::answerText(answer, "invoiceNumber");
    const QString hash = checkout::answerText(answer, "receiptHash");
    // The receipt's address is built from the hash, so without one there is nothing to send. The
    // cashier is told here and the function returns normally, so the caller adds no second
    // message.
    if (hash.isEmpty()) {
        lcCheckout(QStringLiteral("Error sharing receipt: Exception: Receipt hash not available"));
        tell(Notice{QStringLiteral("Fehler beim Teilen: Für diese Rechnung gibt es keinen digitalen Beleg."), NoticeKind::error});
        co_return;
    }
    const QString text = checkout::receiptShareText(invoice, checkout::buildReceiptUrl(ApiConfig::baseUrl(), invoice, hash));
    // The messaging or mail program takes over; where it cannot, the share sheet does.
    if (const std::optional<QString> link = checkout::channelLink(channel, text, invoice);
        link && platform::urlOpener().open(QUrl(*link))) {
        tell(Notice{QStringLiteral("✅ Rechnung wurde geteilt"), NoticeKind::success});
        co_return;
    }
    // Also reached when channelLink() has no link for the channel, not just when opening one
    // fails.
    const std::shared_ptr<ShareSheet> sheet = container().read(shareSheetProvider);
    sheet->share(text, QStringLiteral("Rechnung ") + invoice);
    tell(Notice{QStringLiteral("✅ Rechnung ") + sheet->doneText(), NoticeKind::success});
}

const state::Provider<std::shared_ptr<CheckoutReceiptOutputs>> checkoutReceiptOutputsProvider(
    [](state::Ref& ref) { return std::make_shared<CheckoutReceiptOutputs>(ref.container()); },
    "checkoutReceiptOutputsProvider");

// --- the steps of a booking --------------------------------------------------------------

namespace {

using Link = ScreenLink<CheckoutController>;

// Goes through notify() and not with(), so that the text still reaches the cashier after the
// checkout has closed.
void tell(const Link& screen, const QString& text, NoticeKind kind, milliseconds duration = milliseconds(4000),
          const QString& title = QString())
{
    screen.notify(Notice{.text = text, .kind = kind, .duration = duration, .title = title});
}

// Progress is of interest only on the open checkout, so the result of with() is ignored and the
// text is dropped once the screen has gone.
void status(const Link& screen, const QString& text)
{
    screen.with([](CheckoutController& c, const QString& t) { c.bookingStatus(t); }, text);
}

// Checks the container anew on each call. It can disappear during any co_await, so code that
// resumes from one must call this again and not hold on to an earlier reference.
state::ProviderContainer& containerOf(const CheckoutBooking& booking)
{
    if (!booking.container)
        throw state::ProviderError("the checkout's booking ran after its container was gone");
    return *booking.container;
}

// A failed lookup is logged and gives none, so the checkout is sent without a staff id instead of
// not at all.
QCoro::Task<std::optional<QString>> staffIdOf(QPointer<state::ProviderContainer> container)
{
    try {
        if (container) {
            const std::optional<StaffMember> staff = co_await container->future(currentStaffProvider);
            if (staff)
                co_return staff->id;
        }
    } catch (...) {
        lcCheckout(QStringLiteral("Could not read the staff member: ") + errorText(std::current_exception()));
    }
    co_return std::nullopt;
}

// {"id", "name"} of whoever books: the staff member, else the user.
QCoro::Task<BookingStaff> bookingStaffOf(QPointer<state::ProviderContainer> container)
{
    // Staff member and user are read separately, so a failed staff lookup still leaves the user to
    // fall back on.
    std::optional<StaffMember> staff;
    try {
        if (container)
            staff = co_await container->future(currentStaffProvider);
    } catch (...) {
        lcCheckout(QStringLiteral("Could not read the staff member: ") + errorText(std::current_exception()));
    }
    std::optional<AuthState> auth;
    // Tested again, because the container may have gone during the wait above.
    if (container) {
        // Takes the sign-in state as it is at this moment without waiting for it; if there is no
        // value yet, `auth` stays empty.
        const state::AsyncValue<AuthState> authValue = container->read(authStateProvider);
        if (const AuthState* value = authValue.valueOrNull())
            auth = *value;
    }
    co_return bookingStaff(staff, auth);
}

// Sends the redemption; none when the back end took it, else the German text of the failure.
QCoro::Task<std::optional<QString>> redeem(QPointer<state::ProviderContainer> container, FailedVoucherRedemption redemption)
{
    // The till counts in cents and the back end takes euros, so both amounts are converted here:
    // 1250 cents go out as 12.5.
    json::Object body = json::object();
    body["code"] = redemption.code;
    body["orderId"] = redemption.invoiceId;
    body["amountUsed"] = eurosFromCents(redemption.amountUsed);
    body["orderTotal"] = eurosFromCents(redemption.orderTotal);
    body["staffId"] = redemption.staffId;
    body["staffName"] = redemption.staffName;
    std::exception_ptr error;
    try {
        // Thrown inside the try, so that a vanished container takes the same path as a refusal and
        // yields a text for the cashier.
        if (!container)
            throw state::ProviderError("the voucher was redeemed after the container was gone");
        // The content of the answer isn't read: a call that doesn't throw counts as redeemed.
        co_await container->read(apiClientProvider)->post(QStringLiteral("/api/pos/voucher/redeem"), body);
    } catch (...) {
        error = std::current_exception();
    }
    if (!error) {
        lcCheckout(QStringLiteral("✅ Voucher ") + redemption.code + QStringLiteral(" redeemed for ") + redemption.invoiceId);
        co_return std::nullopt;
    }
    lcCheckout(QStringLiteral("Error redeeming voucher: ") + errorText(error));
    co_return checkoutErrorText(error);
}

// The redemption failed: the checkout shows it and holds its way out (true);
// once it has gone, the cashier is told which invoice and voucher to settle.
bool reportFailedRedemption(const Link& screen, const FailedVoucherRedemption& redemption, const QString& invoiceNumber)
{
    // bookCheckout() remembers this result: true means that no notice has gone out, so one is
    // still owed if the checkout closes before the voucher is settled.
    if (screen.with([](CheckoutController& c, const FailedVoucherRedemption& r) { c.bookingRedemptionFailed(r); }, redemption))
        return true;
    screen.notify(unsettledVoucherNotice(redemption, invoiceNumber));
    return false;
}

// A drawer that is switched off, not supported or failing leaves at most a log line: the cashier
// gets no notice and the booking goes on.
QCoro::Task<> openCashDrawer(QPointer<state::ProviderContainer> container)
{
    try {
        if (!container)
            co_return;
        const std::shared_ptr<CheckoutDevices> devices = container->read(checkoutDevicesProvider);
        const CashDrawerSettings settings = co_await devices->drawerSettings();
        if (!settings.enabled)
            co_return;
        // Ranks before the connection type: while the back end's printer settings are in use, the
        // local connection isn't tried even if it would do.
        if (settings.useBackendPrinterSettings) {
            lcCheckout(QStringLiteral("Kassenlade: Backend-Drucker aktiv — Drawer-Kick nur im lokalen Modus unterstützt."));
            co_return;
        }
        // Only "network" and "usb" pass. An empty connection type ends here too, with the log line
        // showing empty quotes.
        if (settings.connectionType != QLatin1String("network") && settings.connectionType != QLatin1String("usb")) {
            lcCheckout(QStringLiteral("Kassenlade: Verbindungstyp \"") + settings.connectionType +
                       QStringLiteral("\" unterstützt keinen Drawer-Kick."));
            co_return;
        }
        co_await devices->openCashDrawer(settings);
    } catch (...) {
        lcCheckout(QStringLiteral("Kassenlade Fehler (non-fatal): ") + errorText(std::current_exception()));
    }
}

// The kitchen and bar tickets of the paid units not printed yet; the
// stations with a printer whose ticket did not print. `known`: the seat's
// lines as this till's session of the seat knows them now (units a send
// claimed meanwhile count as printed there).
QCoro::Task<QStringList> printUnprintedUnits(CheckoutBooking booking, std::optional<std::vector<CartItem>> known)
{
    // Titles of the stations to report. The early exits return it empty, which printKitchenStep()
    // takes as nothing to tell the cashier.
    QStringList notPrinted;
    try {
        state::ProviderContainer& container = containerOf(booking);
        const POSSettings settings = co_await container.read(posSettingsServiceProvider)->loadSettings(booking.branchId);
        if (settings.isMonitorOnly()) {
            lcCheckout(QStringLiteral("Monitor-only mode - skipping kitchen/bar receipt printing during checkout"));
            co_return notPrinted;
        }
        if (!settings.kitchenPrinter && !settings.barPrinter) {
            lcCheckout(QStringLiteral("Kein Küchen-/Thekendrucker konfiguriert → skip"));
            co_return notPrinted;
        }

        // The lines to print from, whatever their status: a print that failed
        // before the checkout left its units unprinted, and they go out now.
        // After a split part only its own units count; otherwise the seat's
        // cart as the server holds it, while it is still the cart just paid.
        std::vector<CartItem> lines = known ? *known : booking.paid.items;
        // Set only when the server still holds the cart just paid, and later the condition for
        // marking units as printed. After a split part it stays empty, so the cart with the
        // remaining items isn't written to from here.
        std::optional<Cart> stillOpen;
        if (!booking.split) {
            try {
                const std::optional<Cart> server =
                    co_await containerOf(booking).read(cartServiceProvider)->getCart(checkout::cartSeatId(booking.routeSeat));
                lcCheckout(QStringLiteral("Reloaded cart from server: ") +
                           QString::number(server ? server->items.size() : 0) + QStringLiteral(" items"));
                // The id check keeps out a different cart opened at the same seat since the
                // payment, whose items would otherwise be printed as part of this one. If the ids
                // differ or the server's cart is empty, the local lines stay in use.
                if (server && server->id == booking.paid.id && !server->items.empty()) {
                    lines = server->items;
                    stillOpen = server;
                }
            } catch (...) {
                lcCheckout(QStringLiteral("Could not reload cart, using local: ") + errorText(std::current_exception()));
            }
        }

        // Said both when no line has an unprinted unit and when the plan
        // routes none of them to a ticket.
        const auto logNothingLeft = [] { lcCheckout(QStringLiteral("Nothing left unprinted - no kitchen/bar tickets")); };
        // Usually the order went out before the payment and nothing is left
        // for kitchen or bar: the catalogue, which only routes the lines,
        // is then not fetched (a busy branch's is more than a megabyte).
        if (std::none_of(lines.begin(), lines.end(), [](const CartItem& line) { return unprintedUnits(line) > 0; })) {
            logNothingLeft();
            co_return notPrinted;
        }
        // May stay null: planKitchenTickets() then routes by the lines' tax, so a failed fetch
        // doesn't cost kitchen and bar their tickets.
        std::shared_ptr<const CatalogData> catalog;
        try {
            catalog = co_await containerOf(booking).futureShared(catalogDataProvider);
        } catch (...) {
            lcCheckout(QStringLiteral("Catalog not available, routing by the lines' tax: ") +
                       errorText(std::current_exception()));
        }
        // Stands on the tickets when no staff member is found or the lookup fails, as a missing
        // name is no reason to hold back an order.
        QString staffName = QStringLiteral("POS User");
        try {
            if (const std::optional<StaffMember> staff = co_await containerOf(booking).future(currentStaffProvider))
                staffName = staff->fullName();
        } catch (...) {
            lcCheckout(QStringLiteral("Could not read the staff member: ") + errorText(std::current_exception()));
        }

        const KitchenTicketPlan plan = planKitchenTickets(lines, catalog.get());
        if (!plan.hasTicketLines()) {
            logNothingLeft();
            co_return notPrinted;
        }
        const std::shared_ptr<CheckoutDevices> devices = containerOf(booking).read(checkoutDevicesProvider);
        // Read once, so that the kitchen and bar tickets of one checkout carry the same time.
        const QDateTime now = platform::clock().now();
        // A coroutine lambda that captures by reference: its task depends on this frame and on the
        // lambda object, so it has to be awaited here, as the two calls below do, and must not be
        // stored or handed on.
        const auto printStation = [&](KitchenStation station, const QString& title, const std::optional<PrinterInfo>& printer,
                                      const char* label) -> QCoro::Task<bool> {
            std::vector<ReceiptItem> items = plan.itemsFor(station);
            // A station without items isn't a failure. False keeps it from being marked as
            // printed, and returning early keeps its title out of notPrinted.
            if (items.empty())
                co_return false;
            lcCheckout(QStringLiteral("Printing ") + QString::number(items.size()) + QStringLiteral(" items to ") +
                       QLatin1String(label));
            // A named ticket: an aggregate built in the call would be
            // destroyed twice by GCC 12's coroutines.
            KitchenTicket ticket{.title = title,
                                 .items = std::move(items),
                                 .staffName = staffName,
                                 .tableName = booking.tableName,
                                 .dateTime = now,
                                 .backendPrinter = printer};
            bool printed = false;
            try {
                printed = co_await devices->printKitchenTicket(std::move(ticket));
            } catch (...) {
                lcCheckout(QStringLiteral("Error printing kitchen receipts: ") + errorText(std::current_exception()));
            }
            // Only a station with a printer address is reported. If the kitchen's printer has an
            // address and doesn't print, "KÜCHE" is added; if the bar has no printer or a blank
            // address, its unprinted ticket stays unmentioned.
            if (!printed && printer && !printer->ipAddress.trimmed().isEmpty())
                notPrinted << title;
            co_return printed;
        };
        // The stations print one after the other. An error in the kitchen's ticket is caught
        // inside the lambda, so the bar's ticket is still tried.
        const bool kitchenPrinted =
            co_await printStation(KitchenStation::kitchen, QStringLiteral("KÜCHE"), settings.kitchenPrinter, "kitchen");
        const bool barPrinted = co_await printStation(KitchenStation::bar, QStringLiteral("THEKE"), settings.barPrinter, "bar");
        lcCheckout(QStringLiteral("✅ Kitchen receipts printed"));

        // The printed units count as printed on the server's cart, so that
        // nobody prints them again.
        if (stillOpen && (kitchenPrinted || barPrinted)) {
            // `lines` was set together with stillOpen, so the server's own items are written back,
            // with the units of the stations that printed marked. Sending the till's local lines
            // instead could undo what others changed. expectedUpdatedAt carries the time stamp the
            // cart had when it was loaded above.
            UpdateCartRequest marking{.cartId = stillOpen->id,
                                      .items = markPrinted(lines, plan, kitchenPrinted, barPrinted),
                                      .status = stillOpen->status,
                                      .expectedUpdatedAt = stillOpen->updatedAt};
            try {
                co_await containerOf(booking).read(cartServiceProvider)->updateCart(std::move(marking));
                lcCheckout(QStringLiteral("Printed units marked on the server's cart"));
            } catch (...) {
                // The tickets are out already, so a failed update loses just the marking and is
                // left to the log.
                lcCheckout(QStringLiteral("Could not mark printed units: ") + errorText(std::current_exception()));
            }
        }
    } catch (...) {
        // Errors from the settings or the plan end here, so the run still gets to the receipt.
        // Stations collected before the error are reported all the same.
        lcCheckout(QStringLiteral("Error printing kitchen receipts: ") + errorText(std::current_exception()));
    }
    co_return notPrinted;
}

// The kitchen step in the seat's session queue when this till has one for
// the seat: a send still running there ends first, and what it printed
// counts as printed here.
QCoro::Task<> printKitchenStep(CheckoutBooking booking, Link screen)
{
    // Leaves before status(), so a kiosk checkout or one without lines shows no kitchen message.
    // The container test also covers the direct read below, as there is no wait in between.
    if (booking.paid.items.empty() || booking.kioskMode || !booking.container)
        co_return;
    status(screen, QStringLiteral("Küchenbon wird gedruckt..."));
    // A QPointer, because the session may be destroyed while the work waits for its turn in the
    // queue.
    QPointer<SeatSession> session;
    if (const std::shared_ptr<SeatSessions> sessions = booking.container->read(seatSessionsProvider)) {
        session = sessions->find(booking.branchId, booking.seatKey);
        // A session may be filed under the route's seat instead of the booking's seat key. If it
        // were missed, a send still running there could print the same units at the same time as
        // this step.
        if (!session && booking.routeSeat != booking.seatKey)
            session = sessions->find(booking.branchId, booking.routeSeat);
    }
    QStringList notPrinted;
    if (session) {
        // The booking is copied into the work, which may start long after this line. The session's
        // state is read inside it for the same reason: read here, it would miss what the work
        // ahead in the queue still claims.
        std::function<QCoro::Task<QStringList>()> work = [booking, session]() {
            // At its turn: the session's lines of the cart just paid carry
            // what the work before this step claimed for kitchen and bar.
            std::optional<std::vector<CartItem>> known;
            // The session's lines count only while it can be edited and still holds the paid cart.
            // After a split part, with the session gone or already on another cart, `known` stays
            // empty and the booking's own lines are the starting point.
            if (session && !booking.split && session->canEdit() && session->currentCartId() == booking.paid.id)
                known = cartItemsOf(session->cartItems());
            // The lambda isn't a coroutine itself: it returns a task whose frame holds its own
            // copies of both arguments, so the task doesn't depend on the lambda's captures.
            return printUnprintedUnits(booking, std::move(known));
        };
        // Named: a temporary in the awaited call would be destroyed twice by GCC 12's coroutines.
        const QStringList nothing;
        notPrinted = co_await inSessionQueue<QStringList>(session, std::move(work), nothing);
    } else {
        const std::optional<std::vector<CartItem>> unknown;
        notPrinted = co_await printUnprintedUnits(booking, unknown);
    }
    // One notice covers both stations: with both failed it starts "Bon für KÜCHE und THEKE konnte
    // nicht gedruckt werden".
    if (!notPrinted.isEmpty()) {
        // What was paid unsent reaches kitchen or bar only if somebody passes it on.
        tell(screen,
             QStringLiteral("Bon für %1 konnte nicht gedruckt werden - bitte Drucker prüfen und die Bestellung weitergeben.")
                     .arg(notPrinted.join(QStringLiteral(" und "))) +
                 kStillCreated,
             NoticeKind::warning, kPrintToast);
    }
}

// Removes the cart saved on this device, not the one on the server. The caller passes the log
// component, so that the line appears under the same category as the rest of its payment.
void removeLocalCart(const CheckoutBooking& booking, const char* component)
{
    const QString key = checkout::localCartKey(booking.branchId, booking.seatKey);
    // By now the invoice exists, so a failure to remove the key is logged and the run goes on.
    try {
        platform::preferences().remove(key);
        log(component, QStringLiteral("Local cart cleared: ") + key);
    } catch (const std::exception& error) {
        log(component, QStringLiteral("Error clearing cart: ") + errorText(error));
    }
}

// Leaving the voucher out changes three fields together. A 500 cent voucher that wasn't redeemed
// gives no code, an amount of 0 and voucherNotRedeemed set, so the receipt's data holds no
// deduction that didn't take place. `now` is the moment of this call, later than the booking if
// the receipt was held.
checkout::ReceiptContext receiptContextOf(const CheckoutBooking& booking, bool voucherLeftOut)
{
    return checkout::ReceiptContext{
        .cartLines = booking.paid.items,
        .voucherCode = voucherLeftOut ? std::nullopt : booking.voucherCode,
        .voucherAmount = voucherLeftOut ? 0 : booking.voucherAmount,
        .paymentMethodName = booking.paymentMethodName,
        .kioskMode = booking.kioskMode,
        .now = platform::clock().now(),
        .voucherNotRedeemed = voucherLeftOut,
    };
}

// The receipt the cashier chose: printed, shared, or shown as QR code (on
// the checkout, which then leaves for it).
QCoro::Task<> deliverReceipt(CheckoutBooking booking, HeldReceipt receipt, bool voucherLeftOut, Link screen)
{
    // Refers to this coroutine's own copy of the receipt, so it stays valid across the waits
    // below.
    const QString& choice = receipt.choice;
    if (choice == QLatin1String("none"))
        co_return;
    // The code needs a checkout to be shown on. If the screen has gone there is no other way to
    // deliver it, so the result of with() isn't looked at.
    if (choice == QLatin1String("qr")) {
        screen.with([](CheckoutController& c, const HeldReceipt& r) { c.bookingQrReceipt(r.answer, r.fallbackAmount); }, receipt);
        co_return;
    }
    // Named: a temporary in an awaited call would be destroyed twice by GCC 12's coroutines.
    const CheckoutReceiptOutputs::Tell told = [screen](const Notice& notice) { screen.notify(notice); };
    const checkout::ReceiptContext context = receiptContextOf(booking, voucherLeftOut);
    std::shared_ptr<CheckoutReceiptOutputs> outputs;
    // Without the container there are no outputs to try. The run ends its delivery with a log line
    // and returns to the caller normally.
    try {
        outputs = containerOf(booking).read(checkoutReceiptOutputsProvider);
    } catch (...) {
        lcCheckout(QStringLiteral("Print error: ") + errorText(std::current_exception()));
        co_return;
    }
    if (choice == QLatin1String("print")) {
        status(screen, QStringLiteral("Rechnung wird gedruckt..."));
        // printReceipt() tells a failed print by itself; caught here are exceptions thrown on the
        // way, while the receipt is built or the devices are reached.
        try {
            co_await outputs->printReceipt(receipt.answer, context, false, told);
        } catch (...) {
            const std::exception_ptr error = std::current_exception();
            lcCheckout(QStringLiteral("Print error: ") + errorText(error));
            tell(screen, QStringLiteral("Druckfehler: ") + checkoutErrorText(error) + kStillCreated, NoticeKind::warning,
                 kPrintToast);
        }
    } else if (choice == QLatin1String("a4-print")) {
        status(screen, QStringLiteral("A4 Rechnung wird vorbereitet..."));
        try {
            co_await outputs->printInvoicePdf(receipt.answer, told);
        } catch (...) {
            const std::exception_ptr error = std::current_exception();
            lcCheckout(QStringLiteral("A4 print error: ") + errorText(error));
            tell(screen, QStringLiteral("A4-Druckfehler: ") + checkoutErrorText(error) + kStillCreated, NoticeKind::warning,
                 kPrintToast);
        }
    } else {
        // A choice that is none of the above is handed on as the channel, "sms" for example.
        status(screen, QStringLiteral("Rechnung wird geteilt..."));
        try {
            co_await outputs->shareDigitalReceipt(receipt.answer, choice, told);
        } catch (...) {
            const std::exception_ptr error = std::current_exception();
            lcCheckout(QStringLiteral("Share error: ") + errorText(error));
            tell(screen, QStringLiteral("Fehler beim Teilen: ") + checkoutErrorText(error), NoticeKind::error);
        }
    }
}

// The checkout request failed. The checkout shows it (and keeps an approved
// card payment to send again); once it has gone, the window tells it, and an
// approved card payment waits for the next checkout of the seat.
void reportFailedRequest(const CheckoutBooking& booking, const std::exception_ptr& error, const QString& failurePrefix,
                         const Link& screen)
{
    // Once the checkout has taken the error it also looks after the card payment. Going on would
    // keep the same payment a second time in the store.
    if (screen.with([](CheckoutController& c, const std::exception_ptr& e, const QString& p) { c.bookingFailed(e, p); }, error,
                    failurePrefix))
        return;
    const QString reason = checkoutErrorText(error) + mayExistHint(error);
    // Without a card payment no terminal has charged anything, so the plain error is enough and
    // nothing has to be kept.
    if (!booking.card) {
        tell(screen, failurePrefix + reason, NoticeKind::error, kMustKnow, QStringLiteral("Rechnung nicht erstellt"));
        return;
    }
    const ApprovedCardPayment& paid = *booking.card;
    // Kept before the notice goes out, since the notice asks the cashier to open the checkout
    // again and the payment has to be there by then. If the container has gone too, the log line
    // and the notice still name the amount.
    if (booking.container)
        booking.container->read(unbookedCardPaymentsProvider)->keep(checkoutRunKey(booking.branchId, booking.seatKey), paid);
    lcCheckoutFlow(QStringLiteral("⚠️ The approved %1 payment of %2 EUR (transaction %3) was not booked after its checkout "
                                  "had closed - kept for the next checkout of %4")
                       .arg(paid.displayName, QString::number(eurosFromCents(paid.amount), 'f', 2),
                            paid.transactionCode.value_or(QStringLiteral("-")), booking.tableName));
    // "%3" occurs twice and both take the table's name. "%4" is the receipt number, else the
    // transaction code, else a dash, so that the cashier can find the payment at the terminal.
    tell(screen,
         QStringLiteral("%1 hat %2 für %3 genehmigt (Beleg %4), die Rechnung wurde aber nicht erstellt: %5\nDer Betrag ist "
                        "abgebucht. Bitte den Checkout von %3 erneut öffnen und „Rechnung erneut senden“, oder die Zahlung am "
                        "Terminal stornieren.")
             .arg(paid.displayName, checkout::moneyText(paid.amount), booking.tableName,
                  (paid.receiptNumber ? paid.receiptNumber : paid.transactionCode).value_or(QStringLiteral("-")), reason),
         NoticeKind::error, kMustKnow, QStringLiteral("Kartenzahlung ohne Rechnung"));
}

// Ends a booking without voucher, kitchen or receipt choice. The checkout is released before
// anything is printed, so a slow printer doesn't hold the screen.
QCoro::Task<> finishSpecialBooking(CheckoutBooking booking, json::Value answer, Link screen)
{
    removeLocalCart(booking, lcCheckout.component());
    tell(screen, QStringLiteral("Sonderbuchung erfolgreich abgesendet"), NoticeKind::success);
    screen.with([](CheckoutController& c, const CheckoutExit& e) { c.bookingDone(e); }, CheckoutExit{});
    // Both must hold. bookCheckout() clears printSpecialReceipt when an ordinary payment is
    // answered as a special order; then nothing is printed and the drawer stays shut.
    if (!booking.printSpecialReceipt || !booking.depositReturn)
        co_return;
    // The paid-out deposit: receipt and drawer, also once the screen has been left.
    const CheckoutReceiptOutputs::Tell told = [screen](const Notice& n) { screen.notify(n); };
    const checkout::ReceiptContext context = receiptContextOf(booking, false);
    try {
        const std::shared_ptr<CheckoutReceiptOutputs> outputs = containerOf(booking).read(checkoutReceiptOutputsProvider);
        co_await outputs->printReceipt(answer, context, true, told);
    } catch (...) {
        lcCheckoutFlow(QStringLiteral("Deposit-return print error (non-blocking): ") + errorText(std::current_exception()));
    }
    // Outside the try, so that the drawer is opened even if the receipt failed: the deposit still
    // has to be paid out.
    co_await openCashDrawer(booking.container);
}

}  // namespace

// --- the run -----------------------------------------------------------------------------

QCoro::Task<> bookCheckout(CheckoutBooking booking, Link screen)
{
    // Needs the kind and the approved payment. Later steps dereference booking.card on the
    // strength of this flag alone.
    const bool card = booking.kind == CheckoutBookingKind::card && booking.card;
    // Decides the log and error texts and also the way out: a card payment from another provider
    // leaves for the table map.
    const bool sumUp = card && booking.card->providerId == QLatin1String("sumup");
    const bool special = booking.kind == CheckoutBookingKind::special;
    status(screen, special ? QStringLiteral("Sonderbuchung wird abgesendet...") : QStringLiteral("Rechnung wird erstellt..."));

    // Awaited before the request is sent, as the id is part of it.
    booking.request.checkoutStaffId = co_await staffIdOf(booking.container);
    QString logPrefix = QStringLiteral("❌ Checkout error: ");
    QString failurePrefix = QStringLiteral("Fehler beim Abschließen: ");
    if (special) {
        logPrefix = QStringLiteral("❌ Special order error: ");
        failurePrefix = QStringLiteral("Fehler beim Absenden: ");
    } else if (sumUp) {
        logPrefix = QStringLiteral("❌ SumUp payment error: ");
        failurePrefix = QStringLiteral("Fehler bei der SumUp Zahlung: ");
    }
    std::optional<json::Value> booked;
    std::exception_ptr error;
    try {
        // Sent once and not retried here: after a time-out the invoice may already exist, and a
        // second request could book the bill twice.
        booked = co_await containerOf(booking).read(orderServiceProvider)->checkout(booking.request);
    } catch (...) {
        error = std::current_exception();
    }
    if (!booked) {
        lcCheckout(logPrefix + errorText(error));
        reportFailedRequest(booking, error, failurePrefix, screen);
        co_return;
    }
    const json::Value answer = *booked;

    // From here on the invoice exists: every step below runs to its end,
    // whatever happens to the checkout meanwhile.
    if (special) {
        lcCheckout(QStringLiteral("🎁 Special order result: ") + logValue(answer, "isSpecialOrder") + QStringLiteral(" / ") +
                   logValue(answer, "specialOrderType"));
        co_await finishSpecialBooking(booking, answer, screen);
        co_return;
    }
    if (card) {
        const ApprovedCardPayment& paid = *booking.card;
        // Told before the next wait, because the approved payment now has its invoice and must not
        // be sent again.
        screen.with([](CheckoutController& c) { c.bookingCardBooked(); });
        if (sumUp) {
            lcCheckout(QStringLiteral("✅ Checkout successful: ") + logValue(answer, "id"));
            lcCheckout(QStringLiteral("📄 Invoice: ") + logValue(answer, "invoiceNumber"));
            lcCheckout(QStringLiteral("💰 Total: €") + logValue(answer, "total"));
            lcCheckout(QStringLiteral("💳 SumUp Transaction: ") + paid.transactionCode.value_or(QStringLiteral("null")));
        } else {
            lcCheckoutFlow(paid.displayName + QStringLiteral(" ok: tx=") + paid.transactionCode.value_or(QStringLiteral("null")) +
                           QStringLiteral(" invoice=") + logValue(answer, "invoiceNumber"));
        }
    } else {
        lcCheckout(QStringLiteral("✅ Checkout successful: ") + logValue(answer, "id"));
        lcCheckout(QStringLiteral("📄 Invoice: ") + logValue(answer, "invoiceNumber"));
        lcCheckout(QStringLiteral("💰 Total: €") + logValue(answer, "total"));
        // An ordinary payment can be answered as a special order. Only a boolean true counts; a
        // missing flag or the string "true" continues as a normal invoice.
        if (const std::optional<json::Value> flag = answer.find("isSpecialOrder"); flag && flag->isBool() && flag->toBool()) {
            lcCheckout(QStringLiteral("🎁 Special order completed: ") + logValue(answer, "specialOrderType"));
            // Leaves finishSpecialBooking() with clearing the cart and closing the checkout, even
            // if the booking carries a deposit return.
            booking.printSpecialReceipt = false;
            co_await finishSpecialBooking(booking, answer, screen);
            co_return;
        }
    }

    // The voucher, redeemed for the invoice just created.
    std::optional<FailedVoucherRedemption> failedRedemption;
    bool redemptionOnScreen = false;   // the failure was shown on the checkout
    const QString invoiceId = checkout::answerText(answer, "id");
    // Without an id there is no invoice to redeem against, and an amount without a code, or a code
    // with amount 0, isn't sent.
    if (!invoiceId.isEmpty() && booking.voucherAmount > 0 && booking.voucherCode) {
        if (!card)
            status(screen, QStringLiteral("Gutschein wird eingelöst..."));
        const BookingStaff staff = co_await bookingStaffOf(booking.container);
        // Filled completely before it is sent, because the same record is shown on a failure and
        // is what settleRedemption() sends on a retry.
        FailedVoucherRedemption redemption{.code = *booking.voucherCode,
                                           .invoiceId = invoiceId,
                                           .amountUsed = booking.voucherAmount,
                                           .orderTotal = booking.orderTotal,
                                           .staffId = QStringLiteral("/staff/") + staff.key,
                                           .staffName = staff.name};
        // A refusal doesn't undo the invoice: drawer and kitchen still follow, and just the
        // receipt is held back further down.
        if (const std::optional<QString> refused = co_await redeem(booking.container, redemption)) {
            redemption.error = *refused;
            failedRedemption = redemption;
            redemptionOnScreen = reportFailedRedemption(screen, redemption, checkout::answerText(answer, "invoiceNumber"));
        } else {
            screen.with([](CheckoutController& c) { c.bookingRedeemed(); });
        }
    }

    // Comes before the kitchen step, which may have to wait for a running send and for printers,
    // so that change can be given meanwhile.
    if (!card && booking.cash)
        co_await openCashDrawer(booking.container);
    co_await printKitchenStep(booking, screen);
    // The saved cart goes only now that the invoice exists. A failed request has returned earlier
    // and leaves it in place for another attempt.
    removeLocalCart(booking, card && !sumUp ? lcCheckoutFlow.component() : lcCheckout.component());

    // Where the checkout goes: a terminal payment to the table map at once
    // (also after a split part), the others by the redirect.
    CheckoutExit exit{.backToOrder = booking.split};
    if (card && !sumUp) {
        // Makes the map load the branch's tables anew, so that it doesn't show this table as it
        // was before the payment.
        if (booking.container)
            booking.container->invalidate(mapDataProvider(booking.branchId));
        // Replaces the whole exit set above, including backToOrder after a split part.
        exit = CheckoutExit{.location = routes::map(booking.branchId)};
    }
    // The fallback amount is what the terminal approved, or 0 without a card; deliverReceipt()
    // passes it on for the QR code alone.
    const HeldReceipt receipt{.answer = answer, .choice = booking.receiptChoice, .fallbackAmount = card ? booking.card->amount : 0};
    if (failedRedemption) {
        // The receipt names the voucher: it waits until the voucher is
        // settled on the checkout (with the checkout gone, it is not printed).
        if (!screen.with([](CheckoutController& c, const HeldReceipt& r) { c.bookingReceiptHeld(r); }, receipt)) {
            // If the checkout was already gone when the redemption failed,
            // reportFailedRedemption() has sent this notice and redemptionOnScreen is false, so it
            // isn't shown twice.
            if (redemptionOnScreen)   // the checkout went meanwhile: nobody settles it there
                screen.notify(unsettledVoucherNotice(*failedRedemption, checkout::answerText(answer, "invoiceNumber")));
            co_return;
        }
        // The way out is handed over although the receipt waits, as this run ends here. The rest
        // is left to settleRedemption().
        screen.with([](CheckoutController& c, const CheckoutExit& e) { c.bookingDone(e); }, exit);
        co_return;
    }
    // The QR code is the exception because the checkout itself shows it, so it has to arrive there
    // before bookingDone().
    if (card && booking.receiptChoice != QLatin1String("qr")) {
        // After a card payment the checkout is done at once; the receipt follows.
        screen.with([](CheckoutController& c, const CheckoutExit& e) { c.bookingDone(e); }, exit);
        co_await deliverReceipt(booking, receipt, false, screen);
        co_return;
    }
    // Here the receipt comes first and the checkout stays until it has been delivered, so that
    // progress and errors appear where the cashier is looking.
    co_await deliverReceipt(booking, receipt, false, screen);
    screen.with([](CheckoutController& c, const CheckoutExit& e) { c.bookingDone(e); }, exit);
}

// Finishes a booking whose voucher failed, either by sending the redemption again or by going on
// without it. A refused retry returns before the receipt and bookingSettled(), so the voucher
// stays open and can be decided again.
QCoro::Task<> settleRedemption(RedemptionSettlement settlement, Link screen)
{
    FailedVoucherRedemption& redemption = settlement.redemption;
    if (settlement.retry) {
        if (const std::optional<QString> refused = co_await redeem(settlement.booking.container, redemption)) {
            redemption.error = *refused;
            // Cleared before the record goes back to the checkout, as this attempt is over.
            redemption.retrying = false;
            // Without a held receipt there is no answer to read the number from; a notice then
            // names the invoice by its id.
            reportFailedRedemption(screen, redemption,
                                   settlement.receipt ? checkout::answerText(settlement.receipt->answer, "invoiceNumber") : QString());
            co_return;
        }
        screen.with([](CheckoutController& c) { c.bookingRedeemed(); });
        tell(screen, QStringLiteral("Gutschein eingelöst"), NoticeKind::success);
    } else {
        // Nothing is sent to the back end on this path: the invoice stays as booked, and the log
        // line records the voucher and the amount left open.
        screen.with([](CheckoutController& c) { c.bookingVoucherLeftOut(); });
        lcCheckout(QStringLiteral("⚠️ Voucher ") + redemption.code + QStringLiteral(" NOT redeemed for invoice ") +
                   redemption.invoiceId + QStringLiteral(" (") + QString::number(eurosFromCents(redemption.amountUsed), 'f', 2) +
                   QStringLiteral(" €) - the cashier went on without it"));
    }
    // A run that gets here with `retry` set has redeemed the voucher, so its negation says whether
    // to leave it out. A voucher redeemed on the retry stays in the receipt's data, one given up
    // doesn't.
    if (settlement.receipt)
        co_await deliverReceipt(settlement.booking, *settlement.receipt, !settlement.retry, screen);
    // Comes after the receipt, so that the checkout isn't told that all is settled while a print
    // or a QR code is still outstanding.
    screen.with([](CheckoutController& c) { c.bookingSettled(); });
}

}  // namespace vpos
