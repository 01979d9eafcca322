/*
 * Shows a day's open figures and the earlier closings, opens one of those as a report, and creates
 * and prints closings. Data comes in through provider watches whose callbacks fill the widgets;
 * the selected closing id alone decides which of the two pages is up. Creating and printing are
 * coroutines started through AppRuns; they may outlast the screen and so reach it through a
 * ScreenLink. A created closing invalidates the providers, which brings fresh figures and history.
 * Whoever changes the selected day or closing must renew the matching watch.
 */
#include "features/closing/presentation/closing_screen.h"

#include "core/auth/auth_provider.h"
#include "core/error/error_handler.h"
#include "core/error/exceptions.h"
#include "core/platform/platform.h"
#include "core/providers/app_runs_provider.h"
#include "core/routing/routes.h"
#include "core/utils/log.h"
#include "features/closing/data/closing_providers.h"
#include "features/closing/models/closing_rules.h"
#include "features/closing/presentation/closing_report_view.h"
#include "features/closing/presentation/closing_widgets.h"
#include "features/closing/services/closing_printer.h"
#include "features/closing/services/closing_service.h"
#include "shared/routing/app_router.h"
#include "shared/screen/async_view.h"
#include "shared/screen/screen_link.h"
#include "shared/theme/material_colors.h"
#include "shared/theme/material_icons.h"
#include "shared/widgets/alert_dialog.h"
#include "shared/widgets/app_bar.h"
#include "shared/widgets/flow_layout.h"
#include "shared/widgets/loading_indicator.h"
#include "shared/widgets/material_button.h"
#include "shared/widgets/snackbar_utils.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace vpos {

using namespace closing_ui;

namespace {

constexpr LogCategory lcClosing("ClosingScreen");
constexpr auto kNoticeTime = std::chrono::milliseconds(4000);

// The answers of the creation dialog.
enum CreateChoice { kCancel = 0, kWithoutPrint = 10, kWithPrint = 11 };

// A stored closing as the server has it now, as its printout.
QCoro::Task<ClosingReportData> loadTurnoverPrint(std::shared_ptr<ClosingService> service, QString turnoverId)
{
    // Service and id are taken by value, so the coroutine's own frame holds them while it waits;
    // references could dangle by the time the answer comes.
    co_return closing::dailyClosingPrint(co_await service->getTurnover(turnoverId), std::nullopt);
}

// Loads a stored closing afresh and prints it.
QCoro::Task<> printTurnoverRun(std::shared_ptr<ClosingService> service, QPointer<state::ProviderContainer> container,
                               QString branchId, QString turnoverId, ScreenLink<ClosingScreen> screen)
{
    // Named first: GCC 12 destroys a temporary passed straight into a coroutine twice.
    QCoro::Task<ClosingReportData> load = loadTurnoverPrint(service, turnoverId);
    // Captures the link by value, because notices may be due long after the caller of this run has
    // returned.
    std::function<void(const Notice&)> tell = [screen](const Notice& notice) { screen.notify(notice); };
    co_await loadAndPrintClosing(std::move(load), QStringLiteral("Fehler beim Laden des Abschlusses: "), container, branchId,
                                 std::move(tell), lcClosing);
}

// Creates the day's closing and, when asked, prints it. Runs to its end when
// the screen goes; what the cashier must learn goes to the window then.
QCoro::Task<> createTurnoverRun(std::shared_ptr<ClosingService> service, QPointer<state::ProviderContainer> container,
                                QString branchId, json::Object body, bool print, ScreenLink<ClosingScreen> screen)
{
    // Declared outside the try because the rest of the run reads it. The catch block ends the run,
    // so below it the answer is there.
    TurnoverCreated created;
    try {
        created = co_await service->createTurnover(std::move(body));
    } catch (const std::exception&) {
        const std::exception_ptr error = std::current_exception();
        lcClosing(QStringLiteral("❌ Error creating turnover: ") + errorText(error));
        screen.notify({closing::formatTurnoverCreateError(error), NoticeKind::error, kNoticeTime});
        co_return;
    }
    lcClosing(QStringLiteral("✅ Turnover created: ") + created.turnoverId.value_or(QStringLiteral("(ohne Kennung)")));
    // What was open is closed now, wherever it is shown.
    if (container) {
        // The container is held as a QPointer and checked after the wait, since it may have been
        // destroyed in the meantime.
        container->invalidateFamily(closingDataProvider);
        container->invalidateFamily(turnoverHistoryProvider);
    }
    if (created.turnoverId)
        screen.with([](ClosingScreen& s, const QString& id) { s.showCreated(id); }, *created.turnoverId);
    const QString createdText = closing::turnoverCreatedText(created.includedOrderCount);
    if (print && !created.turnoverId) {
        // The figures still open now are not the closing just made: print nothing rather than those.
        screen.notify({createdText + QStringLiteral(" Der Bon kann unter „Bisherige Abschlüsse“ gedruckt werden."),
                       NoticeKind::warning, std::chrono::milliseconds(6000)});
        co_return;
    }
    screen.notify({createdText, NoticeKind::success, kNoticeTime});
    if (!print)
        co_return;
    // An id is certain here: print is set, and the case without an id has returned above. The
    // closing is loaded again from the server for its receipt. This printing belongs to the
    // creation's run and its key, so the creation counts as running until the receipt is done.
    co_await printTurnoverRun(service, container, branchId, *created.turnoverId, screen);
}

}  // namespace

