// Start-up time and resident memory of the till beside a plain Qt window with
// 400 buttons, in the same run (the machine is shared, so the ratios are what
// counts):
//
//   - start to first painted window: the plain window (a program of its own,
//     vaskorine_plain_window, that links Qt Widgets only), and the whole till
//     with a stored session (it opens on the table map of a busy branch, the
//     serving member's name in the header); the two are started in turn, so
//     that the machine's other work falls on both alike;
//   - resident memory (and its peak) with that table map (400 seats in 40
//     sections, 300 open carts) on screen after five refreshes and a
//     catalogue of 3000 products loaded: the whole till, and the table map
//     screen alone. The goal: under 60 MB.
//   - resident memory after a service at the demo restaurant made as large
//     (bench_demo.h): two tables opened, products with sides and deposit
//     added, sent to kitchen and bar, one paid in cash with a voucher and
//     one by card on the virtual terminal, receipts and tickets printed on
//     the virtual printer.
//
// Each figure is taken in a process of its own (this program started again
// with a role, with the till's heap settings); the back end runs in another
// process, so that its answers do not count.
//
//     bench_startup_memory                  the figures (median and best of eleven runs each)
//     bench_startup_memory --serve          the back end: prints its address
//     bench_startup_memory --app <url>      the whole till
//     bench_startup_memory --screen <url>   the table map screen alone
//     bench_startup_memory --serve-demo     the large demo with printer and terminal: prints "<url> <printer port>"
//     bench_startup_memory --loop <url> <printer port>   the whole till through the service
//
// A role prints "painted" once its window is painted for the first time,
// "map" when the table map is on screen, and last "memory <rss> <peak>" in kB.
// With VASKORINE_BENCH_MAPPINGS set, a role also prints its largest mappings
// (libraries, fonts, heap) to stderr. VASKORINE_BENCH_STOP=map or =loop ends
// the service loop role at once at that point, =memory the whole till's and
// the screen's roles once they reported, =painted any role at its first frame, without tearing anything down, so
// that a heap profiler lists what is alive there as not freed:
//
//     heaptrack bench_startup_memory --loop <url> <printer port>

#include "app/startup.h"
#include "app/vaskorine_pos_app.h"
#include "core/config/api_config.h"
#include "core/platform/heap.h"
#include "core/platform/platform.h"
#include "core/providers/catalog_provider.h"
#include "core/providers/map_provider.h"
#include "core/state/provider.h"
#include "features/map/presentation/table_map_screen.h"
#include "shared/routing/app_router.h"
#include "shared/theme/app_fonts.h"
#include "shared/theme/app_theme.h"

#include "bench_demo.h"
#include "bench_server.h"
#include "demo_backend.h"
#include "virtual_card_terminal.h"
#include "virtual_printer.h"

#include "core/auth/auth_provider.h"
#include "core/models/catalog_data.h"
#include "core/providers/printer_provider.h"
#include "core/providers/staff_provider.h"
#include "core/routing/routes.h"
#include "features/order/presentation/order_screen.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGridLayout>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <QCoroTask>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>

#include <malloc.h>

using namespace vpos;

namespace {

const QString kBranch = QStringLiteral("gross");

// VmRSS and VmHWM of this process in kB (Linux); 0 where unknown.
std::pair<qint64, qint64> residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    qint64 rss = 0, hwm = 0;
    if (!status.open(QIODevice::ReadOnly))
        return {0, 0};
    for (const QByteArray& line : status.readAll().split('\n')) {
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.size() >= 2 && parts[0] == "VmRSS:")
            rss = parts[1].toLongLong();
        if (parts.size() >= 2 && parts[0] == "VmHWM:")
            hwm = parts[1].toLongLong();
    }
    return {rss, hwm};
}

