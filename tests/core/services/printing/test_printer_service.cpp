// PrinterService end to end: the logo from the (fake) back end, the layout,
// and the bytes arriving at a (fake) network printer.
#include "core/config/api_config.h"
#include "core/services/printer_service.h"
#include "core/services/printing/layouts.h"
#include "core/services/printing/printer_transport.h"
#include "core/utils/log.h"

#include "escpos_decoder.h"
#include "fake_backend.h"
#include "fake_printer.h"
#include "test_platform.h"

#include <QBuffer>
#include <QCoroTask>
#include <QtTest>
#include "test_main.h"

using namespace vpos;
using namespace vpos::printing;
using namespace vpos::test;
using namespace std::chrono_literals;

namespace {

// Runs the event loop until the task is done, so this thread's sockets and timers go on working
// meanwhile. A test that has to act while a job is running uses QCoro::connect instead, because
// this call does not return before the end.
template <class T>
T await(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

// Builds the logo in memory, so no image file is needed. The fill is required: a new QImage has
// uninitialised pixels.
QByteArray pngOf(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::black);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

std::vector<ReceiptItem> items()
{
    return {ReceiptItem{.productName = QStringLiteral("Tafelspitz"), .quantity = 1, .unitPrice = 24.5, .totalPrice = 24.5,
                        .taxRate = 0.1}};
}

// A fixed time keeps tickets equal from run to run. It is independent of the platform's fake
// clock, which the tests move on their own.
const QDateTime kNoon(QDate(2025, 3, 5), QTime(12, 0), Qt::LocalTime);

// Hands on printReceipt's task without being a coroutine itself. The temporaries built here,
// items() among them, end when this function returns, so a print still waiting for its logo must
// have its own copies.
QCoro::Task<bool> printSample(const PrinterService& printer, ReceiptOptions options)
{
    // The tax of 2.23 fits the 10 % rate of the item: 24.50 − 24.50 / 1.1 = 2.227, rounded to
    // 2.23. It is passed in ready-made, and the receipt test looks for it as "€ 2,23".
    return printer.printReceipt(QStringLiteral("Hauptplatz 3"), QStringLiteral("8010 Graz"), QStringLiteral("Café Mohr"),
                                std::nullopt, std::nullopt, 24.5, 2.23, 24.5, QStringLiteral("B-77"), items(),
                                QStringLiteral("Karte"), QStringLiteral("Lena"), QStringLiteral("12"), kNoon, std::move(options));
}

}  // namespace

class PrinterServiceTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestPlatform> m_platform;
    QStringList m_log;

    bool logged(const QString& line) const { return m_log.contains(line); }
    // For lines whose end differs between systems or runs, such as the text of a socket error;
    // logged() needs the complete line.
    int loggedStartingWith(const QString& prefix) const
    {
        return int(std::count_if(m_log.begin(), m_log.end(), [&](const QString& l) { return l.startsWith(prefix); }));
    }

private Q_SLOTS:
    void init()
    {
        m_platform = std::make_unique<TestPlatform>();
        // The failure memory outlives a test and goes by address. The fake printers share one by
        // default, so a refusal in one test would make the next one skip its print.
        PrinterAvailability::clear();
        m_log.clear();
        setLogSink([this](const QString& line) { m_log << line; });
    }
    void cleanup()
    {
        // The sink holds `this`. It is removed first, so a line logged during the teardown cannot
        // reach the test object any more.
        setLogSink(nullptr);
        m_platform.reset();
        // The configured address is global state and would otherwise decide in the next test which
        // logo address counts as the back end's.
        ApiConfig::setConfiguredAddress(std::nullopt);
    }

