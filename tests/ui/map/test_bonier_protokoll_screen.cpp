// The booking log of a seat: which entries make cards and how kitchen sends
// are numbered, what is asked of the back end with and without paid orders,
// the empty and failed faces, and the seat names of transfers.
#include "features/bonier_protokoll/presentation/bonier_protokoll_screen.h"
#include "features/bonier_protokoll/presentation/bonier_protokoll_view.h"
#include "shared/routing/app_router.h"

#include "map_lists_fixture.h"
#include "test_main.h"

#include <QAbstractButton>
#include <QtTest>

using namespace vpos;
using namespace vpos::test;

namespace {

// Checks a seat's booking log at two levels: relevantEntries() calls the plain functions with
// entries built in memory, and the other slots load JSON from the fake back end and look at the
// screen's cards, faces and requests. init() starts a signed-in till on the table map for each
// slot. A slot sets its log and the active carts, or a failing route, and then calls open(),
// because the screen loads as it opens. logEntry() takes its ids and times from one running
// counter, so entries written later also carry later times.
BonierEntry entry(QString cart, BonierAction action)
{
    return BonierEntry{.id = "/bonier/x", .cartId = std::move(cart), .action = action};
}

// Reduces entries to their cart ids, so that one comparison checks both how many were kept and
// from which cart.
QStringList carts(const std::vector<BonierEntry>& entries)
{
    QStringList out;
    for (const BonierEntry& e : entries)
        out << e.cartId;
    return out;
}

// Number of log entries made in the current slot, used as the minute after 18:00. A slot can
// therefore make 59 entries at most, since minute 60 is no valid time.
int minutes = 0;
Json logEntry(const char* cart, const char* action, Json items = Json::array(), Json metadata = nullptr)
{
    // Braced lists are evaluated from left to right, so the id raises the counter first and the
    // timestamp uses the new value: the first entry is /bonier/1 at 18:01.
    Json e{{"id", "/bonier/" + std::to_string(++minutes)},
           {"cartId", cart},
           {"seatId", "/seat/t1"},
           {"timestamp", QDateTime(QDate(2026, 3, 14), QTime(18, minutes), Qt::UTC).toString(Qt::ISODate).toStdString()},
           {"staffId", "/staff/1"},
           {"staffName", "Maria Gruber"},
           {"action", action},
           {"items", std::move(items)}};
    if (!metadata.is_null())
        e["metadata"] = std::move(metadata);
    return e;
}

// Null for notes leaves the key out, while "" writes an empty note; cardsOfALog() uses the second
// to check that no note is marked.
Json item(const char* name, int quantity, double price, const char* notes = nullptr)
{
    Json i{{"productId", std::string("/product/") + name}, {"productName", name}, {"quantity", quantity}, {"price", price}};
    if (notes)
        i["notes"] = notes;
    return i;
}

}  // namespace

class BonierProtokollScreenTest : public QObject {
    Q_OBJECT
    std::unique_ptr<MapListsFixture> m;

    // Opens the screen on top of the table map, which stays underneath and goes on sending
    // requests of its own. The wait ends after a failed load too, as failureAndRetry() needs.
    BonierProtokollScreen* open(const QString& branchId = QStringLiteral("wien"))
    {
        auto* screen = new BonierProtokollScreen("/seat/t1", "T1", branchId);
        m->f->router()->pushPage(screen);
        waitFor([screen] { return !screen->isLoading(); }, QStringLiteral("the log loaded"));
        m->f->harness().settle(30);
        return screen;
    }
    QList<Request> logRequests() const
    {
        const auto all = m->f->backend.requestsTo("/api/pos/bonier-protokoll");
        return QList<Request>(all.begin(), all.end());
    }

private Q_SLOTS:
    void init()
    {
        // The counter is global and would run on from slot to slot; cardsOfALog() expects its
        // fifth entry at 18:05.
        minutes = 0;
        m = std::make_unique<MapListsFixture>();
        m->start();
    }
    void cleanup() { m.reset(); }

