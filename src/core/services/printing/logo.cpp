/*
 * Gets a logo by address and turns it into a grey image narrow enough for the paper.
 * loadAndPrepareLogoImage answers from the cache when it can and otherwise starts fetchAndPrepare
 * through the shared loads. fetchAndPrepare stores its result in that same cache, but only after
 * every step has succeeded. Each failure there ends in a log line and an empty result, so a
 * missing logo leaves no entry behind.
 */
#include "core/services/printing/logo.h"

#include "core/error/exceptions.h"
#include "core/network/api_client.h"
#include "core/network/backend_image.h"
#include "core/network/plain_http.h"
#include "core/platform/platform.h"
#include "core/utils/async.h"
#include "core/utils/log.h"
#include "core/utils/image_bytes.h"

#include <QHash>

#include <QPainter>

namespace vpos::printing {

namespace {

const char* const kComponent = "PrinterService";

constexpr qsizetype kKeptLogos = 8;

// The two members cover successive stages of an address: loads while it is being fetched, prepared
// once the image is finished.
struct LogoCache {
    QHash<QString, QImage> prepared;   // by address, for the run
    SharedLoads<std::optional<QImage>> loads;
};

LogoCache& logoCache() { return platform::caches().get<LogoCache>(); }

// Declared ahead because loadAndPrepareLogoImage passes it on before its body appears. The address
// is taken by value so that the coroutine owns it across its suspensions.
QCoro::Task<std::optional<QImage>> fetchAndPrepare(QString url);

}  // namespace

QImage prepareLogo(const QImage& source)
{
    if (source.isNull())
        return {};
    QImage flat(source.size(), QImage::Format_RGB32);
    // A new QImage has undefined pixels, so the white must be laid down before drawing; it is what
    // shows through transparent areas.
    flat.fill(Qt::white);
    {
        // The inner block ends the painter before the image is scaled and replaced, since a paint
        // device must not be changed while it is being painted on.
        QPainter painter(&flat);
        painter.drawImage(0, 0, source);
    }
    // Logos are only ever shrunk: 768 x 200 becomes 384 x 100, while one 200 wide keeps its size.
    if (flat.width() > kMaxLogoWidth)
        flat = flat.scaledToWidth(kMaxLogoWidth, Qt::SmoothTransformation);
    return flat.convertToFormat(QImage::Format_Grayscale8);
}

QCoro::Task<std::optional<QImage>> loadAndPrepareLogoImage(QString url)
{
    // The image is copied out at once, so no iterator into the cache is held across a suspension,
    // during which another load could change it.
    if (const auto it = logoCache().prepared.constFind(url); it != logoCache().prepared.constEnd())
        co_return *it;
    co_return co_await logoCache().loads.run(url, &fetchAndPrepare);
}

namespace {

QCoro::Task<std::optional<QImage>> fetchAndPrepare(QString url)
{
    try {
        QImage decoded;
        // "dev" is a keyword rather than an address and has to be caught before the URL check,
        // which would reject it for its missing scheme.
        if (url == QLatin1String("dev")) {
            log(kComponent, QStringLiteral("Loading logo from local asset (DEV mode)"));
            if (!decoded.load(QString::fromLatin1(kBundledLogoPath))) {
                log(kComponent, QStringLiteral("❌ Failed to load local asset: ") + QString::fromLatin1(kBundledLogoPath)
                                    + QStringLiteral(" not found or unreadable"));
                co_return std::nullopt;
            }
        } else {
            log(kComponent, QStringLiteral("Loading logo from URL: ") + url);
            const QUrl parsed(url, QUrl::StrictMode);
            if (!parsed.isValid() || (parsed.scheme() != QLatin1String("http") && parsed.scheme() != QLatin1String("https"))) {
                log(kComponent, QStringLiteral("Error loading/processing logo: invalid URL ") + url);
                co_return std::nullopt;
            }
            // The access token only for the back end's own address (the
            // company logo is one of its routes), and a limit: a receipt never
            // waits long for its decoration.
            const HeaderList headers = isOnConfiguredServer(url) ? ApiClient::authHeaders() : HeaderList();
            const PlainResponse response = co_await PlainHttp::get(parsed, headers, kLogoDownloadLimit);
            // Any status other than 200 counts as a failure, even other success codes such as 204.
            if (response.statusCode != 200) {
                log(kComponent, QStringLiteral("Failed to load logo: HTTP ") + QString::number(response.statusCode));
                co_return std::nullopt;
            }
            decoded = decodeImage(response.body);
            // prepareLogo passes a null image through, so without this check an undecodable answer
            // would be cached as a finished logo.
            if (decoded.isNull()) {
                log(kComponent, QStringLiteral("Failed to decode logo image"));
                co_return std::nullopt;
            }
        }
        QImage prepared = prepareLogo(decoded);
        log(kComponent, QStringLiteral("Logo prepared: %1x%2").arg(prepared.width()).arg(prepared.height()));
        auto& kept = logoCache().prepared;
        // Clearing comes before the insert, so the new logo survives: with 8 kept, a ninth address
        // leaves just itself in the cache.
        if (kept.size() >= kKeptLogos)
            kept.clear();   // a few addresses at most in a run; never a growing heap
        kept.insert(url, prepared);
        co_return prepared;
    } catch (const std::exception& e) {
        log(kComponent, QStringLiteral("Error loading/processing logo: ") + errorText(e));
        co_return std::nullopt;
    }
}

}  // namespace

}  // namespace vpos::printing
