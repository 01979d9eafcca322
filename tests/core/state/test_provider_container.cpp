/*
 * Checks how a ProviderContainer creates, caches, rebuilds and drops values, using small providers
 * defined at the top. Most of them hang on counterProvider: a test sets the counter, and the
 * derived values and loads follow or, with a plain read, do not. Global counters record how often
 * create and dispose functions ran, which shows caching that the values alone would hide. Loads
 * wait on the platform clock, so tests with a TestPlatform advance fake time by hand and decide
 * when a load ends. Containers are separate for each test, but the global counters are not and
 * need resetting.
 */
#include "core/state/provider.h"
#include "core/utils/async.h"

#include "event_loop.h"
#include "test_platform.h"

#include <QtTest>
#include "test_main.h"

using namespace vpos;
using namespace vpos::state;
using namespace std::chrono_literals;

namespace {

// Global because the provider lambdas capture nothing. init() sets them back to zero before each
// test.
int g_counterCreated = 0;
int g_counterDisposed = 0;

// Starts at 1, so a fresh container gives 2 for doubledProvider and a load of one second for
// slowTimesTenProvider.
const StateProvider<int> counterProvider(
    [](Ref& ref) {
        ++g_counterCreated;
        ref.onDispose([] { ++g_counterDisposed; });
        return 1;
    },
    "counterProvider");

int g_doubledBuilt = 0;
// Uses watch, so a changed counter makes this run again; g_doubledBuilt tells a rebuild from a
// cached value.
const Provider<int> doubledProvider(
    [](Ref& ref) {
        ++g_doubledBuilt;
        return ref.watch(counterProvider) * 2;
    },
    "doubledProvider");

const Provider<bool> isEvenProvider([](Ref& ref) { return ref.watch(counterProvider) % 2 == 0; }, "isEvenProvider");

int g_peekBuilt = 0;
// The counterpart to doubledProvider: read takes the counter's value once and registers no
// dependency, so later changes do not rebuild it.
const Provider<int> peekProvider(
    [](Ref& ref) {
        ++g_peekBuilt;
        return ref.read(counterProvider);
    },
    "peekProvider");

// A load that takes `counter` seconds of fake time and yields counter * 10;
// the value 13 fails.
const FutureProvider<int> slowTimesTenProvider(
    [](Ref ref) -> QCoro::Task<int> {
        // Ref is taken by value because the coroutine goes on after the call has returned; a
        // reference could dangle after the first co_await. The counter is watched before the wait,
        // so a change during the load already counts.
        const int n = ref.watch(counterProvider);
        co_await platform::clock().delay(std::chrono::seconds(n));
        // Throws after the delay, so watchers see a loading state before the error.
        if (n == 13)
            throw std::runtime_error("dreizehn");
        co_return n * 10;
    },
    "slowTimesTenProvider");

// Halves of the counter with a fixed tail: 4 and 5 give the same list. A
// second provider without keepEqualValue() is the same load.
QCoro::Task<QList<int>> halfList(Ref ref)
{
    // Integer division makes neighbours equal: 4 and 5 give {2, 7}, 6 and 7 give {3, 7}. The lists
    // are built anew each time, so equal content does not mean the same object.
    const int n = ref.watch(counterProvider);
    co_await platform::clock().delay(std::chrono::seconds(1));
    if (n == 13)
        throw std::runtime_error("dreizehn");
    co_return QList<int>{n / 2, 7};
}
const FutureProvider<QList<int>> keptHalfListProvider =
    FutureProvider<QList<int>>(halfList, "keptHalfListProvider").keepEqualValue();
const FutureProvider<QList<int>> halfListProvider(halfList, "halfListProvider");
// What the provider below put aside, and how many held each then.
std::vector<std::shared_ptr<const QList<int>>> g_retired;
// The use counts seen inside the hook. The hook's own parameter is one of the holders, so 1 means
// that nobody else has the list.
std::vector<long> g_retiredHolds;
const FutureProvider<QList<int>> retiringHalfListProvider =
    FutureProvider<QList<int>>(halfList, "retiringHalfListProvider")
        .keepEqualValue()
        .retireWith([](std::shared_ptr<const QList<int>> aside) {
            // Has to be read before the move below, which empties the pointer.
            g_retiredHolds.push_back(aside.use_count());
            g_retired.push_back(std::move(aside));
        });

int g_familyBuilt = 0;
int g_familyDisposed = 0;
// One provider for each name: the argument is the key, and members are cached, counted and
// disposed one by one.
const ProviderFamily<QString, QString> greetingProvider(
    [](Ref& ref, const QString& name) {
        ++g_familyBuilt;
        ref.onDispose([] { ++g_familyDisposed; });
        return QStringLiteral("Hallo ") + name;
    },
    "greetingProvider");

int g_catalogLoads = 0;
// With autoDispose, a branch's catalog is dropped once nobody watches it. The load counter rises
// before the first wait, so a load counts as soon as it starts.
const FutureProviderFamily<QString, QString> catalogProvider =
    FutureProviderFamily<QString, QString>(
        [](Ref, QString branch) -> QCoro::Task<QString> {
            ++g_catalogLoads;
            co_await platform::clock().delay(1s);
            co_return QStringLiteral("Katalog ") + branch;
        },
        "catalogProvider")
        .autoDispose();

// A notifier with one immediate and one delayed change, the latter to show what happens when the
// container replaces it during the wait.
class CounterNotifier : public StateNotifier<int> {
public:
    CounterNotifier() : StateNotifier<int>(0) {}
    void increment() { setState(state() + 1); }
    // Waits, then sets the state, unless dropped meanwhile.
    QCoro::Task<> incrementLater()
    {
        // Keeps the notifier alive across the wait. Without it, dropping the provider could free
        // the object while the coroutine still needs it.
        auto self = sharedAs<CounterNotifier>();
        co_await platform::clock().delay(1s);
        if (!self->mounted())
            co_return;
        // Adds to the state as it is after the wait, so increments made meanwhile are not lost.
        self->setState(self->state() + 100);
    }
};
// Makes a new notifier on each creation, so invalidating the provider brings the state back to 0.
const StateNotifierProvider<CounterNotifier> counterNotifierProvider(
    [](Ref&) { return std::make_shared<CounterNotifier>(); }, "counterNotifierProvider");

// Watches itself, the shortest possible cycle; selfDependencyIsAnError() reads it.
const Provider<int> selfLoopProvider([](Ref& ref) -> int { return ref.watch(selfLoopProvider); }, "selfLoopProvider");

}  // namespace

class ProviderContainerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Leaves out g_retired and g_retiredHolds; the one test that uses them clears them itself.
    void init()
    {
        g_counterCreated = g_counterDisposed = g_doubledBuilt = g_peekBuilt = 0;
        g_familyBuilt = g_familyDisposed = g_catalogLoads = 0;
    }

    void valuesAreCreatedLazilyAndKept()
    {
        ProviderContainer c;
        // Asking whether a value exists must not create it, which the zero on the next line
        // confirms.
        QVERIFY(!c.exists(counterProvider));
        QCOMPARE(g_counterCreated, 0);
        QCOMPARE(c.read(doubledProvider), 2);
        QCOMPARE(c.read(doubledProvider), 2);
        QCOMPARE(g_counterCreated, 1);
        QCOMPARE(g_doubledBuilt, 1);
        QVERIFY(c.exists(counterProvider));
    }

    void watchedDependencyRebuildsAndNotifies()
    {
        ProviderContainer c;
        QObject owner;
        QList<int> seen;
        // The callback runs at once with the present value, so seen starts with 1 * 2 = 2.
        c.watch(doubledProvider, &owner, [&](int v) { seen << v; });
        QCOMPARE(seen, QList<int>{2});
        c.setState(counterProvider, 5);
        QCOMPARE(seen, (QList<int>{2, 10}));
        // Computes the new state from the old: 5 + 1 = 6, doubled to 12. That is the third build,
        // after those for 1 and 5.
        c.update(counterProvider, [](int v) { return v + 1; });
        QCOMPARE(seen, (QList<int>{2, 10, 12}));
        QCOMPARE(g_doubledBuilt, 3);
        // setting an equal state changes nothing
        c.setState(counterProvider, 6);
        QCOMPARE(g_doubledBuilt, 3);
    }

    void equalPlainValueIsNotAnnounced()
    {
        ProviderContainer c;
        QObject owner;
        QList<bool> seen;
        // Listeners hear about changed results, not about rebuilds: 1 and 3 both give false, 4 and
        // 6 both give true, so two calls remain out of four values.
        c.watch(isEvenProvider, &owner, [&](bool v) { seen << v; });
        c.setState(counterProvider, 3);  // still odd
        c.setState(counterProvider, 4);
        c.setState(counterProvider, 6);  // still even
        QCOMPARE(seen, (QList<bool>{false, true}));
    }

    void readCreatesNoDependency()
    {
        ProviderContainer c;
        QCOMPARE(c.read(peekProvider), 1);
        c.setState(counterProvider, 7);
        QCOMPARE(c.read(peekProvider), 1);
        QCOMPARE(g_peekBuilt, 1);
        // Refresh builds the value again right away and returns it, so the 7 set earlier finally
        // shows.
        QCOMPARE(c.refresh(peekProvider), 7);
    }

    void invalidateRunsOnDisposeAndRecreates()
    {
        ProviderContainer c;
        c.setState(counterProvider, 9);
        QCOMPARE(c.read(doubledProvider), 18);
        // Throws away the 9 that was set. The create function runs again at the next need and
        // gives 1, so the doubled value falls from 18 to 2.
        c.invalidate(counterProvider);
        QCOMPARE(g_counterDisposed, 1);
        QCOMPARE(c.read(doubledProvider), 2);  // dependents follow the new value
        QCOMPARE(g_counterCreated, 2);
    }

    void subscriptionEndsWithItsOwner()
    {
        ProviderContainer c;
        QList<int> seen;
        // A raw pointer, because the test deletes the owner by hand to see the subscription end
        // with it.
        auto* owner = new QObject;
        Subscription sub = c.watch(counterProvider, owner, [&](int v) { seen << v; });
        QVERIFY(sub.isActive());
        delete owner;
        QVERIFY(!sub.isActive());
        c.setState(counterProvider, 2);
        QCOMPARE(seen, QList<int>{1});

        QObject owner2;
        // The final false turns off the immediate first call; otherwise the present value 2 would
        // be added to seen. Closing by hand then stops later changes although owner2 is still
        // alive.
        Subscription sub2 = c.watch(counterProvider, &owner2, [&](int v) { seen << v; }, false);
        sub2.close();
        c.setState(counterProvider, 3);
        QCOMPARE(seen, QList<int>{1});
    }

    void futureLoadsThenKeepsDataWhileReloading()
    {
        // Declared before the container, so it is destroyed after it and the fake clock is there
        // for as long as the container is.
        test::TestPlatform platform;
        ProviderContainer c;
        QObject owner;
        QList<AsyncValue<int>> seen;
        c.watch(slowTimesTenProvider, &owner, [&](const AsyncValue<int>& v) { seen << v; });
        QCOMPARE(seen.size(), 1);
        QVERIFY(seen[0].isLoading() && !seen[0].hasValue());

        // The counter is 1, so the load ends after one second with 1 * 10.
        platform.clock().advance(1s);
        QCOMPARE(seen.size(), 2);
        QVERIFY(!seen[1].isLoading());
        QCOMPARE(seen[1].value(), 10);

        c.setState(counterProvider, 2);  // dependency changed: reload
        QCOMPARE(seen.size(), 3);
        QVERIFY(seen[2].isLoading() && seen[2].isRefreshing());
        QCOMPARE(seen[2].value(), 10);  // old data still there
        // During a reload, when() picks the data branch as long as old data is there, so a screen
        // need not fall back to its loading view.
        QString shown = seen[2].when([](int v) { return QString::number(v); },
                                     [](std::exception_ptr) { return QStringLiteral("Fehler"); },
                                     [] { return QStringLiteral("lädt"); });
        QCOMPARE(shown, QStringLiteral("10"));

        platform.clock().advance(2s);
        QCOMPARE(seen.last().value(), 20);
        QVERIFY(!seen.last().isLoading());
    }

    // A reload with equal data keeps the data object of before (a screen's
    // index built on it stays the provider's own); different data, a failed
    // load and a provider without keepEqualValue() behave as always.
    void reloadWithEqualDataKeepsItsObject()
    {
        test::TestPlatform platform;
        ProviderContainer c;
        QObject owner;
        std::vector<std::shared_ptr<const QList<int>>> kept, plain;
        // Makes a listener that collects the data pointer of each finished load. A failed load
        // counts as finished and adds the pointer of the data before it, which is why five loads
        // give five entries.
        auto settled = [](auto& into) {
            return [&into](const AsyncValue<QList<int>>& v) {
                if (!v.isLoading())
                    into.push_back(v.sharedValue());
            };
        };
        c.setState(counterProvider, 4);
        c.watch(keptHalfListProvider, &owner, settled(kept));
        c.watch(halfListProvider, &owner, settled(plain));
        // Each pass first finishes the running load and then starts the next one. The load for 7
        // is therefore still open after the loop and needs the extra second below.
        for (int counter : {5, 6, 13, 7}) {
            platform.clock().advance(1s);
            c.setState(counterProvider, counter);
        }
        platform.clock().advance(1s);
        QCOMPARE(kept.size(), std::size_t(5));
        QCOMPARE(*kept[0], (QList<int>{2, 7}));
        // Comparing shared pointers compares addresses, so this checks for the same object and not
        // merely for equal content.
        QCOMPARE(kept[1], kept[0]);  // 5: the same list
        QCOMPARE(*kept[2], (QList<int>{3, 7}));
        QCOMPARE(kept[3], kept[2]);  // 13 failed: the data before stays
        QCOMPARE(kept[4], kept[2]);  // 7: the same list as 6, after the failure
        QCOMPARE(plain.size(), std::size_t(5));
        // Without keepEqualValue() the load for 5 brings a new object, although its content equals
        // that of 4.
        QVERIFY(plain[1] != plain[0]);
        QCOMPARE(*plain[1], *plain[0]);
    }

    // Data a result puts aside goes to the retire hook after the listeners
    // have the new state, so the hook holds it last: the data before a
    // change, the equal new copy that keepEqualValue() drops, nothing for a
    // failed load.
    void dataPutAsideIsRetiredAfterTheListeners()
    {
        test::TestPlatform platform;
        ProviderContainer c;
        QObject owner;
        // Lists left from an earlier run would shift the indexes and counts checked below.
        g_retired.clear();
        g_retiredHolds.clear();
        // Overwritten by each finished load, so the listener lets go of the old list before the
        // hook runs.
        std::shared_ptr<const QList<int>> shown;  // what a screen holds: only the latest
        c.setState(counterProvider, 4);
        c.watch(retiringHalfListProvider, &owner, [&](const AsyncValue<QList<int>>& v) {
            if (!v.isLoading())
                shown = v.sharedValue();
        });
        platform.clock().advance(1s);
        // A second holder on purpose: when 6 replaces this list, the hook must count 2, its own
        // and this one.
        const std::shared_ptr<const QList<int>> first = shown;
        QVERIFY(first && g_retired.empty());

        for (int counter : {5, 6, 13, 7}) {
            c.setState(counterProvider, counter);
            platform.clock().advance(1s);
        }
        // Five loads put three lists aside: the first had nothing before it, and the failed one
        // brought no data.
        QCOMPARE(g_retired.size(), std::size_t(3));
        QCOMPARE(*g_retired[0], (QList<int>{2, 7}));  // 5: the equal new copy
        // A different object from first shows that the new copy was put aside and the shown one
        // kept.
        QVERIFY(g_retired[0] != first);
        QCOMPARE(g_retired[1], first);                // 6: the data before
        QCOMPARE(*g_retired[2], (QList<int>{3, 7}));  // 13 failed: nothing; 7: the equal new copy
        QVERIFY(g_retired[2] != shown);
        QCOMPARE(*shown, (QList<int>{3, 7}));
        // The listener had let go of the data before when the hook took it:
        // besides the hook only this test's `first` held it.
        QCOMPARE(g_retiredHolds, (std::vector<long>{1, 2, 1}));
        // The global would otherwise hold these lists beyond the end of the test.
        g_retired.clear();
    }

    void supersededLoadIsDropped()
    {
        test::TestPlatform platform;
        ProviderContainer c;
        QObject owner;
        QList<int> data;
        c.setState(counterProvider, 5);  // slow: 5 s
        c.watch(slowTimesTenProvider, &owner, [&](const AsyncValue<int>& v) {
            if (!v.isLoading())
                data << v.value();
        });
        platform.clock().advance(1s);
        c.setState(counterProvider, 1);  // fast: 1 s, starts after the slow one
        // The second load is due at fake second 2 and the first at second 5. Going on to second 11
        // gives the old load time to finish, so a late 50 would show up here.
        platform.clock().advance(10s);
        QCOMPARE(data, QList<int>{10});  // the 50 of the first load never shows
    }

    void failedLoadKeepsTheDataBefore()
    {
        test::TestPlatform platform;
        ProviderContainer c;
        QObject owner;
        AsyncValue<int> last;
        c.watch(slowTimesTenProvider, &owner, [&](const AsyncValue<int>& v) { last = v; });
        platform.clock().advance(1s);
        c.setState(counterProvider, 13);
        platform.clock().advance(13s);
        // After a failed reload the state holds both the error and the old 10, so a screen can
        // report the failure and still show data.
        QVERIFY(last.hasError());
        QVERIFY(last.hasValue());
        QCOMPARE(last.value(), 10);
        // The error wins over the kept data here, whereas during a reload the data wins over
        // loading.
        const QString shown = last.when([](int) { return QStringLiteral("daten"); },
                                        [](std::exception_ptr) { return QStringLiteral("fehler"); },
                                        [] { return QStringLiteral("lädt"); });
        QCOMPARE(shown, QStringLiteral("fehler"));
    }

    void futureAwaitsTheRunningLoadAndRethrows()
    {
        test::TestPlatform platform;
        ProviderContainer c;
        std::optional<int> got;
        QString error;
        // The coroutine reaches got, error and c through this lambda's captures, so the lambda has
        // to live until the wait is over; as a local of the test it does.
        auto wait = [&]() -> QCoro::Task<> {
            try {
                got = co_await c.future(slowTimesTenProvider);
            } catch (const std::runtime_error& e) {
                error = QString::fromUtf8(e.what());
            }
        };
        // Starts the wait without blocking. The test goes on at the first suspension and can then
        // advance the clock.
        QCoro::connect(wait(), this, [] {});
        QVERIFY(!got);
        platform.clock().advance(1s);
        QCOMPARE(got, 10);

        c.setState(counterProvider, 13);
        // Clears the 10 of the first load, which would otherwise look like a result of the failing
        // one.
        got.reset();
        QCoro::connect(wait(), this, [] {});
        platform.clock().advance(13s);
        QVERIFY(!got);
        QCOMPARE(error, QStringLiteral("dreizehn"));
    }

    void familyMembersAreSeparate()
    {
        ProviderContainer c;
        QCOMPARE(c.read(greetingProvider(QStringLiteral("Anna"))), QStringLiteral("Hallo Anna"));
        QCOMPARE(c.read(greetingProvider(QStringLiteral("Ben"))), QStringLiteral("Hallo Ben"));
        // Anna's second read comes from the cache, so two builds serve three reads.
        QCOMPARE(c.read(greetingProvider(QStringLiteral("Anna"))), QStringLiteral("Hallo Anna"));
        QCOMPARE(g_familyBuilt, 2);
        c.invalidate(greetingProvider(QStringLiteral("Anna")));
        QCOMPARE(g_familyDisposed, 1);
        c.invalidateFamily(greetingProvider);
        QCOMPARE(g_familyDisposed, 2);  // Ben; Anna was already thrown away
        c.read(greetingProvider(QStringLiteral("Anna")));
        c.read(greetingProvider(QStringLiteral("Ben")));
        // Both members were dropped, so each is built once more: 2 + 2 = 4.
        QCOMPARE(g_familyBuilt, 4);
    }

    void autoDisposeDropsUnwatchedValues()
    {
        test::TestPlatform platform;
        ProviderContainer c;
        {
            // The inner block ends the life of this owner, and its watch with it, while the
            // container lives on.
            QObject screen;
            c.watch(catalogProvider(QStringLiteral("b1")), &screen, [](const AsyncValue<QString>&) {});
            platform.clock().advance(1s);
            QCOMPARE(c.read(catalogProvider(QStringLiteral("b1"))).value(), QStringLiteral("Katalog b1"));
            // Gives the container the chance to drop the value, so that its survival proves
            // something.
            test::processEvents(5);
            QVERIFY(c.exists(catalogProvider(QStringLiteral("b1"))));  // still watched
        }
        test::processEvents(5);
        QVERIFY(!c.exists(catalogProvider(QStringLiteral("b1"))));
        // the next screen loads anew
        QObject screen2;
        c.watch(catalogProvider(QStringLiteral("b1")), &screen2, [](const AsyncValue<QString>&) {});
        // The second load has started but not finished; the count rises before its delay.
        QCOMPARE(g_catalogLoads, 2);
        platform.clock().advance(1s);
        // a kept-alive provider stays without watchers
        c.read(counterProvider);
        test::processEvents(5);
        QVERIFY(c.exists(counterProvider));
    }

    void overridesReplaceTheCreateFunction()
    {
        // One override gives a fixed value, the other a new function for the whole family.
        // doubledProvider is left alone but follows the replaced counter: 21 * 2 = 42.
        ProviderContainer c({counterProvider.overrideWithValue(21), greetingProvider.overrideWith([](Ref&, const QString& n) {
                                 return QStringLiteral("Servus ") + n;
                             })});
        QCOMPARE(c.read(doubledProvider), 42);
        QCOMPARE(c.read(greetingProvider(QStringLiteral("Clara"))), QStringLiteral("Servus Clara"));
        // Checked before the plain container below, whose read runs the real create function and
        // raises the count.
        QCOMPARE(g_counterCreated, 0);
        // Overrides belong to the container they were given to; this one still starts the counter
        // at 1.
        ProviderContainer plain;
        QCOMPARE(plain.read(doubledProvider), 2);
    }

    void notifierPublishesAndStopsWhenDropped()
    {
        test::TestPlatform platform;
        ProviderContainer c;
        QObject owner;
        QList<int> seen;
        c.watch(counterNotifierProvider, &owner, [&](int v) { seen << v; });
        // The test's own pointer keeps the old notifier alive after it is replaced, so mounted()
        // can still be asked.
        auto n = c.notifier(counterNotifierProvider);
        n->increment();
        n->increment();
        QCOMPARE(seen, (QList<int>{0, 1, 2}));

        spawn(n->incrementLater());
        c.invalidate(counterNotifierProvider);  // a new notifier replaces it
        QVERIFY(!n->mounted());
        // Goes past the one second wait, so incrementLater() wakes up, finds itself unmounted and
        // returns. Setting the state would have added 100.
        platform.clock().advance(2s);
        QCOMPARE(c.read(counterNotifierProvider), 0);
        QCOMPARE(seen.last(), 0);
        QVERIFY(c.notifier(counterNotifierProvider) != n);
    }

    void selfDependencyIsAnError()
    {
        ProviderContainer c;
        // The cycle has to end in an exception, not in endless recursion.
        QVERIFY_THROWS_EXCEPTION(ProviderError, c.read(selfLoopProvider));
    }

    void containerEndsWhileSomebodyWaits()
    {
        test::TestPlatform platform;
        bool failed = false;
        {
            // Held by pointer so that the test can destroy the container while a coroutine is
            // waiting on its future.
            auto c = std::make_unique<ProviderContainer>();
            auto wait = [&](ProviderContainer* pc) -> QCoro::Task<> {
                try {
                    co_await pc->future(slowTimesTenProvider);
                } catch (const ProviderError&) {
                    failed = true;
                }
            };
            QCoro::connect(wait(c.get()), this, [] {});
            // The load has not finished, as the clock has not moved. The waiting coroutine must be
            // woken with a ProviderError, or it would hang for good.
            c.reset();
        }
        test::processEvents(5);
        QVERIFY(failed);
        platform.clock().advance(5s);  // the orphaned load runs out
    }
};

VPOS_TEST_MAIN(ProviderContainerTest)
#include "test_provider_container.moc"