    void receiptWithLogoAndSignatureReachesThePrinter()
    {
        FakeBackend backend;
        // Wider than the print area on purpose, so that the picture has to be scaled: 500 dots
        // become 384, and the height follows with 120 × 384 / 500 = 92.16, cut to 92.
        backend.route("GET", "/api/pos/company-logo", Response{.status = 200, .body = pngOf(500, 120), .contentType = "image/png"});
        FakeNetworkPrinter printer;
        const PrinterService service(printer.address(), printer.port());
        const QString logoUrl = backend.baseUrl() + "/api/pos/company-logo";
        // Makes the logo address one of the back end's own, which is the condition for sending the
        // token that `authorized` checks.
        ApiConfig::setConfiguredAddress(backend.baseUrl());

        QVERIFY(await(printSample(service, {.logoUrl = logoUrl, .qrCodeData = QStringLiteral("_R1-AT1_sig")})));
        QVERIFY(printer.waitForJobs(1));

        QCOMPARE(backend.requests().size(), std::size_t(1));
        QVERIFY(backend.requests().front().authorized);
        const PrintedDocument doc = decodeEscPos(printer.lastJob());
        QVERIFY(doc.errors.isEmpty());
        QCOMPARE(doc.rasters.size(), std::size_t(1));
        // One bit per dot: 384 dots / 8 = 48 bytes in a row.
        QCOMPARE(doc.rasters.front().widthBytes, 48);
        QCOMPARE(doc.rasters.front().height, 92);
        QCOMPARE(doc.qrCodes.size(), std::size_t(1));
        QCOMPARE(doc.qrCodes.front().data, QByteArray("_R1-AT1_sig"));
        QVERIFY(doc.texts().contains("MwSt 10%:                                 € 2,23"));
        // With a logo above it the name prints in normal size. logoProblemsOnlyLeaveTheLogoOut()
        // checks the other case, the large name.
        QVERIFY(!doc.lineStartingWith("Café Mohr")->isDouble());
        QVERIFY(doc.endsWithCut());

        // The first line announces the job, not an open connection: the printer is contacted after
        // the logo has been settled, as logoThatDoesNotArriveIsLeftOutAfterFiveSeconds() shows.
        QCOMPARE(m_log.mid(0, 3), (QStringList{"[PrinterService] Connecting to printer at " + printer.address() + ":" + QString::number(printer.port()),
                                               "[PrinterService] Loading logo from URL: " + logoUrl,
                                               "[PrinterService] Logo prepared: 384x92"}));
        QCOMPARE(m_log.last(), QStringLiteral("[PrinterService] ✅ Receipt printed successfully"));
    }

    // The token is the back end's: a logo elsewhere is a plain GET.
    void logoElsewhereIsFetchedWithoutTheToken()
    {
        FakeBackend server, elsewhere;
        elsewhere.route("GET", "/logo.png", Response{.status = 200, .body = pngOf(50, 20), .contentType = "image/png"}, true);
        // Only `server` is configured, so `elsewhere` counts as a foreign host although both run
        // on this machine.
        ApiConfig::setConfiguredAddress(server.baseUrl());
        FakeNetworkPrinter printer;
        // The temporary service lives until the end of the whole expression, and so until await()
        // has returned.
        QVERIFY(await(printSample(PrinterService(printer.address(), printer.port()), {.logoUrl = elsewhere.baseUrl() + "/logo.png"})));
        QCOMPARE(elsewhere.requests().size(), std::size_t(1));
        QVERIFY(elsewhere.requests().front().header("authorization").isEmpty());
        QVERIFY(printer.waitForJobs(1));
        QCOMPARE(decodeEscPos(printer.lastJob()).rasters.size(), std::size_t(1));
    }