// A payment method's revenue as a small chip; red below zero.
class RevenueChip : public QWidget {
public:
    explicit RevenueChip(QWidget* parent = nullptr) : QWidget(parent) { setObjectName(QStringLiteral("paymentChip")); }
    void set(const QString& text, bool negative)
    {
        if (text == m_text && negative == m_negative)
            return;
        m_text = text;
        m_negative = negative;
        // The text sets the chip's width, so the flow has to place the chips again when it
        // changes.
        updateGeometry();
        update();
    }
    const QString& text() const { return m_text; }
    bool negative() const { return m_negative; }
    // Leaves 12 px on either side of the text: a text 70 wide makes a chip of 94 by 32. Measuring
    // uses the same font as painting, or the text would not fit its chip.
    QSize sizeHint() const override { return {QFontMetrics(chipFont()).horizontalAdvance(m_text) + 24, 32}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_negative ? material::withOpacity(accentColor(Accent::red), 14) : theme::color(ColorRole::SurfaceVariant));
        // A radius of 16 on a height of 32 rounds the ends into half circles.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
        p.setFont(chipFont());
        p.setPen(m_negative ? accentColor(Accent::red) : theme::color(ColorRole::Text));
        p.drawText(rect(), Qt::AlignCenter, m_text);
    }

private:
    // Derived from the widget's font on each call, so a font set later is picked up by both size
    // and painting.
    QFont chipFont() const
    {
        QFont f = font();
        f.setPixelSize(13);
        f.setWeight(QFont::DemiBold);
        return f;
    }
    QString m_text;
    bool m_negative = false;
};

// --- TurnoverHistoryCard ---------------------------------------------------------------

namespace {
// The heights of the card's bands. heightForWidth() adds them up and paintEvent() places the
// content by them, so a change here moves both together.
constexpr int kCardPad = 16;
constexpr int kTitleRow = 44;
constexpr int kFigures = 44;
constexpr int kStaffRow = 22;
}  // namespace

TurnoverHistoryCard::TurnoverHistoryCard(QWidget* parent) : TapCard(parent)
{
    m_print = appBarButton("print", QStringLiteral("Bon drucken"), "historyPrint");
    // The rest of the card is painted, so the button sits in no layout: it needs its parent set
    // here and its place from resizeEvent(). As a child widget it receives its own clicks.
    m_print->setParent(this);
    m_print->setFixedSize(theme::kTouchTarget, theme::kTouchTarget);
    connect(m_print, &QToolButton::clicked, this, [this] { Q_EMIT printRequested(); });
}

void TurnoverHistoryCard::setContent(Content content)
{
    if (content == m_content)
        return;
    // Only the staff row coming or going changes the height; another date or amount just needs a
    // repaint. This has to be worked out before the move below overwrites the old content.
    const bool taller = content.staffName.isEmpty() != m_content.staffName.isEmpty();
    m_content = std::move(content);
    if (taller)
        updateGeometry();
    update();
}

// Without a staff name 16 + 44 + 8 + 44 + 16 - 4 = 124, with one 30 more, 154. The 4 px come off
// because the title row starts at 14 instead of 16, which leaves 14 px free at the bottom as well.
int TurnoverHistoryCard::heightForWidth(int) const
{
    return kCardPad + kTitleRow + 8 + kFigures + (m_content.staffName.isEmpty() ? 0 : 8 + kStaffRow) + kCardPad - 4;
}

void TurnoverHistoryCard::resizeEvent(QResizeEvent*)
{
    // Keeps the button at the right edge, 6 px into the padding: on a card 700 wide, a 48 px
    // button goes to x = 642. paintEvent() reads this position to find where the badge has to end.
    m_print->move(width() - kCardPad - m_print->width() + 6, kCardPad - 2);
}

void TurnoverHistoryCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    p.fillPath(path, theme::color(ColorRole::Card));
    p.setPen(QPen(theme::color(ColorRole::Outline), 1));
    p.drawPath(path);

    const QColor status = accentColor(m_content.finalized ? Accent::green : Accent::orange);
    // Title row: status icon, date, badge and the print button at the right.
    const int top = kCardPad - 2;
    p.setFont(icons::font(24));
    p.setPen(status);
    p.drawText(QRect(kCardPad, top, 28, kTitleRow), Qt::AlignCenter,
               icons::glyph(m_content.finalized ? "check_circle" : "pending"));
    // The title row is filled from the right: the badge ends 8 px before the print button, and the
    // date gets the room that remains.
    const int badgeRight = m_print->x() - 8;
    const int badgeWidth = paintPill(p, QRect(kCardPad, top, badgeRight - kCardPad, kTitleRow), Qt::AlignRight,
                                     m_content.finalized ? QStringLiteral("Abgeschlossen") : QStringLiteral("Offen"), status, font());
    const QFont dateFont = pixelFont(font(), 17, QFont::Bold);
    p.setFont(dateFont);
    p.setPen(theme::color(ColorRole::Text));
    const int dateLeft = kCardPad + 36;
    // With the badge ending at 634 and 110 wide, a date starting at 52 has 634 - 110 - 12 - 52 =
    // 460 px before it is elided. On a very narrow card the width stops at 0 instead of going
    // negative.
    const QRect dateRect(dateLeft, top, qMax(0, badgeRight - badgeWidth - 12 - dateLeft), kTitleRow);
    p.drawText(dateRect, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(dateFont).elidedText(m_content.date, Qt::ElideRight, dateRect.width()));

    // Figures: value over label.
    int x = kCardPad + 36;
    const int y = top + kTitleRow + 8;
    // Draws one figure at x and then moves x on, so the order of the calls is the order on the
    // card. A column is as wide as the wider of its two texts: a value of 90 over a label of 45
    // puts the next figure 90 + 32 = 122 px further right.
    auto figure = [&](const QString& value, const QString& label, const QColor& colour) {
        const QFont valueFont = pixelFont(font(), 17, QFont::Bold);
        const QFont labelFont = pixelFont(font(), 12);
        const int w = qMax(QFontMetrics(valueFont).horizontalAdvance(value), QFontMetrics(labelFont).horizontalAdvance(label));
        p.setFont(valueFont);
        p.setPen(colour);
        p.drawText(QRect(x, y, w, 24), Qt::AlignLeft | Qt::AlignVCenter, value);
        p.setFont(labelFont);
        p.setPen(theme::color(ColorRole::TextMuted));
        p.drawText(QRect(x, y + 24, w, 18), Qt::AlignLeft | Qt::AlignVCenter, label);
        x += w + 32;
    };
    figure(m_content.revenue, QStringLiteral("Umsatz"), accentColor(Accent::green));
    figure(m_content.orders, QStringLiteral("Bestellungen"), theme::color(ColorRole::Text));
    if (!m_content.canceled.isEmpty())
        figure(m_content.canceled, QStringLiteral("Storniert"), accentColor(Accent::red));

    // Who closed it, and whether it ran by itself.
    if (!m_content.staffName.isEmpty()) {
        const int sy = y + kFigures + 8;
        p.setFont(icons::font(18));
        p.setPen(theme::color(ColorRole::TextMuted));
        p.drawText(QRect(kCardPad + 36, sy, 20, kStaffRow), Qt::AlignCenter, icons::glyph("person"));
        const QFont nameFont = pixelFont(font(), 13);
        p.setFont(nameFont);
        // The name starts 26 px after the icon's left edge, which clears the 20 px icon by 6.
        const int nameLeft = kCardPad + 36 + 26;
        const int nameWidth = QFontMetrics(nameFont).horizontalAdvance(m_content.staffName);
        p.drawText(QRect(nameLeft, sy, nameWidth + 2, kStaffRow), Qt::AlignLeft | Qt::AlignVCenter, m_content.staffName);
        // The pill hangs on the staff row and starts 10 px after the name, so an entry without a
        // staff name shows none even when it is automated.
        if (m_content.automated)
            paintPill(p, QRect(nameLeft + nameWidth + 10, sy, 200, kStaffRow), Qt::AlignLeft, QStringLiteral("Automatisch"),
                      accentColor(Accent::blue), font());
    }
}

