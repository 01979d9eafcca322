#pragma once
// The pre-orders of a branch (orders placed in advance for a time) as the
// table map lists them: a searchable list of cards, narrowed by a time and a
// status filter (the table map keeps and stores both) and sorted by the time
// each is due. A tap on an open pre-order of a table or customer copies its
// items into that seat's cart on the back end, waits until the cart can be
// read and opens the seat's order page; completed and cancelled pre-orders,
// and those of neither a table nor a customer, show their details.
//
// One load per pre-order at a time: a second tap while its load runs does
// nothing, so the items never reach the cart twice. A failed load is shown
// and the order page does not open.
#include "core/models/seat.h"
#include "features/map/presentation/list_cards.h"
#include "features/map/presentation/pre_order_rules.h"
#include "shared/screen/screen_task.h"
#include "shared/widgets/overlay_dialog.h"

#include <QSet>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QLabel;

namespace vpos {

class MaterialTextField;

class PreOrderCard : public TapCard {
    Q_OBJECT
public:
    struct Content {
        QString preOrderId;
        QString name;
        QString summary;                 // "3 Artikel -- 45.80 EUR"
        QString statusLabel;
        QColor statusColor;
        QString scheduled;               // "Heute, 18:30"
        QString until;                   // "in 35 Min.", "" for none
        bool overdue = false;
        QString notes;
        QStringList chips;               // the first five items
        int moreItems = 0;               // items beyond the five
        bool loading = false;            // its load is on the way
        bool operator==(const Content&) const = default;
    };
    explicit PreOrderCard(QWidget* parent = nullptr);
    const Content& content() const { return m_content; }
    void setContent(const Content& content);
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    // The chips' places for a width; the height below the chips' top.
    std::vector<QRect> chipRects(int width, int* height) const;
    Content m_content;
};

// The read-only details of a pre-order.
class PreOrderDetailsDialog : public OverlayDialog {
    Q_OBJECT
public:
    PreOrderDetailsDialog(QWidget* context, const Seat& preOrder, const QDateTime& now);

protected:
    void place() override;

private:
    QWidget* m_scroll = nullptr;
};

class PreOrderListView : public QWidget {
    Q_OBJECT
public:
    // `branchId` as the table map's route has it.
    explicit PreOrderListView(QString branchId, QWidget* parent = nullptr);

    // The active seats of the selected pre-order section; redrawn with the
    // current time (every refresh of the map moves the time windows on).
    void setSeats(const std::vector<const Seat*>& seats);
    void setFilters(const QString& timeFilter, const QString& statusFilter);
    void setSearch(const QString& text);
    const QString& search() const { return m_search; }

    const std::vector<PreOrderCard*>& cards() const { return m_cards; }
    QString headerText() const;
    bool isLoading(const QString& preOrderId) const { return m_loading->contains(preOrderId); }

    // What a tap on the pre-order does.
    ScreenTask open(Seat preOrder);

private:
    ScreenTask loadToCart(Seat preOrder, QString seatKey);
    void showDetails(const Seat& preOrder);
    void render();

    QString m_branchId;
    std::vector<Seat> m_seats;
    QString m_timeFilter = QStringLiteral("upcoming");
    QString m_statusFilter = QStringLiteral("open");
    QString m_search;
    std::shared_ptr<QSet<QString>> m_loading;  // pre-order ids whose load runs; shared with the loads

    MaterialTextField* m_field = nullptr;
    QLabel* m_header = nullptr;
    QLabel* m_emptyText = nullptr;
    CardColumn* m_column = nullptr;
    std::vector<PreOrderCard*> m_cards;
};

}  // namespace vpos
