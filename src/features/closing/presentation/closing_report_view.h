#pragma once
// The report of one stored daily closing: a header with the print button,
// the gross revenue with net, VAT, invoices and average receipt, the
// cancellations, and the sections that apply (payments, vouchers, taxes,
// cash target, staff, special bookings, categories). Built once; setReport()
// hands each part its texts and shows only the sections the closing has.
#include "features/closing/models/closing_rules.h"

#include <QScrollArea>
#include <QString>

#include <array>
#include <vector>

class QLabel;
class QToolButton;

namespace vpos {

namespace closing_ui {
class CardPanel;
class FigureTile;
}  // namespace closing_ui

// The rows of one section, painted on a card.
class ReportSectionCard : public QWidget {
    Q_OBJECT
public:
    explicit ReportSectionCard(QWidget* parent = nullptr);
    // Repaints (and lays out again) only when the rows changed.
    void setRows(std::vector<closing::ReportRow> rows, bool tinted);
    const std::vector<closing::ReportRow>& rows() const { return m_rows; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override { return {480, heightForWidth(480)}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::vector<closing::ReportRow> m_rows;
    bool m_tinted = false;
};

class ClosingReportView : public QScrollArea {
    Q_OBJECT
public:
    explicit ClosingReportView(QWidget* parent = nullptr);

    void setReport(const closing::ClosingReportModel& model);

    // What is shown (tests).
    QString title() const;
    QString grossRevenue() const;
    std::vector<QString> heroValues() const;
    std::optional<QString> cancellations() const;
    // The keys of the sections on screen, in order.
    QStringList shownSections() const;
    const ReportSectionCard* section(const QString& key) const;

Q_SIGNALS:
    void printRequested();

private:
    struct Section {
        QString key;
        QWidget* block = nullptr;    // heading, card and note
        ReportSectionCard* card = nullptr;
        QLabel* note = nullptr;
    };
    QWidget* buildHeader();
    QWidget* buildRevenueCard();
    QWidget* buildCancellations();
    Section buildSection(const QString& key, const QString& heading, bool withNote);

    QLabel* m_title = nullptr;
    QLabel* m_gross = nullptr;
    std::array<closing_ui::FigureTile*, 4> m_heroes{};
    closing_ui::CardPanel* m_cancelBox = nullptr;
    QLabel* m_cancelText = nullptr;
    std::vector<Section> m_sections;
};

}  // namespace vpos
