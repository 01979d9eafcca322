#pragma once
// What the till and the PDF print module (vaskorine_pdf_print) share.
//
// Qt PDF, Qt Print Support and the image libraries behind them are needed
// only when the till prints an A4 PDF, which is rare. They live in a module
// of their own next to the program, which SystemPdfPrintDialog loads at the
// first print, so the till starts without them.
//
// The program exports none of its own functions: the module uses only Qt
// and what this header (and the headers it includes) define inline. It
// neither logs nor throws; it reports what happened as a PdfPrintResult, and
// the till's side logs it and turns failures into the till's exceptions.
#include "core/platform/pdf_print_dialog.h"

#include <QString>

#include <QCoroTask>

namespace vpos {

struct PdfPrintResult {
    enum class Outcome {
        printed,
        cancelled,         // the user closed the dialog without printing
        unreadable,        // the document could not be read, or has no page
        printerNotStarted  // the printer did not take the job
    };
    Outcome outcome = Outcome::printed;
    QString detail;  // technical detail for the log; empty when printed or cancelled
};

class PdfPrintModule {
public:
    virtual ~PdfPrintModule() = default;
    // Reads the document, shows the system print dialog (window-modal over
    // the active window) and prints the PDF's pages, each fitted onto the
    // printer's page. Completes when the dialog is closed and the pages are
    // printed.
    virtual QCoro::Task<PdfPrintResult> print(platform::PdfPrintJob job) = 0;
};

}  // namespace vpos

// The module's one entry, extern "C" vaskorineCreatePdfPrintModule(): a new
// PdfPrintModule, owned by the caller.
using VaskorineCreatePdfPrintModule = vpos::PdfPrintModule* (*)();
inline constexpr const char* kVaskorineCreatePdfPrintModule = "vaskorineCreatePdfPrintModule";
