#include "core/services/printing/logo.h"

#include "core/platform/platform.h"
#include "core/utils/async.h"
#include "core/utils/log.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>

#include <QCoroSignal>

#include <memory>

namespace vpos::printing {

namespace {

const char* const kComponent = "PrinterService";

struct LogoDownload {
    std::optional<QByteArray> bytes;   // set on status 200
    int status = 0;                    // HTTP status, 0 when no answer came
    QString error;                     // why there are no bytes
};

// One GET with the back end's headers, bounded by kLogoDownloadLimit on the
// platform clock. Kept apart so that the shared HTTP client can take over.
QCoro::Task<LogoDownload> downloadLogo(QUrl url)
{
    std::unique_ptr<QNetworkAccessManager, platform::LaterDeleter> manager(new QNetworkAccessManager);
    QNetworkRequest request(url);
    request.setRawHeader("Content-Type", "application/json");
    request.setRawHeader("Accept", "application/json");
    if (const auto token = platform::accessToken().token())
        request.setRawHeader("Authorization", "Bearer " + token->toLatin1());
    QNetworkReply* reply = manager->get(request);

    LogoDownload result;
    // The answer or the limit on the platform clock, whichever comes first.
    detail::RaceSignal wake;
    std::unique_ptr<platform::Timer, platform::LaterDeleter> limit(platform::clock().createTimer(nullptr));
    limit->setSingleShot(true);
    QObject::connect(limit.get(), &platform::Timer::timeout, &wake, &detail::RaceSignal::settled);
    QObject::connect(reply, &QNetworkReply::finished, &wake, &detail::RaceSignal::settled);
    limit->start(kLogoDownloadLimit);
    if (!reply->isFinished())
        co_await qCoro(&wake, &detail::RaceSignal::settled);
    limit->stop();
    if (!reply->isFinished()) {
        QObject::disconnect(reply, nullptr, &wake, nullptr);
        reply->abort();
        result.error = QStringLiteral("no answer within %1 s").arg(kLogoDownloadLimit.count() / 1000);
        co_return result;
    }
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (result.status == 200)
        result.bytes = reply->readAll();
    else if (result.status == 0)
        result.error = reply->errorString();
    co_return result;
}

}  // namespace

QImage prepareLogo(const QImage& source)
{
    if (source.isNull())
        return {};
    QImage flat(source.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    {
        QPainter painter(&flat);
        painter.drawImage(0, 0, source);
    }
    if (flat.width() > kMaxLogoWidth)
        flat = flat.scaledToWidth(kMaxLogoWidth, Qt::SmoothTransformation);
    return flat.convertToFormat(QImage::Format_Grayscale8);
}

QCoro::Task<std::optional<QImage>> loadAndPrepareLogoImage(QString url)
{
    try {
        QImage decoded;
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
            const LogoDownload download = co_await downloadLogo(parsed);
            if (!download.bytes) {
                if (download.status != 0)
                    log(kComponent, QStringLiteral("Failed to load logo: HTTP ") + QString::number(download.status));
                else
                    log(kComponent, QStringLiteral("Error loading/processing logo: ") + download.error);
                co_return std::nullopt;
            }
            decoded = QImage::fromData(*download.bytes);
            if (decoded.isNull()) {
                log(kComponent, QStringLiteral("Failed to decode logo image"));
                co_return std::nullopt;
            }
        }
        QImage prepared = prepareLogo(decoded);
        log(kComponent, QStringLiteral("Logo prepared: %1x%2").arg(prepared.width()).arg(prepared.height()));
        co_return prepared;
    } catch (const std::exception& e) {
        log(kComponent, QStringLiteral("Error loading/processing logo: ") + QString::fromUtf8(e.what()));
        co_return std::nullopt;
    }
}

}  // namespace vpos::printing
