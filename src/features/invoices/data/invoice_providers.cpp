/*
 * Fetches a single supplier invoice on demand, keyed by its id, through the invoice service.
 */
#include "features/invoices/data/invoice_providers.h"

#include "core/providers/server_config_provider.h"
#include "features/invoices/services/invoice_service.h"

namespace vpos {

const state::FutureProviderFamily<Invoice, QString> invoiceDetailProvider(
    [](state::Ref ref, QString invoiceId) -> QCoro::Task<Invoice> {
        // The returned address is not used; watching it makes the result depend on it.
        ref.watch(backendAddressProvider);
        const std::shared_ptr<InvoiceService> service = ref.watch(invoiceServiceProvider);
        co_return co_await service->getInvoice(invoiceId);
    },
    "invoiceDetailProvider");

}  // namespace vpos
