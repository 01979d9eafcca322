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
// Each figure is taken in a process of its own, started in turn: the till
// is vaskorine_bench_till (bench/roles), a program that links the till's
// libraries and none of the back ends, with the till's heap settings; the
// back end runs in another process (this program with a role), so that its
// answers do not count.
//
//     bench_startup_memory                  the figures (median and best of eleven runs each)
//     bench_startup_memory --serve          the back end: prints its address
//     bench_startup_memory --serve-demo DIR the large demo with printer and terminal (its paper in DIR):
//                                           prints "<url> <printer port>"
//     vaskorine_bench_till --app <url>      the whole till
//     vaskorine_bench_till --screen <url>   the table map screen alone
//     vaskorine_bench_till --loop <url> <printer port>   the whole till through the service
//
// A role prints "painted" once its window is painted for the first time,
// "map" when the table map is on screen, and last "memory <rss> <peak>" in kB.
// With VASKORINE_BENCH_MAPPINGS set, a role also prints its largest mappings
// (libraries, fonts, heap) to stderr, and with VASKORINE_BENCH_HOLD it stays
// 30 s after that, to be looked at from outside; VASKORINE_BENCH_SHOT=<png>
// saves the whole till's window once the map is on screen. VASKORINE_BENCH_STOP=map or
// =loop ends the service loop role at once at that point, =memory the whole
// till's and the screen's roles once they reported, =painted any role at its
// first frame, without tearing anything down, so that a heap profiler lists
// what is alive there as not freed. Under a profiler the till is too slow for
// the first frame's wait for its data (1.5 s); VASKORINE_BENCH_READY_MS sets
// a longer one:
//
//     heaptrack vaskorine_bench_till --loop <url> <printer port>

#include "core/platform/heap.h"

#include "bench_demo.h"
#include "bench_server.h"
#include "demo_backend.h"
#include "role_report.h"
#include "virtual_card_terminal.h"
#include "virtual_printer.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace vpos;
using namespace vpos::bench;

namespace {

int serve(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    bench::BenchServer server;
    report(qPrintable(server.baseUrl()));
    return app.exec();  // until the parent ends it
}


// --- the service loop ---------------------------------------------------------------

int serveDemo(int argc, char** argv)
{
    useOffscreen();
    QGuiApplication app(argc, argv);
    // The paper folder belongs to the parent, which kills this process and
    // removes the folder afterwards.
    if (argc < 3) {
        std::fprintf(stderr, "--serve-demo needs the folder for the printer's paper\n");
        return 1;
    }
    printout::VirtualPrinter printer({.outputDir = QString::fromLocal8Bit(argv[2])});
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

// --- the figures ----------------------------------------------------------------

struct Run {
    double paintedMs = -1;  // from the start of the process to its first painted window
    double mapMs = -1;      // ... to the table map on screen
    double rssMb = 0, peakMb = 0;
    double trimmedMb = -1;  // after the freed heap went back to the system (the service loop)
    bool ok = false;
};

// Runs `program` with `arguments` (and `environment` added to this one's);
// times the lines it prints from its start.
Run runProgram(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment = {})
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    if (!environment.isEmpty()) {
        QProcessEnvironment all = QProcessEnvironment::systemEnvironment();
        all.insert(environment);
        process.setProcessEnvironment(all);
    }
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
// The till's roles run in vaskorine_bench_till, next to this program.
QString tillProgram() { return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("vaskorine_bench_till")); }
Run runRole(const QStringList& arguments, const QProcessEnvironment& environment = {})
{
    return runProgram(tillProgram(), arguments, environment);
}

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
    for (const QString& program : {plainProgram, tillProgram()}) {
        if (!QFile::exists(program)) {
            std::fprintf(stderr, "a measured program is missing: %s\n", qPrintable(program));
            return 1;
        }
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
    // The till starts as a waiter's does, with its session on disk: stored
    // once, before the first run, in preferences that all its runs share.
    QTemporaryDir tillPrefs;
    if (QProcess::execute(tillProgram(), {QStringLiteral("--store-session"), url, tillPrefs.path()}) != 0) {
        std::fprintf(stderr, "the session could not be stored\n");
        return 1;
    }
    QProcessEnvironment withSession;
    withSession.insert(QStringLiteral("VASKORINE_PREFS_DIR"), tillPrefs.path());
    const QString loadBefore = loadAverage();
    // In turn: plain window, till, table map screen alone; eleven rounds (on
    // a shared machine five left the medians to chance).
    constexpr int kRounds = 11;
    Series plainRuns, tillRuns, screenRuns;
    for (int round = 0; round < kRounds; ++round) {
        plainRuns.add(runProgram(plainProgram, {}));
        tillRuns.add(runRole({QStringLiteral("--app"), url}, withSession));
        screenRuns.add(runRole({QStringLiteral("--screen"), url}));
        if (!plainRuns.ok || !tillRuns.ok || !screenRuns.ok)
            break;
    }
    server.kill();
    server.waitForFinished(5000);

    // A fresh large demo for every service: its tables and vouchers are used up by one.
    Series loopRuns;
    for (int i = 0; i < 3 && loopRuns.ok; ++i) {
        QTemporaryDir paper;
        QProcess demoServer;
        demoServer.setProgram(QCoreApplication::applicationFilePath());
        demoServer.setArguments({QStringLiteral("--serve-demo"), paper.path()});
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
    const QString role = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (role == QLatin1String("--serve"))
        return serve(argc, argv);
    if (role == QLatin1String("--serve-demo"))
        return serveDemo(argc, argv);
    return figures(argc, argv);
}
