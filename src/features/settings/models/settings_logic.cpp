/*
 * Turns settings input, printer models and receipt lines into values to show or send, and finds
 * out whether a payment provider is active. The port, label and total functions keep no state:
 * each answer depends on the arguments alone. The activity check starts one small coroutine per
 * provider, each turning a failed read into false, and then gathers the answers. The terminal id
 * list is shared with the payments tab, so both ask the same terminals in the same order.
 */
#include "features/settings/models/settings_logic.h"

#include "core/services/payment/payment_provider_registry.h"
#include "core/services/payment/sumup_service.h"

#include <cmath>
#include <map>

namespace vpos::settings {

namespace {

// Surrounding spaces are dropped, so " 9100 " gives 9100, while an empty text, "91a" or a number
// too large for int gives nothing. Zero and negative numbers pass; a range is the caller's
// business.
std::optional<int> wholeNumber(const QString& text)
{
    // toInt also returns 0 on failure, so only the flag tells a typed "0" from text that is no
    // number.
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// Rounds instead of cutting off, because 0.29 * 100.0 comes out just under 29 in a double and a
// plain cast would lose a cent.
qint64 cents(double euros)
{
    return qint64(std::llround(euros * 100.0));
}

}  // namespace

std::optional<int> portToSave(const QString& text)
{
    const std::optional<int> port = wholeNumber(text);
    // The missing value is tested first, as *port may only be read when there is one. 1 and 65535
    // still pass, 0 and 65536 do not.
    if (!port || *port < 1 || *port > 65535)
        return std::nullopt;
    return port;
}

int portOrDefault(const QString& text)
{
    return wholeNumber(text).value_or(9100);
}

QString printerModelLabel(PrinterModel model)
{
    switch (model) {
    case PrinterModel::tmM30:
        return QStringLiteral("TM-M30");
    case PrinterModel::tmM20II:
        return QStringLiteral("TM-M20II");
    case PrinterModel::tmT88VII:
        return QStringLiteral("TM-T88VII");
    case PrinterModel::genericEscpos:
        return QStringLiteral("Generischer ESC/POS");
    }
    // With no default label above, the compiler can warn about an enumerator without a case; a
    // value that matches none ends here.
    return QStringLiteral("TM-M30");
}

QString backendModelLabel(const std::optional<QString>& modelText)
{
    // Only a missing text gets the "(Default)" label; a text that is present but empty still goes
    // through printerModelFromText.
    if (!modelText)
        return QStringLiteral("TM-M30 (Default)");
    return printerModelLabel(printerModelFromText(*modelText));
}

std::vector<ReceiptItem> demoReceiptItems()
{
    return {
        ReceiptItem{.productName = QStringLiteral("Wiener Schnitzel"), .quantity = 1, .unitPrice = 18.90,
                    .totalPrice = 18.90, .notes = QStringLiteral("mit Petersilkartoffeln"), .taxRate = 10},
        // Two portions with ketchup at 0,50 each: 9,00 + 1,00.
        ReceiptItem{.productName = QStringLiteral("Pommes Frites"), .quantity = 2, .unitPrice = 4.50, .totalPrice = 10.00,
                    .modifiers = std::vector<ReceiptSide>{ReceiptSide{.name = QStringLiteral("Ketchup"), .price = 0.50}},
                    .taxRate = 10},
        ReceiptItem{.productName = QStringLiteral("Bier 0,5l"), .quantity = 2, .unitPrice = 4.20, .totalPrice = 8.40,
                    .taxRate = 20},
    };
}

// Sums in whole cents, so no binary fractions pile up. The demo lines give 1890 + 1000 = 2890 at
// 10 % and 840 at 20 %: total 37.30, VAT 263 + 140 cents = 4.03.
DemoTotals demoTotals(const std::vector<ReceiptItem>& items)
{
    std::map<double, qint64> grossByRate;
    qint64 total = 0;
    for (const ReceiptItem& item : items) {
        const qint64 gross = cents(item.totalPrice);
        total += gross;
        grossByRate[item.taxRate.value_or(10)] += gross;
    }
    qint64 tax = 0;
    // The gross already contains the VAT, so the share is rate / (100 + rate): 2890 * 10 / 110 =
    // 262.7, rounded to 263.
    for (const auto& [rate, gross] : grossByRate)
        tax += std::llround(double(gross) * rate / (100.0 + rate));
    return {.total = double(total) / 100.0, .tax = double(tax) / 100.0};
}

PaymentRequest testPaymentRequest(const QString& title, const QDateTime& now, bool preferTapToPay)
{
    PaymentRequest request;
    request.amount = 1.00;
    request.currency = QStringLiteral("EUR");
    // The time comes in as an argument, so the same moment gives the same id; two requests differ
    // only if their milliseconds do.
    request.orderId = QStringLiteral("test-") + QString::number(now.toMSecsSinceEpoch());
    request.title = title;
    request.preferTapToPay = preferTapToPay;
    return request;
}

QString statusName(PaymentTerminalStatus status)
{
    // Keeps what follows the last dot; a text without a dot comes back whole.
    return toText(status).section(QLatin1Char('.'), -1);
}

const QStringList& zvtTerminalIds()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for callers that loop over it across a co_await.
    static const QStringList ids{QStringLiteral("zvt-hobex"), QStringLiteral("zvt-global"), QStringLiteral("zvt")};
    return ids;
}

namespace {

// The shared pointer is taken by value so that the coroutine itself keeps the service alive while
// it waits; the two readers below do the same.
QCoro::Task<bool> vivaActive(std::shared_ptr<VivaTerminalService> viva)
{
    try {
        co_return (co_await viva->loadSettingsSnapshot(true)).status == VivaSettingsStatus::active;
    } catch (const std::exception&) {
        co_return false;
    }
}

QCoro::Task<bool> zvtActive(std::shared_ptr<ZvtTerminalService> zvt)
{
    try {
        co_return (co_await zvt->loadSettingsSnapshot(true)).status == ZvtSettingsStatus::active;
    } catch (const std::exception&) {
        co_return false;
    }
}

QCoro::Task<bool> sumUpActive(std::shared_ptr<ApiClient> client, std::shared_ptr<SumUpBridge> bridge)
{
    try {
        const auto service = std::make_shared<SumUpService>(std::move(client), std::move(bridge));
        // Missing settings are no error here: they count as inactive, just like settings that are
        // switched off.
        const std::optional<SumUpSettings> settings = co_await service->loadSettings();
        co_return settings && settings->isActive;
    } catch (const std::exception&) {
        co_return false;
    }
}

}  // namespace

QCoro::Task<bool> hasActivePaymentProvider(std::shared_ptr<ApiClient> client,
                                           std::shared_ptr<PaymentProviderRegistry> registry,
                                           std::shared_ptr<SumUpBridge> sumUpBridge)
{
    // All asked at once (each task starts on its call), then waited for.
    std::vector<QCoro::Task<bool>> reads;
    // The cast gives null for an entry that is missing or of another type, and then no read is
    // started for it.
    if (auto viva = std::dynamic_pointer_cast<VivaTerminalService>(registry->get(QStringLiteral("viva"))))
        reads.push_back(vivaActive(std::move(viva)));
    for (const QString& id : zvtTerminalIds()) {
        if (auto zvt = std::dynamic_pointer_cast<ZvtTerminalService>(registry->get(id)))
            reads.push_back(zvtActive(std::move(zvt)));
    }
    reads.push_back(sumUpActive(std::move(client), std::move(sumUpBridge)));
    bool any = false;
    // The co_await stands left of the || on purpose: the other way round, the first true would
    // short-circuit and the remaining reads would not be awaited.
    for (auto& read : reads)
        any = co_await std::move(read) || any;
    co_return any;
}

}  // namespace vpos::settings
