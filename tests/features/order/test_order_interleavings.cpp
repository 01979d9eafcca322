// Two tills on one seat, against the fake back end over real HTTP, through
// hundreds of seeded random interleavings of typing lines, "+" and "-",
// saves, cart re-reads, presence reports, the clock, and requests and answers
// reaching their other end in any order (some answers lost on the way). At
// the end, every line typed is in the seat's cart, or was deliberately
// removed, or its loss was shown on the till that typed it; both tills show
// the seat's cart; the seat has at most one open cart.
//
// VASKORINE_ORDER_SEED=<n> runs that seed first; VASKORINE_ORDER_RUNS=<n>
// sets how many interleavings run (300 by default).
#include "core/json/json_writer.h"

#include "order_test_bed.h"

#include <QRandomGenerator>
#include <QSet>
#include <QtTest>
#include "test_main.h"

using namespace vpos;
using namespace vpos::test;
using namespace std::chrono_literals;

namespace {

// Only product ids are kept, so quantities and repeated products drop out: a line going from 3 to
// 2 changes nothing here, and a product counts as gone only when its last line is gone.
QSet<QString> productSet(const OrderLines& lines)
{
    QSet<QString> ids;
    for (const OrderScreenCartItem& line : lines)
        ids.insert(line.productId);
    return ids;
}

// One till in one interleaving.
struct Screen {
    QString name;
    std::shared_ptr<GatedCartBackend> gate;
    std::shared_ptr<SeatPresenceService> presence;  // behind the gate
    // Becomes null by itself when the session is destroyed, which is what close() waits for.
    QPointer<SeatSession> controller;
    bool started = false;
    // Counts only the lines the session accepted, and also numbers the next one: with 3 typed on A
    // the ids are A-0 to A-2, and check() rebuilds them from this count.
    int typed = 0;
    QSet<QString> lastSeen;      // the products shown after the last change
    QSet<QString> justVanished;  // what the last change took away
    QSet<QString> shownLost;     // taken away by a change that told the user
    // While set, a change records no vanished products, so a line the test removes itself is never
    // taken for a loss that a notice explained.
    bool deliberate = false;     // the test is pressing "-" right now

    // Dereferences without a test for null, so it may be used only while the session exists;
    // close() looks at the pointer first.
    SeatSession& c() const { return *controller; }
};

// One seeded run on one seat. The calls belong in the order play(), finish(), check(), close():
// play() makes the random moves, finish() brings both tills to rest, check() compares them with
// the store, and close() ends the sessions check() still reads. The moves are drawn from m_random
// and written to the step log, so a seed can be run again and its log followed.
class Interleaving {
public:
    // The signal handlers below keep references into m_screens, so the object has to stay where it
    // was built until its sessions are gone.
    Interleaving(quint32 seed, OrderTestBed& bed, state::ProviderContainer& anna, state::ProviderContainer& ben,
                 const QString& seat)
        : m_random(seed), m_bed(bed), m_seat(seat)
    {
        m_screens[0].name = QStringLiteral("A");
        m_screens[1].name = QStringLiteral("B");
        state::ProviderContainer* containers[2] = {&anna, &ben};
        for (int i = 0; i < 2; ++i) {
            Screen& s = m_screens[i];
            s.presence = std::make_shared<SeatPresenceService>(std::make_shared<ApiClient>(), QStringLiteral("device-") + s.name);
            auto services = std::make_shared<ServiceCartBackend>(std::make_shared<CartService>(bed.backend.baseUrl()), s.presence);
            s.gate = std::make_shared<GatedCartBackend>(services);
            // The gate holds before the session exists, so even the first load waits for a random
            // step to move it.
            s.gate->setHolding(true);
            s.controller = new SeatSession(QStringLiteral("b1"), seat, *containers[i], s.gate);
            QObject::connect(s.controller, &SeatSession::changed, s.controller, [&s] {
                const QSet<QString> now = productSet(s.c().cartItems());
                // Example: lastSeen {A-0, B-0} and now {A-0} gives justVanished {B-0}. Each change
                // overwrites the set, so it describes the latest change only.
                s.justVanished = s.deliberate ? QSet<QString>() : s.lastSeen - now;
                s.lastSeen = now;
            });
            // A loss counts as shown only if the conflict notice follows the change that took the
            // lines away, before another change replaces justVanished.
            QObject::connect(s.controller, &SeatSession::notice, s.controller, [&s](const OrderNotice& n) {
                if (n.text == kConflictText)
                    s.shownLost += s.justVanished;
            });
        }
    }

