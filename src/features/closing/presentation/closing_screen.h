#pragma once
// The daily closing ("Tagesabschluss") of one branch: what is still open on
// the chosen business date (invoices, revenue, average receipt, special
// bookings, revenue per payment method), the creation of the day's closing
// with or without its printout, the branch's recent closings, and the report
// of one closing with its print button.
//
// The date is today's when the screen opens; opening a closing from the
// history takes that closing's date, which stays when the user goes back.
// The figures come from the providers of data/closing_providers.h; the
// creation and every printout are runs the application owns (AppRuns): they
// finish, and tell the cashier, also when the screen has gone.
#include "features/closing/models/closing_records.h"
#include "core/state/provider.h"
#include "features/map/presentation/list_cards.h"
#include "shared/screen/screen_task.h"

#include <QDate>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QStackedWidget;
class QToolButton;

namespace vpos {

class AppBar;
class AppRuns;
class AsyncView;
class ClosingReportView;
class FlowLayout;
class MaterialButton;
class RevenueChip;
namespace closing_ui {
class ErrorFace;
class FigureTile;
}  // namespace closing_ui

// One past closing in the history: status, date, print button and badge,
// revenue, orders and cancellations, and who closed it.
class TurnoverHistoryCard : public TapCard {
    Q_OBJECT
public:
    struct Content {
        QString date;
        bool finalized = false;
        QString revenue;            // "€123.40"
        QString orders;             // "12"
        QString canceled;           // "2", or "" without cancellations
        QString staffName;          // "" shows no staff line
        bool automated = false;
        bool operator==(const Content&) const = default;
    };

    explicit TurnoverHistoryCard(QWidget* parent = nullptr);
    const Content& content() const { return m_content; }
    void setContent(Content content);
    QToolButton* printButton() const { return m_print; }

    int heightForWidth(int width) const override;

Q_SIGNALS:
    void printRequested();

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    Content m_content;
    QToolButton* m_print;
};

class ClosingScreen : public QWidget {
    Q_OBJECT
public:
    explicit ClosingScreen(const QString& branchId, QWidget* parent = nullptr);

    const QString& branchId() const { return m_branchId; }
    QDate selectedDate() const { return m_selectedDate; }
    // "yyyy-MM-dd" of the selected date.
    QString formattedDate() const;
    const std::optional<QString>& selectedTurnoverId() const { return m_selectedTurnoverId; }
    // A closing of this branch is being created (also by this screen opened before).
    bool isCreating() const;

    // What is shown (tests).
    ClosingReportView* report() const { return m_report; }
    const std::vector<TurnoverHistoryCard*>& historyCards() const { return m_historyCards; }
    MaterialButton* createButton() const { return m_createButton; }
    // The payment chips on screen: text, and whether it shows a negative amount.
    std::vector<std::pair<QString, bool>> paymentChips() const;

    // The creation's way back: shows the report of the new closing.
    void showCreated(const QString& turnoverId);

private:
    QWidget* buildMainPage();
    QWidget* buildHeaderCard();
    QWidget* buildHistory();
    QWidget* buildReportPage();

    void watchOpenFigures();
    void watchReport();
    void showOpenFigures(const state::AsyncValue<ClosingData>& figures);
    void renderOpenFigures(const ClosingData& data);
    void renderHistory(const std::vector<TurnoverHistoryEntry>& entries);
    void renderChrome();
    void renderCreateButton();

    void goBack();
    void refresh();
    void openEntry(const TurnoverHistoryEntry& entry);
    ScreenTask showCreateTurnoverDialog();
    void createTurnover(bool print);
    void printTurnover(const QString& turnoverId);
    QString runKey() const;

    QString m_branchId;
    QDate m_selectedDate;
    std::optional<QString> m_selectedTurnoverId;
    std::shared_ptr<AppRuns> m_runs;
    std::int64_t m_openInvoices = 0;
    std::vector<TurnoverHistoryEntry> m_history;

    AppBar* m_appBar = nullptr;
    QStackedWidget* m_pages = nullptr;
    QWidget* m_mainPage = nullptr;

    QWidget* m_headerLoading = nullptr;
    QWidget* m_headerError = nullptr;
    QWidget* m_headerContent = nullptr;
    state::Subscription m_headerWatch;
    QLabel* m_statusIcon = nullptr;
    QLabel* m_statusText = nullptr;
    QWidget* m_kpis = nullptr;
    closing_ui::FigureTile* m_kpiRevenue = nullptr;
    closing_ui::FigureTile* m_kpiInvoices = nullptr;
    closing_ui::FigureTile* m_kpiAverage = nullptr;
    closing_ui::FigureTile* m_kpiSpecial = nullptr;
    QWidget* m_chips = nullptr;
    FlowLayout* m_chipFlow = nullptr;
    std::vector<RevenueChip*> m_chipTiles;
    MaterialButton* m_createButton = nullptr;

    AsyncView* m_historyView = nullptr;
    CardColumn* m_historyList = nullptr;
    std::vector<TurnoverHistoryCard*> m_historyCards;

    AsyncView* m_reportView = nullptr;
    state::Subscription m_reportWatch;
    ClosingReportView* m_report = nullptr;
};

}  // namespace vpos
