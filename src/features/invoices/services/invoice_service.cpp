/*
 * Sends supplier invoice pages, fetches and rescans through a shared ApiClient and checks the
 * answers to uploads and fetches before a value is returned. Upload labels each page with a
 * content type found from its bytes and yields the new id; fetch, poll and rescan then take such
 * an id. The poll is a loop around the single fetch with a timer pause between rounds, so the
 * fetch's exceptions end it too. Ids and pages are taken by value because the coroutines go on
 * using them after a suspension; the service must likewise outlive a running task.
 */
#include "features/invoices/services/invoice_service.h"

#include "core/platform/platform.h"
#include "core/utils/log.h"

#include <QPointer>
#include <QUrl>

#include <QCoroSignal>

#include <stdexcept>

namespace vpos {

namespace {

constexpr LogCategory lcInvoices("InvoiceService");

QString requestPath(const QString& invoiceId)
{
    // Percent encoding turns a "/" in the id into "%2F", so the id stays one path segment. The
    // encoded form is pure ASCII, which makes the Latin-1 conversion lossless.
    return QStringLiteral("/api/ravik/invoices/") + QString::fromLatin1(QUrl::toPercentEncoding(invoiceShortId(invoiceId)));
}

// The answer's JSON for an error text, cut short.
QString answerText(const json::Value& answer) { return logExcerpt(answer.toJsonText(), 200); }

// Compares bytes 8 to 11, the major brand that follows "ftyp". Shorter input gives a shorter
// slice, which matches no four-letter brand.
bool hasBrand(const QByteArray& bytes, std::initializer_list<const char*> brands)
{
    const QByteArray brand = bytes.mid(8, 4);
    for (const char* b : brands)
        if (brand == b)
            return true;
    return false;
}

// Waits `interval` on the platform clock; ends early when the guarded waiter
// goes away.
QCoro::Task<> pause(std::chrono::milliseconds interval, QPointer<const QObject> waiter, bool bound)
{
    std::unique_ptr<platform::Timer, platform::LaterDeleter> timer(platform::clock().createTimer(nullptr));
    timer->setSingleShot(true);
    timer->setObjectName(QLatin1StringView(InvoiceService::kPollPauseTimer));
    if (bound) {
        // A waiter already gone means no waiting at all; the poll loop notices the empty guard
        // itself and throws.
        if (!waiter)
            co_return;
        // The timer is also the connection's context object, so the connection ends when the timer
        // is deleted.
        platform::Timer* t = timer.get();
        // Queued: the poll goes on after the waiter's destruction, not inside it.
        QObject::connect(
            waiter.data(), &QObject::destroyed, t,
            [t] {
                // Stopping first keeps the interval from firing a second time; the emitted timeout
                // then resumes the coroutine waiting below.
                t->stop();
                Q_EMIT t->timeout();
            },
            Qt::QueuedConnection);
    }
    timer->start(interval);
    co_await qCoro(timer.get(), &platform::Timer::timeout);
}

}  // namespace

// Builds the text from the parameter because m_duration is not yet initialised while the base
// class is constructed. Id A1 with 90 s reads "invoice A1 still pending after 90s".
InvoicePollTimeout::InvoicePollTimeout(const QString& invoiceId, std::chrono::seconds duration)
    : TimeoutException(QStringLiteral("invoice ") + invoiceId + QStringLiteral(" still pending after ") +
                       QString::number(duration.count()) + QStringLiteral("s")),
      m_duration(duration)
{
}

QByteArray invoicePageContentType(const QString& fileName, const QByteArray& bytes)
{
    // Content outranks the name: a PNG saved as "scan.webp" is still sent as image/png.
    if (bytes.startsWith("\x89PNG\r\n\x1a\n"))
        return "image/png";
    if (bytes.startsWith("\xff\xd8\xff"))
        return "image/jpeg";
    // RIFF is a container shared with other formats such as WAV; bytes 4 to 7 hold a length, so
    // the actual format is read at offset 8.
    if (bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP")
        return "image/webp";
    // The first four bytes are the box length, so the "ftyp" mark starts at offset 4. A brand in
    // neither list falls through to the file name.
    if (bytes.mid(4, 4) == "ftyp") {
        if (hasBrand(bytes, {"heic", "heix", "heim", "heis", "hevc", "hevx"}))
            return "image/heic";
        if (hasBrand(bytes, {"mif1", "msf1", "heif"}))
            return "image/heif";
    }
    const QString name = fileName.toLower();
    if (name.endsWith(QLatin1StringView(".png")))
        return "image/png";
    if (name.endsWith(QLatin1StringView(".webp")))
        return "image/webp";
    if (name.endsWith(QLatin1StringView(".heic")))
        return "image/heic";
    if (name.endsWith(QLatin1StringView(".heif")))
        return "image/heif";
    return "image/jpeg";
}

QCoro::Task<QString> InvoiceService::uploadInvoice(QString branchId, std::vector<UploadPage> pages, QString uploadedBy) const
{
    // These throws happen inside a coroutine, so they surface where the task is awaited and not at
    // the call.
    if (pages.empty())
        throw std::invalid_argument("uploadInvoice requires at least 1 page");
    if (pages.size() > size_t(kMaxPages))
        throw std::invalid_argument("uploadInvoice supports max 8 pages");

    MultipartForm form;
    form.addField(QStringLiteral("branchId"), branchId);
    form.addField(QStringLiteral("uploadedBy"), uploadedBy);
    for (UploadPage& page : pages) {
        // The type must be found before the next statement moves the bytes out of the page.
        const QByteArray type = invoicePageContentType(page.fileName, page.bytes);
        form.addFile(QStringLiteral("file"), page.fileName, type, std::move(page.bytes));
    }
    const ApiResponse response = co_await m_client->post(QStringLiteral("/api/ravik/invoices/upload"), std::move(form));

    if (!response.data.isObject())
        throw json::FormatError::withMessage(QStringLiteral("InvoiceUpload"), QString(),
                                             QStringLiteral("Unerwartete Antwort auf den Upload: ") + answerText(response.data));
    // Missing, not a string and empty are all refused, so a returned id has at least one
    // character.
    const std::optional<json::Value> id = response.data.find("invoiceId");
    if (!id || !id->isString() || id->stringView().empty())
        throw json::FormatError::withMessage(QStringLiteral("InvoiceUpload"), QStringLiteral("invoiceId"),
                                             QStringLiteral("Die Antwort auf den Upload enthält keine invoiceId"));
    co_return id->toString();
}

QCoro::Task<Invoice> InvoiceService::getInvoice(QString invoiceId) const
{
    const ApiResponse response = co_await m_client->get(requestPath(invoiceId));
    if (!response.data.isObject())
        throw json::FormatError::withMessage(QStringLiteral("InvoiceDetail"), QString(),
                                             QStringLiteral("Unerwartete Antwort auf den Abruf der Rechnung: ") +
                                                 answerText(response.data));
    const std::optional<json::Value> invoice = response.data.find("invoice");
    if (!invoice || !invoice->isObject())
        throw json::FormatError::withMessage(QStringLiteral("InvoiceDetail"), QStringLiteral("invoice"),
                                             QStringLiteral("Die Antwort auf den Abruf enthält kein \"invoice\""));
    // Invoice::fromJson sees just the inner object, so the outer key is handed to within() before
    // the error goes on.
    try {
        co_return Invoice::fromJson(*invoice);
    } catch (const json::FormatError& e) {
        throw e.within(QStringLiteral("invoice"));
    }
}

QCoro::Task<Invoice> InvoiceService::pollInvoiceUntilReady(QString invoiceId, const QObject* waiter) const
{
    // A null guard alone could mean "no waiter was given" or "the waiter was destroyed"; this flag
    // keeps the two apart.
    const bool bound = waiter != nullptr;
    const QPointer<const QObject> guard(waiter);
    // Fixed before the first fetch, so the time spent in requests counts towards the limit as well
    // as the pauses.
    const QDateTime deadline = platform::clock().now().addSecs(kPollLimit.count());
    while (true) {
        if (bound && !guard)
            throw InvoicePollAbandoned();
        Invoice invoice = co_await getInvoice(invoiceId);
        if (!invoice.status.isPending())
            co_return invoice;
        // Tested after a pending answer, so a result that settles late is still returned. The
        // comparison is strict: with instant answers the fetch at 90 s is followed by one more at
        // 92 s, and that one throws.
        if (platform::clock().now() > deadline) {
            lcInvoices(QStringLiteral("⏱ ") + invoiceId + QStringLiteral(" still pending after %1 s").arg(kPollLimit.count()));
            throw InvoicePollTimeout(invoiceId, kPollLimit);
        }
        co_await pause(kPollInterval, guard, bound);
    }
}

QCoro::Task<> InvoiceService::rescanInvoice(QString invoiceId) const
{
    co_await m_client->post(requestPath(invoiceId) + QStringLiteral("/rescan"));
}

const state::Provider<std::shared_ptr<InvoiceService>> invoiceServiceProvider(
    [](state::Ref& ref) { return std::make_shared<InvoiceService>(ref.watch(apiClientProvider)); }, "invoiceServiceProvider");

}  // namespace vpos
