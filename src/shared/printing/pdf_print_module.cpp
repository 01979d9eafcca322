// The PDF print module (vaskorine_pdf_print): loaded by SystemPdfPrintDialog
// when the till first prints an A4 PDF.
#include "shared/printing/pdf_print_module.h"

#include <QApplication>
#include <QBuffer>
#include <QPainter>
#include <QPdfDocument>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>

#include <QCoroSignal>

#include <memory>

namespace vpos {

namespace {

class DialogPdfPrintModule final : public PdfPrintModule {
public:
    QCoro::Task<PdfPrintResult> print(platform::PdfPrintJob job) override
    {
        auto document = std::make_unique<QPdfDocument>();
        QBuffer buffer(&job.pdf);
        buffer.open(QIODevice::ReadOnly);
        document->load(&buffer);
        while (document->status() == QPdfDocument::Status::Loading)
            co_await qCoro(document.get(), &QPdfDocument::statusChanged);
        if (document->status() != QPdfDocument::Status::Ready || document->pageCount() < 1)
            co_return PdfPrintResult{PdfPrintResult::Outcome::unreadable,
                                     QStringLiteral("status %1, %2 pages")
                                         .arg(int(document->status()))
                                         .arg(document->pageCount())};

        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setDocName(job.documentName);
        printer->setPageLayout(job.pageLayout);
        // Window-modal and awaited: the event loop goes on while the dialog is open.
        // The dialog must outlive its "finished": the awaiting connection is
        // queued with the dialog as its context, so a dialog deleted on close
        // (deleteLater is posted before the queued call) would never wake this.
        QPointer<QPrintDialog> dialog = new QPrintDialog(printer.get(), QApplication::activeWindow());
        dialog->setWindowTitle(job.documentName);
        dialog->open();
        const std::optional<int> result = co_await qCoro(dialog.data(), &QDialog::finished);
        if (dialog)
            dialog->deleteLater();
        if (!result || *result != QDialog::Accepted)
            co_return PdfPrintResult{PdfPrintResult::Outcome::cancelled, {}};

        // The PDF's own pages, each scaled to fit the printer's page.
        QPainter painter;
        if (!painter.begin(printer.get())) {
            const QString target = printer->outputFileName().isEmpty() ? printer->printerName() : printer->outputFileName();
            co_return PdfPrintResult{PdfPrintResult::Outcome::printerNotStarted,
                                     QStringLiteral("cannot start printing on \"%1\"").arg(target)};
        }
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
        co_return PdfPrintResult{};
    }
};

}  // namespace

}  // namespace vpos

extern "C" Q_DECL_EXPORT vpos::PdfPrintModule* vaskorineCreatePdfPrintModule()
{
    return new vpos::DialogPdfPrintModule;
}
