// The cash drawer pulse on a network printer and through the drawer facade,
// and the A4 invoice: its PDF fetched from the (fake) back end and handed to a
// recording print dialog.
#include "core/network/api_client.h"
#include "core/network/api_error.h"
#include "core/error/exceptions.h"
#include "core/services/invoice_pdf_print_service.h"
#include "core/services/printer_service.h"
#include "core/services/printing/printer_transport.h"
#include "core/services/unified_printer_service.h"
#include "core/services/usb_printer_service.h"

#include "await.h"
#include "backend_fixture.h"
#include "fake_printer.h"

#include <QCoroTask>
#include <QPageSize>
#include <QtTest>
#include "test_main.h"

using namespace vpos;
using namespace vpos::test;

namespace {

// Just enough text to begin and end like a PDF; the tests compare it byte for byte and nothing
// renders it. The rows with a bad invoice number carry it too, so that the number alone can be the
// cause of their failure.
const QByteArray kPdf = "%PDF-1.4\n1 0 obj\n<< /Type /Catalog >>\nendobj\ntrailer\n<< /Root 1 0 R >>\n%%EOF\n";

}  // namespace

// Each slot works on its own BackendFixture, which brings the routed back end, the platform with
// its raw spooler, and the captured log. The drawer tests call openCashDrawer and then judge three
// things: the result, the bytes that arrived at the fake printer or in the spooler, and the exact
// log line. The invoice tests route an answer, let InvoicePdfPrintService fetch it through a real
// ApiClient, and count both the requests and the jobs the dialog recorded. Log texts are matched
// literally, so a changed wording or symbol breaks these tests.
class CashDrawerAndInvoiceTest : public QObject {
    Q_OBJECT

    std::unique_ptr<BackendFixture> f;

private Q_SLOTS:
    // QtTest calls this before each test function and again for each data row, so no row sees
    // requests, jobs or log lines of the row before.
    void init()
    {
        f = std::make_unique<BackendFixture>();
        f->platform.useRealClock();   // a queue's job waits 100 ms before it removes its file
        // The memory of recent failures does not belong to the fixture, so a new fixture does not
        // empty it. Left in place, a failure noted by one test could make a later one skip its
        // printer.
        printing::PrinterAvailability::clear();
    }
    // Runs after a failed check as well, because QVERIFY and QCOMPARE only return from the test
    // function.
    void cleanup() { f.reset(); }

    void thePulseReachesTheNetworkPrinterForEachPin_data()
    {
        QTest::addColumn<int>("pin");
        QTest::addColumn<QByteArray>("bytes");
        // The length is given because the third byte is zero: without it QByteArray would stop
        // there and keep only the first two bytes.
        QTest::newRow("pin 2") << 0 << QByteArray("\x1B\x70\x00\x19\xFA", 5);
        QTest::newRow("pin 5") << 1 << QByteArray("\x1B\x70\x01\x19\xFA", 5);
        // The argument is an index, not a pin number: 0 selects pin 2, while 7 gives the same
        // third byte, 01, as 1 does.
        QTest::newRow("any other value is pin 5") << 7 << QByteArray("\x1B\x70\x01\x19\xFA", 5);
    }
    void thePulseReachesTheNetworkPrinterForEachPin()
    {
        QFETCH(int, pin);
        QFETCH(QByteArray, bytes);
        FakeNetworkPrinter printer;
        QVERIFY(printer.isReady());
        UnifiedPrinterService drawer;
        // The fake chooses where it listens, so address and port are read from it after isReady
        // instead of being fixed here.
        drawer.initNetworkPrinter(printer.address(), printer.port());
        QVERIFY(await(drawer.openCashDrawer(pin)));
        // A true result speaks for the sending side only. The job must have arrived at the fake
        // before lastJob is read.
        QVERIFY(printer.waitForJobs(1));
        QCOMPARE(printer.lastJob(), bytes);   // alone: no ESC @ in front
        // The log repeats the argument as passed, so the last row expects "Pin 7" although the
        // bytes are those of pin 5.
        QVERIFY(f->logged(QStringLiteral("[PrinterService] Kassenlade: ✅ geöffnet (Pin %1)").arg(pin)));
    }

