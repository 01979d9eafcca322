/*
 * Sells vouchers: it checks the form, posts the sale, shows the code and prints the receipt.
 * sell() copies the form into a VoucherSale and starts sellVoucher as an application run keyed by
 * branch; from then on the run works on that copy and not on the controller. Its news goes through
 * a ScreenLink to the voucher view, or to a window notice when that view is not reached. The
 * selling flag follows the run through runningChanged. Loading payment methods and resetting the
 * cart belong to the controller instead, so they check that it still exists after each wait.
 */
#include "features/order/presentation/voucher_sale_controller.h"

#include "core/auth/auth_provider.h"
#include "core/auth/booking_staff.h"
#include "core/error/error_handler.h"
#include "core/error/exceptions.h"
#include "core/network/api_client.h"
#include "core/platform/platform.h"
#include "core/providers/app_runs_provider.h"
#include "core/providers/cart_provider.h"
#include "core/providers/map_provider.h"
#include "core/providers/payment_provider.h"
#include "core/providers/printer_provider.h"
#include "core/providers/staff_provider.h"
#include "core/services/cart_service.h"
#include "core/services/payment/payment_service.h"
#include "core/utils/log.h"
#include "features/checkout/services/checkout_devices.h"
#include "features/checkout/services/checkout_receipt.h"
#include "features/order/presentation/voucher_sale_view.h"
#include "shared/screen/screen_link.h"

namespace vpos {

namespace {

constexpr LogCategory lcOrder("OrderScreen");

// One sale as the form gave it.
struct VoucherSale {
    // The fields hold values rather than references to the form, since the controller that owns
    // the form can be destroyed while the sale is still running.
    QString type;
    double amount = 0;
    PaymentMethod paymentMethod;
    QString branchId;
    QString customerName;
    QString customerEmail;
    bool kioskMode = false;
    QPointer<state::ProviderContainer> container;   // the application's; outlives every run

