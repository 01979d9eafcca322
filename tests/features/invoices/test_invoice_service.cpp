// The recognition service's client against the fake back end: the upload's
// form as the back end reads it, the answers it refuses, the fetch, the poll
// on the fake clock, and the rescan.
#include "features/invoices/services/invoice_service.h"

#include "core/config/api_config.h"
#include "core/network/api_error.h"

#include "await.h"
#include "fake_backend.h"
#include "form_data.h"
#include "task_probe.h"
#include "test_platform.h"

#include "test_main.h"

#include <QtTest>

using namespace vpos;
using namespace vpos::test;
using namespace std::chrono_literals;

namespace {

const QByteArray kPng("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
const QByteArray kJpeg("\xff\xd8\xff\xe0\0\x10JFIF", 10);
const QByteArray kWebp("RIFF\x10\0\0\0WEBPVP8 ", 16);
const QByteArray kHeic("\0\0\0\x18" "ftypheic\0\0\0\0", 16);
const QByteArray kBitmap("BM\x36\0\0\0", 6);

Json invoiceAnswer(const char* status)
{
    return Json{{"invoice",
                 {{"id", "/invoice/abc"}, {"branchId", "/branch/wien"}, {"uploadedBy", "Anna"}, {"uploadedAt", "2026-03-14T11:00:00Z"},
                  {"status", status}}}};
}

}  // namespace

class InvoiceServiceTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestPlatform> m_platform;
    std::unique_ptr<FakeBackend> m_backend;
    std::shared_ptr<InvoiceService> m_service;

    // The statuses the fetch answers in turn; the last one stays.
    std::vector<const char*> m_statuses;
    size_t m_fetches = 0;

    void serveStatuses(std::vector<const char*> statuses)
    {
        m_statuses = std::move(statuses);
        m_fetches = 0;
        m_backend->route("GET", "/api/ravik/invoices/:id", [this](const Request&) {
            const char* status = m_statuses[qMin(m_fetches, m_statuses.size() - 1)];
            ++m_fetches;
            return Response::json(invoiceAnswer(status));
        });
    }
    size_t fetches() const { return m_backend->requestsTo(QStringLiteral("/api/ravik/invoices/abc")).size(); }
    // Moves the clock on and lets what fell due start.
    void advance(std::chrono::milliseconds by)
    {
        m_platform->clock().advance(by);
        QTest::qWait(20);
    }
    // Waits until the answer of the last fetch has landed and the poll waits
    // on the fake clock, then moves the clock on.
    void advancePoll(std::chrono::milliseconds by)
    {
        QVERIFY2(QTest::qWaitFor([&] { return m_platform->clock().isArmed(QString::fromLatin1(InvoiceService::kPollPauseTimer)); }, 3000),
                 "the poll's pause");
        advance(by);
    }
    void waitForFetches(size_t n)
    {
        QVERIFY2(QTest::qWaitFor([&] { return fetches() >= n; }, 3000), qPrintable(QStringLiteral("%1 fetches").arg(n)));
        QCOMPARE(fetches(), n);
    }

private Q_SLOTS:
    void init()
    {
        m_platform = std::make_unique<TestPlatform>();
        m_backend = std::make_unique<FakeBackend>();
        ApiConfig::setConfiguredAddress(m_backend->baseUrl());
        m_service = std::make_shared<InvoiceService>(std::make_shared<ApiClient>());
        m_backend->route("POST", "/api/ravik/invoices/upload", Response::json({{"invoiceId", "/invoice/abc"}}));
    }
    void cleanup()
    {
        m_service.reset();
        m_backend.reset();
        m_platform.reset();
        ApiConfig::setConfiguredAddress(std::nullopt);
    }