// The resident kB of every mapped file (and the anonymous memory), largest first.
void printMappings()
{
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly))
        return;
    std::map<QByteArray, qint64> byName;
    QByteArray current;
    for (const QByteArray& line : smaps.readAll().split('\n')) {
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.isEmpty())
            continue;
        if (parts[0].contains('-') && parts.size() >= 5) {
            current = parts.size() >= 6 ? parts[5] : QByteArray("[anonymous]");
            continue;
        }
        if (parts[0] == "Rss:" && parts.size() >= 2)
            byName[current] += parts[1].toLongLong();
    }
    std::vector<std::pair<qint64, QByteArray>> sorted;
    for (const auto& [name, kb] : byName)
        sorted.emplace_back(kb, name);
    std::sort(sorted.rbegin(), sorted.rend());
    for (std::size_t i = 0; i < sorted.size() && i < 30; ++i)
        std::fprintf(stderr, "  %7lld kB  %s\n", sorted[i].first, sorted[i].second.constData());
}

void report(const char* line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

// Ends the process here when VASKORINE_BENCH_STOP names `point`.
void stopAt(const char* point)
{
    if (qgetenv("VASKORINE_BENCH_STOP") == point)
        std::_Exit(0);
}

void reportMemory()
{
    const auto [rss, hwm] = residentKb();
    std::printf("memory %lld %lld\n", rss, hwm);
    std::fflush(stdout);
    if (qEnvironmentVariableIsSet("VASKORINE_BENCH_MAPPINGS"))
        printMappings();
    // Held open a while on request, for a look at its mappings from outside.
    if (qEnvironmentVariableIsSet("VASKORINE_BENCH_HOLD"))
        QThread::sleep(30);
}

// One turn of the event loop as the till's own loop runs it: objects handed
// to deleteLater() go too (processEvents() alone keeps them for ever, so
// every page the router dropped would stay).
void turn()
{
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void spin(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        turn();
}

// The till at rest: once a burst of reading has ended, it hands the heap it
// freed back to the system (platform::releaseFreedHeapWhenQuiet); memory is
// measured after that.
void spinAtRest()
{
    spin(int(platform::kHeapReleaseQuiet.count()) + 500);
}

bool spinUntil(const std::function<bool()>& done, int ms = 30000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        turn();
    return done();
}

void useOffscreen()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QString runtime = QDir::temp().filePath(QStringLiteral("vaskorine-bench-runtime"));
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
    }
}

// Reports "painted" after the first paint of any widget of the application
// has been delivered (the window's first frame).
class FirstPaint : public QObject {
public:
    explicit FirstPaint(std::function<void()> painted = {}) : m_painted(std::move(painted))
    {
        qApp->installEventFilter(this);
    }
    bool done() const { return m_done; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!m_done && event->type() == QEvent::Paint && watched->isWidgetType()) {
            m_done = true;
            qApp->removeEventFilter(this);
            // After the paint pass that this event belongs to.
            QTimer::singleShot(0, [this] {
                report("painted");
                stopAt("painted");
                if (m_painted)
                    m_painted();
            });
        }
        return false;
    }

private:
    std::function<void()> m_painted;
    bool m_done = false;
};

// Watches the catalogue as the order screen would keep it loaded.
bool loadCatalogue(state::ProviderContainer& container, QObject* context)
{
    bool loaded = false;
    container.watch(catalogDataProvider, context, [&loaded](const state::AsyncValue<CatalogData>& v) {
        loaded = v.hasValue() && v.value().products.size() == 3000;
    });
    return spinUntil([&] { return loaded; });
}

bool refreshMap(state::ProviderContainer& container, const TableMapScreen& screen)
{
    for (int refresh = 0; refresh < 5; ++refresh) {
        const int renders = screen.renderCount();
        container.invalidate(mapDataProvider(kBranch));
        if (!spinUntil([&] { return screen.renderCount() > renders; }))
            return false;
    }
    return true;
}

int serve(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    bench::BenchServer server;
    report(qPrintable(server.baseUrl()));
    return app.exec();  // until the parent ends it
}

