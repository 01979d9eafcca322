#pragma once
// The system's print dialog for a ready PDF document (the A4 invoice). The
// till's dialog is loaded from the PDF print module (pdfPrintDialogProvider);
// flow tests put a recording one in; only the module's test opens a real one.
#include <QByteArray>
#include <QPageLayout>
#include <QString>

#include <QCoroTask>

#include <vector>

namespace vpos::platform {

struct PdfPrintJob {
    QByteArray pdf;          // the document as downloaded
    QString documentName;    // "Rechnung-<number>.pdf"
    QPageLayout pageLayout;  // the page format offered to the dialog
};

class PdfPrintDialog {
public:
    virtual ~PdfPrintDialog() = default;
    // Shows the dialog for the document; completes when it is closed: true
    // when the document went to the printer, false when the dialog was
    // cancelled. Throws when the document cannot be shown or printed.
    virtual QCoro::Task<bool> print(PdfPrintJob job) = 0;
};

// Tests: records every job and closes at once, printed unless told that
// the user cancels.
class RecordingPdfPrintDialog final : public PdfPrintDialog {
public:
    QCoro::Task<bool> print(PdfPrintJob job) override
    {
        jobs.push_back(std::move(job));
        co_return !cancels;
    }
    std::vector<PdfPrintJob> jobs;
    bool cancels = false;
};

}  // namespace vpos::platform