    // Of several carts only the one with the most entries (the first of
    // equal ones); added items, changed quantities and created carts never.
    void relevantEntries()
    {
        using A = BonierAction;
        std::vector<BonierEntry> log;
        for (int i = 0; i < 3; ++i)
            log.push_back(entry("/cart/a", A::itemSentToKitchen));
        for (int i = 0; i < 5; ++i)
            log.push_back(entry("/cart/b", i == 0 ? A::cartCreated : A::itemRemoved));
        // Five entries of /cart/b outnumber three of /cart/a; its creation is then dropped, which
        // leaves 4.
        QCOMPARE(carts(bonier::relevantEntries(log)), QStringList(4, "/cart/b"));
        log.resize(6);  // three and three
        QCOMPARE(carts(bonier::relevantEntries(log)), QStringList(3, "/cart/a"));
        // One cart only, so it is the kinds of action, and not the choice of a cart, that leave
        // nothing over.
        const std::vector<BonierEntry> quiet{entry("/cart/c", A::itemAdded), entry("/cart/c", A::itemQuantityChanged),
                                             entry("/cart/c", A::cartCreated)};
        QVERIFY(bonier::relevantEntries(quiet).empty());
        const std::vector<BonierEntry> shown{entry("/cart/d", A::itemSentToKitchen), entry("/cart/d", A::cartPaid),
                                             entry("/cart/d", A::itemSentToKitchen), entry("/cart/d", A::itemSentToKitchen)};
        // Sends are numbered from the end of the list: the last is 1, the one before it 2, the
        // first 3. The payment is no send and gets 0.
        QCOMPARE(bonier::kitchenSendNumbers(shown), (std::vector<int>{3, 0, 2, 1}));
        // With no name known, the last part of the id stands in; a name from the map goes first.
        QCOMPARE(bonier::seatName("/seat/12", {}), QStringLiteral("12"));
        QCOMPARE(bonier::seatName("/seat/12", {{"/seat/12", "Fenster"}}), QStringLiteral("Fenster"));
    }

    // Cards of a log with transfers, sends, a removal and a payment; the
    // first load asks for active orders only.
    void cardsOfALog()
    {
        // Nine entries, stamped 18:01 to 18:09. The creation and the added item make no card, so
        // seven cards remain.
        m->f->data.bonierEntries = Json::array(
            {logEntry("/cart/1", "cart-created"), logEntry("/cart/1", "item-added", Json::array({item("Bier", 2, 4.5)})),
             logEntry("/cart/1", "cart-transferred-in", Json::array({item("Bier", 2, 4.5)}),
                      Json{{"fromSeatId", "/seat/b1"}, {"toSeatId", "/seat/t1"}}),
             logEntry("/cart/1", "cart-transferred-out", Json::array(), Json{{"fromSeatId", "/seat/t1"}}),
             logEntry("/cart/1", "item-sent-to-kitchen",
                      Json::array({item("Schnitzel", 3, 2.5, "ohne Zwiebel"), item("Salat", 1, 4.0, "")})),
             logEntry("/cart/1", "item-removed", Json::array({item("Salat", 1, 4.0)})),
             logEntry("/cart/1", "item-sent-to-kitchen", Json::array({item("Bier", 2, 6.25)})),
             logEntry("/cart/1", "cart-paid", Json::array()),
             logEntry("/cart/1", "cart-transferred", Json::array(), Json{{"fromSeatId", "/seat/t1"}, {"toSeatId", "/seat/zz"}})});
        m->f->data.activeCartIds = {QStringLiteral("/cart/1")};
        BonierProtokollScreen* screen = open();
        const Request& first = logRequests().front();
        QCOMPARE(first.queryValue("seatId"), QStringLiteral("/seat/t1"));
        QCOMPARE(first.queryValue("activeOnly"), QStringLiteral("true"));
        QCOMPARE(first.queryValue("sinceLastClosing"), QStringLiteral("false"));
        QCOMPARE(first.queryValue("branchId"), QStringLiteral("wien"));
        QCOMPARE(m->requestsTo("/api/pos/map-data") > 0, true);

        QStringList titles, transfers;
        for (BonierCard* card : screen->cards()) {
            titles << card->content().title;
            transfers << card->content().transfer;
        }
        // The cards keep the order of the log. The sends count from the end here too, so the later
        // one, with the Bier, is #1 and the earlier one #2.
        QCOMPARE(titles, (QStringList{"Erhalten", "Umgebucht", "Bestellung #2", "Entfernt", "Bestellung #1", "Bezahlt", "Transferiert"}));
        // Seat names from the map; an unknown seat by its id's last segment; no
        // line without both seats.
        QCOMPARE(transfers, (QStringList{"B1 → T1", "", "", "", "", "", "T1 → zz"}));
        // The third card is the fifth log entry, hence 18:05 below. "2 Pos." counts the lines of
        // the send, not its 3 + 1 pieces.
        const BonierCard::Content& send = screen->cards()[2]->content();
        QCOMPARE(send.count, QStringLiteral("2 Pos."));
        // The stamp is sent in UTC and shown in local time, so the expected text is converted as
        // well; a fixed hour would hold in some time zones only.
        QCOMPARE(send.subtitle, QDateTime(QDate(2026, 3, 14), QTime(18, 5), Qt::UTC).toLocalTime().toString("HH:mm") +
                                    QStringLiteral(" • Maria Gruber"));
        QCOMPARE(send.items.size(), std::size_t(2));
        QCOMPARE(send.items[0].quantity, QStringLiteral("3×"));
        // Quantity times unit price: 3 × 2.50 here, and 2 × 6.25 = 12.50 for the Bier below.
        QCOMPARE(send.items[0].amount, QStringLiteral("€7.50"));
        QVERIFY(send.items[0].hasNote);
        QVERIFY(!send.items[1].hasNote);  // an empty note shows no icon
        QCOMPARE(screen->cards()[4]->content().items[0].amount, QStringLiteral("€12.50"));
        m->f->harness().save(QStringLiteral("bonier_protokoll_light"));
        m->f->setDark(true);
        m->f->harness().settle(50);
        m->f->harness().save(QStringLiteral("bonier_protokoll_dark"));
    }