// As main() starts the till, with preferences in a folder of their own that
// hold a session of the bench server.
int wholeTill(int argc, char** argv, const QString& url)
{
    useOffscreen();
    QTemporaryDir prefsDir;
    qputenv("VASKORINE_PREFS_DIR", prefsDir.path().toLocal8Bit());
    qputenv("VASKORINE_ACCESS_TOKEN", bench::benchAccessToken().toLatin1());
    installErrorHooks();
    TillApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vaskorine POS Bench"));
    QString preferencesError;
    platform::install(platform::Services::real(&preferencesError));
    bench::storeBenchSession(url);
    FirstPaint firstPaint;

    Startup startup = startUp(preferencesError);
    auto* till = qobject_cast<VaskorinePosApp*>(startup.window.get());
    if (!till) {
        std::fprintf(stderr, "the till did not start\n");
        return 1;
    }
    till->resize(1280, 800);
    till->showWhenReady(std::chrono::milliseconds(1500));

    TableMapScreen* screen = nullptr;
    const bool onMap = spinUntil([&] {
        AppRouter* router = till->router();
        screen = router ? qobject_cast<TableMapScreen*>(router->currentPage()) : nullptr;
        return firstPaint.done() && screen && screen->renderCount() > 0;
    });
    if (!onMap) {
        std::fprintf(stderr, "the till never showed the table map\n");
        return 1;
    }
    report("map");
    // The first frame must be the one a waiter sees: the serving member in
    // the header, not the error of a staff list the till refused.
    const auto staff = startup.container->read(currentStaffProvider);
    if (!staff.hasValue() || !staff.value() || staff.value()->id != QLatin1String("/staff/1")) {
        std::fprintf(stderr, "the till did not accept the staff list of the bench server\n");
        return 1;
    }
    if (!loadCatalogue(*startup.container, &app) || !refreshMap(*startup.container, *screen)) {
        std::fprintf(stderr, "the catalogue or a refresh never arrived\n");
        return 1;
    }
    spinAtRest();
    reportMemory();
    stopAt("memory");
    startup.window.reset();
    startup.container.reset();
    return 0;
}

int screenAlone(int argc, char** argv, const QString& url)
{
    useOffscreen();
    QApplication app(argc, argv);
    loadAppFonts();
    AppTheme::apply(app, false);
    platform::Services fakes = platform::Services::fakes(bench::benchAccessToken());
    // The real clock: the map refreshes and the heap goes back when idle, as in the till.
    fakes.clock = std::make_shared<platform::SystemClock>();
    platform::ScopedPlatform services(std::move(fakes));
    // The server configuration reads the stored address at start-up.
    platform::preferences().setString(QStringLiteral("server_url"), url);
    ApiConfig::setConfiguredAddress(url);
    state::ProviderContainer container;
    state::ScopedContainer scope(container);
    FirstPaint firstPaint;

    TableMapScreen screen(kBranch);
    screen.resize(1280, 800);
    screen.show();
    if (!spinUntil([&] { return firstPaint.done() && screen.renderCount() > 0; })) {
        std::fprintf(stderr, "the map never arrived\n");
        return 1;
    }
    report("map");
    if (!loadCatalogue(container, &app) || !refreshMap(container, screen)) {
        std::fprintf(stderr, "the catalogue or a refresh never arrived\n");
        return 1;
    }
    spinAtRest();
    reportMemory();
    stopAt("memory");
    return 0;
}

// --- the service loop ---------------------------------------------------------------

