#include "bench_app.h"

#include "bench_server.h"

#include "core/platform/heap.h"
#include "core/platform/platform.h"
#include "shared/theme/app_fonts.h"
#include "shared/theme/app_theme.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>

namespace vpos::bench {

int runWithApplication(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QString runtime = QDir::temp().filePath(QStringLiteral("vaskorine-bench-runtime"));
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
    }
    platform::tuneHeap();  // the till's heap settings
    QApplication app(argc, argv);
    loadAppFonts();
    AppTheme::apply(app, false);
    platform::ScopedPlatform services(platform::Services::fakes(benchAccessToken()));

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace vpos::bench