// --- ClosingScreen -----------------------------------------------------------------------

ClosingScreen::ClosingScreen(const QString& branchId, QWidget* parent)
    : QWidget(parent), m_branchId(branchId), m_selectedDate(platform::clock().now().toLocalTime().date())
{
    setObjectName(QStringLiteral("ClosingScreen"));
    auto& container = state::container();
    // Needed before any rendering: renderCreateButton() asks isCreating(), which goes through
    // m_runs, and a watch set up below may bring data that leads there.
    m_runs = container.read(appRunsProvider);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_appBar = new AppBar(QStringLiteral("Tagesabschluss"));
    connect(m_appBar->backButton(), &QToolButton::clicked, this, [this] { goBack(); });
    QToolButton* refresh = m_appBar->addAction("refresh", QStringLiteral("Aktualisieren"), "closingRefresh");
    connect(refresh, &QToolButton::clicked, this, [this] { this->refresh(); });
    outer->addWidget(m_appBar);

    m_pages = new QStackedWidget;
    m_mainPage = buildMainPage();
    m_pages->addWidget(m_mainPage);
    m_pages->addWidget(buildReportPage());
    outer->addWidget(m_pages, 1);

    // The signal reports runs of all kinds, so the key is compared first. Since the key names the
    // branch and not this screen, a creation begun on an earlier visit also keeps the button busy.
    connect(m_runs.get(), &AppRuns::runningChanged, this, [this](const QString& key, bool) {
        if (key == runKey())
            renderCreateButton();
    });
    // The watches come last, when the widgets that their callbacks write to exist.
    watchOpenFigures();
    m_historyView->watch(turnoverHistoryProvider(m_branchId),
                         [this](const std::vector<TurnoverHistoryEntry>& entries) { renderHistory(entries); });
    renderChrome();
}

// The selected day in ISO form, as it is used both in the key for the open figures and in the body
// of a new closing.
QString ClosingScreen::formattedDate() const { return m_selectedDate.toString(QStringLiteral("yyyy-MM-dd")); }

// One key for the branch, whatever day is selected, so a creation for one day also blocks the
// button for another.
QString ClosingScreen::runKey() const { return QStringLiteral("closing:") + idKey(m_branchId); }

bool ClosingScreen::isCreating() const { return m_runs->isRunning(runKey()); }

std::vector<std::pair<QString, bool>> ClosingScreen::paymentChips() const
{
    std::vector<std::pair<QString, bool>> chips;
    // isHidden() asks for the strip's own flag, so the chips are still reported while the page
    // around them is not on screen. A strip hidden for want of payments gives an empty list.
    if (!m_chips->isHidden())
        for (const RevenueChip* chip : m_chipTiles)
            chips.emplace_back(chip->text(), chip->negative());
    return chips;
}

QWidget* ClosingScreen::buildMainPage()
{
    QWidget* page = closingPage(buildHeaderCard(), buildHistory(), "closingHistoryHeading");
    page->setObjectName(QStringLiteral("closingMain"));
    return page;
}

