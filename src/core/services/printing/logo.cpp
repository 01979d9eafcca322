#include "core/services/printing/logo.h"

#include "core/error/exceptions.h"
#include "core/network/api_client.h"
#include "core/network/plain_http.h"
#include "core/utils/log.h"

#include <QPainter>

namespace vpos::printing {

namespace {

const char* const kComponent = "PrinterService";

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
            // The back end's headers (the company logo is one of its routes),
            // and a limit: a receipt never waits long for its decoration.
            const PlainResponse response = co_await PlainHttp::get(parsed, ApiClient::authHeaders(), kLogoDownloadLimit);
            if (response.statusCode != 200) {
                log(kComponent, QStringLiteral("Failed to load logo: HTTP ") + QString::number(response.statusCode));
                co_return std::nullopt;
            }
            decoded = QImage::fromData(response.body);
            if (decoded.isNull()) {
                log(kComponent, QStringLiteral("Failed to decode logo image"));
                co_return std::nullopt;
            }
        }
        QImage prepared = prepareLogo(decoded);
        log(kComponent, QStringLiteral("Logo prepared: %1x%2").arg(prepared.width()).arg(prepared.height()));
        co_return prepared;
    } catch (const std::exception& e) {
        log(kComponent, QStringLiteral("Error loading/processing logo: ") + errorText(e));
        co_return std::nullopt;
    }
}

}  // namespace vpos::printing
