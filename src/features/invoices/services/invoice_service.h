#pragma once
// The till's side of the invoice-recognition service (RAVIK): upload the
// photographed pages of a supplier invoice, fetch an invoice, wait until its
// recognition has settled, and ask for a new recognition of the stored
// pages. Every request goes through the application's ApiClient (its
// failures arrive as ApiError, unchanged); answers are read strictly
// (json::FormatError otherwise). Nothing is retried and nothing is kept.
#include "core/error/exceptions.h"
#include "core/network/api_client.h"
#include "core/state/provider.h"
#include "features/invoices/models/invoice_records.h"

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <memory>
#include <vector>

namespace vpos {

// A recognition that is still pending when the poll gives up waiting.
class InvoicePollTimeout : public TimeoutException {
public:
    InvoicePollTimeout(const QString& invoiceId, std::chrono::seconds duration);
    std::chrono::seconds duration() const { return m_duration; }

private:
    std::chrono::seconds m_duration;
};

// A poll whose waiter has gone: it ends without a result.
class InvoicePollAbandoned : public AppException {
public:
    InvoicePollAbandoned() : AppException(QStringLiteral("Niemand wartet mehr auf die Erkennung")) {}
};

class InvoiceService {
public:
    static constexpr int kMaxPages = 8;
    static constexpr std::chrono::seconds kPollInterval{2};
    static constexpr std::chrono::seconds kPollLimit{90};
    // The object name of the timer a poll waits on between two fetches.
    static constexpr const char* kPollPauseTimer = "invoicePollPause";

    explicit InvoiceService(std::shared_ptr<ApiClient> client) : m_client(std::move(client)) {}

    // POST /api/ravik/invoices/upload as multipart/form-data: "branchId",
    // "uploadedBy", then one "file" part per page in page order. Refuses no
    // page and more than 8 (std::invalid_argument) before any request.
    // Returns the new invoice's id.
    QCoro::Task<QString> uploadInvoice(QString branchId, std::vector<UploadPage> pages, QString uploadedBy) const;
    // GET /api/ravik/invoices/<short id>.
    QCoro::Task<Invoice> getInvoice(QString invoiceId) const;
    // Fetches at once, then every 2 s (platform clock) until the status is
    // no longer pending; after 90 s InvoicePollTimeout. A failing fetch ends
    // the poll with its failure. With a `waiter`, the poll ends
    // (InvoicePollAbandoned) as soon as the waiter is destroyed, without a
    // further request.
    QCoro::Task<Invoice> pollInvoiceUntilReady(QString invoiceId, const QObject* waiter = nullptr) const;
    // POST /api/ravik/invoices/<short id>/rescan without a body; any 2xx is accepted.
    QCoro::Task<> rescanInvoice(QString invoiceId) const;

private:
    std::shared_ptr<ApiClient> m_client;
};

// The content type of an uploaded page: PNG, JPEG, WebP and HEIC/HEIF by
// their leading bytes; otherwise by the file name's ending (.png, .webp,
// .heic, .heif, case ignored); anything else image/jpeg.
QByteArray invoicePageContentType(const QString& fileName, const QByteArray& bytes);

// The service on the application's client.
extern const state::Provider<std::shared_ptr<InvoiceService>> invoiceServiceProvider;

}  // namespace vpos