    // Two calls on one service: the first fails at the refused connection and leaves a note of the
    // failure, the second is turned away by that note.
    void aPrinterThatRefusesFailsAndIsSkippedRightAfter()
    {
        FakeNetworkPrinter printer(FakeNetworkPrinter::Mode::refuse);
        const PrinterService service(printer.address(), printer.port());
        QVERIFY(!await(service.openCashDrawer(0)));
        QVERIFY(f->logged(QStringLiteral("[PrinterService] Kassenlade: ❌ Fehler (Pin 0)")));
        // Emptied between the calls so that the skip line can only come from the second one.
        f->logLines.clear();
        QVERIFY(!await(service.openCashDrawer(0)));
        QVERIFY(f->logged(QStringLiteral("[PrinterService] ⚠️ Skipping print - recent failure cached")));
    }

    void theFacadeChoosesItsPath()
    {
        // No network printer set up.
        {
            UnifiedPrinterService drawer;
            // Without any init call the facade takes the network path, as the log line shows, and
            // fails there for want of an address.
            QVERIFY(!await(drawer.openCashDrawer(0)));
            QVERIFY(f->logged(QStringLiteral("[UnifiedPrinter] openCashDrawer: kein Netzwerk-Drucker konfiguriert.")));
        }
        // The Windows queue, not connected: nothing is spooled.
        auto usb = std::make_shared<UsbPrinterService>();
        {
            UnifiedPrinterService drawer;
            drawer.initUsbPrinter(usb);
            // Handing over the USB service switches the type at once, even though no queue is
            // connected yet.
            QCOMPARE(drawer.connectionType(), PrinterConnectionType::usb);
            QVERIFY(!await(drawer.openCashDrawer(1)));
            QVERIFY(f->logged(QStringLiteral("[UnifiedPrinter] openCashDrawer: kein USB-Drucker verbunden.")));
            QVERIFY(f->platform.rawSpooler().jobs.empty());
        }
        // Connected: the pulse goes to the queue as a RAW job.
        QVERIFY(await(usb->connectToPrinter({.name = QStringLiteral("Kasse 'Theke'"), .portName = QStringLiteral("USB001")})));
        {
            UnifiedPrinterService drawer;
            drawer.initUsbPrinter(usb);
            QVERIFY(await(drawer.openCashDrawer(1)));
            // Exactly one job also confirms that the unconnected attempt left nothing behind.
            QCOMPARE(f->platform.rawSpooler().jobs.size(), size_t(1));
            const auto& job = f->platform.rawSpooler().jobs.front();
            QCOMPARE(job.printerName, std::u16string(u"Kasse 'Theke'"));
            QCOMPARE(QByteArray(reinterpret_cast<const char*>(job.bytes.data()), qsizetype(job.bytes.size())),
                     QByteArray("\x1B\x70\x01\x19\xFA", 5));
        }
        // Bluetooth and Sunmi have no drawer kick.
        for (const auto& [type, line] : {std::pair{PrinterConnectionType::bluetooth,
                                                   QStringLiteral("openCashDrawer: Bluetooth-Drucker unterstützt keinen Drawer-Kick.")},
                                         std::pair{PrinterConnectionType::sunmi,
                                                   QStringLiteral("openCashDrawer: Sunmi-Drucker unterstützt keinen Drawer-Kick.")}}) {
            UnifiedPrinterService drawer;
            // Setting the type alone is enough: the refusal depends on the type, and no printer of
            // that kind has to be set up.
            drawer.setConnectionType(type);
            QVERIFY(!await(drawer.openCashDrawer(0)));
            QVERIFY(f->logged(QStringLiteral("[UnifiedPrinter] ") + line));
        }
    }