QWidget* ClosingScreen::buildHeaderCard()
{
    auto* card = new CardPanel;
    card->setObjectName(QStringLiteral("closingHeader"));
    auto* content = new QWidget;
    auto* v = new QVBoxLayout(content);
    v->setContentsMargins(20, 16, 20, 20);
    v->setSpacing(14);

    auto* status = new QWidget;
    auto* sh = new QHBoxLayout(status);
    sh->setContentsMargins(0, 0, 0, 0);
    sh->setSpacing(10);
    m_statusIcon = new QLabel;
    m_statusIcon->setFont(icons::font(24));
    sh->addWidget(m_statusIcon);
    m_statusText = textLabel(QString(), 17, QFont::DemiBold, ColorRole::Text, "closingStatus");
    sh->addWidget(m_statusText, 1);
    v->addWidget(status);

    m_kpis = new QWidget;
    auto* kh = new QHBoxLayout(m_kpis);
    kh->setContentsMargins(0, 0, 0, 0);
    kh->setSpacing(24);
    m_kpiRevenue = new FigureTile(QStringLiteral("Umsatz"), Accent::green, "kpiRevenue");
    m_kpiInvoices = new FigureTile(QStringLiteral("Rechnungen"), Accent::blue, "kpiInvoices");
    m_kpiAverage = new FigureTile(QStringLiteral("Ø Bon"), Accent::orange, "kpiAverage");
    m_kpiSpecial = new FigureTile(QStringLiteral("Sonderb."), Accent::purple, "kpiSpecial");
    for (FigureTile* tile : {m_kpiRevenue, m_kpiInvoices, m_kpiAverage, m_kpiSpecial})
        kh->addWidget(tile);
    kh->addStretch(1);
    v->addWidget(m_kpis);

    m_chips = new QWidget;
    m_chipFlow = new FlowLayout(m_chips);
    m_chipFlow->setContentsMargins(0, 0, 0, 0);
    m_chipFlow->setSpacing(8);
    m_chipFlow->setRowSpacing(8);
    v->addWidget(m_chips);

    // The text and state set here last until renderCreateButton() first runs; from then on they
    // follow the open invoices.
    m_createButton = new MaterialButton(QStringLiteral("Tagesabschluss erstellen"));
    m_createButton->setObjectName(QStringLiteral("closingCreate"));
    m_createButton->setIconName(QStringLiteral("point_of_sale"));
    m_createButton->setColorRole(ColorRole::Success);
    m_createButton->setForeground(Qt::white);
    m_createButton->setVerticalPadding(14);
    connect(m_createButton, &QAbstractButton::clicked, this, [this] { showCreateTurnoverDialog(); });
    v->addWidget(m_createButton);

    // Loading, failure and figures as faces of their own heights: the card
    // is as tall as the face it shows.
    m_headerLoading = new QWidget;
    m_headerLoading->setObjectName(QStringLiteral("closingHeaderLoading"));
    m_headerLoading->setMinimumHeight(120);
    auto* spinner = new QVBoxLayout(m_headerLoading);
    spinner->addWidget(new LoadingIndicator(m_headerLoading), 0, Qt::AlignCenter);

    m_headerError = new QWidget;
    m_headerError->setObjectName(QStringLiteral("closingHeaderError"));
    auto* errorRow = new QHBoxLayout(m_headerError);
    errorRow->setContentsMargins(20, 24, 20, 24);
    errorRow->setSpacing(10);
    auto* icon = new QLabel(icons::glyph("error_outline"));
    icon->setFont(icons::font(24));
    theme::setTextRole(icon, ColorRole::Danger);
    errorRow->addWidget(icon);
    errorRow->addWidget(textLabel(QStringLiteral("Daten konnten nicht geladen werden"), 16, QFont::DemiBold, ColorRole::Text,
                                  "closingHeaderErrorText"),
                        1);

    m_headerContent = content;
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget* face : {m_headerLoading, m_headerError, m_headerContent}) {
        layout->addWidget(face);
        face->hide();
    }
    // Shown only now that the layout has given it a parent; without one it would open as a window
    // of its own. The loading face stays until the first figures or a failure arrive.
    m_headerLoading->show();
    return card;
}

// Chooses one of the three faces. An error shows only when no new load is under way: during a
// retry the last figures stay if there are any, and the loading face comes up if there are none.
void ClosingScreen::showOpenFigures(const state::AsyncValue<ClosingData>& figures)
{
    QWidget* face = m_headerLoading;
    if (figures.hasError() && !figures.isLoading()) {
        lcClosing(QStringLiteral("❌ Open figures: ") + errorText(figures.error()));
        face = m_headerError;
    } else if (const ClosingData* data = figures.valueOrNull()) {
        renderOpenFigures(*data);   // a reload keeps the figures on screen
        face = m_headerContent;
    }
    for (QWidget* w : {m_headerLoading, m_headerError, m_headerContent})
        w->setVisible(w == face);
}

QWidget* ClosingScreen::buildHistory()
{
    m_historyList = new CardColumn(12);
    m_historyList->setObjectName(QStringLiteral("closingHistory"));
    // The lambda is called on the spot, so the list receives a finished widget and not a function
    // to build one.
    m_historyList->setEmptyFace([] {
        auto* face = new QWidget;
        face->setObjectName(QStringLiteral("closingHistoryEmpty"));
        auto* v = new QVBoxLayout(face);
        v->setContentsMargins(16, 32, 16, 32);
        v->setSpacing(8);
        auto* icon = new QLabel(icons::glyph("receipt_long"));
        icon->setFont(icons::font(56));
        icon->setAlignment(Qt::AlignCenter);
        theme::setTextRole(icon, ColorRole::TextFaint);
        v->addWidget(icon);
        for (auto [text, px, role] : {std::tuple{"Keine Abschlüsse vorhanden", 17, ColorRole::Text},
                                      std::tuple{"Erstellen Sie Ihren ersten Tagesabschluss", 14, ColorRole::TextMuted}}) {
            QLabel* label = textLabel(QString::fromUtf8(text), px, QFont::DemiBold, role, "closingHistoryEmptyText");
            label->setAlignment(Qt::AlignCenter);
            v->addWidget(label);
        }
        return face;
    }());
    // The list's own margin is the page's: the cards line up with the header card.
    m_historyList->widget()->layout()->setContentsMargins(0, 0, 0, 16);

    // The callback invalidates the history family, the same step that refresh() takes for the
    // list.
    m_historyView = failableView(m_historyList, "closingHistoryError",
                                 [] { state::container().invalidateFamily(turnoverHistoryProvider); }, lcClosing);
    m_historyView->setObjectName(QStringLiteral("closingHistoryView"));
    return m_historyView;
}