int serveDemo(int argc, char** argv)
{
    useOffscreen();
    QGuiApplication app(argc, argv);
    QTemporaryDir paper;
    printout::VirtualPrinter printer({.outputDir = paper.path()});
    VirtualCardTerminal terminal;
    if (!printer.listen(0) || !terminal.listen()) {
        std::fprintf(stderr, "printer or terminal did not start\n");
        return 1;
    }
    demo::DemoOptions options;
    options.printerPort = printer.port();
    options.zvtHost = QStringLiteral("127.0.0.1");
    options.zvtPort = terminal.port();
    options.keepRequestLog = false;
    options.extendSeed = [](demo::DemoData& d) { bench::enlargeDemoSeed(d, QDateTime::currentDateTimeUtc()); };
    demo::DemoBackend demo(bench::benchAccessToken().toLatin1(), options);
    if (!demo.listen()) {
        std::fprintf(stderr, "the demo back end did not start\n");
        return 1;
    }
    report(qPrintable(demo.baseUrl() + QLatin1Char(' ') + QString::number(printer.port())));
    return app.exec();  // until the parent ends it
}

template <class T = QWidget>
T* shownIn(QWidget& root, const QString& name)
{
    for (T* w : root.findChildren<T*>(name))
        if (w->isVisible())
            return w;
    return nullptr;
}

bool tap(QWidget& root, const QString& name)
{
    QAbstractButton* button = nullptr;
    if (!spinUntil([&] { return (button = shownIn<QAbstractButton>(root, name)) && button->isEnabled(); })) {
        std::fprintf(stderr, "never shown: %s\n", qPrintable(name));
        return false;
    }
    button->click();
    return true;
}

// One table: opened, products added (the first with its side picker), sent,
// then paid with `payment` (and the voucher, if any) from the checkout.
bool serveTable(VaskorinePosApp& till, state::ProviderContainer& container, const QString& seat,
                const std::vector<QString>& productIds, const QString& payment, const QString& voucher)
{
    AppRouter* router = till.router();
    const QString branch = QStringLiteral("graz");
    router->go(routes::order(branch, seat));
    OrderScreen* screen = nullptr;
    if (!spinUntil([&] {
            screen = qobject_cast<OrderScreen*>(router->currentPage());
            return screen && screen->controller().canEdit() && container.read(catalogDataProvider).hasValue();
        })) {
        std::fprintf(stderr, "the order screen of %s never loaded\n", qPrintable(seat));
        return false;
    }
    const CatalogData catalog = container.read(catalogDataProvider).value();
    for (const QString& id : productIds) {
        const auto product = std::find_if(catalog.products.begin(), catalog.products.end(),
                                          [&](const Product& p) { return p.id == id; });
        if (product == catalog.products.end())
            return false;
        const int before = screen->controller().cartItemCount();
        screen->addToCart(*product);
        if (product->sideGroups && !product->sideGroups->empty()) {
            QCheckBox* side = nullptr;
            if (!spinUntil([&] { return (side = shownIn<QCheckBox>(till, QStringLiteral("side-/side-group/beilage|/side/pommes"))); }))
                return false;
            side->click();
            if (!tap(till, QStringLiteral("pickerConfirm")))
                return false;
        }
        if (!spinUntil([&] { return screen->controller().cartItemCount() > before && !screen->controller().isSaveChainBusy(); }))
            return false;
    }
    screen->requestBack();
    const auto onMap = [&] {
        return router->location() == QLatin1String("/map/graz") && !container.read(mapDataProvider(branch)).isLoading();
    };
    if (!spinUntil(onMap))
        return false;

    router->go(routes::checkout(branch, QStringLiteral("user"), seat, seat));
    if (!voucher.isEmpty()) {
        if (!tap(till, QStringLiteral("voucherChip")))
            return false;
        QWidget* field = nullptr;
        if (!spinUntil([&] { return (field = shownIn(till, QStringLiteral("voucherCode"))); }))
            return false;
        field->findChild<QLineEdit*>()->setText(voucher);
        if (!tap(till, QStringLiteral("voucherValidate")) ||
            !spinUntil([&] { return shownIn(till, QStringLiteral("voucherApplied")) != nullptr; }))
            return false;
    }
    if (!tap(till, QStringLiteral("paymentChip-") + payment) || !tap(till, QStringLiteral("payPrint")))
        return false;
    return spinUntil(onMap, 90000);
}

