/*
 * Runs the registered benchmarks inside a Qt application with fake platform services, and returns
 * 1 without running them if an argument is unknown.
 */
#include "bench_app.h"

#include "bench_server.h"
#include "role_report.h"

#include "core/platform/heap.h"
#include "core/platform/platform.h"
#include "shared/theme/app_fonts.h"
#include "shared/theme/app_theme.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>

#include <cstdio>

namespace vpos::bench {

namespace {

// The machine is shared: every figure stands beside the load it was taken under.
void printLoadAverage(const char* when)
{
    QFile file(QStringLiteral("/proc/loadavg"));
    const QByteArray load = file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray("?");
    std::printf("Load average %s: %s\n", when, load.constData());
    std::fflush(stdout);
}

}  // namespace

int runWithApplication(int argc, char** argv)
{
    platform::configureHeap();
    // Has to come before QApplication, which reads QT_QPA_PLATFORM when it is constructed.
    useOffscreen();
    QApplication app(argc, argv);
    loadAppFonts();
    AppTheme::apply(app, false);
    platform::ScopedPlatform services(platform::Services::fakes(benchAccessToken()));

    // QApplication and Initialize each take the options they know out of argv, so whatever is left
    // is unknown to both.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    printLoadAverage("before");
    benchmark::RunSpecifiedBenchmarks();
    printLoadAverage("after");
    benchmark::Shutdown();
    return 0;
}

}  // namespace vpos::bench
