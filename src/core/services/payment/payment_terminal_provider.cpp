/*
 * Converts a sale's euro amount to cents and builds the results that integrations return. The
 * named constructors all go through one private constructor and fix which fields may be filled: a
 * success carries a code and a tip but no message, the other outcomes only a message. Card slips
 * are added afterwards through withCardSlips, whatever the outcome.
 */
#include "core/services/payment/payment_terminal_provider.h"

#include <cmath>
#include <limits>

namespace vpos {

qint64 PaymentRequest::amountCents() const
{
    // The product can fall just short of the whole cent: 19.99 gives about 1998.9999999999998,
    // which a plain cast would cut to 1998. The finite check comes after multiplying, so a finite
    // amount such as 1e308, whose product overflows, also gives 0.
    const double cents = amount * 100.0;
    if (!std::isfinite(cents))
        return 0;
    // std::round rounds halves away from zero.
    const double rounded = std::round(cents);
    // Lies a little below the qint64 maximum of about 9.223e18. Casting a double outside the
    // integer's range is undefined, so such values are caught before the cast.
    constexpr double kLimit = 9.2e18;
    if (rounded >= kLimit)
        return std::numeric_limits<qint64>::max();
    if (rounded <= -kLimit)
        return std::numeric_limits<qint64>::min();
    return qint64(rounded);
}

QString toText(PaymentTerminalStatus status)
{
    switch (status) {
    case PaymentTerminalStatus::success:
        return QStringLiteral("PaymentTerminalStatus.success");
    case PaymentTerminalStatus::cancelled:
        return QStringLiteral("PaymentTerminalStatus.cancelled");
    case PaymentTerminalStatus::failed:
        return QStringLiteral("PaymentTerminalStatus.failed");
    case PaymentTerminalStatus::notConfigured:
        return QStringLiteral("PaymentTerminalStatus.notConfigured");
    case PaymentTerminalStatus::unsupported:
        return QStringLiteral("PaymentTerminalStatus.unsupported");
    }
    // Reached only by a value outside the enumeration; it gives a null QString.
    return {};
}

PaymentTerminalResult::PaymentTerminalResult(PaymentTerminalStatus status, std::optional<QString> message,
                                             std::optional<QString> transactionCode, std::optional<double> tipAmount)
    : m_status(status), m_message(std::move(message)), m_transactionCode(std::move(transactionCode)),
      m_tipAmount(tipAmount)
{
}

// Works on a copy and leaves this result unchanged, so the caller must use the returned one. Slips
// set earlier are replaced, not extended.
PaymentTerminalResult PaymentTerminalResult::withCardSlips(QList<QStringList> slips) const
{
    PaymentTerminalResult copy = *this;
    copy.m_cardSlips = std::move(slips);
    return copy;
}

PaymentTerminalResult PaymentTerminalResult::success(std::optional<QString> transactionCode,
                                                     std::optional<double> tipAmount)
{
    return {PaymentTerminalStatus::success, std::nullopt, std::move(transactionCode), tipAmount};
}
PaymentTerminalResult PaymentTerminalResult::cancelled(std::optional<QString> message)
{
    return {PaymentTerminalStatus::cancelled, std::move(message), std::nullopt, std::nullopt};
}
PaymentTerminalResult PaymentTerminalResult::failed(std::optional<QString> message)
{
    return {PaymentTerminalStatus::failed, std::move(message), std::nullopt, std::nullopt};
}
PaymentTerminalResult PaymentTerminalResult::notConfigured(std::optional<QString> message)
{
    return {PaymentTerminalStatus::notConfigured, std::move(message), std::nullopt, std::nullopt};
}
PaymentTerminalResult PaymentTerminalResult::unsupported(std::optional<QString> message)
{
    return {PaymentTerminalStatus::unsupported, std::move(message), std::nullopt, std::nullopt};
}

}  // namespace vpos