int serviceLoop(int argc, char** argv, const QString& url, int printerPort)
{
    useOffscreen();
    QTemporaryDir prefsDir;
    qputenv("VASKORINE_PREFS_DIR", prefsDir.path().toLocal8Bit());
    qputenv("VASKORINE_ACCESS_TOKEN", bench::benchAccessToken().toLatin1());
    installErrorHooks();
    TillApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vaskorine POS Bench"));
    QString preferencesError;
    platform::install(platform::Services::real(&preferencesError));
    platform::preferences().setString(QStringLiteral("server_url"), url);
    // Graz names no receipt printer: the till's own is the virtual printer.
    QCoro::waitFor(saveUseBackendPrinterSettings(false));
    QCoro::waitFor(savePrinterConfig(QStringLiteral("127.0.0.1"), printerPort));
    FirstPaint firstPaint;

    Startup startup = startUp(preferencesError);
    auto* till = qobject_cast<VaskorinePosApp*>(startup.window.get());
    if (!till)
        return 1;
    till->resize(1280, 800);
    till->showWhenReady(std::chrono::milliseconds(1500));
    state::ProviderContainer& container = *startup.container;
    if (!spinUntil([&] { return till->router() && till->router()->location() == QLatin1String("/login"); }))
        return 1;
    auto auth = container.notifier(authStateProvider);
    QCoro::waitFor(auth->login(QStringLiteral("demo"), QStringLiteral("demo1234")));
    QCoro::waitFor(auth->selectBranch(QStringLiteral("/branch/graz")));
    QCoro::waitFor(auth->selectStaff(QStringLiteral("/staff/2001")));
    if (!spinUntil([&] {
            auto* screen = qobject_cast<TableMapScreen*>(till->router()->currentPage());
            return screen && screen->renderCount() > 0;
        })) {
        std::fprintf(stderr, "the till never showed the table map\n");
        return 1;
    }
    report("map");
    stopAt("map");
    const bool served =
        serveTable(*till, container, QStringLiteral("graz-t2"),
                   {QStringLiteral("/product/schnitzel"), QStringLiteral("/product/kraeuterlimo"), QStringLiteral("/product/1"),
                    QStringLiteral("/product/1000")},
                   QStringLiteral("/payment/bar"), QStringLiteral("HIRSCH25")) &&
        serveTable(*till, container, QStringLiteral("graz-t3"), {QStringLiteral("/product/frittatensuppe")},
                   QStringLiteral("/payment/bankomat"), QString());
    // VASKORINE_BENCH_ROUNDS=<n>: n rounds of the two tables (the further ones
    // without voucher), to see that the memory does not grow with the service.
    bool more = served;
    for (int round = 1; more && round < qEnvironmentVariableIntValue("VASKORINE_BENCH_ROUNDS"); ++round)
        more = serveTable(*till, container, QStringLiteral("graz-t2"), {QStringLiteral("/product/1")}, QStringLiteral("/payment/bar"),
                          QString()) &&
               serveTable(*till, container, QStringLiteral("graz-t3"), {QStringLiteral("/product/2")},
                          QStringLiteral("/payment/bankomat"), QString());
    if (!served || !more) {
        std::fprintf(stderr, "the service loop stopped\n");
        return 1;
    }
    spinAtRest();
    reportMemory();
    stopAt("loop");
    // What of it is heap the till freed and the C library kept.
    malloc_trim(0);
    std::printf("trimmed %lld\n", residentKb().first);
    std::fflush(stdout);
    startup.window.reset();
    startup.container.reset();
    return 0;
}

// --- the figures ----------------------------------------------------------------