    void theInvoicePdfGoesToTheDialog()
    {
        backend::Response pdf;
        pdf.body = kPdf;
        pdf.contentType = "application/pdf";
        // The wildcard answers whatever number is asked for, so the exact path is checked
        // separately through pdfPath.
        f->backend.route("GET", QStringLiteral("/api/invoice/*"), pdf);
        auto dialog = std::make_shared<platform::RecordingPdfPrintDialog>();
        InvoicePdfPrintService service(std::make_shared<ApiClient>(), dialog);
        // The outer blanks are trimmed and the inner one stays: the number becomes "RE/2025 7",
        // which the document name below shows.
        await(service.printInvoice(QStringLiteral("  RE/2025 7 ")));
        // One path segment: the slash and blank are encoded, the name keeps them.
        const auto requests = f->backend.requests();
        QCOMPARE(requests.size(), size_t(1));
        // A bare slash would split the number into two path segments, so it has to travel as %2F.
        QCOMPARE(InvoicePdfPrintService::pdfPath(QStringLiteral("RE/2025 7")), QStringLiteral("/api/invoice/RE%2F2025%207/pdf"));
        QCOMPARE(dialog->jobs.size(), size_t(1));
        const platform::PdfPrintJob& job = dialog->jobs.front();
        QCOMPARE(job.documentName, QStringLiteral("Rechnung-RE/2025 7.pdf"));
        QCOMPARE(job.pdf, kPdf);
        QCOMPARE(job.pageLayout.pageSize().id(), QPageSize::A4);
        QCOMPARE(job.pageLayout.orientation(), QPageLayout::Portrait);
        // Margins are floating-point millimetres. Times ten and rounded, 20 mm becomes 200, and
        // tiny conversion differences do not matter.
        QCOMPARE(qRound(job.pageLayout.margins(QPageLayout::Millimeter).left() * 10), 200);
        QCOMPARE(qRound(job.pageLayout.margins(QPageLayout::Millimeter).bottom() * 10), 200);
    }

    // The request count tells where each row stops: 0 means the number was refused before the back
    // end was asked, 1 means the answer was refused after it.
    void theInvoiceFailsBeforeTheDialog_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QString>("message");   // ServiceException text; empty: the client's error
        QTest::addColumn<int>("requests");
        QTest::newRow("no number") << "  " << 200 << kPdf << QByteArray("application/pdf")
                                   << "Keine Rechnungsnummer vorhanden" << 0;
        // The blanks around N/A show that the number is trimmed before it is compared with this
        // placeholder.
        QTest::newRow("N/A") << " N/A " << 200 << kPdf << QByteArray("application/pdf")
                             << "Keine Rechnungsnummer vorhanden" << 0;
        QTest::newRow("empty answer") << "1001" << 200 << QByteArray() << QByteArray("application/pdf")
                                      << "PDF konnte nicht geladen werden" << 1;
        // Status 200 alone does not make an answer printable: an HTML page sent as a success must
        // still be refused.
        QTest::newRow("an error page") << "1001" << 200 << QByteArray("<html><body>Wartung</body></html>")
                                       << QByteArray("text/html") << "Die Rechnung ist kein PDF-Dokument" << 1;
        // Here the HTTP status is the failure, so an ApiError with 404 is expected and the message
        // column stays empty.
        QTest::newRow("not found") << "1001" << 404 << QByteArray("{\"error\":\"Rechnung nicht gefunden\"}")
                                   << QByteArray("application/json") << QString() << 1;
    }
    void theInvoiceFailsBeforeTheDialog()
    {
        QFETCH(QString, number);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        QFETCH(QString, message);
        QFETCH(int, requests);
        backend::Response answer;
        answer.status = status;
        answer.body = body;
        answer.contentType = contentType;
        f->backend.route("GET", QStringLiteral("/api/invoice/*"), answer);
        auto dialog = std::make_shared<platform::RecordingPdfPrintDialog>();
        InvoicePdfPrintService service(std::make_shared<ApiClient>(), dialog);
        const std::exception_ptr failure = failureOf(service.printInvoice(number));
        // Without this check a call that succeeded would pass a null pointer to rethrow_exception,
        // which is undefined behaviour.
        QVERIFY(failure);
        try {
            std::rethrow_exception(failure);
        } catch (const ServiceException& e) {
            // In the 404 row the expected text is empty, so a ServiceException carrying any text
            // fails here.
            QCOMPARE(e.message(), message);
        } catch (const ApiError& e) {
            QVERIFY2(message.isEmpty(), "the client's error where a refusal was expected");
            QCOMPARE(e.statusCode(), status);
        }
        QCOMPARE(int(f->backend.requests().size()), requests);
        // Holds for each row: whatever the cause, the dialog gets no job.
        QVERIFY(dialog->jobs.empty());
    }
};

// The class with Q_OBJECT lives in a .cpp, so the .moc included below supplies its meta-object
// code; without it the test would not link.
VPOS_TEST_MAIN(CashDrawerAndInvoiceTest)
#include "test_cash_drawer_and_invoice.moc"
