#pragma once
// The customers of a branch as the table map lists them: the back end gives
// each customer a seat in a customer section, so a customer can run a cart
// like a table. A searchable list of cards that tell whether the customer has
// an open cart and what is in it; a tap opens the customer's order page, a
// long press on a customer with an open cart the seat menu.
#include "core/models/map_data.h"
#include "core/models/seat.h"
#include "features/map/presentation/list_cards.h"

#include <QString>
#include <QWidget>

#include <vector>

class QLabel;

namespace vpos {

class MaterialTextField;

// Whether a customer's name passes the search: its lower-cased form contains
// the lower-cased search text, which is not trimmed; every name passes an
// empty search.
bool matchesCustomerSearch(const QString& name, const QString& search);

class CustomerCard : public TapCard {
    Q_OBJECT
public:
    struct Content {
        QString seatId;
        QString name;
        bool active = false;     // has an open cart
        QString detail;          // "3 Artikel • € 12.50" or "Kein offener Warenkorb"
        bool operator==(const Content&) const = default;
    };
    explicit CustomerCard(QWidget* parent = nullptr);
    const Content& content() const { return m_content; }
    void setContent(const Content& content);
    int heightForWidth(int) const override { return 76; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Content m_content;
};

class CustomerListView : public QWidget {
    Q_OBJECT
public:
    explicit CustomerListView(QWidget* parent = nullptr);

    // The active seats of the selected customer section and the map they come from.
    void setSeats(const std::vector<const Seat*>& seats, const MapData& map);
    void setSearch(const QString& text);
    const QString& search() const { return m_search; }
    const std::vector<CustomerCard*>& cards() const { return m_cards; }

Q_SIGNALS:
    void customerTapped(const QString& seatId);
    void customerLongPressed(const QString& seatId);

private:
    void render();

    std::vector<CustomerCard::Content> m_all;  // every customer of the section, in order
    QString m_search;
    MaterialTextField* m_field = nullptr;
    QLabel* m_results = nullptr;
    CardColumn* m_column = nullptr;
    std::vector<CustomerCard*> m_cards;
};

}  // namespace vpos
