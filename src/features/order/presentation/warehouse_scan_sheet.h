#pragma once
// The warehouse scan sheet: a warehouse article of the branch is found by a
// barcode scanner or a text search and picked. It only looks up and picks;
// the order screen adds the pick to the cart, or refuses it when the article
// is not available.
//
//     std::optional<WarehouseLookupItem> article = co_await showWarehouseScanSheet(this, branchId);
#include "core/models/warehouse_lookup_item.h"
#include "shared/screen/screen_task.h"
#include "shared/widgets/bottom_sheet.h"

#include <QCoroTask>

#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace vpos {

class LoadingIndicator;
class MaterialTextField;
class WarehouseLookupService;
class WarehouseResultRow;

class WarehouseScanSheet : public BottomSheet {
    Q_OBJECT
public:
    WarehouseScanSheet(QWidget* context, QString branchId);

    // The picked article once the sheet closed with one.
    std::shared_ptr<std::optional<WarehouseLookupItem>> pick() const { return m_pick; }
    bool isSearching() const { return m_searching; }

    // A submit of the scan field: a barcode closes the sheet with its
    // article; any other text lists what the text search finds.
    ScreenTask submit(QString text);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void render();
    void choose(const WarehouseLookupItem& article);

    QString m_branchId;
    std::shared_ptr<WarehouseLookupService> m_service;
    std::shared_ptr<std::optional<WarehouseLookupItem>> m_pick = std::make_shared<std::optional<WarehouseLookupItem>>();
    bool m_searching = false;
    std::optional<QString> m_message;
    std::vector<WarehouseLookupItem> m_results;

    MaterialTextField* m_field = nullptr;
    LoadingIndicator* m_spinner = nullptr;
    QWidget* m_messageBox = nullptr;
    QLabel* m_messageText = nullptr;
    QWidget* m_resultBox = nullptr;
    QVBoxLayout* m_resultList = nullptr;
    std::vector<WarehouseResultRow*> m_rows;
};

// Shows the sheet over the window of `context`; the picked article, or none
// when the sheet was closed without a pick.
QCoro::Task<std::optional<WarehouseLookupItem>> showWarehouseScanSheet(QWidget* context, QString branchId);

}  // namespace vpos
