#pragma once
// The system's print dialog for a ready PDF document (the A4 invoice). The
// till's dialog lives in the UI library (pdfPrintDialogProvider); tests put a
// recording one in, so no test ever opens a real dialog.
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
    // Shows the dialog for the document; completes when it is closed, printed
    // or cancelled. Throws when the document cannot be shown.
    virtual QCoro::Task<> print(PdfPrintJob job) = 0;
};

// Tests: records every job and closes at once.
class RecordingPdfPrintDialog final : public PdfPrintDialog {
public:
    QCoro::Task<> print(PdfPrintJob job) override
    {
        jobs.push_back(std::move(job));
        co_return;
    }
    std::vector<PdfPrintJob> jobs;
};

}  // namespace vpos::platform
