#pragma once
// Prints the back end's A4 invoice: downloads its PDF and hands it to the
// system print dialog, as it is.
//
//   InvoicePdfPrintService service(container.read(apiClientProvider), container.read(pdfPrintDialogProvider));
//   co_await service.printInvoice(invoiceNumber);   // throws ServiceException or ApiError
#include "core/network/api_client.h"
#include "core/platform/pdf_print_dialog.h"

#include <QPageLayout>
#include <QString>

#include <QCoroTask>

#include <memory>

namespace vpos {

class InvoicePdfPrintService {
public:
    InvoicePdfPrintService(std::shared_ptr<ApiClient> apiClient, std::shared_ptr<platform::PdfPrintDialog> dialog);

    // Completes when the dialog is closed: true when printed, false when the
    // user cancelled the dialog. Fails with
    // ServiceException "Keine Rechnungsnummer vorhanden" for an empty number
    // or "N/A" (before any request), "PDF konnte nicht geladen werden" for an
    // empty answer, and "Die Rechnung ist kein PDF-Dokument" for an answer
    // that is not a PDF (an error page); the client's errors pass unchanged.
    QCoro::Task<bool> printInvoice(QString invoiceNumber);

    // A4 portrait with 2 cm margins.
    static QPageLayout a4Layout();
    // "/api/invoice/<number, one encoded path segment>/pdf"
    static QString pdfPath(const QString& invoiceNumber);

private:
    std::shared_ptr<ApiClient> m_apiClient;
    std::shared_ptr<platform::PdfPrintDialog> m_dialog;
};

}  // namespace vpos