    // The form as the back end reads it: the two fields first, then one
    // "file" part per page in page order, with the page's own file name and
    // a content type that follows the bytes, else the name's ending.
    void uploadSendsTheFieldsThenOnePartPerPage()
    {
        const std::vector<UploadPage> pages{
            {kPng, QStringLiteral("scan.jpg")},            // PNG bytes under a JPEG name
            {kJpeg, QStringLiteral("SEITE.PNG")},          // and the other way round
            {kWebp, QStringLiteral("seite 3.webp")},
            {kHeic, QStringLiteral("IMG_0004.HEIC")},
            {QByteArray("????"), QStringLiteral("IMG_0005.PNG")},
            {QByteArray("????"), QStringLiteral("foto.heif")},
            {QByteArray("????"), QStringLiteral("scan.tiff")},
            {kBitmap, QStringLiteral("Lieferschein \"März\".bmp")},
        };
        const QString id = await(m_service->uploadInvoice(QStringLiteral("wien"), pages, QStringLiteral("Jürgen Weiß")));
        QCOMPARE(id, QStringLiteral("/invoice/abc"));

        const auto requests = m_backend->requestsTo(QStringLiteral("/api/ravik/invoices/upload"));
        QCOMPARE(requests.size(), size_t(1));
        const std::optional<std::vector<backend::FormPart>> form =
            backend::formParts(requests.front().header("content-type"), requests.front().body);
        QVERIFY(form);
        QCOMPARE(form->size(), size_t(10));
        QCOMPARE((*form)[0].name, QByteArray("branchId"));
        QVERIFY(!(*form)[0].isFile());
        QCOMPARE((*form)[0].bytes, QByteArray("wien"));
        QCOMPARE((*form)[1].name, QByteArray("uploadedBy"));
        QCOMPARE(QString::fromUtf8((*form)[1].bytes), QStringLiteral("Jürgen Weiß"));

        const std::vector<std::pair<QByteArray, QByteArray>> files{
            {"scan.jpg", "image/png"},     {"SEITE.PNG", "image/jpeg"},  {"seite 3.webp", "image/webp"},
            {"IMG_0004.HEIC", "image/heic"}, {"IMG_0005.PNG", "image/png"}, {"foto.heif", "image/heif"},
            {"scan.tiff", "image/jpeg"},   {"Lieferschein %22März%22.bmp", "image/jpeg"},
        };
        for (size_t i = 0; i < files.size(); ++i) {
            const backend::FormPart& part = (*form)[i + 2];
            QCOMPARE(part.name, QByteArray("file"));
            QCOMPARE(part.fileName, std::optional<QByteArray>(files[i].first));
            QCOMPARE(part.contentType, files[i].second);
            QCOMPARE(part.bytes, pages[i].bytes);
        }
    }

    void pageCountIsCheckedBeforeAnyRequest()
    {
        const UploadPage page{kJpeg, QStringLiteral("a.jpg")};
        for (size_t count : {size_t(0), size_t(9)}) {
            const std::exception_ptr error =
                failureOf(m_service->uploadInvoice(QStringLiteral("wien"), std::vector<UploadPage>(count, page), QStringLiteral("A")));
            std::optional<std::invalid_argument> refused;
            QVERIFY2(as(error, refused), qPrintable(QString::number(count)));
        }
        QVERIFY(m_backend->requests().empty());
    }

