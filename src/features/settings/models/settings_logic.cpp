#include "features/settings/models/settings_logic.h"

#include <cmath>
#include <map>

namespace vpos::settings {

namespace {

std::optional<int> wholeNumber(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

qint64 cents(double euros)
{
    return qint64(std::llround(euros * 100.0));
}

}  // namespace

std::optional<int> portToSave(const QString& text)
{
    const std::optional<int> port = wholeNumber(text);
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
    return QStringLiteral("TM-M30");
}

QString backendModelLabel(const std::optional<QString>& modelText)
{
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
    for (const auto& [rate, gross] : grossByRate)
        tax += std::llround(double(gross) * rate / (100.0 + rate));
    return {.total = double(total) / 100.0, .tax = double(tax) / 100.0};
}

PaymentRequest testPaymentRequest(const QString& title, const QDateTime& now, bool preferTapToPay)
{
    PaymentRequest request;
    request.amount = 1.00;
    request.currency = QStringLiteral("EUR");
    request.orderId = QStringLiteral("test-") + QString::number(now.toMSecsSinceEpoch());
    request.title = title;
    request.preferTapToPay = preferTapToPay;
    return request;
}

}  // namespace vpos::settings
