#pragma once
// The booking log of one seat: what was sent to the kitchen, removed,
// cleared, moved to or from another table and paid, each with its time, who
// did it and the items. Opened from the table map's seat menu and from the
// order screen as a page of its own (no route); left with the back button.
//
// By default only the seat's active orders are asked for; the switch in the
// app bar asks for everything since the last closing, paid orders included.
// Built once: a load shows the spinner, then the cards, the empty text or the
// failure, by switching faces and handing the cards their entries.
#include "core/models/bonier_protokoll.h"
#include "shared/screen/screen_task.h"

#include <QHash>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

class QLabel;
class QStackedWidget;
class QToolButton;

namespace vpos {

class BonierCard;
class CardColumn;

class BonierProtokollScreen : public QWidget {
    Q_OBJECT
public:
    // `seatId` as the map data holds it, `seatName` for the title, `branchId`
    // as the calling screen's route carries it (empty: no seat names loaded).
    BonierProtokollScreen(const QString& seatId, const QString& seatName, const QString& branchId, QWidget* parent = nullptr);

    const QString& seatId() const { return m_seatId; }
    const QString& seatName() const { return m_seatName; }
    const QString& branchId() const { return m_branchId; }

    bool includePaid() const { return m_includePaid; }
    bool isLoading() const { return m_loading; }
    const std::optional<QString>& errorMessage() const { return m_error; }
    // The cards on screen, in order.
    const std::vector<BonierCard*>& cards() const { return m_cards; }

    // Loads again (the reload button, "Erneut versuchen", pulling the list).
    void reload();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildAppBar();
    QWidget* buildErrorFace();
    QWidget* buildEmptyFace();
    QWidget* buildList();
    ScreenTask loadData(LoadTicket ticket);
    void toggleIncludePaid();
    void goBack();
    void render();

    QString m_seatId;
    QString m_seatName;
    QString m_branchId;

    // State.
    std::vector<BonierEntry> m_entries;
    QHash<QString, QString> m_seatNames;
    bool m_loading = true;
    std::optional<QString> m_error;
    bool m_includePaid = false;
    LoadSlot m_loads;

    // Widgets.
    QToolButton* m_includePaidButton = nullptr;
    QStackedWidget* m_faces = nullptr;
    QWidget* m_loadingFace = nullptr;
    QWidget* m_errorFace = nullptr;
    QLabel* m_errorMessage = nullptr;
    QWidget* m_emptyFace = nullptr;
    QLabel* m_emptyDetail = nullptr;
    CardColumn* m_list = nullptr;
    std::vector<BonierCard*> m_cards;
    std::optional<int> m_pullFrom;  // where a pull at the top of the list began
};

// One entry of the log as a card: the action's badge, title, time and staff
// member, the seats of a transfer, and the items with their amounts.
class BonierCard : public QWidget {
    Q_OBJECT
public:
    struct Content {
        QString title;
        QString subtitle;            // "HH:mm • staff name"
        QString count;               // "3 Pos." for a kitchen send, else ""
        QString transfer;            // "T1 → T4", or "" without one
        BonierAction action = BonierAction::itemAdded;
        struct Item {
            QString quantity;        // "3×"
            QString name;
            bool hasNote = false;
            QString amount;          // "€7.50"
            bool operator==(const Item&) const = default;
        };
        std::vector<Item> items;
        bool operator==(const Content&) const = default;
    };

    explicit BonierCard(QWidget* parent = nullptr);
    const Content& content() const { return m_content; }
    // Repaints only when the content changed.
    void setContent(Content content);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Content m_content;
};

}  // namespace vpos
