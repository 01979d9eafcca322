#pragma once
// The system print dialog for a PDF document (the A4 invoice): the pages are
// printed as the PDF has them, each fitted onto the printer's page.
// Flows take the dialog from pdfPrintDialogProvider; tests override it with
// platform::RecordingPdfPrintDialog.
//
// The dialog and the rendering live in the PDF print module
// (vaskorine_pdf_print, next to the program, see pdf_print_module.h), which
// this class loads at the first print, so the till starts without Qt PDF and
// Qt Print Support.
#include "core/platform/pdf_print_dialog.h"
#include "core/state/provider.h"

#include <QString>

#include <memory>

namespace vpos {

class PdfPrintModule;

class SystemPdfPrintDialog final : public platform::PdfPrintDialog {
public:
    // `modulePath`: the module's file without prefix and suffix; by default
    // "vaskorine_pdf_print" in the program's own folder.
    explicit SystemPdfPrintDialog(QString modulePath = QString());
    ~SystemPdfPrintDialog() override;

    // Throws a ServiceException when the document cannot be read, the
    // printer does not start or the module cannot be loaded (logged once).
    QCoro::Task<bool> print(platform::PdfPrintJob job) override;
    bool isLoaded() const { return m_loaded != nullptr; }

private:
    PdfPrintModule* module();

    QString m_modulePath;
    bool m_tried = false;
    std::unique_ptr<PdfPrintModule> m_loaded;
};

extern const state::Provider<std::shared_ptr<platform::PdfPrintDialog>> pdfPrintDialogProvider;

}  // namespace vpos
