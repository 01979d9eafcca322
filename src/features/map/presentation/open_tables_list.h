#pragma once
// The table map's "open" view: every open cart of the branch as a row with
// its table, section, last activity, amount and number of items, newest
// activity first, under a card with the number of open tables, their total
// and chips that narrow the list to one section. A tap on a row opens the
// table's order page. Rows and chips are kept across refreshes.
#include "core/models/map_data.h"
#include "features/map/presentation/list_cards.h"
#include "features/map/presentation/open_tables_rules.h"

#include <QString>
#include <QWidget>

#include <vector>

class QLabel;
class QStackedWidget;

namespace vpos {

class ChipFlow;

class OpenTableRow : public TapCard {
    Q_OBJECT
public:
    struct Content {
        QString cartId;
        QString seatKey;
        QString title;
        QString section;    // "" without a section
        QString activity;   // "dd.MM.yyyy HH:mm"
        QString amount;     // "EUR 12,50"
        QString positions;  // "4 Pos."
        bool operator==(const Content&) const = default;
    };
    explicit OpenTableRow(QWidget* parent = nullptr);
    const Content& content() const { return m_content; }
    void setContent(const Content& content);
    int heightForWidth(int) const override { return 84; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Content m_content;
};

class OpenTablesList : public QWidget {
    Q_OBJECT
public:
    explicit OpenTablesList(QWidget* parent = nullptr);

    // Shows the map's open carts for the section filter ("all" or a section
    // id). A filter whose section has no open table left shows all of them;
    // filter() then says "all".
    void setMap(const MapData& map, const QString& filter);
    const QString& filter() const { return m_filter; }

    const std::vector<OpenTableRow*>& rows() const { return m_rows; }
    QString countText() const;
    QString totalText() const;

Q_SIGNALS:
    // "all" or a section id.
    void filterChosen(const QString& filter);
    void tableTapped(const QString& seatKey);

private:
    QString m_filter = opentables::kAllSections;
    QStackedWidget* m_faces = nullptr;
    QLabel* m_empty = nullptr;
    CardColumn* m_column = nullptr;
    QLabel* m_count = nullptr;
    QLabel* m_total = nullptr;
    ChipFlow* m_chips = nullptr;
    std::vector<OpenTableRow*> m_rows;
};

}  // namespace vpos