QWidget* ClosingScreen::buildReportPage()
{
    m_report = new ClosingReportView;
    connect(m_report, &ClosingReportView::printRequested, this, [this] {
        // The report view does not know which closing it shows, so the id comes from the
        // selection. With nothing selected the request is dropped.
        if (m_selectedTurnoverId)
            printTurnover(*m_selectedTurnoverId);
    });
    m_reportView = failableView(m_report, "closingReportError", {}, lcClosing);
    m_reportView->setObjectName(QStringLiteral("closingReportView"));
    return m_reportView;
}

// The provider is keyed by branch and day, so a newly selected day needs a new watch. The old one
// is closed first, which keeps late figures of the previous day off the card.
void ClosingScreen::watchOpenFigures()
{
    m_headerWatch.close();
    m_headerWatch = state::container().watch(closingDataProvider(ClosingDateKey{m_branchId, formattedDate()}), this,
                                             [this](const state::AsyncValue<ClosingData>& figures) { showOpenFigures(figures); });
}

// Call this after each change of m_selectedTurnoverId. Without an id it only closes the old watch,
// so that a report no longer open is not updated.
void ClosingScreen::watchReport()
{
    m_reportWatch.close();
    if (!m_selectedTurnoverId)
        return;
    m_reportWatch = m_reportView->watch(turnoverDetailProvider(*m_selectedTurnoverId), [this](const ClosingData& data) {
        // The day is read when the data arrives, not when the watch is set up, so m_selectedDate
        // has to be right before watchReport() is called.
        m_report->setReport(closing::closingReportModel(data, m_selectedDate));
    });
}

void ClosingScreen::renderOpenFigures(const ClosingData& data)
{
    const ClosingSummary& s = data.summary;
    // Kept because renderCreateButton() and the creation dialog need the number later, when the
    // figures are no longer at hand.
    m_openInvoices = s.paidOrders;
    const bool open = s.paidOrders > 0;
    m_statusText->setText(closing::openInvoicesText(s.paidOrders));
    m_statusIcon->setText(icons::glyph(open ? "receipt_long" : "check_circle"));
    theme::setTextRole(m_statusIcon, open ? ColorRole::Success : ColorRole::TextFaint);
    theme::setTextRole(m_statusText, open ? ColorRole::Success : ColorRole::TextMuted);

    // Without paid invoices the whole row goes, including the tile for special bookings. The
    // values are still written below, so the row is current when it returns.
    m_kpis->setVisible(open);
    m_kpiRevenue->setValue(closing::money(s.totalRevenue));
    m_kpiInvoices->setValue(QString::number(s.paidOrders));
    m_kpiAverage->setValue(closing::money(s.averageOrder));
    m_kpiSpecial->setValue(QString::number(data.specialTransactions.size()));
    m_kpiSpecial->setVisible(!data.specialTransactions.empty());

    const bool chips = open && !data.revenueByPayment.empty();
    // An empty list goes through the same sync, so the tiles are matched to it instead of keeping
    // the last amounts.
    std::vector<RevenueByPayment> shown = chips ? data.revenueByPayment : std::vector<RevenueByPayment>{};
    syncTiles(
        m_chipTiles, shown,
        [this] {
            auto* chip = new RevenueChip;
            m_chipFlow->addWidget(chip);
            return chip;
        },
        [](RevenueChip* chip, const RevenueByPayment& p, size_t) {
            const bool negative = closing::cents(p.amount) < 0;
            chip->set(p.paymentMethod + QStringLiteral(": ") + closing::negativeForm(p.amount), negative);
        });
    m_chips->setVisible(chips);
    // The number of open invoices has just changed, and the button's text and state depend on it.
    renderCreateButton();
}