    // One download per address and run, also for receipts printed at once; a
    // logo that failed is asked for again with the next receipt.
    void logoIsFetchedOncePerAddress()
    {
        FakeBackend backend;
        // The 200 ms keep the first download open while the other receipts ask for the same logo.
        // Without them the test could pass on a finished download alone and say nothing about a
        // shared running one.
        backend.route("GET", "/api/pos/company-logo",
                      Response{.status = 200, .body = pngOf(60, 20), .contentType = "image/png", .delayMs = 200});
        backend.route("GET", "/missing.png", Response::error(404, QStringLiteral("nicht da")));
        ApiConfig::setConfiguredAddress(backend.baseUrl());
        FakeNetworkPrinter printer;
        const PrinterService service(printer.address(), printer.port());
        const QString logoUrl = backend.baseUrl() + "/api/pos/company-logo";

        // An empty optional means still running, which a plain bool could not tell from a failed
        // print. The vector has its full size from the start because the callbacks keep references
        // to its elements.
        std::vector<std::optional<bool>> results(3);
        for (auto& result : results)
            QCoro::connect(printSample(service, {.logoUrl = logoUrl}), this, [&result](bool printed) { result = printed; });
        QVERIFY(QTest::qWaitFor([&] { return std::all_of(results.begin(), results.end(), [](const auto& r) { return r.has_value(); }); },
                                10000));
        QVERIFY(await(printSample(service, {.logoUrl = logoUrl})));
        // Three receipts printed at once and one afterwards make 4 jobs, with one request for the
        // logo between them.
        QVERIFY(printer.waitForJobs(4));
        for (const QByteArray& job : printer.jobs())
            QVERIFY2(decodeEscPos(job).rasters.size() == 1, qPrintable(m_log.join(u'\n')));
        QCOMPARE(backend.requestsTo(QStringLiteral("/api/pos/company-logo")).size(), std::size_t(1));

        // Both receipts print in spite of the 404, and both ask again: 2 requests, so a failure is
        // not kept as a result.
        for (int i = 0; i < 2; ++i)
            QVERIFY(await(printSample(service, {.logoUrl = backend.baseUrl() + "/missing.png"})));
        QCOMPARE(backend.requestsTo(QStringLiteral("/missing.png")).size(), std::size_t(2));
    }

