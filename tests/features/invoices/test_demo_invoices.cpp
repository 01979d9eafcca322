// The demo back end recognises supplier invoices: the till's own service
// uploads pages, and the fake clock walks the recognition from "uploaded"
// to "awaiting-confirmation" with lines and tax lines that add up; a page
// that is no image ends in "rejected"; a rescan starts again.
#include "demo_backend.h"

#include "core/config/api_config.h"
#include "core/network/api_client.h"
#include "core/network/api_error.h"
#include "features/invoices/services/invoice_service.h"

#include "await.h"
#include "fake_backend.h"
#include "task_probe.h"
#include "test_platform.h"

#include <QtTest>
#include "test_main.h"

using namespace vpos;
using namespace vpos::test;
using namespace std::chrono_literals;

namespace {
// Uploads invoice pages to the demo back end and follows their recognition without waiting in real
// time. Back end and till read the same fake clock, so moving it on both advances the recognition
// and ends the pauses of the running poll. pollToTheEnd() does this in small steps while the poll
// runs beside it, and the tests then judge the final invoice. init() must create the platform
// first, because the back end asks its clock.
const QByteArray kPng("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
// The lengths are given because the bytes contain zeros, at which a plain C string would end.
// These few leading bytes are enough for a page to pass as an image.
const QByteArray kJpeg("\xff\xd8\xff\xe0\0\x10JFIF", 10);
}  // namespace

class DemoInvoicesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestPlatform> m_platform;
    // Members are destroyed from the last to the first: service, back end, platform, the order
    // cleanup() follows too.
    std::unique_ptr<demo::DemoBackend> m_demo;
    std::shared_ptr<InvoiceService> m_service;

    // Polls to the end, moving the fake clock on while it waits.
    Invoice pollToTheEnd(const QString& id, QStringList* seen = nullptr)
    {
        // Started but not awaited: awaiting it here would block, since nobody would move the clock
        // during its pauses.
        auto poll = startTask(m_service->pollInvoiceUntilReady(id));
        // At most 60 steps of 500 ms, which is 30 seconds on the fake clock but about two in real
        // time.
        for (int i = 0; i < 60 && !poll->done; ++i) {
            // Runs the event loop for a moment so that answers under way can land before the clock
            // moves.
            QTest::qWait(30);
            if (seen) {
                // A separate request, so the statuses are seen independently of the poll. Only a
                // change is noted: a status met in several rounds appears once in the list.
                const Invoice now = await(m_service->getInvoice(id));
                if (seen->isEmpty() || seen->last() != now.status.toString())
                    seen->append(now.status.toString());
            }
            // The step must stay shorter than a recognition stage, or a status would be skipped
            // and be missing from the list.
            m_platform->clock().advance(500ms);
        }
        // Gives the last answer real time to land; the clock stands still from here on.
        if (!QTest::qWaitFor([&] { return poll->done; }, 3000))
            throw std::runtime_error("the poll did not end");
        // An error of the poll reaches the test as if it had been awaited directly.
        if (poll->error)
            std::rethrow_exception(poll->error);
        return *poll->value;
    }

private Q_SLOTS:
    void init()
    {
        m_platform = std::make_unique<TestPlatform>();
        demo::DemoOptions options;
        // Asks for the clock on every call, so the back end sees each advance at once.
        options.now = [] { return platform::clock().now(); };
        m_demo = std::make_unique<demo::DemoBackend>(testAccessToken().toLatin1(), options);
        QVERIFY(m_demo->listen());
        ApiConfig::setConfiguredAddress(m_demo->baseUrl());
        m_service = std::make_shared<InvoiceService>(std::make_shared<ApiClient>());
    }
    void cleanup()
    {
        m_service.reset();
        m_demo.reset();
        m_platform.reset();
        ApiConfig::setConfiguredAddress(std::nullopt);
    }

