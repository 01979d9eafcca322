#include "core/config/api_config.h"
#include "core/error/exceptions.h"
#include "core/json/read_off_thread.h"
#include "core/network/backend_image.h"
#include "core/platform/heap.h"

#include "await.h"
#include "fake_backend.h"
#include "test_platform.h"

#include <QBuffer>
#include <QImage>
#include <QScopeGuard>
#include <QSemaphore>
#include <QtTest>
#include "test_main.h"

using namespace vpos;
using namespace vpos::test;

namespace {
QByteArray pngOf(QSize size, QColor color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QString failureText(QCoro::Task<QImage>&& task)
{
    std::optional<ServiceException> storage;
    const auto* e = as<ServiceException>(failureOf(std::move(task)), storage);
    return e ? e->message() : QStringLiteral("<no ServiceException>");
}
}  // namespace

class BackendImageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        m_platform = std::make_unique<TestPlatform>();
        m_backend = std::make_unique<FakeBackend>();
        ApiConfig::setConfiguredAddress(m_backend->baseUrl());
        clearBackendImageCache();
    }
    void cleanup()
    {
        m_backend.reset();
        m_platform.reset();
        ApiConfig::setConfiguredAddress(std::nullopt);
        clearBackendImageCache();
    }

    void ownServerGetsTheTokenAndTheImageIsKept()
    {
        m_backend->route("GET", "/api/pos/hero-image/image", Response::text(pngOf({40, 20}, Qt::red), 200, "image/png"));
        const QString url = m_backend->baseUrl() + QStringLiteral("/api/pos/hero-image/image");
        const QImage image = await(loadBackendImage(url));
        QCOMPARE(image.size(), QSize(40, 20));
        const auto asked = m_backend->requestsTo(QStringLiteral("/api/pos/hero-image/image"));
        QCOMPARE(asked.size(), size_t(1));
        QVERIFY(asked.front().authorized);

        // Built again, the page gets the image without a second request.
        QVERIFY(cachedBackendImage(url));
        QCOMPARE(await(loadBackendImage(url)).size(), QSize(40, 20));
        QCOMPARE(m_backend->requestsTo(QStringLiteral("/api/pos/hero-image/image")).size(), size_t(1));
    }

    // Pages built at once (the sign-in pages after every change of sign-in)
    // share one download, also when the page that started it is gone; each
    // gets the whole image.
    void pagesAskingAtOnceShareOneDownload()
    {
        Response slow = Response::text(pngOf({30, 10}, Qt::green), 200, "image/png");
        slow.delayMs = 200;
        m_backend->route("GET", "/api/pos/hero-image/image", slow);
        const QString url = m_backend->baseUrl() + QStringLiteral("/api/pos/hero-image/image");
        std::vector<QImage> images;
        {
            auto gone = loadBackendImage(url);   // a page that is thrown away while it waits
        }
        QObject page;
        for (int i = 0; i < 3; ++i)
            QCoro::connect(loadBackendImage(url), &page, [&images](const QImage& image) { images.push_back(image); });
        QVERIFY(QTest::qWaitFor([&] { return images.size() == 3; }, 5000));
        for (const QImage& image : images)
            QCOMPARE(image.size(), QSize(30, 10));
        QCOMPARE(m_backend->requestsTo(QStringLiteral("/api/pos/hero-image/image")).size(), size_t(1));
        QVERIFY(cachedBackendImage(url));
    }

    // The sign-in pages, built one after the other, show one decoding of the
    // picture; once no page holds it, the idle till lets the decoded form go.
    // The next page then has nothing at hand at once: the kept bytes are
    // decoded again, off the UI thread, without asking the server.
    void pagesShareOneDecodingWhileOneShowsIt()
    {
        m_backend->route("GET", "/api/pos/hero-image/image", Response::text(pngOf({40, 20}, Qt::red), 200, "image/png"));
        const QString url = m_backend->baseUrl() + QStringLiteral("/api/pos/hero-image/image");
        QImage loginPage = await(loadBackendImage(url));
        const qint64 decoding = loginPage.cacheKey();

        std::optional<QImage> branchPage = cachedBackendImage(url);
        QVERIFY(branchPage);
        QCOMPARE(branchPage->cacheKey(), decoding);
        platform::releaseFreedHeap();  // a page still shows it: kept
        QCOMPARE(cachedBackendImage(url)->cacheKey(), decoding);

        loginPage = QImage();
        branchPage.reset();
        platform::releaseFreedHeap();
        QVERIFY(!cachedBackendImage(url));  // no decoding on the spot
        // With the reader thread busy, the page's load waits for it.
        QSemaphore readerBusy;
        auto freeReader = qScopeGuard([&readerBusy] { readerBusy.release(); });  // also when a check fails
        json::readerPool()->start([&readerBusy] { readerBusy.acquire(); });
        auto loading = loadBackendImage(url);
        QTest::qWait(50);
        QVERIFY(!loading.isReady());
        freeReader.dismiss();
        readerBusy.release();
        const QImage staffPage = await(std::move(loading));
        QVERIFY(staffPage.cacheKey() != decoding);
        QCOMPARE(staffPage.size(), QSize(40, 20));
        QCOMPARE(staffPage.pixelColor(5, 5), QColor(Qt::red));
        QCOMPARE(cachedBackendImage(url)->cacheKey(), staffPage.cacheKey());
        QCOMPARE(m_backend->requestsTo(QStringLiteral("/api/pos/hero-image/image")).size(), size_t(1));
    }

    void anotherHostNeverSeesTheToken()
    {
        FakeBackend elsewhere;
        elsewhere.route("GET", "/hero.png", Response::text(pngOf({8, 8}, Qt::blue), 200, "image/png"), true);
        QCOMPARE(await(loadBackendImage(elsewhere.baseUrl() + QStringLiteral("/hero.png"))).size(), QSize(8, 8));
        const auto asked = elsewhere.requestsTo(QStringLiteral("/hero.png"));
        QCOMPARE(asked.size(), size_t(1));
        QVERIFY(asked.front().header("authorization").isEmpty());
    }

    void failuresAreReported()
    {
        m_backend->route("GET", "/missing", Response::error(404, QStringLiteral("not found")));
        m_backend->route("GET", "/not-an-image", Response::text("<html>oops</html>", 200, "text/html"));
        QCOMPARE(failureText(loadBackendImage(m_backend->baseUrl() + QStringLiteral("/missing"))),
                 QStringLiteral("Failed to load image: 404"));
        QVERIFY(failureText(loadBackendImage(m_backend->baseUrl() + QStringLiteral("/not-an-image"))).contains(QLatin1String("text/html")));
        QVERIFY(!cachedBackendImage(m_backend->baseUrl() + QStringLiteral("/not-an-image")));
        // Nothing listens: the connection failure reaches the caller.
        QVERIFY(failureOf(loadBackendImage(closedPortAddress() + QStringLiteral("/hero.png"))));
    }

private:
    std::unique_ptr<TestPlatform> m_platform;
    std::unique_ptr<FakeBackend> m_backend;
};

VPOS_TEST_MAIN(BackendImageTest)
#include "test_backend_image.moc"