    // The random part. False when something hung (the reason is in the log).
    bool play(int steps)
    {
        if (m_random.bounded(2) == 0) {
            // the seat already has an open cart with a line or two
            Json items = Json::array();
            // The upper bound of bounded() is exclusive, so this gives one or two lines, each with
            // the number 1 or 2.
            for (int i = 0, n = int(m_random.bounded(1, 3)); i < n; ++i)
                items.push_back(storedLine(QStringLiteral("old-%1").arg(i), int(m_random.bounded(1, 3))));
            m_bed.store().addCart(m_seat, "b1", items);
            step(QStringLiteral("seat has an open cart with %1 lines").arg(items.size()));
        }
        // Till A always opens at the start; B opens by chance in act(), or at the latest in
        // finish().
        start(m_screens[0]);
        for (int i = 0; i < steps; ++i) {
            if (!act())
                return false;
            // Without this, resumptions queued by the step would still be waiting when the next
            // one is drawn.
            settle();
        }
        return true;
    }

    // Lets everything through, brings each till's lines to the server (as
    // leaving the table would), then has both read the seat's cart.
    bool finish()
    {
        step(QStringLiteral("--- finish"));
        for (Screen& s : m_screens) {
            // A till the random part never opened is opened now, because check() compares both
            // tills with the server.
            if (!s.started)
                start(s);
            s.gate->setHolding(false);
        }
        if (!drain())
            return false;
        for (Screen& s : m_screens) {
            // A lost request or answer can leave the till without a finished load, and nothing can
            // be saved or compared until it is editable.
            if (!s.c().canEdit()) {
                s.c().retryLoad();
                if (!waitUntil([&] { return s.c().canEdit(); }, 5000))
                    return fail(s.name + QStringLiteral(": load does not end"));
            }
            // One save may fail or leave something unsaved, so up to five are tried; a till with
            // nothing to save skips the loop.
            for (int round = 0; round < 5 && s.c().hasUnsavedChanges(); ++round) {
                auto save = startTask(s.c().saveCart());
                if (!waitUntil([&] { return save->done; }, 5000))
                    return fail(s.name + QStringLiteral(": final save does not end"));
                step(s.name + QStringLiteral(" final save") + (save->error ? QStringLiteral(" failed: ") + save->errorText() : QString()));
            }
            if (s.c().hasUnsavedChanges())
                return fail(s.name + QStringLiteral(": lines still unsaved"));
        }
        // Moves the test clock half a second beyond kQuietAfterSave, so the reads below do not
        // fall into the quiet time after the last save.
        m_bed.clock().advance(SeatSession::kQuietAfterSave + 500ms);
        if (!drain())
            return false;
        // The reads come only after both tills have saved; if A read before B's save, A could
        // rightly show an older cart.
        for (Screen& s : m_screens) {
            auto read = startTask(s.c().syncCartFromBackend());
            if (!waitUntil([&] { return read->done; }, 5000))
                return fail(s.name + QStringLiteral(": final read does not end"));
        }
        return drain();
    }

