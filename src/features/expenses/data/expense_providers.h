#pragma once
// The expense screen's data: the payment methods an expense may have been
// paid with, and the request that books an expense.
#include "core/json/json_writer.h"
#include "core/state/provider.h"
#include "features/expenses/models/expense_records.h"

#include <QCoroTask>

#include <memory>
#include <vector>

namespace vpos {

class ApiClient;

// GET "/api/pos/payments" as the expense screen reads it; one list for the
// whole application, loaded on the first read. A failed load is kept until
// it is invalidated (the screen's "Erneut versuchen").
extern const state::FutureProvider<std::vector<ExpensePaymentMethod>> expensePaymentMethodsProvider;

namespace expenses {

// POST "/api/expenses/add" with `body` (expenseBody()); any answer within 2xx
// counts as booked.
QCoro::Task<> addExpense(std::shared_ptr<ApiClient> api, json::Object body);

}  // namespace expenses
}  // namespace vpos