    void uploadedPagesAreRecognisedOverAFewSeconds()
    {
        const QString id = await(m_service->uploadInvoice(
            QStringLiteral("wien"), {{kPng, QStringLiteral("seite-1.png")}, {kJpeg, QStringLiteral("seite-2.jpg")}},
            QStringLiteral("Anna Berger")));
        QVERIFY(id.startsWith(QStringLiteral("/invoice/")));
        QStringList seen;
        const Invoice invoice = pollToTheEnd(id, &seen);
        // All stages in their order, with none skipped and none repeated.
        QCOMPARE(seen, (QStringList{"InvoiceStatus.uploaded", "InvoiceStatus.scanning", "InvoiceStatus.extracted",
                                    "InvoiceStatus.awaitingConfirmation"}));
        QCOMPARE(int(invoice.status), int(InvoiceStatus::awaitingConfirmation));
        QCOMPARE(invoice.uploadedBy, QStringLiteral("Anna Berger"));
        QCOMPARE(invoice.imageResourceIds.size(), 2);
        QVERIFY(invoice.supplier && invoice.suggestedAccount && invoice.scanDurationMs);
        QCOMPARE(invoice.positions.size(), size_t(5));

        // Lines, tax lines and totals agree to the cent.
        qint64 lines = 0;
        // Each amount is rounded to cents before adding, so 12.60 counts as exactly 1260 and no
        // binary remainder builds up.
        for (const InvoicePosition& p : invoice.positions)
            lines += std::llround(p.lineTotalNet * 100);
        qint64 net = 0;
        qint64 tax = 0;
        for (const InvoiceTaxLine& t : invoice.taxLines) {
            net += std::llround(t.net * 100);
            tax += std::llround(t.tax * 100);
        }
        // With at least two rates, the sums below also prove that the lines were split correctly
        // between them.
        QVERIFY(invoice.taxLines.size() >= 2);
        QCOMPARE(net, lines);
        QCOMPARE(std::llround(*invoice.totalNet * 100), lines);
        // Gross is the net of the lines plus the tax of all tax lines.
        QCOMPARE(std::llround(*invoice.totalGross * 100), lines + tax);
        QVERIFY(std::any_of(invoice.positions.begin(), invoice.positions.end(),
                            [](const InvoicePosition& p) { return p.suggestedWarehouseId.has_value(); }));

        // A rescan starts the recognition again on the stored pages.
        await(m_service->rescanInvoice(id));
        // The clock hasn't moved since the rescan. Without this check the next poll could succeed
        // at once on the old result.
        QVERIFY(await(m_service->getInvoice(id)).status.isPending());
        QCOMPARE(int(pollToTheEnd(id).status), int(InvoiceStatus::awaitingConfirmation));
    }

    void aPageThatIsNoImageIsRejected()
    {
        // The branch is given as a full path here and as a bare id in the first test; both are
        // accepted.
        const QString id = await(m_service->uploadInvoice(
            QStringLiteral("/branch/wien"), {{kPng, QStringLiteral("seite-1.png")}, {"Notizen zur Lieferung", QStringLiteral("notizen.txt")}},
            QStringLiteral("Anna Berger")));
        const Invoice invoice = pollToTheEnd(id);
        QCOMPARE(int(invoice.status), int(InvoiceStatus::rejected));
        // Pages are counted from 1 and named with their file, so the user knows which one to
        // replace.
        QCOMPARE(invoice.rejectedReason, std::optional<QString>(QStringLiteral("Seite 2 (notizen.txt) ist kein Bild")));
        // One bad page rejects the whole invoice: the good first page yields no lines either.
        QVERIFY(invoice.positions.empty());
    }

    void badUploadsAndUnknownInvoices()
    {
        std::optional<ApiError> api;
        // as() puts the caught error into `api` if it has that type, so the status is read only
        // after this check.
        QVERIFY(as(failureOf(m_service->uploadInvoice(QStringLiteral("atlantis"), {{kPng, QStringLiteral("a.png")}},
                                                      QStringLiteral("Anna"))),
                   api));
        QCOMPARE(api->statusCode(), 404);
        ApiClient client;
        // Uses the bare client, because the service would always send the upload's fields. An
        // empty body is a bad request, 400, unlike the unknown branch and invoice, which are 404.
        QVERIFY(as(failureOf(client.post(QStringLiteral("/api/ravik/invoices/upload"), json::object())), api));
        QCOMPARE(api->statusCode(), 400);
        QVERIFY(as(failureOf(m_service->getInvoice(QStringLiteral("ravik-999"))), api));
        QCOMPARE(api->statusCode(), 404);
    }
};

VPOS_TEST_MAIN(DemoInvoicesTest)
#include "test_demo_invoices.moc"