// Has to run whenever one of its two inputs changes: the open invoices, after renderOpenFigures(),
// or a running creation, on runningChanged. With 3 invoices open and a creation under way the text
// stays, but the button is disabled and shows its loading state; with 0 it is disabled and says
// that there are none.
void ClosingScreen::renderCreateButton()
{
    const bool open = m_openInvoices > 0;
    const bool creating = isCreating();
    m_createButton->setText(open ? QStringLiteral("Tagesabschluss erstellen") : QStringLiteral("Keine Rechnungen vorhanden"));
    m_createButton->setEnabled(open && !creating);
    m_createButton->setLoading(creating);
}

void ClosingScreen::renderHistory(const std::vector<TurnoverHistoryEntry>& entries)
{
    // The tap and print handlers find their entry by the card's place in this list, so it must be
    // replaced together with the cards. A stale list would open or print the wrong closing.
    m_history = entries;
    // Read once, so that the date texts of all entries are formed against the same day, even
    // around midnight.
    const QDate today = platform::clock().now().toLocalTime().date();
    std::vector<TurnoverHistoryCard::Content> contents;
    // A count of 0 cancelled orders becomes an empty text, by which the card knows to leave that
    // figure out. The other figures are shown even at zero.
    for (const TurnoverHistoryEntry& e : entries)
        contents.push_back({.date = closing::formatTurnoverDateRange(e, today),
                            .finalized = e.isFinalized(),
                            .revenue = closing::money(e.totalRevenue),
                            .orders = QString::number(e.totalOrders),
                            .canceled = e.totalCanceledOrders > 0 ? QString::number(e.totalCanceledOrders) : QString(),
                            .staffName = e.staffName,
                            .automated = e.isAutomated});
    m_historyList->sync(
        m_historyCards, contents,
        [this] {
            auto* card = new TurnoverHistoryCard;
            // The card's place in the list says which entry it shows now.
            connect(card, &TapCard::tapped, this, [this, card] {
                // A card without an entry in the current list gives null, and the tap then does
                // nothing.
                if (const TurnoverHistoryEntry* entry = itemOf(m_historyCards, m_history, card))
                    openEntry(*entry);
            });
            connect(card, &TurnoverHistoryCard::printRequested, this, [this, card] {
                if (const TurnoverHistoryEntry* entry = itemOf(m_historyCards, m_history, card))
                    printTurnover(entry->id);
            });
            return card;
        },
        [](TurnoverHistoryCard* card, const TurnoverHistoryCard::Content& content, size_t i) {
            // The name follows the place in the list, not the closing, so it changes its meaning
            // when a new closing moves the others along.
            card->setObjectName(QStringLiteral("closingHistoryCard-") + QString::number(i));
            card->setContent(content);
        });
}

// Title and page both follow from m_selectedTurnoverId, so call this after each change of it.
// Index 1 is the report page because the constructor adds it second.
void ClosingScreen::renderChrome()
{
    m_appBar->setTitle(m_selectedTurnoverId ? QStringLiteral("Tagesabschluss Detail") : QStringLiteral("Tagesabschluss"));
    m_pages->setCurrentIndex(m_selectedTurnoverId ? 1 : 0);
}

// Goes back one level at a time: from the report to the main page, and only from there out of the
// screen. m_selectedDate stays on the day of the entry that was open, and the open figures with
// it.
void ClosingScreen::goBack()
{
    if (m_selectedTurnoverId) {
        m_selectedTurnoverId.reset();
        watchReport();
        renderChrome();
        return;
    }
    leavePage(this, m_branchId);
}

void ClosingScreen::refresh()
{
    auto& container = state::container();
    container.invalidateFamily(closingDataProvider);
    container.invalidateFamily(turnoverHistoryProvider);
    // Only the closing on screen is dropped here, while the two families above go for all their
    // keys. The watches stay in place and receive the reloaded data.
    if (m_selectedTurnoverId)
        container.invalidate(turnoverDetailProvider(*m_selectedTurnoverId));
}

void ClosingScreen::openEntry(const TurnoverHistoryEntry& entry)
{
    // The day is read before anything is changed, so an entry whose date cannot be parsed leaves
    // the screen as it was.
    const std::optional<QDate> day = closing::isoDay(entry.date);
    if (!day)
        return;
    // Compared before the assignment below. An entry of the day already selected keeps the running
    // watch, and the open figures are not set up again for nothing.
    const bool dateChanged = *day != m_selectedDate;
    m_selectedDate = *day;
    m_selectedTurnoverId = entry.id;
    if (dateChanged)
        watchOpenFigures();
    // Comes after both the day and the id are set: the watch is keyed by the id, and its callback
    // builds the report with the day.
    watchReport();
    renderChrome();
}

