#pragma once
// The system print dialog for a PDF document (the A4 invoice): the pages are
// printed as the PDF has them, each fitted onto the printer's page.
// Flows take the dialog from pdfPrintDialogProvider; tests override it with
// platform::RecordingPdfPrintDialog.
#include "core/platform/pdf_print_dialog.h"
#include "core/state/provider.h"

#include <memory>

namespace vpos {

class SystemPdfPrintDialog final : public platform::PdfPrintDialog {
public:
    QCoro::Task<bool> print(platform::PdfPrintJob job) override;
};

extern const state::Provider<std::shared_ptr<platform::PdfPrintDialog>> pdfPrintDialogProvider;

}  // namespace vpos