    // The promises. Empty when all hold, else what broke.
    QString check()
    {
        // With no open cart the set of ids stays empty, and each typed line must then be explained
        // by a removal or a shown loss.
        const auto open = m_bed.store().openCartOfSeat(m_seat);
        QSet<QString> final;
        if (open)
            for (const Json& line : (*open)["items"])
                final.insert(QString::fromStdString(line["productId"].get<std::string>()));

        // Seats are compared by their key rather than their spelling, and each status other than
        // "completed" counts as open, "checkout" included. The comparison adds 0 or 1 per cart.
        int openCarts = 0;
        for (const Json& cart : m_bed.store().carts()) {
            const QString status = QString::fromStdString(cart["status"].get<std::string>());
            openCarts += backend::seatKey(QString::fromStdString(cart["seatId"].get<std::string>())) == backend::seatKey(m_seat) &&
                         status != QLatin1String("completed");
        }
        if (openCarts > 1)
            return QStringLiteral("%1 open carts for the seat").arg(openCarts);

        for (const Screen& s : m_screens) {
            for (int i = 0; i < s.typed; ++i) {
                const QString id = s.name + QLatin1Char('-') + QString::number(i);
                // One of three accounts is enough: the line is in the cart, some till pressed "-"
                // on its last unit, or the till that typed it showed the conflict. A notice on the
                // other till does not count.
                if (!final.contains(id) && !m_removed.contains(id) && !s.shownLost.contains(id))
                    return id + QStringLiteral(" typed on ") + s.name + QStringLiteral(" vanished without a word; ") +
                           state(final);
            }
            // The displays are compared only when an open cart exists to compare them with.
            if (open) {
                const QString shown = cartItemsKey(s.c().cartItems());
                const QString server = remoteCartItemsKey(Cart::fromJson(json::Value::fromObject(*open)).items);
                if (shown != server)
                    return s.name + QStringLiteral(" shows ") + shown + QStringLiteral(", the server has ") + server;
            }
        }
        return {};
    }

    // Releases both screens and waits until they are gone.
    void close()
    {
        // The gates are opened and flushed before the release, so that calls held from a run that
        // stopped early can still end.
        for (Screen& s : m_screens) {
            s.gate->setHolding(false);
            s.gate->flush();
            if (s.controller)
                s.c().release();
        }
        (void)waitUntil(
            [this] {
                // Waits for the sessions, the held and travelling calls and the presence leaves,
                // because the next run uses the same back end and containers. Running out of time
                // is not reported.
                return std::all_of(std::begin(m_screens), std::end(m_screens), [](const Screen& s) {
                    return !s.controller && s.gate->pending().empty() && s.gate->onTheWay() == 0 &&
                           s.presence->leavesOnTheirWay() == 0;
                });
            },
            5000);
    }

    QStringList log() const { return m_log; }

    // What the server and the tills hold, for a failure message.
    QString state(const QSet<QString>& final) const
    {
        // Reads the sessions, so it has to run before close(). A cart is written as
        // id=status/lines: cart c7, completed with two lines, reads c7=completed/2.
        QStringList parts{QStringLiteral("server: ") + QStringList(final.begin(), final.end()).join(QLatin1Char(','))};
        for (const Screen& s : m_screens)
            parts << s.name + QStringLiteral(": ") + cartItemsKey(s.c().cartItems()) + QStringLiteral(" cart ") +
                         s.c().currentCartId().value_or(QStringLiteral("-"));
        QStringList carts;
        for (const Json& cart : m_bed.store().carts())
            if (backend::seatKey(QString::fromStdString(cart["seatId"].get<std::string>())) == backend::seatKey(m_seat))
                carts << QString::fromStdString(cart["id"].get<std::string>()) + QLatin1Char('=') +
                             QString::fromStdString(cart["status"].get<std::string>()) + QLatin1Char('/') +
                             QString::number(cart["items"].size());
        parts << QStringLiteral("carts ") + carts.join(QLatin1Char(' '));
        return parts.join(QStringLiteral("; "));
    }

private:
    void step(const QString& what) { m_log << what; }

    // Returns false every time, so a caller can log the reason and give up in one expression, as
    // in "done || fail(...)".
    bool fail(const QString& why)
    {
        step(QStringLiteral("!!! ") + why);
        return false;
    }

    void start(Screen& s)
    {
        s.started = true;
        s.c().start();
        step(s.name + QStringLiteral(" opens the seat"));
    }

