/*
 * Turns checkout values into display text: euro amounts and tax rates with a decimal comma, and
 * the glyph name for a payment method.
 */
#include "features/checkout/presentation/checkout_format.h"

#include <cmath>

namespace vpos::checkout {

QString moneyText(Cents cents)
{
    // The sign is split off first, so that -5 gives "€-0,05"; dividing -5 by 100 would lose it.
    const Cents magnitude = cents < 0 ? -cents : cents;
    return QStringLiteral("€") + (cents < 0 ? QStringLiteral("-") : QString()) + QString::number(magnitude / 100) +
           QLatin1Char(',') + QStringLiteral("%1").arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}

QString formatTaxRate(double rate)
{
    // 19.0 gives "19", 10.7 gives "10,7".
    if (std::fmod(rate, 1.0) == 0.0)
        return QString::number(rate, 'f', 0);
    return QString::number(rate, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(','));
}

const char* paymentIconName(const PaymentMethod& method)
{
    const QString icon = method.icon.value_or(QString()).toLower();
    // Without an icon the flags decide: cash first, and a SumUp method that is also a card stays
    // "credit_card".
    if (icon.isEmpty()) {
        if (method.isCash)
            return "payments";
        if (!method.isCard && method.isSumUp)
            return "contactless";
        return "credit_card";
    }
    struct Entry {
        const char* names[3];
        const char* glyph;
    };
    // Names must be lower case, as the icon was lowered; nullptr fills unused slots.
    static const Entry table[] = {
        {{"money", "cash", nullptr}, "payments"},
        {{"credit_card", "card", "payment"}, "credit_card"},
        {{"wallet", nullptr, nullptr}, "account_balance_wallet"},
        {{"qr_code", "qr", nullptr}, "qr_code"},
        {{"contactless", nullptr, nullptr}, "contactless"},
        {{"phone", "mobile", nullptr}, "smartphone"},
        {{"euro", nullptr, nullptr}, "euro"},
        {{"account_balance", "bank", nullptr}, "account_balance"},
        {{"receipt", nullptr, nullptr}, "receipt"},
    };
    for (const Entry& entry : table) {
        for (const char* name : entry.names) {
            if (name && icon == QLatin1String(name))
                return entry.glyph;
        }
    }
    // An unknown icon ends here even for a cash method.
    return "credit_card";
}

}  // namespace vpos::checkout
