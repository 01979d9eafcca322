// The checkout's pure rules: money in cents, totals by tax rate, split
// payments, the seat forms, the split hand-over, the QR amount, the waits
// and the payment icons.
#include "features/checkout/models/checkout_money.h"
#include "features/checkout/models/checkout_rules.h"
#include "features/checkout/presentation/checkout_format.h"

#include "test_main.h"

#include <QtTest>

#include <cmath>
#include <limits>

using namespace vpos;
using namespace vpos::checkout;

// QTest keeps each column's value in a QVariant, so types used in addColumn and QFETCH have to be
// known to Qt's meta-type system. The macro specialises a Qt template and therefore has to stand
// at global scope, outside the anonymous namespace below.
Q_DECLARE_METATYPE(std::vector<vpos::CartItem>)
Q_DECLARE_METATYPE(std::vector<vpos::TaxRateTotal>)
Q_DECLARE_METATYPE(std::vector<vpos::PaymentSplitEntry>)
Q_DECLARE_METATYPE(std::optional<vpos::Cents>)

namespace {

// Builds a cart line with a unit price in euros and a tax rate in percent. All lines share one
// product id, so the totals tests tell lines apart by price, quantity and rate alone.
CartItem line(double price, int quantity, double tax, std::vector<double> sidePrices = {})
{
    CartItem item{.productId = QStringLiteral("p"), .productName = QStringLiteral("Artikel"), .quantity = quantity,
                  .price = price, .tax = tax};
    // Without side prices the optional stays unset instead of holding an empty list, so most rows
    // also cover lines that have no sides at all.
    if (!sidePrices.empty()) {
        std::vector<CartItemSide> sides;
        for (double sidePrice : sidePrices)
            sides.push_back({.id = QStringLiteral("s"), .name = QStringLiteral("Beilage"), .price = sidePrice});
        item.sides = std::move(sides);
    }
    return item;
}

// Uses the id as the name too and leaves the other fields at their defaults, which is enough where
// a test cares about whether a method is chosen.
PaymentMethod method(const QString& id)
{
    return {.id = id, .name = id};
}

// A nullopt methodId gives a part whose payment method is still unchosen; its amount is set all
// the same.
PaymentSplitEntry part(std::optional<QString> methodId, Cents amount)
{
    return {.paymentMethod = methodId ? std::optional<PaymentMethod>(method(*methodId)) : std::nullopt, .amount = amount};
}

// Turns a rejected hand-over into "record.key", so a table row can name the exact field that was
// refused. A text that reads without error gives an empty string, which matches no expected
// failure. Exceptions of other types are not caught and make the test fail.
QString failureOf(const QString& text)
{
    try {
        readSplitHandOver(text, QStringLiteral("t1"), QDateTime(QDate(2026, 3, 14), QTime(12, 0)));
    } catch (const json::FormatError& e) {
        // The dot is added even when the key is empty, which is why failures of a whole text are
        // expected as "JSON." and "SplitCart.".
        return e.record() + QLatin1Char('.') + e.key();
    }
    return QString();
}

}  // namespace