    // The switch asks for everything since the last closing; an empty answer
    // says so in its own words; switching back asks for the active orders.
    void includePaidSwitch()
    {
        BonierProtokollScreen* screen = open();
        QVERIFY(labelTexts(screen).contains(QStringLiteral("Keine aktiven Bestellungen")));
        auto* button = m->f->find<QAbstractButton>(QStringLiteral("bonierIncludePaid"));
        // The tooltip names what a tap will bring, not what is showing now, so it changes with the
        // tap.
        QCOMPARE(button->toolTip(), QStringLiteral("Inkl. bezahlte"));
        QTest::mouseClick(button, Qt::LeftButton);
        // Loading may not have begun right after the click, so the wait also asks for the second
        // request; otherwise the finished first load could satisfy it.
        waitFor([&] { return logRequests().size() == 2 && !screen->isLoading(); }, QStringLiteral("the second load"));
        QCOMPARE(logRequests().back().queryValue("activeOnly"), QStringLiteral("false"));
        QCOMPARE(logRequests().back().queryValue("sinceLastClosing"), QStringLiteral("true"));
        QCOMPARE(button->toolTip(), QStringLiteral("Nur aktive Bestellungen"));
        QVERIFY(labelTexts(screen).contains(QStringLiteral("Keine Einträge für diesen Platz")));
        m->f->harness().save(QStringLiteral("bonier_protokoll_empty"));
    }

    // A log of added items only loads without error into an empty list.
    void onlyQuietEntries()
    {
        m->f->data.bonierEntries = Json::array({logEntry("/cart/1", "item-added", Json::array({item("Bier", 1, 4.5)}))});
        m->f->data.activeCartIds = {QStringLiteral("/cart/1")};
        BonierProtokollScreen* screen = open();
        QVERIFY(screen->cards().empty());
        QVERIFY(!screen->errorMessage());
        // The list is shown even without cards: the empty face belongs to an answer with no
        // entries, not to one whose entries make no cards.
        QVERIFY(m->f->shown(QStringLiteral("bonierList")));
        QVERIFY(!m->f->shown(QStringLiteral("bonierEmpty")));
    }

    // Lets the first load fail, repairs the back end and loads again with the retry button.
    void failureAndRetry()
    {
        m->f->backend.route("GET", "/api/pos/bonier-protokoll", Response::error(503, "busy"));
        BonierProtokollScreen* screen = open();
        QCOMPARE(*screen->errorMessage(),
                 QStringLiteral("Fehler beim Laden: Der Server hat einen Fehler. Bitte versuchen Sie es später erneut."));
        QVERIFY(m->f->shown(QStringLiteral("bonierError")));
        m->f->harness().save(QStringLiteral("bonier_protokoll_error"));
        // Puts the fixture's own routes back over the failing one. Its log is empty, so the retry
        // ends on the empty face.
        m->f->data.install(m->f->backend);
        m->f->tap(QStringLiteral("bonierRetry"));
        waitFor([&] { return !screen->isLoading() && !screen->errorMessage(); }, QStringLiteral("the retried load"));
        QVERIFY(m->f->shown(QStringLiteral("bonierEmpty")));
    }

    // Without a branch no map is asked for; seats go by their ids.
    void withoutBranch()
    {
        m->f->data.bonierEntries = Json::array(
            {logEntry("/cart/1", "cart-transferred-in", Json::array(), Json{{"fromSeatId", "/seat/b1"}, {"toSeatId", "/seat/t1"}})});
        m->f->data.activeCartIds = {QStringLiteral("/cart/1")};
        BonierProtokollScreen* screen = open(QString());
        // The table map beneath keeps reading its own branch; nothing asks for a map without one.
        for (const Request& r : m->f->backend.requestsTo("/api/pos/map-data"))
            QCOMPARE(r.queryValue("branchId"), QStringLiteral("wien"));
        QCOMPARE(logRequests().back().queryValue("branchId"), QString());
        // The key has to be sent with an empty value and not left out, which the empty text above
        // does not prove by itself.
        QVERIFY(logRequests().back().query.hasQueryItem("branchId"));
        QCOMPARE(screen->cards().size(), std::size_t(1));
        // The till's map does know these seats as B1 and T1; the lower-case ids show that its
        // names were not used.
        QCOMPARE(screen->cards().front()->content().transfer, QStringLiteral("b1 → t1"));
    }
};

// The moc output is included after this line because the Q_OBJECT class is defined in a .cpp file
// and not in a header.
VPOS_TEST_MAIN(BonierProtokollScreenTest)
#include "test_bonier_protokoll_screen.moc"
