#pragma once
// The body of the direct sale: the branch's warehouse articles instead of the
// catalogue. A search field that also takes a barcode scanner (and keeps the
// focus, so a scan always lands in it), a reload button, the category chips
// and the grid of article tiles with their stock and the units already in
// the cart. A tap on an available article, or a scanned code that finds one,
// adds it to the seat's working cart.
//
// The warehouse scanner of the order screen's header uses
// addScannedWarehouseArticle() on every seat of a branch with the ERP switch on.
#include "core/models/warehouse_lookup_item.h"
#include "features/order/services/seat_session.h"
#include "shared/screen/screen_task.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

class QHBoxLayout;
class QLabel;
class QStackedWidget;

namespace vpos {

class LoadingIndicator;
class MaterialButton;
class MaterialTextField;
class WarehouseTile;
class WarehouseTileGrid;
namespace platform {
class Timer;
}

class DirectSaleCatalog : public QWidget {
    Q_OBJECT
public:
    DirectSaleCatalog(QString branchId, SeatSession& cart, QWidget* parent = nullptr);
    ~DirectSaleCatalog() override;

    MaterialTextField* searchField() const { return m_search; }
    bool isSearching() const { return m_searching; }
    const QString& query() const { return m_query; }
    const std::optional<QString>& selectedCategoryId() const { return m_categoryId; }

    // Enter or Tab in the search field: the barcode, else the one article
    // the text finds, goes into the cart.
    ScreenTask submitSearch(QString text);
    // The search field takes the focus.
    void focusSearch();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void onCatalog(const state::AsyncValue<WarehouseCatalog>& value);
    void render();
    void chooseCategory(std::optional<QString> categoryId);
    void clearSearch();
    void add(const WarehouseLookupItem& article);
    void warn(const QString& text);

    QString m_branchId;
    QPointer<SeatSession> m_cart;
    std::optional<WarehouseCatalog> m_catalog;
    QString m_query;
    std::optional<QString> m_categoryId;
    bool m_searching = false;

    MaterialTextField* m_search = nullptr;
    LoadingIndicator* m_searchSpinner = nullptr;
    platform::Timer* m_debounce = nullptr;
    QWidget* m_chipStrip = nullptr;
    QHBoxLayout* m_chipRow = nullptr;
    std::vector<MaterialButton*> m_chips;
    QStackedWidget* m_faces = nullptr;
    QWidget* m_loading = nullptr;
    QLabel* m_failure = nullptr;
    QLabel* m_empty = nullptr;
    QWidget* m_gridPage = nullptr;
    WarehouseTileGrid* m_grid = nullptr;
    std::vector<WarehouseTile*> m_tiles;
};

// The direct sale's body: the catalogue panel beside the cart panel (350
// wide) from 800 px on, above it (300 high) when narrower; both on rounded
// panels.
class DirectSaleBody : public QWidget {
    Q_OBJECT
public:
    DirectSaleBody(DirectSaleCatalog* catalog, QWidget* cartPanel, QWidget* parent = nullptr);
    DirectSaleCatalog* catalog() const { return m_catalog; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    DirectSaleCatalog* m_catalog;
    QWidget* m_cartBox;
    class QBoxLayout* m_layout;
};

// The header scanner's pick added to the seat's cart: an available article
// is added, any other refused with an orange message; nothing without a pick.
ScreenTask addScannedWarehouseArticle(QWidget* context, SeatSession* cart, QString branchId);

}  // namespace vpos
