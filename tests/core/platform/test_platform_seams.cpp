/*
 * Exercises the platform services the rest of the program reaches through interfaces: build
 * number, preferences, clock and timers, access token and heap control. Time comes from a
 * FakeClock that moves when a test calls advance, so the timer and timeout tests run without real
 * waiting. Preferences and token files live in temporary directories that go when the test ends.
 * Environment variables, the log sink and the heap settings belong to the whole process, so what a
 * test changes there can reach the tests that run after it.
 */
#include "core/platform/heap.h"
#include "core/platform/platform.h"
#include "core/utils/async.h"
#include "core/utils/log.h"

#include "test_platform.h"

#include <QCoroTask>
#include <QTemporaryDir>
#include <QFileInfo>
#include <QtTest>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>
#include "test_main.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

using namespace vpos;
using namespace vpos::platform;
using namespace std::chrono_literals;

class PlatformSeamsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A default build is numbered from the checkout: the footer shows
    // "1.0.0+<number>", not the bare version.
    void aBuildFromACheckoutHasABuildNumber()
    {
        // exists() is true for a plain file as well as for a directory, so a git worktree, where
        // .git is a file, is tested too.
        if (!QFileInfo::exists(QStringLiteral(VASKORINE_SOURCE_DIR "/.git")))
            QSKIP("not built from a git checkout");
        const QString number = platform::BuildAppInfo().buildNumber();
        bool digits = false;
        // toInt() sets digits before the right side of && reads it. Text such as "12a" or an empty
        // string gives 0 with digits false, and a plain "0" fails as well: the number has to be
        // positive.
        QVERIFY2(number.toInt(&digits) > 0 && digits, qPrintable(number));
    }

    void iniPreferencesKeepTypesAcrossReopen()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("preferences.ini"));
        {
            // The inner block destroys this instance before a second one opens the same path, so
            // the checks below read through an object that saw none of the writes.
            IniPreferences prefs(path);
            // In Qt's INI format a bare comma separates the entries of a list; this text has to
            // come back as one string, with its comma and blank.
            prefs.setString(QStringLiteral("server_url"), QStringLiteral("https://kasse.example, zwei"));
            prefs.setBool(QStringLiteral("device_lock_after_checkout"), true);
            prefs.setInt(QStringLiteral("printer_port"), 9100);
            // 0.1 has no exact binary form, so a text form with too few digits would show up here.
            prefs.setDouble(QStringLiteral("ratio"), 0.1);
            prefs.setString(QStringLiteral("pos-view-mode"), QStringLiteral("grid"));
            prefs.remove(QStringLiteral("pos-view-mode"));
        }
        IniPreferences prefs(path);
        QCOMPARE(prefs.getString(QStringLiteral("server_url")), QStringLiteral("https://kasse.example, zwei"));
        QCOMPARE(prefs.getBool(QStringLiteral("device_lock_after_checkout")), true);
        QCOMPARE(prefs.getInt(QStringLiteral("printer_port")), 9100);
        QCOMPARE(prefs.getDouble(QStringLiteral("ratio")), 0.1);
        QVERIFY(!prefs.contains(QStringLiteral("pos-view-mode")));
        // A key that exists but holds a text which is no bool reads as none, the same answer as
        // for a missing key. A caller can therefore tell "not set" from a stored false.
        QVERIFY(!prefs.getBool(QStringLiteral("server_url")).has_value());
        QVERIFY(!prefs.getInt(QStringLiteral("missing")).has_value());
    }

    void memoryPreferencesFailOnDemand()
    {
        MemoryPreferences prefs;
        prefs.setString(QStringLiteral("a"), QStringLiteral("1"));
        QVERIFY(!prefs.getInt(QStringLiteral("a")).has_value());  // a text is not a number
        // The two switches are set one after the other: the old value "1" has to be read back
        // after the refused write, which shows that a failed write changes nothing, and that read
        // would throw if failReads were already set.
        prefs.failWrites = true;
        QVERIFY_THROWS_EXCEPTION(PreferencesError, prefs.setString(QStringLiteral("a"), QStringLiteral("2")));
        QCOMPARE(prefs.getString(QStringLiteral("a")), QStringLiteral("1"));
        prefs.failReads = true;
        QVERIFY_THROWS_EXCEPTION(PreferencesError, prefs.getString(QStringLiteral("a")));
    }

    void fakeClockFiresTimersInDeadlineOrder()
    {
        FakeClock clock;
        const QDateTime start = clock.now();
        QStringList fired;
        // Created without a parent, so the unique_ptr is the only owner of each timer.
        std::unique_ptr<Timer> every3(clock.createTimer(nullptr));
        std::unique_ptr<Timer> once5(clock.createTimer(nullptr));
        once5->setSingleShot(true);
        connect(every3.get(), &Timer::timeout, this, [&] { fired << QStringLiteral("3@") + QString::number(start.msecsTo(clock.now())); });
        connect(once5.get(), &Timer::timeout, this, [&] { fired << QStringLiteral("5@") + QString::number(start.msecsTo(clock.now())); });
        every3->start(3000ms);
        once5->start(5000ms);
        clock.advance(10000ms);
        // The repeating timer is due at 3000, 6000 and 9000 ms, its next turn at 12000 lies beyond
        // the advance, and the single shot comes between at 5000. The callbacks read the clock
        // themselves, so one advance of 10000 ms must stop at each deadline on its way; a clock
        // that jumped to the end first would record "3@10000".
        QCOMPARE(fired, (QStringList{"3@3000", "5@5000", "3@6000", "3@9000"}));
        QCOMPARE(start.msecsTo(clock.now()), 10000);
        // A single shot is inactive once it has fired, while the repeating timer counts as active
        // until it is stopped.
        QVERIFY(!once5->isActive());
        every3->stop();
        QCOMPARE(clock.activeTimerCount(), 0);
    }

    void destroyedTimerNeverFires()
    {
        FakeClock clock;
        int fired = 0;
        auto* owner = new QObject;
        // Here the parent owns the timer. Deleting the owner deletes it while it is running, so t
        // dangles from then on, and the clock must have dropped it before the advance reaches its
        // deadline at 100 ms.
        Timer* t = clock.createTimer(owner);
        connect(t, &Timer::timeout, this, [&] { ++fired; });
        t->start(100ms);
        delete owner;
        clock.advance(1000ms);
        QCOMPARE(fired, 0);
        QCOMPARE(clock.activeTimerCount(), 0);
    }

    void withTimeoutGivesResultOrNone()
    {
        FakeClock clock;
        // The coroutine reaches clock through the lambda object and does not copy the capture into
        // its own frame. The lambda therefore needs a name and must outlive the tasks it starts.
        auto slow = [&clock]() -> QCoro::Task<int> {
            co_await clock.delay(10s);
            co_return 7;
        };
        // The outer optional tells whether the callback ran at all, the inner one is the answer of
        // withTimeout, where none means that the time was up.
        std::optional<std::optional<int>> first, second;
        QCoro::connect(withTimeout(slow(), 5s, clock), this, [&](std::optional<int> v) { first = v; });
        QCoro::connect(withTimeout(slow(), 20s, clock), this, [&](std::optional<int> v) { second = v; });
        // At 5 s the first limit is reached while its work needs 10 s, so it answers none. The
        // second has a limit of 20 s and is still waiting; the next 5 s bring its work to an end,
        // and it answers 7.
        clock.advance(5s);
        QVERIFY(first.has_value());
        QVERIFY(!first->has_value());
        QVERIFY(!second.has_value());
        clock.advance(5s);
        QVERIFY(second.has_value());
        QCOMPARE(second->value_or(-1), 7);
    }

    void withTimeoutPassesExceptionsOn()
    {
        FakeClock clock;
        auto failing = []() -> QCoro::Task<int> {
            throw std::runtime_error("kaputt");
            // Not reached, but needed: co_return makes the lambda a coroutine, so the exception is
            // stored in the task. Without it the throw would leave the call itself, before
            // withTimeout had anything to pass on.
            co_return 1;
        };
        QString caught;
        auto run = [&]() -> QCoro::Task<> {
            try {
                co_await withTimeout(failing(), 5s, clock);
            } catch (const std::runtime_error& e) {
                caught = QString::fromUtf8(e.what());
            }
        };
        // The clock is not advanced, so the failure has to arrive at once and not when the 5 s are
        // over.
        spawn(run());
        QCOMPARE(caught, QStringLiteral("kaputt"));
    }

    void accessTokenMustBe128LowerHex()
    {
        // Each refused token breaks one rule: one character short, upper case, or the right length
        // with a last letter just past the hex digits.
        QVERIFY(AccessTokenSource::isWellFormed(QString(128, QLatin1Char('a'))));
        QVERIFY(!AccessTokenSource::isWellFormed(QString(127, QLatin1Char('a'))));
        QVERIFY(!AccessTokenSource::isWellFormed(QString(128, QLatin1Char('A'))));
        QVERIFY(!AccessTokenSource::isWellFormed(QString(127, QLatin1Char('a')) + QLatin1Char('g')));
    }

    void installationTokenFromFileIsNeverLogged()
    {
        QTemporaryDir dir;
        const QString token = QString(128, QLatin1Char('c'));
        QFile f(dir.filePath(QStringLiteral("access-token")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The file ends with a newline, as an editor would leave it; the token must come back
        // without it.
        f.write((token + QStringLiteral("\n")).toUtf8());
        f.close();
        qputenv("VASKORINE_INSTALL_CONFIG_DIR", dir.path().toUtf8());
        qunsetenv("VASKORINE_ACCESS_TOKEN");
        QStringList lines;
        setLogSink([&](const QString& l) { lines << l; });
        InstallationAccessToken fromFile;
        QCOMPARE(fromFile.token(), token);

        // The prefix has 12 characters, with 116 more that makes 128, so the length is right and
        // the characters are wrong. The file with the good token is still in place: a malformed
        // variable gives no token and does not fall back to the file.
        qputenv("VASKORINE_ACCESS_TOKEN", "NOT-A-TOKEN-" + QByteArray(116, 'x'));
        InstallationAccessToken malformed;
        QVERIFY(!malformed.token().has_value());
        // The sink writes to the local list by reference, so it has to be taken out before that
        // list goes out of scope.
        setLogSink(nullptr);
        qunsetenv("VASKORINE_ACCESS_TOKEN");
        qunsetenv("VASKORINE_INSTALL_CONFIG_DIR");
        for (const QString& l : lines) {
            QVERIFY2(!l.contains(token) && !l.contains(QStringLiteral("NOT-A-TOKEN")), qPrintable(l));
        }
        // Without a single line the loop above would pass having checked nothing.
        QVERIFY(!lines.isEmpty());
    }

    // Memory readied ahead of its use (parse buffers, a list's storage, the
    // window's image) may already hold data: readying it keeps every byte.
    void readiedMemoryKeepsWhatItHolds()
    {
        struct Case {
            const char* name;
            std::size_t offset;  // into the allocation: a block that starts mid-page
            std::size_t bytes;
            bool large;
        };
        // The first block is five pages of 4096 bytes and 17 more, so it ends inside a page; the
        // 1000 bytes of the second don't fill one.
        const Case cases[] = {
            {"a few pages", 100, 5 * 4096 + 17, false},
            {"less than a page", 8, 1000, false},
            {"a large block", 0, 3 * 1024 * 1024 + 123, true},
            {"a large block mid-page", 40, 2 * 1024 * 1024, true},
        };
        for (const Case& c : cases) {
            std::vector<unsigned char> memory(c.offset + c.bytes);
            unsigned char* block = memory.data() + c.offset;
            // The factor is odd, so the pattern runs through all 256 byte values before it
            // repeats. A page of 4096 bytes holds 16 zeros, and one that was cleared would still
            // count 4080 changed bytes.
            for (std::size_t i = 0; i < c.bytes; ++i)
                block[i] = static_cast<unsigned char>(i * 31 + 7);
            if (c.large)
                platform::prefaultLargeBlock(block, c.bytes);
            else
                platform::prefaultPages(block, c.bytes);
            std::size_t changed = 0;
            for (std::size_t i = 0; i < c.bytes; ++i)
                changed += block[i] != static_cast<unsigned char>(i * 31 + 7);
            QVERIFY2(changed == 0, c.name);
        }
    }

    // A thread's heap readied ahead serves its next blocks, and what it kept
    // free goes back with the release when the till is idle.
    void aWarmedHeapServesItsThreadAndIsReleased()
    {
        // The worker only records its result; the check runs on the test's own thread after
        // join(), which also makes the written value visible there.
        bool intact = true;
        std::thread worker([&] {
            platform::warmThreadHeap(512 * 1024);
            std::vector<std::unique_ptr<unsigned char[]>> blocks;
            for (int i = 0; i < 100; ++i) {
                blocks.push_back(std::make_unique<unsigned char[]>(4096));
                std::fill_n(blocks.back().get(), 4096, static_cast<unsigned char>(i));
            }
            // The blocks are compared after all of them are filled, so a block that overlapped a
            // later one would show the wrong number. Together they take 400 KiB of the 512 KiB
            // readied.
            for (int i = 0; i < 100; ++i)
                intact = intact && std::all_of(blocks[i].get(), blocks[i].get() + 4096,
                                               [i](unsigned char b) { return b == static_cast<unsigned char>(i); });
        });
        worker.join();
        QVERIFY(intact);
        const int before = platform::heapReleases();
        platform::releaseFreedHeap();
        QCOMPARE(platform::heapReleases(), before + 1);
    }

    // Readying a heap keeps what it grew free in the heap, also where small
    // blocks were freed before (as on a thread that has done some work): the
    // block that holds the memory in the heap must lie above it, or all of it
    // goes back to the system with the top of the heap at once.
    void aWarmedHeapKeepsWhatItGrew()
    {
#if defined(__GLIBC__) && defined(__linux__) && !defined(__SANITIZE_ADDRESS__)
        platform::configureHeap();  // as the till's main() does
        std::size_t grown = 0;
        std::thread worker([&] {
            // On 64-bit glibc, requests of 1 to 24 bytes share the smallest chunk size, so these
            // leave a stock of freed small chunks behind.
            std::vector<void*> small;
            for (int i = 0; i < 64; ++i)
                small.push_back(std::malloc(1 + i % 24));
            for (void* block : small)
                std::free(block);
            // The arena figure counts heap memory not obtained by mmap. It is read again after
            // warmThreadHeap has returned, so memory that was grown and handed straight back is
            // not in the difference.
            const std::size_t before = mallinfo2().arena;
            platform::warmThreadHeap(1024 * 1024);
            grown = mallinfo2().arena - before;
        });
        worker.join();
        QVERIFY2(grown >= 1024 * 1024, qPrintable(QStringLiteral("%1 bytes kept").arg(grown)));
        platform::releaseFreedHeap();
#else
        QSKIP("only glibc's own heap keeps memory this way");
#endif
    }
};

VPOS_TEST_MAIN(PlatformSeamsTest)
#include "test_platform_seams.moc"