struct Run {
    double paintedMs = -1;  // from the start of the process to its first painted window
    double mapMs = -1;      // ... to the table map on screen
    double rssMb = 0, peakMb = 0;
    double trimmedMb = -1;  // after the freed heap went back to the system (the service loop)
    bool ok = false;
};

// Runs `program` with `arguments`; times the lines it prints from its start.
Run runProgram(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    clock.start();
    process.start();
    Run run;
    if (!process.waitForStarted(10000))
        return run;
    while (process.state() != QProcess::NotRunning || process.canReadLine()) {
        if (!process.canReadLine() && !process.waitForReadyRead(60000))
            break;
        while (process.canReadLine()) {
            const QByteArray line = process.readLine().trimmed();
            const double at = double(clock.nsecsElapsed()) / 1e6;
            if (line == "painted")
                run.paintedMs = at;
            else if (line == "map")
                run.mapMs = at;
            else if (line.startsWith("trimmed "))
                run.trimmedMb = line.split(' ').value(1).toDouble() / 1024;
            else if (line.startsWith("memory ")) {
                const QList<QByteArray> parts = line.split(' ');
                run.rssMb = parts.value(1).toDouble() / 1024;
                run.peakMb = parts.value(2).toDouble() / 1024;
                run.ok = true;
            }
        }
    }
    process.waitForFinished(10000);
    return run;
}

// Runs this program with a role.
Run runRole(const QStringList& arguments) { return runProgram(QCoreApplication::applicationFilePath(), arguments); }

// The figures of several runs of one program.
struct Series {
    std::vector<double> painted, map, rss, peak, trimmed;
    bool ok = true;

    void add(const Run& r)
    {
        ok = ok && r.ok;
        painted.push_back(r.paintedMs);
        map.push_back(r.mapMs);
        rss.push_back(r.rssMb);
        peak.push_back(r.peakMb);
        trimmed.push_back(r.trimmedMb);
    }
    static double median(std::vector<double> v)
    {
        if (v.empty())
            return -1;
        std::sort(v.begin(), v.end());
        return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    }
    static double lowest(const std::vector<double>& v) { return v.empty() ? -1 : *std::min_element(v.begin(), v.end()); }
};

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2);
}

