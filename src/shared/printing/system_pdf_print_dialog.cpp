#include "shared/printing/system_pdf_print_dialog.h"

#include "core/error/exceptions.h"
#include "core/utils/log.h"

#include <QApplication>
#include <QBuffer>
#include <QPainter>
#include <QPdfDocument>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>

#include <QCoroSignal>

namespace vpos {

namespace {
constexpr LogCategory lcPdfPrint("PdfPrintDialog");
}  // namespace

QCoro::Task<bool> SystemPdfPrintDialog::print(platform::PdfPrintJob job)
{
    auto document = std::make_unique<QPdfDocument>();
    QBuffer buffer(&job.pdf);
    buffer.open(QIODevice::ReadOnly);
    document->load(&buffer);
    while (document->status() == QPdfDocument::Status::Loading)
        co_await qCoro(document.get(), &QPdfDocument::statusChanged);
    if (document->status() != QPdfDocument::Status::Ready || document->pageCount() < 1) {
        lcPdfPrint(QStringLiteral("❌ ") + job.documentName + QStringLiteral(" cannot be read (status %1)")
                                               .arg(int(document->status())));
        throw ServiceException(QStringLiteral("PDF konnte nicht gelesen werden"));
    }

    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setDocName(job.documentName);
    printer->setPageLayout(job.pageLayout);
    // Window-modal and awaited: the event loop goes on while the dialog is open.
    QPointer<QPrintDialog> dialog = new QPrintDialog(printer.get(), QApplication::activeWindow());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(job.documentName);
    dialog->open();
    const std::optional<int> result = co_await qCoro(dialog.data(), &QDialog::finished);
    if (!result || *result != QDialog::Accepted) {
        lcPdfPrint(job.documentName + QStringLiteral(" not printed: the dialog was cancelled"));
        co_return false;
    }

    // The PDF's own pages, each scaled to fit the printer's page.
    QPainter painter;
    if (!painter.begin(printer.get()))
        throw ServiceException(QStringLiteral("Drucker konnte nicht gestartet werden"));
    const QRect target = painter.viewport();
    for (int page = 0; page < document->pageCount(); ++page) {
        if (page > 0)
            printer->newPage();
        const QSizeF points = document->pagePointSize(page);
        QSize size = points.scaled(QSizeF(target.size()), Qt::KeepAspectRatio).toSize();
        const QImage image = document->render(page, size);
        painter.drawImage(QRect(target.topLeft(), size), image);
    }
    painter.end();
    lcPdfPrint(QStringLiteral("✅ ") + job.documentName + QStringLiteral(" printed"));
    co_return true;
}

const state::Provider<std::shared_ptr<platform::PdfPrintDialog>> pdfPrintDialogProvider(
    [](state::Ref&) -> std::shared_ptr<platform::PdfPrintDialog> { return std::make_shared<SystemPdfPrintDialog>(); },
    "pdfPrintDialogProvider");

}  // namespace vpos