// Called by createTurnoverRun() through the screen link. The selected day is not touched, so only
// the report's watch needs renewing.
void ClosingScreen::showCreated(const QString& turnoverId)
{
    m_selectedTurnoverId = turnoverId;
    watchReport();
    renderChrome();
}

ScreenTask ClosingScreen::showCreateTurnoverDialog()
{
    // The button is disabled in both cases too, but this check also holds for a call that does not
    // come from the button, or from one not yet rendered again.
    if (isCreating() || m_openInvoices <= 0)
        co_return;
    auto* dialog = new AlertDialog(this, QStringLiteral("Tagesabschluss erstellen"),
                                   QStringLiteral("Möchten Sie einen Tagesabschluss für ") +
                                       m_selectedDate.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" erstellen?"));
    dialog->setObjectName(QStringLiteral("closingCreateDialog"));
    dialog->setCardWidth(760);
    for (const char* line : {"Es werden alle noch nicht abgerechneten Bestellungen bis zu diesem Datum eingeschlossen.",
                             "Stornierte Bestellungen werden automatisch ausgeschlossen."}) {
        QLabel* label = textLabel(QString::fromUtf8(line), 14, QFont::Normal, ColorRole::TextMuted, "closingCreateHint");
        label->setWordWrap(true);
        dialog->content()->addWidget(label);
    }
    dialog->addAction(QStringLiteral("Abbrechen"), kCancel)->setObjectName(QStringLiteral("closingCreateCancel"));
    dialog->addAction(QStringLiteral("Ohne Bondruck abschließen"), kWithoutPrint)
        ->setObjectName(QStringLiteral("closingCreateWithoutPrint"));
    dialog->addAction(QStringLiteral("Abschließen & Bondrucken"), kWithPrint, true)
        ->setObjectName(QStringLiteral("closingCreateWithPrint"));
    // A dialog whose screen has gone asks nothing any more.
    connect(this, &QObject::destroyed, dialog, [dialog] { dialog->done(Overlay::Rejected); });
    // Suspends until the dialog closes, with the event loop running on, so the figures or the runs
    // may have changed by the time the answer is here.
    const int choice = co_await dialog->exec();
    // Just the two closing answers go on. Cancelling, like a result from any other way of ending
    // the dialog, creates nothing.
    if (choice == kWithoutPrint || choice == kWithPrint)
        createTurnover(choice == kWithPrint);
}

void ClosingScreen::createTurnover(bool print)
{
    // Asked again because the dialog may have stood open for a while, and a creation for this
    // branch may have begun in that time.
    if (isCreating())
        return;
    auto& container = state::container();
    const AuthState* auth = container.read(authStateProvider).valueOrNull();
    // The body needs the signed-in user. The failure goes through the same formatter as one from
    // the server, but straight to a toast, as no run and no screen link exist yet.
    if (!auth || !auth->user) {
        const std::exception_ptr error = std::make_exception_ptr(ClosingFailure(QStringLiteral("Nicht angemeldet")));
        lcClosing(QStringLiteral("❌ Error creating turnover: ") + errorText(error));
        showAppToast(this, closing::formatTurnoverCreateError(error), ToastType::error, kNoticeTime);
        return;
    }
    // Built before the run starts, so the day, branch and user are fixed as they are now, whatever
    // the screen shows later.
    json::Object body = closing::turnoverCreateBody(formattedDate(), m_branchId, *auth->user);
    // The lambda captures by reference and moves the body out, so it relies on start() calling it
    // before returning, and no more than once. What the coroutine needs later is handed over by
    // value, by QPointer or through the screen link, because this function's locals are gone by
    // then.
    m_runs->start(runKey(),
                  [&] {
                      return createTurnoverRun(container.read(closingServiceProvider),
                                               QPointer<state::ProviderContainer>(&container), m_branchId, std::move(body),
                                               print, ScreenLink<ClosingScreen>(this, m_runs));
                  },
                  "ClosingScreen");
}

void ClosingScreen::printTurnover(const QString& turnoverId)
{
    auto& container = state::container();
    // The key carries the closing id, so printing one closing is told apart from printing another
    // and from a creation, and the create button takes no notice of it. The report page and the
    // history cards both come through here, so the same closing gets the same key from either.
    m_runs->start(QStringLiteral("closing-print:") + turnoverId,
                  [&] {
                      return printTurnoverRun(container.read(closingServiceProvider),
                                              QPointer<state::ProviderContainer>(&container), m_branchId, turnoverId,
                                              ScreenLink<ClosingScreen>(this, m_runs));
                  },
                  "ClosingScreen");
}

}  // namespace vpos
