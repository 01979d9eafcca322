#include "core/network/backend_image.h"

#include "core/config/api_config.h"
#include "core/error/exceptions.h"
#include "core/json/read_off_thread.h"
#include "core/network/api_client.h"
#include "core/network/plain_http.h"
#include "core/platform/heap.h"
#include "core/platform/platform.h"
#include "core/utils/async.h"
#include "core/utils/image_bytes.h"

#include <QCache>
#include <QUrl>

namespace vpos {

namespace {
constexpr std::chrono::milliseconds kImageTimeout{30000};
constexpr int kCachedImages = 8;

// The images as the server sent them (PNG, JPEG): decoded, the hero image of
// the sign-in pages alone holds megabytes, and after sign-in nothing shows it
// until the next one. A page that shows a cached image has it decoded again
// on the reader thread, unless it is the one decoded last and a page still
// shows that.
struct ImageCache {
    QCache<QString, QByteArray> images{kCachedImages};
    // The picture last decoded, while a page still shows it: the sign-in
    // pages, built one after the other and again at every change of sign-in,
    // share one decoding (20 ms and more of the UI thread each). Once
    // nothing but this cache holds it, it goes when the till is idle.
    QString decodedUrl;
    QImage decoded;
    // Pages that ask for one picture at once (the sign-in pages are built
    // again on every change of sign-in) share one download.
    SharedLoads<QImage> loads;
};

ImageCache& imageCache() { return platform::caches().get<ImageCache>(); }
QCache<QString, QByteArray>& cache() { return imageCache().images; }

void forgetDecoded()
{
    ImageCache& c = imageCache();
    c.decoded = QImage();
    c.decodedUrl.clear();
}

void dropUnusedDecoded()
{
    if (imageCache().decoded.isDetached())
        forgetDecoded();
}

void keepDecoded(const QString& url, const QImage& image)
{
    platform::addReleaseStep(&dropUnusedDecoded);
    ImageCache& c = imageCache();
    c.decodedUrl = url;
    c.decoded = image;
}

// Decodes the picture on the reader thread: one of the window's size takes
// the UI thread 20 ms and more. (Named steps, no temporaries inside the await:
// GCC 12 destroys those twice.)
QCoro::Task<QImage> decodeOffThread(QByteArray bytes)
{
    auto decode = [bytes = std::move(bytes)] { return decodeImage(bytes); };
    auto decoding = json::runOffThread(std::move(decode));
    const QImage image = co_await std::move(decoding);
    co_return image;
}

QCoro::Task<QImage> download(QString url)
{
    HeaderList headers;
    if (isOnConfiguredServer(url))
        headers = ApiClient::authHeaders();
    const PlainResponse response = co_await PlainHttp::get(QUrl(url), headers, kImageTimeout);
    if (!response.isSuccess())
        throw ServiceException(QStringLiteral("Failed to load image: ") + QString::number(response.statusCode));
    auto decoding = decodeOffThread(response.body);
    const QImage image = co_await std::move(decoding);
    if (image.isNull())
        throw ServiceException(QStringLiteral("Die Antwort ist kein Bild (") +
                               (response.contentType.isEmpty() ? QStringLiteral("ohne Typ") : response.contentType) +
                               QStringLiteral(")"));
    cache().insert(url, new QByteArray(response.body));
    keepDecoded(url, image);
    co_return image;
}

// The picture from the kept bytes when the cache has them, else from the
// server.
QCoro::Task<QImage> obtain(QString url)
{
    if (const QByteArray* kept = cache().object(url)) {
        auto decoding = decodeOffThread(*kept);
        const QImage image = co_await std::move(decoding);
        if (!image.isNull()) {
            keepDecoded(url, image);
            co_return image;
        }
        cache().remove(url);  // decoded once, so only out of memory; asked for anew
    }
    auto downloading = download(url);
    const QImage image = co_await std::move(downloading);
    co_return image;
}
}  // namespace

bool isOnConfiguredServer(const QString& url)
{
    const QUrl target(url);
    const QUrl server(ApiConfig::baseUrl());
    if (!target.isValid() || !server.isValid() || target.host().isEmpty())
        return false;
    return target.scheme().compare(server.scheme(), Qt::CaseInsensitive) == 0 &&
           target.host().compare(server.host(), Qt::CaseInsensitive) == 0 &&
           target.port(target.scheme() == QLatin1String("https") ? 443 : 80) ==
               server.port(server.scheme() == QLatin1String("https") ? 443 : 80);
}

std::optional<QImage> cachedBackendImage(const QString& url)
{
    const ImageCache& c = imageCache();
    if (c.decodedUrl == url && !c.decoded.isNull() && c.images.contains(url))
        return c.decoded;
    return std::nullopt;
}

void clearBackendImageCache()
{
    cache().clear();
    forgetDecoded();
}

QCoro::Task<QImage> loadBackendImage(QString url)
{
    if (auto cached = cachedBackendImage(url))
        co_return *cached;
    auto loading = imageCache().loads.run(url, &obtain);
    const QImage image = co_await std::move(loading);
    co_return image;
}

}  // namespace vpos