    // One random move of one till. Of 100 rolls, 0-13 type, 14-21 press "-", 22-25 press "+",
    // 26-29 save, 30-34 re-read, 35-39 move the clock, and the rest work the network. Returns
    // false only when a request sent on got no answer.
    bool act()
    {
        Screen& s = m_screens[m_random.bounded(2)];
        const int roll = int(m_random.bounded(100));
        if (!s.started) {
            // A till not yet open gets a 15 in 100 chance to open; otherwise the move passes
            // unused, which varies how late it joins.
            if (roll < 15)
                start(s);
            return true;
        }
        if (roll < 14)
            return typeLine(s);
        if (roll < 22)
            return minus(s);
        if (roll < 26)
            return plusOne(s);
        if (roll < 30)
            return save(s);
        if (roll < 35) {
            step(s.name + QStringLiteral(" re-reads the cart"));
            m_tasks.push_back(startTask(s.c().syncCartFromBackend()));
            return true;
        }
        if (roll < 40) {
            const int ms = int(m_random.bounded(100, 1600));
            step(QStringLiteral("clock +%1 ms").arg(ms));
            m_bed.clock().advance(std::chrono::milliseconds(ms));
            return true;
        }
        // Rolls 40 and 41 retry only a failed load; in other states they fall through to the
        // network.
        if (roll < 42 && s.c().cartLoad() == SeatSession::CartLoad::failed) {
            step(s.name + QStringLiteral(" retries the load"));
            s.c().retryLoad();
            return true;
        }
        return network(s, roll);
    }

    bool typeLine(Screen& s)
    {
        const QString id = s.name + QLatin1Char('-') + QString::number(s.typed);
        // A refused line does not raise the count, so its id is used again at the next attempt and
        // check() never expects it.
        if (!s.c().setCartItems(plus(s.c().cartItems(), newLine(id)))) {
            step(s.name + QStringLiteral(" cannot type yet (") + id + QLatin1Char(')'));
            return true;
        }
        ++s.typed;
        step(s.name + QStringLiteral(" types ") + id);
        m_tasks.push_back(startTask(s.c().saveCart()));
        return true;
    }

    bool minus(Screen& s)
    {
        const OrderLines& lines = s.c().cartItems();
        if (lines.empty() || !s.c().canEdit())
            return true;
        const int index = int(m_random.bounded(quint32(lines.size())));
        const OrderScreenCartItem line = lines[size_t(index)];
        // Only "-" on the last unit takes the line away; from 2 to 1 it stays. The set is shared
        // by both tills, since either may remove what the other typed.
        if (line.quantity < 2)
            m_removed.insert(line.productId);
        step(s.name + QStringLiteral(" presses - on ") + line.productId);
        // The flag covers just the part of the call that runs at once. Changes that arrive later
        // with an answer are again recorded as possible losses.
        s.deliberate = true;
        m_tasks.push_back(startTask(s.c().removeFromCart(index)));
        s.deliberate = false;
        return true;
    }

    bool plusOne(Screen& s)
    {
        const OrderLines& lines = s.c().cartItems();
        if (lines.empty() || !s.c().canEdit())
            return true;
        const int index = int(m_random.bounded(quint32(lines.size())));
        step(s.name + QStringLiteral(" presses + on ") + lines[size_t(index)].productId);
        m_tasks.push_back(startTask(s.c().increaseCartItem(index)));
        return true;
    }

    bool save(Screen& s)
    {
        step(s.name + QStringLiteral(" saves"));
        m_tasks.push_back(startTask(s.c().saveCart()));
        return true;
    }

    // Moves one request or answer of either till along.
    bool network(Screen& s, int roll)
    {
        const auto calls = s.gate->pending();
        if (calls.empty())
            return true;
        // Picks any pending call rather than the oldest, which is how requests and answers
        // overtake each other.
        const auto call = calls[m_random.bounded(quint32(calls.size()))];
        if (call->stage == GatedCall::Stage::waiting) {
            // This function is reached with rolls from 40 to 99, so only 98 and 99 drop a request
            // before the server has seen it.
            if (roll > 97) {
                step(s.name + QStringLiteral(" loses ") + call->what + QStringLiteral(" before the server"));
                s.gate->drop(call);
                return true;
            }
            step(s.name + QStringLiteral(" sends ") + call->what);
            return s.gate->send(call) || fail(call->what + QStringLiteral(" got no answer"));
        }
        // Rolls 96 to 99 lose the answer. The server has already handled the request by then, so a
        // write may have taken effect although the till sees it fail.
        const bool lose = roll > 95;
        step(s.name + (lose ? QStringLiteral(" loses the answer of ") : QStringLiteral(" receives ")) + call->what);
        s.gate->handOver(call, lose ? GatedCall::Outcome::lost : GatedCall::Outcome::answer);
        return true;
    }

