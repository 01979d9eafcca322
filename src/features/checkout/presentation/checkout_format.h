#pragma once
// How the checkout writes a tax rate and which icon stands for a payment method.
#include "core/services/payment/payment_method.h"
#include "features/checkout/models/checkout_money.h"

#include <QString>

namespace vpos::checkout {

// "€12,50", "€0,00", "€-3,00": the till's short money form.
QString moneyText(Cents cents);

// A whole rate without decimals ("19"), any other with one decimal and a
// decimal comma ("5,5").
QString formatTaxRate(double rate);

// The Material icon of a method: by its "icon" text ("cash", "qr", "bank",
// any case), else by its kind (cash, SumUp without card, else a card).
const char* paymentIconName(const PaymentMethod& method);

}  // namespace vpos::checkout