int figures(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString plainProgram = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("vaskorine_plain_window"));
    if (!QFile::exists(plainProgram)) {
        std::fprintf(stderr, "the plain reference window is missing: %s\n", qPrintable(plainProgram));
        return 1;
    }
    QProcess server;
    server.setProgram(QCoreApplication::applicationFilePath());
    server.setArguments({QStringLiteral("--serve")});
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start();
    QString url;
    if (server.waitForStarted(10000) && server.waitForReadyRead(30000))
        url = QString::fromUtf8(server.readLine()).trimmed();
    if (url.isEmpty()) {
        std::fprintf(stderr, "the back end did not start\n");
        return 1;
    }
    const QString loadBefore = loadAverage();
    // In turn: plain window, till, table map screen alone; eleven rounds (on
    // a shared machine five left the medians to chance).
    constexpr int kRounds = 11;
    Series plainRuns, tillRuns, screenRuns;
    for (int round = 0; round < kRounds; ++round) {
        plainRuns.add(runProgram(plainProgram, {}));
        tillRuns.add(runRole({QStringLiteral("--app"), url}));
        screenRuns.add(runRole({QStringLiteral("--screen"), url}));
        if (!plainRuns.ok || !tillRuns.ok || !screenRuns.ok)
            break;
    }
    server.kill();
    server.waitForFinished(5000);

    // A fresh large demo for every service: its tables and vouchers are used up by one.
    Series loopRuns;
    for (int i = 0; i < 3 && loopRuns.ok; ++i) {
        QProcess demoServer;
        demoServer.setProgram(QCoreApplication::applicationFilePath());
        demoServer.setArguments({QStringLiteral("--serve-demo")});
        demoServer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        demoServer.start();
        QStringList address;
        if (demoServer.waitForStarted(10000) && demoServer.waitForReadyRead(60000))
            address = QString::fromUtf8(demoServer.readLine()).trimmed().split(QLatin1Char(' '));
        // Twenty rounds of the two tables, as a service goes on (VASKORINE_BENCH_ROUNDS chooses others).
        if (qEnvironmentVariableIsEmpty("VASKORINE_BENCH_ROUNDS"))
            qputenv("VASKORINE_BENCH_ROUNDS", "20");
        loopRuns.add(address.size() == 2 ? runRole({QStringLiteral("--loop"), address[0], address[1]}) : Run{});
        demoServer.kill();
        demoServer.waitForFinished(5000);
    }
    if (!plainRuns.ok || !tillRuns.ok || !screenRuns.ok || !loopRuns.ok) {
        std::fprintf(stderr, "a measurement failed\n");
        return 1;
    }
    using S = Series;
    const double plainPainted = S::median(plainRuns.painted), plainRss = S::median(plainRuns.rss);
    const double tillPainted = S::median(tillRuns.painted), tillMap = S::median(tillRuns.map);
    const double tillRss = S::median(tillRuns.rss), tillPeak = S::median(tillRuns.peak);
    const double loopRss = S::median(loopRuns.rss), loopPeak = S::median(loopRuns.peak);
    std::printf("Load average before: %s, after: %s (the machine is shared)\n", qPrintable(loadBefore),
                qPrintable(loadAverage()));
    std::printf("Start to first painted window (ms, median of %d, best in brackets; runs in turn)\n", kRounds);
    std::printf("  plain Qt window, 400 buttons (Qt only):  %7.0f (%.0f)\n", plainPainted, S::lowest(plainRuns.painted));
    std::printf("  till with a stored session:              %7.0f (%.0f)   ratio %.2f (goal 1.2)\n", tillPainted,
                S::lowest(tillRuns.painted), tillPainted / plainPainted);
    std::printf("  ... until the table map is on screen:    %7.0f (%.0f)   ratio %.2f\n", tillMap, S::lowest(tillRuns.map),
                tillMap / plainPainted);
    std::printf("Resident memory (MB, median): now / peak\n");
    std::printf("  plain Qt window, 400 buttons (Qt only):  %7.1f / %.1f\n", plainRss, S::median(plainRuns.peak));
    std::printf("  till on the map, 400 seats, 3000 products: %5.1f / %.1f   ratio %.2f (goal 1.5)   under 60 MB: %s\n",
                tillRss, tillPeak, tillRss / plainRss, tillPeak < 60 ? "yes" : "no");
    std::printf("  table map screen alone, same data:       %7.1f / %.1f\n", S::median(screenRuns.rss),
                S::median(screenRuns.peak));
    std::printf("  till after %s rounds of the service loop: %6.1f / %.1f   ratio %.2f (goal 1.5)   peak under 60 MB: %s\n",
                qgetenv("VASKORINE_BENCH_ROUNDS").constData(), loopRss, loopPeak, loopRss / plainRss, loopPeak < 60 ? "yes" : "no");
    std::printf("  ... once the freed heap is given back:   %7.1f\n", S::median(loopRuns.trimmed));
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    platform::configureHeap();  // the roles run as the till does; the back end and the figures alike
    const QString role = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (role == QLatin1String("--serve"))
        return serve(argc, argv);
    if (role == QLatin1String("--app") && argc > 2)
        return wholeTill(argc, argv, QString::fromLocal8Bit(argv[2]));
    if (role == QLatin1String("--screen") && argc > 2)
        return screenAlone(argc, argv, QString::fromLocal8Bit(argv[2]));
    if (role == QLatin1String("--serve-demo"))
        return serveDemo(argc, argv);
    if (role == QLatin1String("--loop") && argc > 3)
        return serviceLoop(argc, argv, QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]).toInt());
    return figures(argc, argv);
}