// Qt Test runs each private slot as a test. A slot ending in _data fills the table for the slot of
// the same name, which then runs once per row. Names and types in QFETCH must match addColumn, and
// each row must stream its values in column order; a mismatch shows up at run time, not when
// compiling.
class CheckoutModelsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // --- money -------------------------------------------------------------

    void centsFromEurosRoundsTheWrittenDecimal_data()
    {
        // Rounding goes to the nearest cent with halves away from zero, judged on the decimal as
        // written. The same rule underlies the unit prices in the totals tests below.
        QTest::addColumn<double>("euros");
        QTest::addColumn<Cents>("cents");
        QTest::newRow("whole") << 12.0 << Cents(1200);
        QTest::newRow("19.99") << 19.99 << Cents(1999);
        QTest::newRow("25.004 down") << 25.004 << Cents(2500);
        QTest::newRow("25.005 up") << 25.005 << Cents(2501);
        // 0.125 has an exact binary form, so this is a true tie at 12.5 cents and tests the
        // direction of rounding without any binary error mixed in.
        QTest::newRow("half a cent up") << 0.125 << Cents(13);
        // The double nearest to 1.005 lies slightly below it, so multiplying by 100 and rounding
        // could give 100. Expecting 101 guards against such a simplification.
        QTest::newRow("1.005 as written, not as binary") << 1.005 << Cents(101);
        QTest::newRow("2.675 as written") << 2.675 << Cents(268);
        QTest::newRow("sum with binary noise") << 0.1 + 0.2 << Cents(30);
        QTest::newRow("negative half away from zero") << -0.125 << Cents(-13);
        QTest::newRow("negative deposit") << -0.5 << Cents(-50);
        QTest::newRow("tiny") << 1e-9 << Cents(0);
        // NaN and infinity have no cent value, and converting them to an integer directly is
        // undefined in C++; they count as 0.
        QTest::newRow("not a number") << std::nan("") << Cents(0);
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << Cents(0);
        // 1e30 does not fit a 64-bit integer. The result stops at 9e16 cents, the same bound the
        // saturating totals row expects.
        QTest::newRow("huge saturates") << 1e30 << Cents(90'000'000'000'000'000);
    }
    void centsFromEurosRoundsTheWrittenDecimal()
    {
        QFETCH(double, euros);
        QFETCH(Cents, cents);
        QCOMPARE(centsFromEuros(euros), cents);
    }

    // Net, tax per rate and gross of the cart's lines, and the amount due
    // after a voucher (an amount voucher, or what a percentage voucher came
    // to on the back end). The shown rows always add up: net + taxes = gross.
    void totalsByTaxRate_data()
    {
        // The voucher is in cents and affects "due" alone. Gross, net and the tax entries describe
        // the cart before any voucher, so a new row has to give them undiscounted.
        QTest::addColumn<std::vector<CartItem>>("lines");
        QTest::addColumn<Cents>("voucher");
        QTest::addColumn<Cents>("gross");
        QTest::addColumn<Cents>("net");
        QTest::addColumn<std::vector<TaxRateTotal>>("rates");
        QTest::addColumn<Cents>("due");

        QTest::newRow("no lines") << std::vector<CartItem>{} << Cents(0) << Cents(0) << Cents(0)
                                  << std::vector<TaxRateTotal>{} << Cents(0);
        // Prices include the tax: 1190 * 19 / 119 = 190 is contained in the gross, and 1190 - 190
        // = 1000 is the net.
        QTest::newRow("11.90 at 19 %") << std::vector<CartItem>{line(11.90, 1, 19)} << Cents(0) << Cents(1190)
                                       << Cents(1000) << std::vector<TaxRateTotal>{{19, 1190, 190}} << Cents(1190);
        // The two 19 % lines are summed although a 7 % line stands between them: 900 + 200 = 1100,
        // containing 175.63, so 176. The 7 % line contains 20.93, so 21. Net is 1420 - 197 = 1223.
        // The entries are compared by position, so sorting them by rate would fail here.
        QTest::newRow("rates in the order they first occur")
            << std::vector<CartItem>{line(4.50, 2, 19), line(3.20, 1, 7), line(2.00, 1, 19)} << Cents(0) << Cents(1420)
            << Cents(1223) << std::vector<TaxRateTotal>{{19, 1100, 176}, {7, 320, 21}} << Cents(1420);
        // An untaxed line must keep its own entry, otherwise the gross amounts of the entries
        // would no longer sum to the bill: 500 + 330 = 830.
        QTest::newRow("a 0 % line has an entry of 0")
            << std::vector<CartItem>{line(5.00, 1, 0), line(3.30, 1, 10)} << Cents(0) << Cents(830) << Cents(800)
            << std::vector<TaxRateTotal>{{0, 500, 0}, {10, 330, 30}} << Cents(830);
        // Per line 0.1045 each would be 0.10 three times; the rate's sum gives 0.31.
        QTest::newRow("tax rounded once per rate")
            << std::vector<CartItem>{line(1.15, 1, 10), line(1.15, 1, 10), line(1.15, 1, 10)} << Cents(0) << Cents(345)
            << Cents(314) << std::vector<TaxRateTotal>{{10, 345, 31}} << Cents(345);
        QTest::newRow("Austrian 10 and 20")
            << std::vector<CartItem>{line(14.90, 2, 10), line(3.90, 3, 20), line(4.20, 1, 20)} << Cents(0)
            << Cents(4570) << Cents(4034) << std::vector<TaxRateTotal>{{10, 2980, 271}, {20, 1590, 265}} << Cents(4570);
        // Side prices join the unit price before the quantity is applied: 4.50 + 0.30 - 0.20 =
        // 4.60, times 3 is 13.80. Adding the sides once per line would give 13.60.
        QTest::newRow("sides per unit, also negative ones")
            << std::vector<CartItem>{line(4.50, 3, 10, {0.30, -0.20})} << Cents(0) << Cents(1380) << Cents(1255)
            << std::vector<TaxRateTotal>{{10, 1380, 125}} << Cents(1380);
        // The unit price is rounded to cents before multiplying: 2 * 2500 = 5000. Multiplying
        // first would give 50.008 and thus 5001, which no longer matches the price shown per unit.
        QTest::newRow("unit price 25.004 counts as 25.00")
            << std::vector<CartItem>{line(25.004, 2, 20)} << Cents(0) << Cents(5000) << Cents(4167)
            << std::vector<TaxRateTotal>{{20, 5000, 833}} << Cents(5000);
        QTest::newRow("fractional rate 5.5")
            << std::vector<CartItem>{line(10.55, 1, 5.5)} << Cents(0) << Cents(1055) << Cents(1000)
            << std::vector<TaxRateTotal>{{5.5, 1055, 55}} << Cents(1055);
        // A refund keeps its sign throughout: -200 * 20 / 120 = -33.33, rounded to -33, leaves a
        // net of -167. The amount due is negative too, so it must not be clamped at zero.
        QTest::newRow("deposit return is negative")
            << std::vector<CartItem>{line(-0.50, 4, 20)} << Cents(0) << Cents(-200) << Cents(-167)
            << std::vector<TaxRateTotal>{{20, -200, -33}} << Cents(-200);
        QTest::newRow("amount voucher")
            << std::vector<CartItem>{line(14.90, 2, 10), line(3.90, 1, 20)} << Cents(1000) << Cents(3370) << Cents(3034)
            << std::vector<TaxRateTotal>{{10, 2980, 271}, {20, 390, 65}} << Cents(2370);
        // The percentage has already been turned into an amount here: 337 cents are subtracted
        // like any other voucher, 3370 - 337 = 3033.
        QTest::newRow("percentage voucher, 10 % of 33.70")
            << std::vector<CartItem>{line(14.90, 2, 10), line(3.90, 1, 20)} << Cents(337) << Cents(3370) << Cents(3034)
            << std::vector<TaxRateTotal>{{10, 2980, 271}, {20, 390, 65}} << Cents(3033);
        QTest::newRow("voucher covering the bill") << std::vector<CartItem>{line(8.00, 1, 10)} << Cents(800)
                                                   << Cents(800) << Cents(727)
                                                   << std::vector<TaxRateTotal>{{10, 800, 73}} << Cents(0);
        // Each line is 1e13 euros, or 1e15 cents, so the sum of 2e15 is still below the saturation
        // bound and has to be exact.
        QTest::newRow("a million units at ten million euro, twice")
            << std::vector<CartItem>{line(1e7, 1'000'000, 0), line(1e7, 1'000'000, 0)} << Cents(0)
            << Cents(2'000'000'000'000'000) << Cents(2'000'000'000'000'000)
            << std::vector<TaxRateTotal>{{0, 2'000'000'000'000'000, 0}} << Cents(2'000'000'000'000'000);
        // Lines no reader lets through still never wrap into a negative total.
        QTest::newRow("beyond any sane range the sums saturate")
            << std::vector<CartItem>{line(9e14, 2147483647, 0), line(9e14, 2147483647, 0)} << Cents(0)
            << Cents(90'000'000'000'000'000) << Cents(90'000'000'000'000'000)
            << std::vector<TaxRateTotal>{{0, 90'000'000'000'000'000, 0}} << Cents(90'000'000'000'000'000);
        // 100 - 200'000'000 would be -199'999'900, and the result is held at kLowestAmountDue
        // instead. The deposit row above shows that this floor is not zero.
        QTest::newRow("amount due has a floor") << std::vector<CartItem>{line(1.00, 1, 10)} << Cents(200'000'000)
                                                << Cents(100) << Cents(91) << std::vector<TaxRateTotal>{{10, 100, 9}}
                                                << kLowestAmountDue;
    }
    void totalsByTaxRate()
    {
        QFETCH(std::vector<CartItem>, lines);
        QFETCH(Cents, voucher);
        QFETCH(Cents, gross);
        QFETCH(Cents, net);
        QFETCH(std::vector<TaxRateTotal>, rates);
        QFETCH(Cents, due);
        const CheckoutTotals totals = calculateTotals(lines);
        QCOMPARE(totals.gross, gross);
        QCOMPARE(totals.net, net);
        // QCOMPARE leaves the function on a mismatch, so this check also keeps the loop below from
        // indexing past the end of taxByRate.
        QCOMPARE(totals.taxByRate.size(), rates.size());
        for (size_t i = 0; i < rates.size(); ++i) {
            QCOMPARE(totals.taxByRate[i].rate, rates[i].rate);
            QCOMPARE(totals.taxByRate[i].gross, rates[i].gross);
            QCOMPARE(totals.taxByRate[i].tax, rates[i].tax);
        }
        // Checked on the computed values themselves, so the identity is tested for every row,
        // including the saturated one, independently of the expected numbers.
        QCOMPARE(totals.net + totals.taxTotal(), totals.gross);
        QCOMPARE(amountDue(totals, voucher), due);
    }

    void taxContainedAtRate_data()
    {
        // The tax contained in a gross amount is gross * rate / (100 + rate), for example 1200 *
        // 20 / 120 = 200. It is rounded symmetrically around zero, so 21 and -21 cents at 10 %
        // give 2 and -2. Rates of zero or below contain no tax.
        QTest::addColumn<Cents>("gross");
        QTest::addColumn<double>("rate");
        QTest::addColumn<Cents>("tax");
        QTest::newRow("20 %") << Cents(1200) << 20.0 << Cents(200);
        QTest::newRow("1.909 rounds to 2") << Cents(21) << 10.0 << Cents(2);  // 1.909…
        QTest::newRow("negative rounds away from zero") << Cents(-21) << 10.0 << Cents(-2);
        QTest::newRow("0 %") << Cents(999) << 0.0 << Cents(0);
        QTest::newRow("negative rate") << Cents(999) << -5.0 << Cents(0);
        QTest::newRow("huge gross does not overflow") << Cents(9'000'000'000'000'000) << 20.0
                                                      << Cents(1'500'000'000'000'000);
    }
    void taxContainedAtRate()
    {
        QFETCH(Cents, gross);
        QFETCH(double, rate);
        QFETCH(Cents, tax);
        QCOMPARE(taxContainedIn(gross, rate), tax);
    }

    void splitPaymentValidity_data()
    {
        // A split is valid when it is switched on, has at least one part, every part has a method
        // and the parts sum exactly to the amount due. "rest" is worked out separately, so a rest
        // of 0 does not imply a valid split.
        QTest::addColumn<bool>("on");
        QTest::addColumn<std::vector<PaymentSplitEntry>>("entries");
        QTest::addColumn<Cents>("due");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<Cents>("rest");
        // A braced list cannot be an operand of <<, so this lambda turns it into the vector type
        // that the column expects.
        const auto entries = [](std::initializer_list<PaymentSplitEntry> list) { return std::vector<PaymentSplitEntry>(list); };
        QTest::newRow("20 + 30 of 50") << true << entries({part("bar", 2000), part("karte", 3000)}) << Cents(5000) << true
                                       << Cents(0);
        QTest::newRow("a cent short") << true << entries({part("bar", 2000), part("karte", 2999)}) << Cents(5000) << false
                                      << Cents(1);
        // The dereference relies on parseEuroInput accepting this text; it yields 2500, so both
        // parts come to exactly 5000 with no fraction of a cent left over.
        QTest::newRow("typed 25.004 is 25.00") << true
                                               << entries({part("bar", 2500), part("karte", *parseEuroInput("25.004"))})
                                               << Cents(5000) << true << Cents(0);
        // Overpaying by 1000 makes the split invalid, yet the rest stops at 0 instead of becoming
        // -1000.
        QTest::newRow("more than due") << true << entries({part("bar", 3000), part("karte", 3000)}) << Cents(5000) << false
                                       << Cents(0);
        // The amount of a part without a method still counts towards the sum, so nothing remains
        // although the split is not valid.
        QTest::newRow("a part without method") << true << entries({part("bar", 2000), part(std::nullopt, 3000)})
                                               << Cents(5000) << false << Cents(0);
        QTest::newRow("no parts") << true << entries({}) << Cents(5000) << false << Cents(5000);
        QTest::newRow("split payment off") << false << entries({part("bar", 5000)}) << Cents(5000) << false << Cents(0);
        QTest::newRow("one part, whole amount") << true << entries({part("bar", 1001)}) << Cents(1001) << true << Cents(0);
    }
    void splitPaymentValidity()
    {
        QFETCH(bool, on);
        QFETCH(std::vector<PaymentSplitEntry>, entries);
        QFETCH(Cents, due);
        QFETCH(bool, valid);
        QFETCH(Cents, rest);
        QCOMPARE(splitPaymentsValid(on, entries, due), valid);
        QCOMPARE(splitRemaining(entries, due), rest);
    }

    // Halving rounds down, so two halves can fall one cent short but cannot exceed the amount; a
    // single cent gives 0.
    void halvesNeverExceedTheAmountDue()
    {
        QCOMPARE(halfOf(1001), Cents(500));  // 5,00 twice leaves 0,01 to distribute
        QCOMPARE(halfOf(5000), Cents(2500));
        QCOMPARE(halfOf(1), Cents(0));
    }

    void typedAmounts_data()
    {
        // Comma and point are both decimal separators, surrounding blanks are ignored and further
        // decimals are rounded to the cent. Signs, exponents and a second separator are refused,
        // so a plain number conversion, which would take "-5" or "1e3", is not enough. Unusable
        // text gives nullopt, which callers can tell apart from a typed 0.
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<Cents>>("cents");
        QTest::newRow("decimal comma") << "12,5" << std::optional<Cents>(1250);
        QTest::newRow("decimal point") << "12.50" << std::optional<Cents>(1250);
        QTest::newRow("blanks around") << " 3 " << std::optional<Cents>(300);
        QTest::newRow("a third decimal") << "25,004" << std::optional<Cents>(2500);
        QTest::newRow("leading point") << ".5" << std::optional<Cents>(50);
        QTest::newRow("empty") << "" << std::optional<Cents>();
        QTest::newRow("words") << "zehn" << std::optional<Cents>();
        QTest::newRow("two separators") << "1,2,3" << std::optional<Cents>();
        QTest::newRow("negative") << "-5" << std::optional<Cents>();
        QTest::newRow("exponent") << "1e3" << std::optional<Cents>();
        QTest::newRow("only a point") << "." << std::optional<Cents>();
    }
    void typedAmounts()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<Cents>, cents);
        QCOMPARE(parseEuroInput(text), cents);
    }

    // --- the seat ------------------------------------------------------------

    void seatForms_data()
    {
        // A seat may arrive as a bare key or with the "/seat/" prefix, and both spellings have to
        // give the same answers. An empty customer column stands for no customer.
        QTest::addColumn<QString>("seat");
        QTest::addColumn<QString>("cartSeatId");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("special");
        QTest::addColumn<bool>("depositReturn");
        QTest::addColumn<QString>("customer");
        QTest::newRow("table key") << "wien-t1" << "/seat/wien-t1" << "wien-t1" << false << false << "";
        QTest::newRow("full seat id") << "/seat/wien-t1" << "/seat/wien-t1" << "wien-t1" << false << false << "";
        QTest::newRow("staff meal") << "special-personal-wien" << "/seat/special-personal-wien" << "special-personal-wien"
                                    << true << false << "";
        QTest::newRow("deposit return is special") << "special-deposit-return-wien" << "/seat/special-deposit-return-wien"
                                                   << "special-deposit-return-wien" << true << true << "";
        // The "special-" prefix alone does not make a seat special: the voucher seat carries it as
        // well and must give false.
        QTest::newRow("voucher sale is not") << "special-voucher-wien" << "/seat/special-voucher-wien"
                                             << "special-voucher-wien" << false << false << "";
        QTest::newRow("customer seat") << "customer-42" << "/seat/customer-42" << "customer-42" << false << false
                                       << "/customer/42";
        QTest::newRow("customer seat as full id") << "/seat/customer-42" << "/seat/customer-42" << "customer-42" << false
                                                  << false << "/customer/42";
        // With nothing after the prefix there is no customer to name, so the result is empty
        // rather than "/customer/".
        QTest::newRow("customer prefix alone") << "customer-" << "/seat/customer-" << "customer-" << false << false << "";
    }
    void seatForms()
    {
        QFETCH(QString, seat);
        QFETCH(QString, cartSeatId);
        QFETCH(QString, key);
        QFETCH(bool, special);
        QFETCH(bool, depositReturn);
        QFETCH(QString, customer);
        // The QFETCH variable cartSeatId hides the function of the same name in this scope, so the
        // call has to be qualified.
        QCOMPARE(checkout::cartSeatId(seat), cartSeatId);
        QCOMPARE(checkout::seatKey(seat), key);
        QCOMPARE(isSpecialOrderSeat(seat), special);
        QCOMPARE(isDepositReturnSeat(seat), depositReturn);
        QCOMPARE(customerIdForSeat(seat).value_or(QString()), customer);
    }

    // --- the split part --------------------------------------------------------

    void fnvHashOfCodeUnits_data()
    {
        // The hash works on UTF-16 code units and mixes in each unit whole. Hashing UTF-8 bytes
        // would agree for ASCII text but differ for the euro sign and the emoji. Split identifiers
        // contain this hash, so a change here changes them too.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("hash");
        QTest::newRow("empty") << "" << "811c9dc5";
        QTest::newRow("a") << "a" << "e40c292c";
        QTest::newRow("words") << "ohne Zwiebel" << "a8a3ce7b";
        QTest::newRow("euro sign is one unit, not three bytes") << QStringLiteral("€") << "a93e2c4b";
        QTest::newRow("emoji is two units") << QString::fromUtf8("🍕") << "a42f0cea";
    }
    void fnvHashOfCodeUnits()
    {
        QFETCH(QString, text);
        QFETCH(QString, hash);
        QCOMPARE(fnv1aHashHex(text), hash);
    }

    // The identifier joins product id, side ids, unit price with two decimals and the hash of the
    // notes with "__". Side ids are sorted, so b,a and a,b name the same item. Without sides that
    // field is empty, which leaves four underscores in a row, and missing notes hash like empty
    // text.
    void splitIdentifierSortsSidesAndHashesNotes()
    {
        CartItem withSides{.productId = QStringLiteral("p1"), .quantity = 1, .price = 4.5};
        withSides.sides = std::vector<CartItemSide>{{.id = QStringLiteral("b")}, {.id = QStringLiteral("a")}};
        QCOMPARE(buildSplitIdentifier(withSides), QStringLiteral("p1__a,b__4.50__811c9dc5"));
        const CartItem plain{.productId = QStringLiteral("p1"), .quantity = 1, .price = 4.5, .notes = QStringLiteral("a")};
        QCOMPARE(buildSplitIdentifier(plain), QStringLiteral("p1____4.50__e40c292c"));
    }

    void handOverAsObjectKeepsTheSourceCart()
    {
        // The time is passed in and fixed, so createdAt can be compared exactly, down to the
        // milliseconds.
        const QDateTime now(QDate(2026, 3, 14), QTime(12, 30));
        const SplitHandOver handOver = readSplitHandOver(
            QStringLiteral(R"({"cartId":"/cart/9","items":[
                {"productId":"p1","name":"Schnitzel","price":14.9,"quantity":1,"printedQuantity":1,"tax":10,
                 "selectedSides":[{"id":"s2","name":"Pommes","price":0},{"id":"s1","name":"Salat","price":1.5}],"notes":null},
                {"productId":"p2","name":"Bier","price":4,"quantity":2,"printedQuantity":5,"selectedSides":[],"notes":"kalt"}]})"),
            QStringLiteral("wien-t1"), now);
        QCOMPARE(handOver.sourceCartId, QStringLiteral("/cart/9"));
        // The cart gets an id derived from the seat, not the id of the cart it was split from;
        // that one is kept in sourceCartId.
        QCOMPARE(handOver.cart.id, QStringLiteral("split_wien-t1"));
        QCOMPARE(handOver.cart.seatId, QStringLiteral("/seat/wien-t1"));
        QCOMPARE(handOver.cart.status, QStringLiteral("checkout"));
        QCOMPARE(handOver.cart.createdAt, QStringLiteral("2026-03-14T12:30:00.000"));
        QCOMPARE(handOver.cart.items.size(), size_t(2));
        const CartItem& schnitzel = handOver.cart.items[0];
        QCOMPARE(schnitzel.productName, QStringLiteral("Schnitzel"));
        QCOMPARE(schnitzel.printedQuantity, 1);
        QVERIFY(!schnitzel.notes);
        QCOMPARE(schnitzel.sides->size(), size_t(2));
        const CartItem& beer = handOver.cart.items[1];
        QCOMPARE(beer.tax, 10.0);                 // absent: 10 %
        QCOMPARE(beer.printedQuantity, 2);        // never more than the units handed over
        QCOMPARE(beer.notes, QStringLiteral("kalt"));
        QCOMPARE(handOver.splitItems.size(), size_t(2));
        // The sides arrive as s2, s1 and appear sorted here. The price is the product's own 14.90;
        // the 1.50 for the side is not added.
        QCOMPARE(handOver.splitItems[0].identifier, QStringLiteral("p1__s1,s2__14.90__811c9dc5"));
        QCOMPARE(handOver.splitItems[0].count, 1);
        QCOMPARE(handOver.splitItems[1].count, 2);
    }

    // A plain array of items is accepted as well, but it has no place for a cart id, so
    // sourceCartId stays unset. Missing selectedSides leave the sides unset, and the identifier
    // then has an empty side field. The current time is fine here because createdAt is not
    // compared.
    void handOverAsBareListHasNoSourceCart()
    {
        const SplitHandOver handOver = readSplitHandOver(
            QStringLiteral(R"([{"productId":"p1","name":"Suppe","price":4.5,"quantity":1}])"), QStringLiteral("t1"),
            QDateTime::currentDateTime());
        QVERIFY(!handOver.sourceCartId);
        QVERIFY(!handOver.cart.items[0].sides);
        QCOMPARE(handOver.splitItems[0].identifier, QStringLiteral("p1____4.50__811c9dc5"));
    }

    void unreadableHandOvers_data()
    {
        // Each item row spoils a single field, so the expected "record.key" shows which check
        // refused it. Nothing is repaired: a price given as text is an error here, unlike in the
        // QR answers further down, and a quantity must be a whole number above zero.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("failure");
        QTest::newRow("not JSON") << "{items:" << "JSON.";
        QTest::newRow("no product") << R"([{"name":"a","price":1,"quantity":1}])" << "SplitCartItem.productId";
        QTest::newRow("no name") << R"([{"productId":"p","price":1,"quantity":1}])" << "SplitCartItem.name";
        QTest::newRow("quantity not whole") << R"([{"productId":"p","name":"a","price":1,"quantity":1.5}])"
                                            << "SplitCartItem.quantity";
        QTest::newRow("no units") << R"([{"productId":"p","name":"a","price":1,"quantity":0}])" << "SplitCartItem.quantity";
        QTest::newRow("price a text") << R"([{"productId":"p","name":"a","price":"1","quantity":1}])"
                                      << "SplitCartItem.price";
        QTest::newRow("side without id") << R"([{"productId":"p","name":"a","price":1,"quantity":1,"selectedSides":[{"name":"x","price":0}]}])"
                                         << "SplitCartSide.id";
        QTest::newRow("items not a list") << R"({"cartId":"c","items":{}})" << "SplitCart.items";
        QTest::newRow("a text") << R"("x")" << "SplitCart.";
    }
    void unreadableHandOvers()
    {
        QFETCH(QString, text);
        QFETCH(QString, failure);
        QCOMPARE(failureOf(text), failure);
    }

    // --- loading and after the checkout -----------------------------------------

    void waitsBetweenLoads()
    {
        // Attempts count from 1. This wait grows by 150 per attempt, while the retry delay below
        // grows by 500 and stays at 2500 from the fifth attempt on.
        QCOMPARE(activeCartWait(1).count(), 150);
        QCOMPARE(activeCartWait(3).count(), 450);
        const QList<int> retries{500, 1000, 1500, 2000, 2500, 2500, 2500};
        for (int attempt = 1; attempt <= retries.size(); ++attempt)
            QCOMPARE(loadRetryDelay(attempt).count(), retries[attempt - 1]);
    }

    void qrAmount_data()
    {
        // The amount comes from the first source that yields something: the total, then subtotal
        // plus tax, then the items. Numbers may also be texts with a decimal comma. The voucher is
        // subtracted last, and the result stops at 0, unlike amountDue, which can be negative.
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<Cents>("voucher");
        QTest::addColumn<Cents>("amount");
        QTest::newRow("total") << QByteArray(R"({"total":23.5,"subtotal":1,"tax":1})") << Cents(0) << Cents(2350);
        QTest::newRow("total as text with comma") << QByteArray(R"({"total":"23,50"})") << Cents(0) << Cents(2350);
        // A total of 0 counts as missing, so 20 + 3.5 = 23.50 is used.
        QTest::newRow("no total: subtotal and tax") << QByteArray(R"({"total":0,"subtotal":20,"tax":"3,5"})") << Cents(0)
                                                    << Cents(2350);
        // The items add up to 2 * 3 + 1.5 + 4 = 11.50. A missing quantity counts as 1, a line
        // total is taken as it is, and entries that are no object or have no price add nothing.
        QTest::newRow("neither: the items")
            << QByteArray(R"({"items":[{"price":2,"quantity":3},{"unitPrice":1.5},{"total":"4"},"x",{"quantity":2}]})")
            << Cents(0) << Cents(1150);
        QTest::newRow("nothing at all") << QByteArray(R"({})") << Cents(0) << Cents(0);
        QTest::newRow("minus the voucher") << QByteArray(R"({"total":23.5})") << Cents(500) << Cents(1850);
        QTest::newRow("voucher above the total") << QByteArray(R"({"total":3})") << Cents(500) << Cents(0);
    }
    void qrAmount()
    {
        QFETCH(QByteArray, answer);
        QFETCH(Cents, voucher);
        QFETCH(Cents, amount);
        QCOMPARE(qrAmountFromAnswer(json::parse(answer), voucher), amount);
    }

    // --- what the screen writes ----------------------------------------------------

    void taxRates_data()
    {
        // At most one decimal is written, with a comma, and whole rates get none. 7.25 is exact in
        // binary, so the last row is a true tie and shows that it rounds up to 7,3.
        QTest::addColumn<double>("rate");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 19.0 << "19";
        QTest::newRow("zero") << 0.0 << "0";
        QTest::newRow("half") << 5.5 << "5,5";
        QTest::newRow("one decimal only") << 7.25 << "7,3";
    }
    void taxRates()
    {
        QFETCH(double, rate);
        QFETCH(QString, text);
        QCOMPARE(formatTaxRate(rate), text);
    }

    void paymentIcons_data()
    {
        // An icon text takes precedence over the flags and is matched regardless of case. The
        // flags matter when there is no text: cash comes first, then card, then isSumUp, and
        // credit_card is the fallback.
        QTest::addColumn<QString>("icon");
        QTest::addColumn<bool>("cash");
        QTest::addColumn<bool>("card");
        QTest::addColumn<bool>("sumUp");
        QTest::addColumn<QString>("glyph");
        QTest::newRow("QR_Code in capitals") << "QR_Code" << false << false << false << "qr_code";
        QTest::newRow("cash text") << "cash" << false << true << false << "payments";
        QTest::newRow("bank") << "Bank" << false << false << false << "account_balance";
        // An unknown text still keeps the flags out of play: isCash is set, yet the glyph is
        // credit_card and not payments.
        QTest::newRow("unknown text: card") << "sparschwein" << true << false << false << "credit_card";
        QTest::newRow("none, cash") << "" << true << false << false << "payments";
        QTest::newRow("none, SumUp without card") << "" << false << false << true << "contactless";
        QTest::newRow("none, SumUp card") << "" << false << true << true << "credit_card";
        QTest::newRow("none at all") << "" << false << false << false << "credit_card";
    }
    void paymentIcons()
    {
        QFETCH(QString, icon);
        QFETCH(bool, cash);
        QFETCH(bool, card);
        QFETCH(bool, sumUp);
        QFETCH(QString, glyph);
        const PaymentMethod m{.id = "m", .name = "M", .isCash = cash, .isCard = card, .isSumUp = sumUp,
                              .icon = icon.isEmpty() ? std::nullopt : std::optional<QString>(icon)};
        QCOMPARE(QString::fromLatin1(paymentIconName(m)), glyph);
    }
};

// The .moc include that follows is needed because the Q_OBJECT class is defined in a .cpp file;
// without it the class's meta-object code would be missing at link time.
VPOS_TEST_MAIN(CheckoutModelsTest)
#include "test_checkout_models.moc"
