#pragma once
// "Rechnung prüfen": what the recognition service made of one supplier
// invoice: its status, supplier, numbers, dates and totals, the proposed
// account group, every recognised line with its warehouse match, the tax
// lines and some diagnostics. The stored pages can be recognised again
// ("Erneut scannen"); confirming and booking is announced but not offered.
//
// The invoice comes from invoiceDetailProvider, kept for the application's
// life: opening it again shows it at once. The rescan request is a run the
// application owns (one per invoice at a time); waiting for the new
// recognition is this screen's own work and ends when the screen goes.
#include "features/invoices/models/invoice_records.h"
#include "shared/screen/screen_task.h"

#include <QString>
#include <QWidget>

#include <exception>
#include <memory>
#include <vector>

class QLabel;
class QToolButton;

namespace vpos {

class AppBar;
class AppRuns;
class AsyncView;
class FlowLayout;
class LoadingIndicator;
class MaterialButton;
namespace invoice_review_ui {
class StatusBanner;
class PositionRow;
class TaxRow;
class InfoRow;
class Chip;
}  // namespace invoice_review_ui

class InvoiceReviewScreen : public QWidget {
    Q_OBJECT
public:
    // `branchId` only leads back to the table map when there is no page to return to.
    explicit InvoiceReviewScreen(const QString& invoiceId, const QString& branchId = {}, QWidget* parent = nullptr);

    const QString& invoiceId() const { return m_invoiceId; }
    bool isRescanning() const;

    // What is shown (tests).
    AsyncView* view() const { return m_view; }
    QToolButton* rescanButton() const { return m_rescan; }
    MaterialButton* confirmButton() const { return m_confirm; }

    // The rescan's way back: the back end took the request.
    void rescanAccepted();
    void rescanFailed(const std::exception_ptr& error);

private:
    QWidget* buildContent();
    QWidget* buildErrorFace();
    void renderInvoice(const Invoice& invoice);
    void renderRescan();
    void retry();
    void rescan();
    ScreenTask awaitRescan();
    QString rescanKey() const;

    QString m_invoiceId;
    QString m_branchId;
    std::shared_ptr<AppRuns> m_runs;
    bool m_rescanPolling = false;

    AppBar* m_appBar = nullptr;
    QToolButton* m_rescan = nullptr;
    LoadingIndicator* m_rescanSpinner = nullptr;
    AsyncView* m_view = nullptr;
    QLabel* m_errorText = nullptr;

    invoice_review_ui::StatusBanner* m_banner = nullptr;
    QLabel* m_supplier = nullptr;
    QWidget* m_chips = nullptr;
    invoice_review_ui::Chip* m_numberChip = nullptr;
    invoice_review_ui::Chip* m_dateChip = nullptr;
    invoice_review_ui::Chip* m_dueChip = nullptr;
    QLabel* m_net = nullptr;
    QLabel* m_gross = nullptr;
    QWidget* m_accountCard = nullptr;
    QLabel* m_accountLabel = nullptr;
    QLabel* m_accountConfidence = nullptr;
    QLabel* m_noPositions = nullptr;
    QWidget* m_positionsHead = nullptr;
    QLabel* m_positionCount = nullptr;
    QWidget* m_positionList = nullptr;
    std::vector<invoice_review_ui::PositionRow*> m_positionRows;
    QWidget* m_taxCard = nullptr;
    QWidget* m_taxList = nullptr;
    std::vector<invoice_review_ui::TaxRow*> m_taxRows;
    invoice_review_ui::InfoRow* m_diagStatus = nullptr;
    invoice_review_ui::InfoRow* m_diagUploader = nullptr;
    invoice_review_ui::InfoRow* m_diagPages = nullptr;
    invoice_review_ui::InfoRow* m_diagModel = nullptr;
    invoice_review_ui::InfoRow* m_diagDuration = nullptr;
    invoice_review_ui::InfoRow* m_diagRejected = nullptr;
    MaterialButton* m_confirm = nullptr;
};

}  // namespace vpos