    // Status 0 marks rows for which no route is set up; there `path` is a keyword that the test
    // replaces with an address of its own. The log texts are beginnings, since the rest depends on
    // the system or the port.
    void logoProblemsOnlyLeaveTheLogoOut_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("logLine");
        QTest::newRow("404") << "/api/pos/company-logo" << 404 << QByteArray("{}") << "[PrinterService] Failed to load logo: HTTP 404";
        QTest::newRow("not an image") << "/api/pos/company-logo" << 200 << QByteArray("<html>kein Bild</html>")
                                      << "[PrinterService] Failed to decode logo image";
        QTest::newRow("no such server") << "unreachable" << 0 << QByteArray() << "[PrinterService] Error loading/processing logo: SocketException: ";
        QTest::newRow("not http") << "ftp" << 0 << QByteArray() << "[PrinterService] Error loading/processing logo: invalid URL ";
    }
    void logoProblemsOnlyLeaveTheLogoOut()
    {
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, logLine);
        FakeBackend backend;
        ApiConfig::setConfiguredAddress(backend.baseUrl());
        QString url = backend.baseUrl() + path;
        if (status)
            backend.route("GET", path, Response{.status = status, .body = body});
        if (path == QLatin1String("unreachable")) {
            // Borrowed for its port, on which connections are refused. The object is gone after
            // this block, and the address still leads to no listener.
            FakeNetworkPrinter closed(FakeNetworkPrinter::Mode::refuse);
            url = QStringLiteral("http://127.0.0.1:%1/logo.png").arg(closed.port());
        }
        if (path == QLatin1String("ftp"))
            url = QStringLiteral("ftp://127.0.0.1/logo.png");
        FakeNetworkPrinter printer;
        QVERIFY(await(printSample(PrinterService(printer.address(), printer.port()), {.logoUrl = url})));
        QVERIFY(printer.waitForJobs(1));
        const PrintedDocument doc = decodeEscPos(printer.lastJob());
        QVERIFY(doc.rasters.empty());
        QVERIFY(doc.lineStartingWith("Café Mohr")->isDouble());   // no logo: the name prints large
        // Exactly one line, so the problem is reported once per receipt and not again by a later
        // step.
        QCOMPARE(loggedStartingWith(logLine), 1);
    }

    void logoThatDoesNotArriveIsLeftOutAfterFiveSeconds()
    {
        FakeBackend backend;
        ApiConfig::setConfiguredAddress(backend.baseUrl());
        backend.route("GET", "/api/pos/company-logo", Response{.never = true});
        FakeNetworkPrinter printer;
        const PrinterService service(printer.address(), printer.port());
        std::optional<bool> result;
        QCoro::connect(printSample(service, {.logoUrl = backend.baseUrl() + "/api/pos/company-logo"}), this,
                       [&](bool printed) { result = printed; });
        // The request must have arrived before the clock moves, otherwise the time could pass
        // before the limit has started to run.
        QVERIFY(QTest::qWaitFor([&] { return !backend.requests().empty(); }, 5000));
        // 4900 ms and later 100 ms add up to exactly 5 s, which pins the limit from both sides.
        m_platform->clock().advance(4900ms);
        // Real time for the event loop, so a job that gave up too early would have the chance to
        // show itself before the check.
        QTest::qWait(100);
        QVERIFY(!result);
        // The printer is not kept waiting for the logo: no connection is opened until the download
        // has ended or been given up.
        QCOMPARE(printer.connectionCount(), 0);
        m_platform->clock().advance(100ms);
        QVERIFY(QTest::qWaitFor([&] { return result.has_value(); }, 5000));
        QVERIFY(*result);
        QVERIFY(printer.waitForJobs(1));
        QVERIFY(decodeEscPos(printer.lastJob()).rasters.empty());
        QVERIFY(logged("[PrinterService] Error loading/processing logo: TimeoutException: Zeitüberschreitung nach 5 s"));
    }

    void devLogoComesWithTheTill()
    {
        QVERIFY2(QFile::exists(QStringLiteral(":/assets/bon-logo.png")), "the bundled receipt logo");
        FakeNetworkPrinter printer;
        // "dev" is no address but a keyword for the bundled picture; there is no back end in this
        // test that could deliver one.
        QVERIFY(await(printSample(PrinterService(printer.address(), printer.port()), {.logoUrl = QStringLiteral("dev")})));
        QVERIFY(printer.waitForJobs(1));
        const PrintedDocument doc = decodeEscPos(printer.lastJob());
        QCOMPARE(doc.rasters.size(), std::size_t(1));
        QVERIFY(doc.rasters.front().widthBytes <= 48);
        QVERIFY(logged("[PrinterService] Loading logo from local asset (DEV mode)"));
        // Mostly paper, some ink: a logo, not a black or an empty block.
        const QByteArray& data = doc.rasters.front().data;
        int dots = 0;
        // std::popcount takes unsigned types only, and char may be signed, hence the cast.
        for (const char b : data)
            dots += std::popcount(static_cast<unsigned char>(b));
        // Bounds of a twentieth and a half of the dots. A block of 48 bytes by 92 rows, for
        // example, has 4416 bytes or 35328 dots and would need more than 1766 and fewer than 17664
        // black ones.
        QVERIFY(dots > data.size() * 8 / 20);
        QVERIFY(dots < data.size() * 8 / 2);
    }

    void failedReceiptThenTheNextJobIsSkipped()
    {
        FakeNetworkPrinter printer(FakeNetworkPrinter::Mode::refuse);
        const PrinterService service(printer.address(), printer.port(), PrinterModel::tmM20II);
        QVERIFY(!await(printSample(service, {})));
        QCOMPARE(m_log.last(), QStringLiteral("[PrinterService] ❌ Failed to print receipt"));
        // Cleared so that the comparison below covers the whole second job: two lines, and none
        // about a connection.
        m_log.clear();
        // Still inside the time for which a failure is remembered, so the second job returns false
        // without being tried.
        m_platform->clock().advance(5s);
        QVERIFY(!await(service.printKitchenReceipt(items(), "Lena", "12", kNoon, "KÜCHE")));
        QCOMPARE(m_log, (QStringList{"[PrinterService] Printing kitchen/bar receipt: KÜCHE",
                                     "[PrinterService] ⚠️ Skipping print - recent failure cached"}));
    }

    void ticketsAndReportsAreSentAsLaidOut()
    {
        FakeNetworkPrinter printer;
        const PrinterService service(printer.address(), printer.port(), PrinterModel::genericEscpos);
        QVERIFY(await(service.printKitchenReceipt(items(), "Lena", "12", kNoon, "THEKE", {.showTableName = false})));
        QVERIFY(printer.waitForJobs(1));
        // Builds the same ticket directly with the service's own profile. Equal bytes mean that
        // the service adds nothing and loses nothing on the way.
        QCOMPARE(printer.lastJob(), layout::buildKitchenTicket(items(), "Lena", "12", kNoon, "THEKE", {.showTableName = false},
                                                               service.profile()));

        QVERIFY(await(service.printClosingReceipt(QStringLiteral("Graz"), {}, QStringLiteral("kein Datum"), std::nullopt, {}, {},
                                                  {{20.0, 4.0}}, QStringLiteral("ZWISCHENABSCHLUSS"), std::nullopt,
                                                  {.revenue = 24.0, .tax = 4.0, .orderCount = 1})));
        // The fake counts its jobs from the start, so the report is number 2 after the ticket.
        QVERIFY(printer.waitForJobs(2));
        const PrintedDocument report = decodeEscPos(printer.lastJob());
        QCOMPARE(report.lines.front().text, QStringLiteral("ZWISCHENABSCHLUSS"));
        // An unreadable business date prints today's date from the till's clock.
        QCOMPARE(report.lineStartingWith("Datum:")->text, "Datum: " + escpos::formatDate(m_platform->clock().now()));
        // Label, blanks and amount fill the line of the chosen model, here 42 characters where the
        // default model has 48.
        QCOMPARE(report.lineStartingWith("MwSt 20%:")->text.size(), 42);
    }

    // A bad start of the period is an error, unlike the bad business date above, which is replaced
    // by today. The layout fails before a connection is opened, so the address gets no failure
    // mark and the next job is not skipped.
    void unreadablePeriodFailsTheReportWithoutConnecting()
    {
        FakeNetworkPrinter printer;
        const PrinterService service(printer.address(), printer.port());
        QVERIFY(!await(service.printClosingReceipt(std::nullopt, {}, QStringLiteral("2025-03-05"), QStringLiteral("05.03.2025"), {},
                                                   {}, {}, QStringLiteral("TAGESABSCHLUSS"), QStringLiteral("2025-03-06"), {})));
        QCOMPARE(loggedStartingWith("[PrinterService] ❌ Closing receipt error: "), 1);
        // Gives a connection that should not exist time to arrive before it is counted.
        QTest::qWait(50);
        QCOMPARE(printer.connectionCount(), 0);
        QVERIFY(PrinterAvailability::shouldAttemptPrint(printer.address()));   // not the printer's fault
    }

    void serviceMayGoAwayWhileItsJobRuns()
    {
        FakeNetworkPrinter printer;
        auto service = std::make_unique<PrinterService>(printer.address(), printer.port());
        // The task is already started when the service is destroyed in the next line. It must
        // therefore own what it still needs, such as the address, the port and the laid-out
        // ticket, and not reach back into the service.
        QCoro::Task<bool> job = service->printKitchenReceipt(items(), "Lena", "12", kNoon, "KÜCHE");
        service.reset();
        QVERIFY(await(std::move(job)));
        QVERIFY(printer.waitForJobs(1));
        QCOMPARE(decodeEscPos(printer.lastJob()).lines.front().text, QStringLiteral("Tisch: 12"));
    }

    // Nothing is sent here, so the addresses need not exist. The ruler follows the model's line
    // width: 48 dashes by default, 42 for the model in the last check.
    void serviceDefaults()
    {
        const PrinterService service(QStringLiteral("192.168.1.20"), 9100);
        QCOMPARE(service.printerModel(), PrinterModel::tmM30);
        QCOMPARE(service.profile().charsPerLine, 48);
        QCOMPARE(service.hr(), QString(48, QLatin1Char('-')));
        QCOMPARE(PrinterService(QStringLiteral("x"), 1, PrinterModel::tmT88VII).hr().size(), 42);
    }
};

VPOS_TEST_MAIN(PrinterServiceTest)
#include "test_printer_service.moc"
