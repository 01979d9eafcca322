#pragma once
// A supplier invoice as the review screen reads it: each member is fetched on
// its first read and kept for the application's life, so an invoice opened
// again shows at once; a retry or a rescan invalidates the member, and the
// last data stay on screen until the new ones arrive. A change of the
// server drops them all.
#include "core/state/provider.h"
#include "features/invoices/models/invoice_records.h"

#include <QString>

namespace vpos {

// Keyed by the invoice id (short or full, as the route carries it).
extern const state::FutureProviderFamily<Invoice, QString> invoiceDetailProvider;

}  // namespace vpos
