/*
 * Prints a PDF by handing the job to a separately loaded module and translating its answer.
 * print() obtains the module through module(), which loads it on the first call and keeps the
 * outcome, good or bad, for later calls. The module reports a PdfPrintResult, and logging and
 * exceptions happen here.
 */
#include "shared/printing/system_pdf_print_dialog.h"

#include "core/error/exceptions.h"
#include "core/utils/log.h"
#include "shared/platform/program_module.h"
#include "shared/printing/pdf_print_module.h"

namespace vpos {

namespace {
constexpr LogCategory lcPdfPrint("PdfPrintDialog");
}  // namespace

SystemPdfPrintDialog::SystemPdfPrintDialog(QString modulePath) : m_modulePath(std::move(modulePath)) {}

// Defined here because the header only forward-declares PdfPrintModule, and the unique_ptr needs
// the complete type to delete it.
SystemPdfPrintDialog::~SystemPdfPrintDialog() = default;

PdfPrintModule* SystemPdfPrintDialog::module()
{
    if (!m_tried) {
        // Set before the attempt and not reset, so a failed load is logged once and not repeated:
        // later prints find m_loaded null and throw straight away.
        m_tried = true;
        QString error;
        // The cast is unchecked: the type alias must match the module's extern "C" function
        // exactly, so change both together.
        const auto create = reinterpret_cast<VaskorineCreatePdfPrintModule>(
            programModuleEntry(m_modulePath, QStringLiteral("vaskorine_pdf_print"), kVaskorineCreatePdfPrintModule, &error));
        if (create)
            m_loaded.reset(create());
        if (m_loaded)
            lcPdfPrint(QStringLiteral("PDF print module loaded"));
        else
            lcPdfPrint(QStringLiteral("❌ PDF print module not loaded: ") + error);
    }
    return m_loaded.get();
}

QCoro::Task<bool> SystemPdfPrintDialog::print(platform::PdfPrintJob job)
{
    PdfPrintModule* printing = module();
    if (!printing)
        throw ServiceException(QStringLiteral("Drucken von PDF-Dokumenten ist auf dieser Kasse nicht verfügbar"));
    // Copied first, because the job is moved into the module on the next line and the name is
    // still needed for the log.
    const QString name = job.documentName;
    const PdfPrintResult result = co_await printing->print(std::move(job));
    switch (result.outcome) {
    case PdfPrintResult::Outcome::printed:
        lcPdfPrint(QStringLiteral("✅ ") + name + QStringLiteral(" printed"));
        // The bool tells printed from cancelled; failures leave as exceptions instead.
        co_return true;
    case PdfPrintResult::Outcome::cancelled:
        lcPdfPrint(name + QStringLiteral(" not printed: the dialog was cancelled"));
        co_return false;
    case PdfPrintResult::Outcome::unreadable:
        lcPdfPrint(QStringLiteral("❌ ") + name + QStringLiteral(" cannot be read (") + result.detail + QStringLiteral(")"));
        throw ServiceException(QStringLiteral("PDF konnte nicht gelesen werden"));
    case PdfPrintResult::Outcome::printerNotStarted:
        // Leaves the switch for the shared ending below, which logs the detail and throws, so no
        // path runs off the end without a result.
        break;
    }
    lcPdfPrint(QStringLiteral("❌ ") + name + QStringLiteral(" not printed: ") + result.detail);
    throw ServiceException(QStringLiteral("Drucker konnte nicht gestartet werden"));
}

const state::Provider<std::shared_ptr<platform::PdfPrintDialog>> pdfPrintDialogProvider(
    [](state::Ref&) -> std::shared_ptr<platform::PdfPrintDialog> { return std::make_shared<SystemPdfPrintDialog>(); },
    "pdfPrintDialogProvider");

}  // namespace vpos
