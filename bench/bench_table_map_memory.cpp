// Resident memory of the till with the table map of a busy branch (400 seats
// in 40 sections, 300 open carts) on screen and a catalogue of 3000 products
// loaded, after a few refreshes, beside a bare Qt window. The
// goal: under 60 MB; the bare window is there for comparison.
//
// Each figure is taken in a process of its own (this program started again
// with a role); the back end runs in a third process, so that its answers do
// not count.
//
//     bench_table_map_memory                  the figures
//     bench_table_map_memory --serve          the back end: prints its address
//     bench_table_map_memory --bare           a bare window: prints its memory
//     bench_table_map_memory --till <url>     the till: prints its memory

#include "core/config/api_config.h"
#include "core/platform/platform.h"
#include "core/providers/catalog_provider.h"
#include "core/providers/map_provider.h"
#include "core/state/provider.h"
#include "features/map/presentation/table_map_screen.h"
#include "shared/theme/app_fonts.h"
#include "shared/theme/app_theme.h"

#include "bench_server.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTextStream>
#include <QWidget>

#include <cstdio>

using namespace vpos;

namespace {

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

void spin(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
}

bool spinUntil(const std::function<bool()>& done, int ms = 20000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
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

int serve(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    bench::BenchServer server;
    std::printf("%s\n", qPrintable(server.baseUrl()));
    std::fflush(stdout);
    return app.exec();  // until the parent ends it
}

int bare(int argc, char** argv)
{
    useOffscreen();
    QApplication app(argc, argv);
    QWidget window;
    window.resize(1280, 800);
    window.show();
    spin(500);
    const auto [rss, hwm] = residentKb();
    std::printf("%lld %lld\n", rss, hwm);
    return 0;
}

int till(int argc, char** argv, const QString& url)
{
    useOffscreen();
    QApplication app(argc, argv);
    loadAppFonts();
    AppTheme::apply(app, false);
    platform::ScopedPlatform services(platform::Services::fakes(bench::benchAccessToken()));
    // The server configuration reads the stored address at start-up.
    platform::preferences().setString(QStringLiteral("server_url"), url);
    ApiConfig::setConfiguredAddress(url);
    state::ProviderContainer container;
    state::ScopedContainer scope(container);

    // The catalogue stays loaded, as the order screen keeps it.
    bool catalogue = false;
    container.watch(catalogDataProvider, &app, [&](const state::AsyncValue<CatalogData>& v) {
        catalogue = v.hasValue() && v.value().products.size() == 3000;
    });
    TableMapScreen screen(QStringLiteral("gross"));
    screen.resize(1280, 800);
    screen.show();
    if (!spinUntil([&] { return catalogue && screen.renderCount() > 0; })) {
        std::fprintf(stderr, "the catalogue or the map never arrived\n");
        return 1;
    }
    for (int refresh = 0; refresh < 5; ++refresh) {
        const int renders = screen.renderCount();
        container.invalidate(mapDataProvider(QStringLiteral("gross")));
        spinUntil([&] { return screen.renderCount() > renders; });
    }
    spin(500);
    const auto [rss, hwm] = residentKb();
    std::printf("%lld %lld\n", rss, hwm);
    return 0;
}

// Runs this program with a role and reads the first line it prints.
QString childLine(const QStringList& arguments, QProcess& process, bool waitForEnd)
{
    process.setProgram(QCoreApplication::applicationFilePath());
    process.setArguments(arguments);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start();
    if (!process.waitForStarted(10000))
        return {};
    if (waitForEnd) {
        process.waitForFinished(120000);
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    }
    while (!process.canReadLine() && process.waitForReadyRead(30000)) {
    }
    return QString::fromUtf8(process.readLine()).trimmed();
}

int figures(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QProcess server;
    const QString url = childLine({QStringLiteral("--serve")}, server, false);
    if (url.isEmpty()) {
        std::fprintf(stderr, "the back end did not start\n");
        return 1;
    }
    QProcess bareProcess, tillProcess;
    const QStringList bareKb = childLine({QStringLiteral("--bare")}, bareProcess, true).split(QLatin1Char(' '));
    const QStringList tillKb = childLine({QStringLiteral("--till"), url}, tillProcess, true).split(QLatin1Char(' '));
    server.kill();
    server.waitForFinished(5000);
    if (bareKb.size() < 2 || tillKb.size() < 2) {
        std::fprintf(stderr, "a measurement failed\n");
        return 1;
    }
    const double bareMb = bareKb[0].toDouble() / 1024, tillMb = tillKb[0].toDouble() / 1024;
    const double tillPeakMb = tillKb[1].toDouble() / 1024;
    std::printf("Resident memory (MB)\n");
    std::printf("  bare Qt window 1280x800:                         %6.1f\n", bareMb);
    std::printf("  till, table map of 400 seats + 3000 products:    %6.1f  (peak %.1f)\n", tillMb, tillPeakMb);
    std::printf("  ratio till / bare window:                        %6.2f  (under 60 MB: %s)\n",
                tillMb / bareMb, tillMb < 60 ? "yes" : "no");
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const QString role = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (role == QLatin1String("--serve"))
        return serve(argc, argv);
    if (role == QLatin1String("--bare"))
        return bare(argc, argv);
    if (role == QLatin1String("--till") && argc > 2)
        return till(argc, argv, QString::fromLocal8Bit(argv[2]));
    return figures(argc, argv);
}
