#pragma once
// The orders screen ("Rechnungen"): the invoices of one branch, narrowed by a
// filter chip and a search text, as cards in a long list; the detail of the
// invoice tapped, with the actions it offers. Narrow windows (below 900 px)
// show the detail full screen, wide ones its two cards side by side; either
// takes the list's place until the selection is cleared.
//
// Built once: the list is a model/view list (one painted card per row), the
// two detail forms are made once and handed the selected invoice.
#include "core/models/order.h"
#include "core/state/async_value.h"
#include "core/utils/app_runs.h"
#include "core/utils/debounce.h"
#include "features/orders/models/orders_rules.h"
#include "features/orders/presentation/order_list_view.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QStackedWidget;
class QToolButton;

namespace vpos {

class AsyncView;
class LoadingIndicator;
class MaterialButton;
class MaterialTextField;
class OrderDetailView;

class OrdersScreen : public QWidget {
    Q_OBJECT
public:
    // Below this window width the screen takes its narrow form.
    static constexpr int kWideFrom = 900;
    static constexpr int kSearchDelayMs = 400;

    explicit OrdersScreen(const QString& branchId, QWidget* parent = nullptr);
    ~OrdersScreen() override;

    const QString& branchId() const { return m_branchId; }

    // State, as the screen renders it.
    OrderFilter selectedFilter() const { return m_selectedFilter; }
    const QString& searchQuery() const { return m_searchQuery; }
    const std::optional<Order>& selectedOrder() const { return m_selectedOrder; }
    bool isNarrow() const { return m_narrow; }
    // The invoices the list shows, in order.
    std::vector<const Order*> shownOrders() const;

    OrderListView* listView() const { return m_list; }
    OrderDetailView* detailView() const;

    // Intents (the chips, the search field, a card, the back button).
    void selectFilter(OrderFilter filter);
    void selectOrder(const Order& order);
    void clearSelection();
    // Clears the selection when it is this invoice (a run's way back after
    // the invoice was cancelled or restored).
    void clearSelectionOf(const QString& orderId);
    void reload();
    void goBack();
    // An action of the detail (or its sheet), for the invoice selected.
    void requestAction(orders::OrderAction action);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildAppBar();
    QWidget* buildListContent();
    QWidget* buildFilterBar();
    QWidget* buildSearchBar();
    QWidget* buildEmptyFace();
    QWidget* buildErrorFace();
    void onOrders(const state::AsyncValue<std::vector<Order>>& value);
    void onSearchEdited(const QString& text);
    void clearSearch();
    void openActionsSheet();
    void renderAction(MaterialButton* button, orders::OrderAction action) const;
    void renderActions();
    void showChangePaymentDialog(const Order& order);
    void showCancelDialog(const Order& order);
    void showRestoreDialog(const Order& order);
    void printReceipt(const Order& order);
    void printInvoicePdf(const Order& order);
    void shareDigitalReceipt(const Order& order);
    void toast(const QString& text, NoticeKind kind);
    bool isRunning(orders::OrderAction action, const QString& orderId) const;
    void updateForm();
    void render();
    void renderList();

    QString m_branchId;

    // State.
    OrderFilter m_selectedFilter = OrderFilter::today;
    QString m_searchQuery;
    std::optional<Order> m_selectedOrder;
    bool m_narrow = false;
    Debouncer m_searchDebouncer{platform::milliseconds(kSearchDelayMs)};
    orders::OrderListFilter m_filter;
    // The loaded list the rows of the model point into.
    std::shared_ptr<const std::vector<Order>> m_shownList;

    // Widgets.
    QStackedWidget* m_pages = nullptr;
    AsyncView* m_listPage = nullptr;
    OrderDetailView* m_wideDetail = nullptr;
    OrderDetailView* m_narrowDetail = nullptr;
    std::vector<MaterialButton*> m_chips;
    MaterialTextField* m_search = nullptr;
    QStackedWidget* m_listFaces = nullptr;
    OrderListView* m_list = nullptr;
    OrderListModel* m_model = nullptr;
    QWidget* m_emptyFace = nullptr;
    LoadingIndicator* m_refreshing = nullptr;
    QLabel* m_errorMessage = nullptr;
    std::vector<QPointer<MaterialButton>> m_sheetButtons;  // of the actions sheet while it is open
    std::shared_ptr<AppRuns> m_runs;
};

}  // namespace vpos
