// The till as bench_startup_memory measures it, one role per process:
//
//     vaskorine_bench_till --app <url>      the whole till, signed in to the bench server
//     vaskorine_bench_till --screen <url>   the table map screen alone
//     vaskorine_bench_till --loop <url> <printer port>   the whole till through a service at the demo restaurant
//     vaskorine_bench_till --store-session <url> <folder>   stores a session of the bench server in <folder>
//
// A program of its own that links the till's libraries and nothing of the
// back ends (no HTTP server, no demo data, no virtual printer or terminal),
// so that its libraries, code and start-up are the till's. Each role prints
// what role_report.h describes; VASKORINE_BENCH_STOP, _MAPPINGS and _HOLD as
// bench_startup_memory describes them.

#include "app/startup.h"
#include "app/vaskorine_pos_app.h"
#include "core/auth/auth_provider.h"
#include "core/config/api_config.h"
#include "core/models/catalog_data.h"
#include "core/platform/heap.h"
#include "core/platform/platform.h"
#include "core/providers/catalog_provider.h"
#include "core/providers/map_provider.h"
#include "core/providers/printer_provider.h"
#include "core/providers/staff_provider.h"
#include "core/routing/routes.h"
#include "core/state/provider.h"
#include "features/map/presentation/table_map_screen.h"
#include "features/order/presentation/order_screen.h"
#include "shared/routing/app_router.h"
#include "shared/theme/app_fonts.h"
#include "shared/theme/app_theme.h"

#include "bench_session.h"
#include "role_report.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBackingStore>
#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <QCoroTask>

#include <malloc.h>

using namespace vpos;
using namespace vpos::bench;

namespace {

const QString kBranch = QStringLiteral("gross");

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

// With VASKORINE_BENCH_MAPPINGS: the widgets alive, by class (screens kept
// after they were left show here).
void listWidgets()
{
    if (!qEnvironmentVariableIsSet("VASKORINE_BENCH_MAPPINGS"))
        return;
    std::map<QByteArray, int> byClass;
    for (QWidget* w : QApplication::allWidgets())
        ++byClass[w->metaObject()->className()];
    std::vector<std::pair<int, QByteArray>> sorted;
    for (const auto& [name, n] : byClass)
        sorted.emplace_back(n, name);
    std::sort(sorted.rbegin(), sorted.rend());
    std::fprintf(stderr, "widgets: %lld\n", qlonglong(QApplication::allWidgets().size()));
    for (std::size_t i = 0; i < sorted.size() && i < 15; ++i)
        std::fprintf(stderr, "  %6d %s\n", sorted[i].first, sorted[i].second.constData());
    for (const auto& [n, name] : sorted)
        if (name.endsWith("Screen"))
            std::fprintf(stderr, "  screen %s: %d\n", name.constData(), n);
}

// How long the first frame waits for its data: the till's 1.5 s, or longer
// under a profiler (VASKORINE_BENCH_READY_MS).
std::chrono::milliseconds readyWait()
{
    const int ms = qEnvironmentVariableIntValue("VASKORINE_BENCH_READY_MS");
    return std::chrono::milliseconds(ms > 0 ? ms : 1500);
}

bool spinUntil(const std::function<bool()>& done, int ms = 30000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        turn();
    return done();
}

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

// What the window last put on screen: its backing store as painted (a grab
// would lay out and paint afresh what is pending).
QImage paintedFrame(QWidget& window)
{
    QBackingStore* store = window.backingStore();
    if (store && store->paintDevice() && store->paintDevice()->devType() == QInternal::Image)
        return *static_cast<QImage*>(store->paintDevice());
    return window.grab().toImage();
}

// The process as main() starts the till, with preferences in `prefsDir`;
// then the application is made, and then its platform.
void beforeTheApplication(const QString& prefsDir)
{
    useOffscreen();
    readFontConfigurationAhead();  // as the till's main() does
    qputenv("VASKORINE_PREFS_DIR", prefsDir.toLocal8Bit());
    qputenv("VASKORINE_ACCESS_TOKEN", bench::benchAccessToken().toLatin1());
    installErrorHooks();
}

// The till's platform services; returns what the preferences could not read.
QString installPlatform()
{
    QApplication::setApplicationName(QStringLiteral("Vaskorine POS Bench"));
    QString preferencesError;
    platform::install(platform::Services::real(&preferencesError));
    return preferencesError;
}

// The whole till, with preferences that hold a session of the bench server.
// A waiter's till finds its session on disk: bench_startup_memory stores it
// (--store-session) before this process starts and names the folder in
// VASKORINE_PREFS_DIR. Run by hand without it, the role stores the session
// in a folder of its own, and those writes count into the start-up.
int wholeTill(int argc, char** argv, const QString& url)
{
    const bool sessionOnDisk = qEnvironmentVariableIsSet("VASKORINE_PREFS_DIR");
    QTemporaryDir ownPrefs;
    beforeTheApplication(sessionOnDisk ? qEnvironmentVariable("VASKORINE_PREFS_DIR") : ownPrefs.path());
    TillApplication app(argc, argv);
    const QString preferencesError = installPlatform();
    if (!sessionOnDisk)
        bench::storeBenchSession(url);
    FirstPaint firstPaint;

    Startup startup = startUp(preferencesError);
    auto* till = qobject_cast<VaskorinePosApp*>(startup.window.get());
    if (!till) {
        std::fprintf(stderr, "the till did not start\n");
        return 1;
    }
    till->resize(1280, 800);
    till->showWhenReady(readyWait());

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
    // VASKORINE_BENCH_SHOT=<file.png>: the window as the first frame showed it
    // (and, in <file>-rest.png, once the till is at rest).
    const QString shot = qEnvironmentVariable("VASKORINE_BENCH_SHOT");
    if (!shot.isEmpty())
        paintedFrame(*till).save(shot);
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
    if (!shot.isEmpty())
        paintedFrame(*till).save(QString(shot).replace(QLatin1String(".png"), QLatin1String("-rest.png")));
    listWidgets();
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
    const auto loaded = container.read(catalogDataProvider);
    const CatalogData& catalog = loaded.value();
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
    QTemporaryDir prefsDir;
    beforeTheApplication(prefsDir.path());
    TillApplication app(argc, argv);
    const QString preferencesError = installPlatform();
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
    till->showWhenReady(readyWait());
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
    listWidgets();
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

}  // namespace

int main(int argc, char** argv)
{
    platform::configureHeap();  // as the till's main() does
    if (argc > 1 && std::string_view(argv[1]) != "--store-session")
        platform::readyHeapForStartUp();  // as main() does for the till
    const QString role = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (role == QLatin1String("--app") && argc > 2)
        return wholeTill(argc, argv, QString::fromLocal8Bit(argv[2]));
    if (role == QLatin1String("--screen") && argc > 2)
        return screenAlone(argc, argv, QString::fromLocal8Bit(argv[2]));
    if (role == QLatin1String("--store-session") && argc > 3) {
        bench::storeBenchSession(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
        return 0;
    }
    if (role == QLatin1String("--loop") && argc > 3)
        return serviceLoop(argc, argv, QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]).toInt());
    std::fprintf(stderr, "usage: vaskorine_bench_till --app <url> | --screen <url> | --loop <url> <printer port>"
                         " | --store-session <url> <folder>\n");
    return 2;
}
