#include "core/services/invoice_pdf_print_service.h"

#include "core/error/exceptions.h"
#include "core/utils/log.h"

#include <QMarginsF>
#include <QPageSize>
#include <QUrl>

namespace vpos {

namespace {
constexpr LogCategory lcInvoicePdf("InvoicePdfPrintService");
}  // namespace

InvoicePdfPrintService::InvoicePdfPrintService(std::shared_ptr<ApiClient> apiClient,
                                               std::shared_ptr<platform::PdfPrintDialog> dialog)
    : m_apiClient(std::move(apiClient))
    , m_dialog(std::move(dialog))
{
}

QPageLayout InvoicePdfPrintService::a4Layout()
{
    // 2 cm = 56.69 points on every side.
    const qreal margin = 20.0 / 25.4 * 72.0;
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(margin, margin, margin, margin),
                       QPageLayout::Point);
}

QString InvoicePdfPrintService::pdfPath(const QString& invoiceNumber)
{
    return QStringLiteral("/api/invoice/") + QString::fromLatin1(QUrl::toPercentEncoding(invoiceNumber)) +
           QStringLiteral("/pdf");
}

QCoro::Task<bool> InvoicePdfPrintService::printInvoice(QString invoiceNumber)
{
    const QString number = invoiceNumber.trimmed();
    if (number.isEmpty() || number == QLatin1String("N/A"))
        throw ServiceException(QStringLiteral("Keine Rechnungsnummer vorhanden"));
    // Held here: the dialog may outlast the caller's service object.
    const std::shared_ptr<ApiClient> client = m_apiClient;
    const std::shared_ptr<platform::PdfPrintDialog> dialog = m_dialog;

    const ApiResponse response = co_await client->get(pdfPath(number), {}, RequestOptions{.rawBytes = true});
    if (response.bytes.isEmpty())
        throw ServiceException(QStringLiteral("PDF konnte nicht geladen werden"));
    // A PDF starts with "%PDF-" (a few bytes of noise before it are allowed);
    // an HTML error page or anything else never reaches the printer.
    if (response.bytes.left(1024).indexOf("%PDF-") < 0) {
        lcInvoicePdf(QStringLiteral("❌ Answer for invoice ") + number + QStringLiteral(" is no PDF (") +
                     response.contentType + QStringLiteral(", %1 bytes)").arg(response.bytes.size()));
        throw ServiceException(QStringLiteral("Die Rechnung ist kein PDF-Dokument"));
    }
    // Named first: GCC 12 destroys a temporary passed straight into a coroutine twice.
    platform::PdfPrintJob job{.pdf = response.bytes,
                              .documentName = QStringLiteral("Rechnung-") + number + QStringLiteral(".pdf"),
                              .pageLayout = a4Layout()};
    co_return co_await dialog->print(std::move(job));
}

}  // namespace vpos
