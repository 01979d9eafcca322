/*
 * Stateless text tests sort a seat id into kinds. The kiosk test builds on the direct-sale test
 * and the special-booking test on the deposit-return test, so changing an inner one shifts the
 * outer one too.
 */
#include "features/order/models/seat_kind.h"

#include <QStringList>

namespace vpos::order {

namespace {
const QString kSeatPrefix = QStringLiteral("/seat/");
}

bool isDirectSaleSeat(const QString& seatId)
{
    return seatId == QLatin1String("direct-sale");
}

bool isKioskSeat(const QString& seatId)
{
    return seatId == QLatin1String("kiosk") || isDirectSaleSeat(seatId);
}

bool isVoucherSaleSeat(const QString& seatId)
{
    return seatId.contains(QLatin1String("special-voucher"));
}

bool isDepositReturnSeat(const QString& seatId)
{
    return seatId.contains(QLatin1String("special-deposit-return")) || seatId.contains(QLatin1String("deposit-return"));
}

bool isSpecialBookingSeat(const QString& seatId)
{
    return seatId.contains(QLatin1String("special-")) && !seatId.contains(QLatin1String("special-voucher")) &&
           !isDepositReturnSeat(seatId);
}

std::optional<QString> specialBookingType(const QString& seatId)
{
    static const QStringList kTypes{QStringLiteral("eigenverbrauch"), QStringLiteral("personal"),
                                    QStringLiteral("bruch"),          QStringLiteral("probe"),
                                    QStringLiteral("geschenk"),       QStringLiteral("deposit")};
    const QString key = seatId.startsWith(kSeatPrefix) ? seatId.mid(kSeatPrefix.size()) : seatId;
    if (!key.startsWith(QLatin1String("special-")))
        return std::nullopt;
    // "special-bruch-b1" splits into "special", "bruch" and "b1" and gives "bruch". A deposit
    // return, "special-deposit-return-b1", gives "deposit", although isSpecialBookingSeat is false
    // for it.
    const QStringList parts = key.split(QLatin1Char('-'));
    if (parts.size() > 1 && kTypes.contains(parts[1]))
        return parts[1];
    return std::nullopt;
}

QString backendSeatId(const QString& seatId)
{
    // The prefix test makes a repeated call harmless: an id that was already converted comes back
    // unchanged.
    return seatId.startsWith(kSeatPrefix) ? seatId : kSeatPrefix + seatId;
}

}  // namespace vpos::order