    void uploadAnswersWithoutAnIdAreRefused_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("key");
        QTest::newRow("empty id") << QByteArray(R"({"invoiceId": ""})") << QStringLiteral("invoiceId");
        QTest::newRow("number") << QByteArray(R"({"invoiceId": 42})") << QStringLiteral("invoiceId");
        QTest::newRow("missing") << QByteArray(R"({"id": "/invoice/abc"})") << QStringLiteral("invoiceId");
        QTest::newRow("list") << QByteArray(R"(["/invoice/abc"])") << QString();
    }
    void uploadAnswersWithoutAnIdAreRefused()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, key);
        m_backend->route("POST", "/api/ravik/invoices/upload", Response::text(answer, 200, "application/json"));
        const std::exception_ptr error = failureOf(
            m_service->uploadInvoice(QStringLiteral("wien"), {{kJpeg, QStringLiteral("a.jpg")}}, QStringLiteral("A")));
        std::optional<json::FormatError> format;
        QVERIFY(as(error, format));
        QCOMPARE(format->key(), key);
    }

    // Short and full ids fetch the same path; the answer must hold an
    // "invoice" object, read strictly.
    void fetchByShortOrFullId()
    {
        serveStatuses({"awaiting-confirmation"});
        QCOMPARE(int(await(m_service->getInvoice(QStringLiteral("/invoice/abc"))).status), int(InvoiceStatus::awaitingConfirmation));
        QCOMPARE(await(m_service->getInvoice(QStringLiteral("abc"))).id, QStringLiteral("/invoice/abc"));
        QCOMPARE(fetches(), size_t(2));

        // An id cannot leave its path segment.
        m_backend->route("GET", "/api/ravik/invoices/*", Response::error(404, "nicht gefunden"));
        (void)failureOf(m_service->getInvoice(QStringLiteral("a/../b?x=1")));
        QVERIFY(m_backend->requests().back().path.startsWith(QStringLiteral("/api/ravik/invoices/a")));
        QVERIFY(m_backend->requests().back().query.isEmpty());

        for (const QByteArray& answer : {QByteArray(R"({"data": {}})"), QByteArray(R"({"invoice": []})"), QByteArray("[1]")}) {
            m_backend->route("GET", "/api/ravik/invoices/:id", Response::text(answer, 200, "application/json"));
            std::optional<json::FormatError> format;
            QVERIFY2(as(failureOf(m_service->getInvoice(QStringLiteral("abc"))), format), answer.constData());
        }
        m_backend->route("GET", "/api/ravik/invoices/:id", Response::json({{"invoice", {{"id", "/invoice/abc"}}}}));
        std::optional<json::FormatError> format;
        QVERIFY(as(failureOf(m_service->getInvoice(QStringLiteral("abc"))), format));
        QCOMPARE(format->path(), QStringLiteral("invoice"));
    }

    // The first fetch at once, then one every 2 s until the status settles.
    void pollFetchesAtOnceThenEveryTwoSeconds()
    {
        serveStatuses({"uploaded", "scanning", "extracted", "awaiting-confirmation"});
        auto poll = startTask(m_service->pollInvoiceUntilReady(QStringLiteral("abc")));
        waitForFetches(1);
        advancePoll(1999ms);
        QCOMPARE(fetches(), size_t(1));
        advancePoll(1ms);
        waitForFetches(2);
        advancePoll(2s);
        waitForFetches(3);
        QVERIFY(!poll->done);
        advancePoll(2s);
        QTRY_VERIFY(poll->done);
        QVERIFY(!poll->error);
        QCOMPARE(int(poll->value->status), int(InvoiceStatus::awaitingConfirmation));
        QCOMPARE(fetches(), size_t(4));
    }

    // Settled at the first fetch: every status that is not pending, also
    // rejected and unknown ones, ends the poll at once.
    void settledStatusesEndThePollAtOnce()
    {
        for (const char* status : {"rejected", "Awaiting-Confirmation", "archived"}) {
            serveStatuses({status});
            m_backend->clearRequests();
            const Invoice invoice = await(m_service->pollInvoiceUntilReady(QStringLiteral("/invoice/abc")));
            QCOMPARE(invoice.status.isPending(), false);
            QCOMPARE(fetches(), size_t(1));
        }
    }

    // An invoice that stays "scanning": about every 2 s a fetch, and after
    // 90 s the time-out, naming the id as the caller gave it.
    void pollGivesUpAfterNinetySeconds()
    {
        serveStatuses({"scanning"});
        auto poll = startTask(m_service->pollInvoiceUntilReady(QStringLiteral("/invoice/abc")));
        waitForFetches(1);
        for (int step = 0; step < 45; ++step) {
            advancePoll(2s);
            waitForFetches(size_t(step) + 2);
        }
        QVERIFY(!poll->done);   // at 90 s exactly the deadline is not yet past
        advancePoll(2s);
        QTRY_VERIFY(poll->done);
        std::optional<InvoicePollTimeout> timeout;
        QVERIFY(as(poll->error, timeout));
        QCOMPARE(timeout->message(), QStringLiteral("invoice /invoice/abc still pending after 90s"));
        QVERIFY(timeout->duration() == 90s);
        QCOMPARE(fetches(), size_t(47));
    }

    void aFailingFetchEndsThePoll()
    {
        serveStatuses({"scanning"});
        auto poll = startTask(m_service->pollInvoiceUntilReady(QStringLiteral("abc")));
        waitForFetches(1);
        m_backend->route("GET", "/api/ravik/invoices/:id", Response::error(500, "kaputt"));
        advancePoll(2s);
        QTRY_VERIFY(poll->done);
        std::optional<ApiError> api;
        QVERIFY(as(poll->error, api));
        advance(10s);
        QCOMPARE(m_backend->requests().size(), size_t(2));
    }

    // When the waiter goes, the poll ends without waiting out its pause and
    // without a further request.
    void pollEndsWhenItsWaiterGoes()
    {
        serveStatuses({"scanning"});
        auto waiter = std::make_unique<QObject>();
        auto poll = startTask(m_service->pollInvoiceUntilReady(QStringLiteral("abc"), waiter.get()));
        waitForFetches(1);
        waiter.reset();
        QTRY_VERIFY(poll->done);
        std::optional<InvoicePollAbandoned> abandoned;
        QVERIFY(as(poll->error, abandoned));
        advance(10s);
        QCOMPARE(fetches(), size_t(1));
        QCOMPARE(m_platform->clock().activeTimerCount(), 0);
    }

    void rescanPostsWithoutABody()
    {
        m_backend->route("POST", "/api/ravik/invoices/:id/rescan", Response::empty(204));
        await(m_service->rescanInvoice(QStringLiteral("/invoice/abc")));
        const auto requests = m_backend->requestsTo(QStringLiteral("/api/ravik/invoices/abc/rescan"));
        QCOMPARE(requests.size(), size_t(1));
        QVERIFY(requests.front().body.isEmpty());

        m_backend->route("POST", "/api/ravik/invoices/:id/rescan", Response::error(409, "läuft schon"));
        std::optional<ApiError> api;
        QVERIFY(as(failureOf(m_service->rescanInvoice(QStringLiteral("abc"))), api));
    }
};

VPOS_TEST_MAIN(InvoiceServiceTest)
#include "test_invoice_service.moc"