    // Lets queued resumptions run until nothing moves any more.
    void settle()
    {
        // Only posted events are delivered here, not timers or sockets, so a call held at the gate
        // does not move on.
        for (int i = 0; i < 4; ++i)
            QCoreApplication::sendPostedEvents();
    }

    // Everything through the (open) gates, every started task ended.
    bool drain()
    {
        const bool done = waitUntil(
            [this] {
                // The gates are flushed again at each poll, since an answer let through can make a
                // session send its next request.
                for (Screen& s : m_screens)
                    if (!s.gate->flush() || s.gate->onTheWay() > 0)
                        return false;
                for (const auto& t : m_tasks)
                    if (!t->done)
                        return false;
                return std::none_of(std::begin(m_screens), std::end(m_screens),
                                    [](const Screen& s) { return s.c().isSaveChainBusy() || s.c().isSyncing(); });
            },
            5000);
        return done || fail(QStringLiteral("requests or tasks do not end"));
    }

    QRandomGenerator m_random;
    OrderTestBed& m_bed;
    QString m_seat;
    Screen m_screens[2];
    QSet<QString> m_removed;
    // Tasks stay here until the run ends, so drain() can wait for each one, however early it was
    // started.
    std::vector<std::shared_ptr<TaskProbe<void>>> m_tasks;
    QStringList m_log;
};

}  // namespace

class OrderInterleavingsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyTypedLineArrivesOrItsLossIsShown()
    {
        OrderTestBed bed;
        // Replaces the log output for the whole test.
        setLogSink([](const QString&) {});  // thousands of lines; the step log tells more
        Till& anna = bed.addTill("unused-a", "/staff/1", "unused-a");
        Till& ben = bed.addTill("unused-b", "/staff/2", "unused-b");

        const quint32 base = qEnvironmentVariableIsSet("VASKORINE_ORDER_SEED")
                                 ? quint32(qEnvironmentVariableIntValue("VASKORINE_ORDER_SEED"))
                                 : 20260314u;
        const int runs = qEnvironmentVariableIsSet("VASKORINE_ORDER_RUNS") ? qEnvironmentVariableIntValue("VASKORINE_ORDER_RUNS") : 300;
        for (int run = 0; run < runs; ++run) {
            // Each run has its own seed and, from it, its own seat, so carts left by earlier runs
            // in the shared store do not mix in. With base 41 the third run has seed 43.
            const quint32 seed = base + quint32(run);
            Interleaving game(seed, bed, *anna.container, *ben.container, QStringLiteral("/seat/run-%1").arg(seed));
            // finish() is skipped when play() hung, and check() runs only after both succeeded, as
            // it relies on tills at rest.
            const bool played = game.play(40) && game.finish();
            const QString broken = played ? game.check() : QStringLiteral("an interleaving hung");
            game.close();
            if (!broken.isEmpty()) {
                const QStringList steps = game.log();
                // Names the seed of the failing run, not the base, so that one run is enough to
                // repeat it. Only the last 80 steps are printed.
                QFAIL(qPrintable(QStringLiteral("seed %1 (VASKORINE_ORDER_SEED=%1 VASKORINE_ORDER_RUNS=1): %2\n  ")
                                     .arg(seed)
                                     .arg(broken) +
                                 steps.mid(std::max<qsizetype>(0, steps.size() - 80)).join(QStringLiteral("\n  "))));
            }
        }
    }
};

VPOS_TEST_MAIN(OrderInterleavingsTest)
#include "test_order_interleavings.moc"
