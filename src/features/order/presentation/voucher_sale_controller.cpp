#include "features/order/presentation/voucher_sale_controller.h"

#include "core/auth/auth_provider.h"
#include "core/auth/booking_staff.h"
#include "core/error/error_handler.h"
#include "core/error/exceptions.h"
#include "core/network/api_client.h"
#include "core/platform/platform.h"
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

namespace vpos {

namespace {

constexpr LogCategory lcOrder("OrderScreen");

}  // namespace

VoucherSaleController::VoucherSaleController(QString branchId, OrderScreenController& cart,
                                             state::ProviderContainer& container, QObject* parent)
    : QObject(parent), m_branchId(std::move(branchId)), m_cart(&cart), m_container(container)
{
}

void VoucherSaleController::tell(const QString& text, OrderNoticeKind kind)
{
    Q_EMIT notice(OrderNotice{.text = text, .kind = kind});
}

QCoro::Task<> VoucherSaleController::loadPaymentMethods()
{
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
    m_state.amountText = text;
    m_state.amount = order::parseVoucherAmount(text);
}

void VoucherSaleController::setCustomerName(const QString& name) { m_state.customerName = name; }
void VoucherSaleController::setCustomerEmail(const QString& email) { m_state.customerEmail = email; }

void VoucherSaleController::selectPaymentMethod(const QString& methodId)
{
    for (const PaymentMethod& method : m_state.paymentMethods) {
        if (method.id == methodId) {
            m_state.selectedPaymentMethod = method;
            Q_EMIT changed();
            return;
        }
    }
}

QCoro::Task<> VoucherSaleController::sell()
{
    if (m_state.selling)
        co_return;
    if (const std::optional<QString> refusal =
            order::voucherSaleRefusal(m_state.type, m_state.amount, m_state.selectedPaymentMethod)) {
        tell(*refusal, OrderNoticeKind::warning);
        co_return;
    }
    const QPointer self(this);
    m_state.selling = true;
    Q_EMIT changed();

    // The form as it stood when the sale began.
    const QString type = m_state.type;
    const double amount = m_state.amount;
    try {
        std::optional<StaffMember> staff;
        try {
            staff = co_await m_container.future(currentStaffProvider);
        } catch (const std::exception& e) {
            lcOrder(QStringLiteral("Could not read the staff member: ") + errorText(e));
        }
        if (!self)
            co_return;
        std::optional<AuthState> auth;
        if (const AuthState* value = m_container.read(authStateProvider).valueOrNull())
            auth = *value;
        const BookingStaff booking = bookingStaff(staff, auth);

        const order::VoucherSaleInput input{.type = type,
                                            .amount = amount,
                                            .paymentId = m_state.selectedPaymentMethod->id,
                                            .branchId = m_branchId,
                                            .staffKey = booking.key,
                                            .staffName = booking.name,
                                            .customerName = m_state.customerName,
                                            .customerEmail = m_state.customerEmail};
        const ApiResponse response =
            co_await m_container.read(apiClientProvider)->post(QStringLiteral("/api/pos/voucher/sell"), order::voucherSaleBody(input));
        if (!self)
            co_return;
        if (response.statusCode != 200 || !response.data.isObject())
            throw ServiceException(QStringLiteral("Unerwartete Antwort (Status ") + QString::number(response.statusCode) +
                                   QLatin1Char(')'));
        const QString code = json::RecordReader(response.data, "VoucherSale").string("code", QString());
        m_state.soldCode = code;
        Q_EMIT changed();
        tell(QStringLiteral("Gutschein verkauft! Code: ") + code, OrderNoticeKind::success);
        co_await printReceipt(response.data, type, amount, booking.name);
    } catch (const std::exception& e) {
        lcOrder(QStringLiteral("Error selling voucher: ") + errorText(e));
        if (!self)
            co_return;
        tell(QStringLiteral("Fehler beim Gutscheinverkauf"), OrderNoticeKind::error);
    }
    if (!self)
        co_return;
    m_state.selling = false;
    Q_EMIT changed();
}

QCoro::Task<> VoucherSaleController::printReceipt(json::Value answer, QString type, double amount, QString staffName)
{
    const QPointer self(this);
    try {
        std::optional<json::Value> branch;
        try {
            branch = co_await m_container.future(branchDetailsProvider(m_branchId));
        } catch (const std::exception& e) {
            lcOrder(QStringLiteral("Branch details not loaded: ") + errorText(e));
        }
        if (!self)
            co_return;
        const ReceiptData receipt = order::voucherReceipt(
            {.answer = answer,
             .type = type,
             .amount = amount,
             .paymentMethodName = m_state.selectedPaymentMethod ? std::optional<QString>(m_state.selectedPaymentMethod->name)
                                                                : std::nullopt,
             .staffName = staffName,
             .branch = branch,
             .kioskMode = m_cart && m_cart->isKioskMode(),
             .now = platform::clock().now().toLocalTime()});
        std::optional<PrinterInfo> branchPrinter;
        if (branch)
            branchPrinter = checkout::answerPrinter(*branch);
        const std::shared_ptr<CheckoutDevices> devices = m_container.read(checkoutDevicesProvider);
        // A Windows queue that refuses the receipt passes it on to the network printer.
        const ReceiptPrint print =
            co_await devices->printCustomerReceipt(receipt, branchPrinter, WhenQueueRefuses::tryNetworkPrinter);
        if (!self)
            co_return;
        if (print.printer == ReceiptPrinterKind::none) {
            tell(QStringLiteral("⚠️ Kein Drucker konfiguriert"), OrderNoticeKind::warning);
        } else if (!print.printed && print.printer != ReceiptPrinterKind::bluetooth) {
            // The voucher is sold; the cashier must know that its receipt is missing.
            lcOrder(QStringLiteral("Error printing voucher receipt: printer did not take the receipt"));
            tell(QStringLiteral("Fehler beim Drucken: Der Drucker hat den Gutschein-Beleg nicht angenommen."),
                 OrderNoticeKind::error);
        }
    } catch (const std::exception& e) {
        lcOrder(QStringLiteral("Error printing voucher receipt: ") + errorText(e));
        if (self)
            tell(QStringLiteral("Fehler beim Drucken: ") + ErrorHandler::userMessage(std::current_exception()),
                 OrderNoticeKind::error);
    }
}

QCoro::Task<> VoucherSaleController::resetCart()
{
    if (m_state.resetting || !m_cart)
        co_return;
    const QPointer self(this);
    m_state.resetting = true;
    Q_EMIT changed();
    try {
        co_await m_container.read(cartServiceProvider)->clearSeat(m_cart->backendSeatId());
        if (!self || !m_cart)
            co_return;
        m_cart->adoptClearedSeat();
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