    // Turns a null pointer into an exception, so a step that needs a provider fails instead of
    // dereferencing null.
    state::ProviderContainer& providers() const
    {
        if (!container)
            throw state::ProviderError("voucher sale without its provider container");
        return *container;
    }
};

NoticeKind windowKind(OrderNoticeKind kind)
{
    // There is no default label, which lets a compiler warn when a new kind is added without a
    // case. The info case leaves the switch and shares the last return.
    switch (kind) {
    case OrderNoticeKind::success: return NoticeKind::success;
    case OrderNoticeKind::error: return NoticeKind::error;
    case OrderNoticeKind::warning: return NoticeKind::warning;
    case OrderNoticeKind::info: break;
    }
    return NoticeKind::info;
}

// On the voucher screen while it is shown, else at window level.
void tell(const ScreenLink<VoucherSaleView>& screen, const QString& text, OrderNoticeKind kind)
{
    // The result of with() decides the place, so a message appears either on the voucher screen or
    // at window level, not on both.
    const OrderNotice notice{.text = text, .kind = kind};
    if (!screen.with([](VoucherSaleView& view, const OrderNotice& n) { view.sale().showNotice(n); }, notice))
        screen.notify(Notice{.text = text, .kind = windowKind(kind)});
}

// The voucher receipt, on the printers in the printer choice's order; a
// Windows queue that refuses it passes it on to the network printer.
QCoro::Task<> printVoucherReceipt(const VoucherSale& sale, json::Value answer, QString staffName,
                                  ScreenLink<VoucherSaleView> screen)
{
    // Failures end inside this function: by now the voucher is sold, and a printing problem must
    // not be reported as a failed sale. The sale parameter is a reference into the frame of
    // sellVoucher, which stays alive because it awaits this task.
    try {
        std::optional<json::Value> branch;
        // Branch details are optional. If they fail to load, the receipt is built without them and
        // no branch printer is handed over below.
        try {
            branch = co_await sale.providers().future(branchDetailsProvider(sale.branchId));
        } catch (const std::exception& e) {
            lcOrder(QStringLiteral("Branch details not loaded: ") + errorText(e));
        }
        const ReceiptData receipt = order::voucherReceipt({.answer = std::move(answer),
                                                           .type = sale.type,
                                                           .amount = sale.amount,
                                                           .paymentMethodName = sale.paymentMethod.name,
                                                           .staffName = staffName,
                                                           .branch = branch,
                                                           .kioskMode = sale.kioskMode,
                                                           .now = platform::clock().now().toLocalTime()});
        std::optional<PrinterInfo> branchPrinter;
        if (branch)
            branchPrinter = checkout::answerPrinter(*branch);
        const std::shared_ptr<CheckoutDevices> devices = sale.providers().read(checkoutDevicesProvider);
        // Two results lead to a message. With no printer at all the cashier gets a warning; with a
        // network printer and printed false, an error. A Bluetooth printer with printed false gets
        // no message from here.
        const ReceiptPrint print =
            co_await devices->printCustomerReceipt(receipt, std::move(branchPrinter), WhenQueueRefuses::tryNetworkPrinter);
        if (print.printer == ReceiptPrinterKind::none) {
            tell(screen, QStringLiteral("⚠️ Kein Drucker konfiguriert"), OrderNoticeKind::warning);
        } else if (!print.printed && print.printer != ReceiptPrinterKind::bluetooth) {
            // The voucher is sold; the cashier must know that its receipt is missing.
            lcOrder(QStringLiteral("Error printing voucher receipt: printer did not take the receipt"));
            tell(screen, QStringLiteral("Fehler beim Drucken: Der Drucker hat den Gutschein-Beleg nicht angenommen."),
                 OrderNoticeKind::error);
        }
    } catch (const std::exception& e) {
        lcOrder(QStringLiteral("Error printing voucher receipt: ") + errorText(e));
        tell(screen, QStringLiteral("Fehler beim Drucken: ") + ErrorHandler::userMessage(std::current_exception()),
             OrderNoticeKind::error);
    }
}

// The sale and its receipt: runs to its end whatever happens to the screen.
QCoro::Task<> sellVoucher(VoucherSale sale, ScreenLink<VoucherSaleView> screen)
{
    // Declared outside the try block because the receipt needs both after the sale has succeeded.
    json::Value answer;
    QString staffName;
    try {
        // An unreadable staff member does not stop the sale: bookingStaff then gets an empty value
        // and works from the sign-in state.
        std::optional<StaffMember> staff;
        try {
            staff = co_await sale.providers().future(currentStaffProvider);
        } catch (const std::exception& e) {
            lcOrder(QStringLiteral("Could not read the staff member: ") + errorText(e));
        }
        std::optional<AuthState> auth;
        // Copied out, because the pointer leads into the provider's value, which may change during
        // the request.
        if (const AuthState* value = sale.providers().read(authStateProvider).valueOrNull())
            auth = *value;
        const BookingStaff booking = bookingStaff(staff, auth);
        staffName = booking.name;

        const order::VoucherSaleInput input{.type = sale.type,
                                            .amount = sale.amount,
                                            .paymentId = sale.paymentMethod.id,
                                            .branchId = sale.branchId,
                                            .staffKey = booking.key,
                                            .staffName = booking.name,
                                            .customerName = sale.customerName,
                                            .customerEmail = sale.customerEmail};
        const std::shared_ptr<ApiClient> api = sale.providers().read(apiClientProvider);
        const ApiResponse response = co_await api->post(QStringLiteral("/api/pos/voucher/sell"), order::voucherSaleBody(input));
        // Anything but a 200 with a JSON object counts as failure. A 201, or a 200 with a list,
        // therefore ends in the catch block and prints nothing.
        if (response.statusCode != 200 || !response.data.isObject())
            throw ServiceException(QStringLiteral("Unerwartete Antwort (Status ") + QString::number(response.statusCode) +
                                   QLatin1Char(')'));
        const QString code = json::RecordReader(response.data, "VoucherSale").string("code", QString());
        answer = response.data;
        // Does nothing when the screen is not reached; the cashier still gets the code, as it is
        // part of the notice's text on the next line.
        screen.with([](VoucherSaleView& view, const QString& sold) { view.sale().adoptSoldCode(sold); }, code);
        tell(screen, QStringLiteral("Gutschein verkauft! Code: ") + code, OrderNoticeKind::success);
    } catch (const std::exception& e) {
        lcOrder(QStringLiteral("Error selling voucher: ") + errorText(e));
        tell(screen, QStringLiteral("Fehler beim Gutscheinverkauf"), OrderNoticeKind::error);
        // Without this return a failed sale would go on to print a receipt from an empty answer.
        co_return;
    }
    // Awaited rather than started on its own, so the run lasts until printing is over and the sell
    // button stays busy that long.
    co_await printVoucherReceipt(sale, std::move(answer), std::move(staffName), std::move(screen));
}

}  // namespace

VoucherSaleController::VoucherSaleController(QString branchId, SeatSession& cart,
                                             state::ProviderContainer& container, QObject* parent)
    : QObject(parent), m_branchId(std::move(branchId)), m_cart(&cart), m_container(container),
      m_runs(container.read(appRunsProvider))
{
    // The busy state is the run's: a screen opened again while its sale runs shows it.
    m_state.selling = m_runs->isRunning(runKey(m_branchId));
    // AppRuns reports the runs of the whole application, hence the test of the key. The second
    // test avoids a changed() when the flag already has that value.
    connect(m_runs.get(), &AppRuns::runningChanged, this, [this](const QString& key, bool running) {
        if (key != runKey(m_branchId) || m_state.selling == running)
            return;
        m_state.selling = running;
        Q_EMIT changed();
    });
}

// Inside the class this name hides the free function above. It emits to a connected view and has
// no window-level fallback, which suits work that ends with the controller.
void VoucherSaleController::tell(const QString& text, OrderNoticeKind kind)
{
    Q_EMIT notice(OrderNotice{.text = text, .kind = kind});
}

QCoro::Task<> VoucherSaleController::loadPaymentMethods()
{
    // After a co_await the controller may be destroyed, so self is tested before any member is
    // touched, in the catch block as well.
    const QPointer self(this);
    m_state.loadingPaymentMethods = true;
    Q_EMIT changed();
    try {
        const std::vector<PaymentMethod> methods = co_await m_container.read(paymentServiceProvider)->getPaymentMethods();
        if (!self)
            co_return;
        std::vector<PaymentMethod> enabled;
        for (const PaymentMethod& method : methods) {
            if (!method.isDisabled)
                enabled.push_back(method);
        }
        // The first enabled default wins, else the first enabled method, else none. With a
        // disabled default A followed by enabled B and C, the choice is B, because A was filtered
        // out before the search. A choice made earlier is replaced.
        std::optional<PaymentMethod> choice;
        for (const PaymentMethod& method : enabled) {
            if (method.isDefault) {
                choice = method;
                break;
            }
        }
        if (!choice && !enabled.empty())
            choice = enabled.front();
        m_state.paymentMethods = std::move(enabled);
        m_state.selectedPaymentMethod = choice;
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        lcOrder(QStringLiteral("Error loading payment methods: ") + errorText(e));
        // The previous methods and choice stay as they were; both outcomes then meet below, where
        // the loading flag is cleared.
        tell(QStringLiteral("Zahlungsmethoden konnten nicht geladen werden"), OrderNoticeKind::error);
    }
    m_state.loadingPaymentMethods = false;
    Q_EMIT changed();
}

void VoucherSaleController::setType(const QString& type)
{
    if (m_state.type == type)
        return;
    m_state.type = type;
    Q_EMIT changed();
}

void VoucherSaleController::setAmountText(const QString& text)
{
    // No changed() here: the text comes from the field itself, and the view does not write it
    // back. The same holds for the name and the email below.
    m_state.amountText = text;
    m_state.amount = order::parseVoucherAmount(text);
}

void VoucherSaleController::setCustomerName(const QString& name) { m_state.customerName = name; }
void VoucherSaleController::setCustomerEmail(const QString& email) { m_state.customerEmail = email; }

void VoucherSaleController::selectPaymentMethod(const QString& methodId)
{
    // An id that is not in the list leaves the current choice alone and emits nothing.
    for (const PaymentMethod& method : m_state.paymentMethods) {
        if (method.id == methodId) {
            m_state.selectedPaymentMethod = method;
            Q_EMIT changed();
            return;
        }
    }
}

// Branch "b1" gives "voucher-sale:b1". Two screens of one branch thus share a run, while different
// branches can sell side by side.
QString VoucherSaleController::runKey(const QString& branchId) { return QStringLiteral("voucher-sale:") + branchId; }

// Called by the run through the view. Nothing clears the code afterwards, so it stays on screen
// through a later failed sale until the next success replaces it.
void VoucherSaleController::adoptSoldCode(const QString& code)
{
    m_state.soldCode = code;
    Q_EMIT changed();
}

void VoucherSaleController::sell(VoucherSaleView* screen)
{
    // The runs are asked directly too, since the flag changes through a signal and not in this
    // function.
    if (m_state.selling || m_runs->isRunning(runKey(m_branchId)))
        return;
    // Must come before the form is copied: the payment method is dereferenced below, so a form
    // without one has to be refused here.
    if (const std::optional<QString> refusal =
            order::voucherSaleRefusal(m_state.type, m_state.amount, m_state.selectedPaymentMethod)) {
        tell(*refusal, OrderNoticeKind::warning);
        return;
    }
    // The form as it stands when the cashier sells.
    VoucherSale sale{.type = m_state.type,
                     .amount = m_state.amount,
                     .paymentMethod = *m_state.selectedPaymentMethod,
                     .branchId = m_branchId,
                     .customerName = m_state.customerName,
                     .customerEmail = m_state.customerEmail,
                     .kioskMode = m_cart && m_cart->isKioskMode(),
                     .container = &m_container};
    // The lambda captures the local sale by reference, so start() has to call it before this
    // function returns. The sale is then moved into the coroutine's own frame.
    m_runs->start(runKey(m_branchId),
                  [&] { return sellVoucher(std::move(sale), ScreenLink<VoucherSaleView>(screen, m_runs)); },
                  lcOrder.component());
}

QCoro::Task<> VoucherSaleController::resetCart()
{
    if (m_state.resetting || !m_cart)
        co_return;
    const QPointer self(this);
    // Set before the wait, so a second call returns at the top instead of clearing the seat twice.
    m_state.resetting = true;
    Q_EMIT changed();
    try {
        // The back end goes first. If it fails, adoptClearedSeat is skipped and the lines stay
        // visible here, matching what is still booked.
        co_await m_container.read(cartServiceProvider)->clearSeat(m_cart->backendSeatId());
        if (!self || !m_cart)
            co_return;
        m_cart->adoptClearedSeat();
        // The branch's map data was read before the seat was emptied, so it is marked stale.
        m_container.invalidate(mapDataProvider(m_branchId));
        tell(QStringLiteral("Warenkorb auf Gutscheinverkauf zurückgesetzt"), OrderNoticeKind::success);
    } catch (const std::exception& e) {
        lcOrder(QStringLiteral("Error resetting voucher cart: ") + errorText(e));
        if (!self)
            co_return;
        tell(QStringLiteral("Fehler beim Zurücksetzen: ") + ErrorHandler::userMessage(std::current_exception()),
             OrderNoticeKind::error);
    }
    m_state.resetting = false;
    Q_EMIT changed();
}

}  // namespace vpos
