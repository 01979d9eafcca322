#pragma once
// The catalogue pane of the order screen: the meta-category and category
// tabs above the product tiles (tab mode), or the meta-category tabs above
// all products in sections under their categories (show-all mode).
//
// The pane keeps the selection and the search in force; the screen hands it
// the catalogue, the mode, the search text (after its pause) and the units
// in the cart, and hears taps and long presses on tiles.
#include "core/models/catalog_data.h"
#include "features/order/models/catalog_view.h"
#include "features/order/widgets/product_tile_view.h"

#include <QWidget>

#include <memory>
#include <optional>

class QHBoxLayout;
class QLabel;
class QScrollArea;
class QStackedWidget;

namespace vpos {

class CatalogTab;
class CatalogTileMaker;

class CatalogPane : public QWidget {
    Q_OBJECT
public:
    explicit CatalogPane(QWidget* parent = nullptr);

    // A new catalogue; the first selection is made when none is there yet.
    void setCatalog(std::shared_ptr<const CatalogData> catalog);
    void setShowAll(bool showAll);
    void setDepositReturn(bool depositReturn);
    // The search in force ("" for none), as typed.
    void setSearchQuery(const QString& query);
    void setUnits(const QHash<QString, int>& units);

    const order::CatalogSelection& selection() const { return m_selection; }
    const QString& searchQuery() const { return m_search; }
    bool hasCategorySelected() const { return m_selection.categoryId.has_value(); }
    ProductTileView* tiles() const { return m_tiles; }
    // The tap on a tab, as a user makes it.
    void tapMetaCategory(const QString& id);
    void tapCategory(const QString& id);

Q_SIGNALS:
    void productTapped(const vpos::Product& product);
    void productLongPressed(const vpos::Product& product);
    // A tap on a category emptied the search in force.
    void searchReset();
    // The selection changed (the screen's wait face depends on it).
    void selectionChanged();

private:
    void renderTabs();
    void renderProducts();
    const Product* productById(const QString& id) const;

    std::shared_ptr<const CatalogData> m_catalog;
    std::shared_ptr<const order::CatalogIndex> m_index;
    // Makes the tiles the view shows, for this catalogue and theme; the view
    // holds it as long as it shows them.
    void resetTiles();
    std::shared_ptr<const CatalogTileMaker> m_tileMaker;
    bool m_showAll = false;
    bool m_depositReturn = false;
    QString m_search;
    order::CatalogSelection m_selection;

    QWidget* m_metaStrip;
    QHBoxLayout* m_metaRow;
    std::vector<CatalogTab*> m_metaTabs;
    QWidget* m_metaDivider;
    QWidget* m_categoryStrip;
    QHBoxLayout* m_categoryRow;
    std::vector<CatalogTab*> m_categoryTabs;
    QWidget* m_categoryDivider;
    QStackedWidget* m_area;
    ProductTileView* m_tiles;
    QWidget* m_empty;
    QWidget* m_blank;
};

}  // namespace vpos
