/*
 * Shows a branch's open orders as cards and lets the kitchen or bar finish them. Map data arrives
 * in onMapData, which chooses between the loading, error and content faces; renderBody then
 * filters, chimes, sorts and fills the grid, the tabs and the status bar. A tap hides the cart at
 * once through m_completingCartIds and starts a run kept by AppRuns, which can outlast the screen.
 * Its result comes back through completionSucceeded, completionFailed or completionEnded, and a
 * finished cart stays hidden until newly read data arrives. One timer reads the data again, the
 * other only renders what is at hand so that the ages move on.
 */
#include "features/monitor/presentation/kitchen_monitor_screen.h"

#include "core/error/error_handler.h"
#include "core/error/exceptions.h"
#include "core/platform/platform.h"
#include "core/providers/app_runs_provider.h"
#include "core/providers/map_provider.h"
#include "core/providers/monitor_provider.h"
#include "core/providers/pos_settings_provider.h"
#include "core/routing/routes.h"
#include "core/utils/log.h"
#include "features/monitor/presentation/monitor_card_grid.h"
#include "shared/routing/app_router.h"
#include "shared/screen/async_view.h"
#include "shared/screen/screen_link.h"
#include "shared/theme/material_colors.h"
#include "shared/theme/material_icons.h"
#include "shared/theme/theme.h"
#include "shared/widgets/flow_layout.h"
#include "shared/widgets/loading_indicator.h"
#include "shared/widgets/material_button.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace vpos {

using namespace monitor;
using namespace std::chrono_literals;

namespace {

constexpr LogCategory lcMonitor("Monitor");

// The label has no parent yet; the layout it is added to gives it one.
QLabel* label(const QString& text, int px, QFont::Weight weight, ColorRole role, const char* name)
{
    auto* l = new QLabel(text);
    l->setObjectName(QString::fromLatin1(name));
    QFont f = l->font();
    f.setPixelSize(px);
    f.setWeight(weight);
    l->setFont(f);
    theme::setTextRole(l, role);
    return l;
}

QLabel* centred(QLabel* l)
{
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    return l;
}

// A label whose colour means the same in both themes (the areas' orange and blue).
QLabel* tinted(QLabel* l, const QColor& colour)
{
    // name() yields #rrggbb, so an alpha value in the colour would be lost here.
    l->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
    return l;
}

QLabel* iconLabel(const char* icon, int px)
{
    auto* l = new QLabel(icons::glyph(icon));
    l->setFont(icons::font(px));
    l->setAlignment(Qt::AlignCenter);
    return l;
}

QToolButton* appBarButton(const char* icon, const QString& tip, const char* name)
{
    auto* b = new QToolButton;
    b->setObjectName(QString::fromLatin1(name));
    b->setProperty("appBarButton", true);
    b->setText(icons::glyph(icon));
    b->setFont(icons::font(24));
    b->setToolTip(tip);
    // The button's text is a glyph of the icon font, which means nothing when read aloud, so the
    // tip serves as the accessible name.
    b->setAccessibleName(tip);
    b->setFixedSize(48, 48);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// A switch of the header: its icon and tip follow the state, green while on, grey while off.
void setSwitch(QToolButton* b, bool on, const char* onIcon, const char* offIcon, const QString& onTip, const QString& offTip)
{
    // The tips name what a tap will do, not the present state: while the sound is on, the tip is
    // "Ton aus".
    b->setText(icons::glyph(on ? onIcon : offIcon));
    b->setToolTip(on ? onTip : offTip);
    b->setAccessibleName(b->toolTip());
    // Before the first call the property is unset and toBool() reads false. Without the isValid()
    // test a switch that starts off would look unchanged and never get its property and style.
    if (b->property("switchedOn").toBool() == on && b->property("switchedOn").isValid())
        return;
    b->setProperty("switchedOn", on);
    theme::restyle(b);
}

QColor filterColor(MonitorFilter filter)
{
    switch (filter) {
    case MonitorFilter::kitchen:
        return material::orange();
    case MonitorFilter::bar:
        return material::blue();
    case MonitorFilter::all:
        break;
    }
    return material::grey(600);
}

const char* filterIcon(MonitorFilter filter)
{
    switch (filter) {
    case MonitorFilter::kitchen:
        return "restaurant";
    case MonitorFilter::bar:
        return "local_bar";
    case MonitorFilter::all:
        break;
    }
    return "apps";
}

const char* filterName(MonitorFilter filter)
{
    switch (filter) {
    case MonitorFilter::kitchen:
        return "filterKitchen";
    case MonitorFilter::bar:
        return "filterBar";
    case MonitorFilter::all:
        break;
    }
    return "filterAll";
}

// The order of the tabs from left to right. The enum values also serve as keys of m_tabs and as
// indexes into the three counts of renderBody, so a new filter needs an entry here and room in
// that array.
constexpr MonitorFilter kFilters[] = {MonitorFilter::all, MonitorFilter::kitchen, MonitorFilter::bar};

}  // namespace

// A tab of the filter row: icon, label and a badge with its count, in its
// area's colour; the selected one tinted, with a thicker border and a bold label.
class MonitorFilterTab : public QAbstractButton {
public:
    MonitorFilterTab(MonitorFilter filter, QWidget* parent = nullptr) : QAbstractButton(parent), m_filter(filter)
    {
        setObjectName(QString::fromLatin1(filterName(filter)));
        setCursor(Qt::PointingHandCursor);
        setText(filterLabel(filter));
        setAccessibleName(text());
        setFixedHeight(48);
        // labelFont and badgeFont both start from this font, so its size sets the label's, while
        // the badge replaces it with its own.
        QFont f = font();
        f.setPixelSize(15);
        setFont(f);
    }

    void setState(bool selected, int count)
    {
        // Called for every tab on each render, so an unchanged tab is left without a repaint.
        // m_count starts at -1, which lets the first call through even for an unselected tab with
        // a count of 0.
        if (selected == m_selected && count == m_count)
            return;
        m_selected = selected;
        m_count = count;
        setAccessibleDescription(QString::number(count));
        // The bold label and a longer count change sizeHint; without this the layout would keep
        // the old width and the badge could be cut off.
        updateGeometry();
        update();
    }
    int count() const { return m_count; }
    bool isSelectedTab() const { return m_selected; }

    QSize sizeHint() const override
    {
        const QFontMetrics fm(labelFont());
        // Has to add up the same steps that paintEvent takes from left to right: margin 16, icon
        // 22, gap 8, label, gap 8, badge, margin 14. A label of 60 with a badge of 24 gives 152.
        return {16 + 22 + 8 + fm.horizontalAdvance(text()) + 8 + badgeWidth() + 14, 48};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor c = filterColor(m_filter);
        // Inset by half of the 3 pixel border of the selected state, since the pen draws on both
        // sides of the outline and would otherwise be clipped at the widget's edge.
        const QRectF box = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
        p.setPen(QPen(m_selected ? c : material::withOpacity(c, 45), m_selected ? 3 : 1));
        p.setBrush(m_selected ? theme::tint(ColorRole::Card, c, 16) : theme::color(ColorRole::Card));
        p.drawRoundedRect(box, 24, 24);

        int x = 16;
        p.setPen(c);
        p.setFont(icons::font(22));
        p.drawText(QRect(x, 0, 22, height()), Qt::AlignCenter, icons::glyph(filterIcon(m_filter)));
        x += 22 + 8;
        const QFont lf = labelFont();
        p.setFont(lf);
        p.setPen(m_selected ? c : theme::color(ColorRole::Text));
        const int textWidth = QFontMetrics(lf).horizontalAdvance(text());
        // The 2 extra pixels give the text some slack within its rectangle; x moves on by the
        // plain text width, so the badge's place still matches sizeHint.
        p.drawText(QRect(x, 0, textWidth + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
        x += textWidth + 8;
        const QRectF badge(x, (height() - 24) / 2.0, badgeWidth(), 24);
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawRoundedRect(badge, 12, 12);
        p.setPen(Qt::white);
        p.setFont(badgeFont());
        p.drawText(badge, Qt::AlignCenter, QString::number(m_count));
    }

private:
    QFont labelFont() const
    {
        QFont f = font();
        f.setWeight(m_selected ? QFont::Bold : QFont::Medium);
        return f;
    }
    QFont badgeFont() const
    {
        QFont f = font();
        f.setPixelSize(13);
        f.setBold(true);
        return f;
    }
    // A short count keeps the badge at 24 by 24, which the radius of 12 turns into a circle.
    // Digits 16 wide give 30, a pill. sizeHint and paintEvent both use this width.
    int badgeWidth() const { return std::max(24, QFontMetrics(badgeFont()).horizontalAdvance(QString::number(m_count)) + 14); }

    MonitorFilter m_filter;
    bool m_selected = false;
    int m_count = -1;
};

// --- the completion, owned by the application ------------------------------------

QString KitchenMonitorScreen::completionKey(const QString& cartId) { return QStringLiteral("monitor-complete:") + cartId; }

namespace {

// Runs as a coroutine that may finish after the screen is gone. All it needs is therefore passed
// by value, and the screen is reached only through the ScreenLink. The two callbacks are plain
// function pointers, which cannot capture a screen and receive it as an argument instead.
QCoro::Task<> completeOrder(std::shared_ptr<MonitorService> service, QString branchId, QString cartId,
                            ScreenLink<KitchenMonitorScreen> screen,
                            void (*succeeded)(KitchenMonitorScreen&, const QString&),
                            void (*failed)(KitchenMonitorScreen&, const QString&))
{
    try {
        co_await service->completeCart(cartId);
    } catch (const std::exception&) {
        const std::exception_ptr error = std::current_exception();
        lcMonitor(QStringLiteral("❌ Could not complete order %1: %2").arg(cartId, errorText(error)));
        // Brings the card back before the notice appears. The co_return below keeps a failed order
        // away from the success path.
        screen.with(failed, cartId);
        screen.notify(Notice{QStringLiteral("Fehler: ") + ErrorHandler::userMessage(error), NoticeKind::error, 4000ms});
        co_return;
    }
    lcMonitor(QStringLiteral("✅ Order completed: ") + cartId);
    // A screen that is still there reads the data again itself in completionSucceeded, so the
    // container is invalidated here only when the callback could not be delivered.
    if (!screen.with(succeeded, cartId)) {
        // The monitor has gone; the branch's map data is read again all the same.
        if (auto* container = state::ProviderContainer::currentOrNull())
            container->invalidate(mapDataProvider(branchId));
    }
    screen.notify(Notice{QStringLiteral("Bestellung fertig"), NoticeKind::info, 2000ms});
}

}  // namespace

// --- the screen ------------------------------------------------------------------

KitchenMonitorScreen::KitchenMonitorScreen(const QString& branchId, QWidget* parent) : QWidget(parent), m_branchId(branchId)
{
    setObjectName(QStringLiteral("KitchenMonitorScreen"));

    // 1. build
    m_audioPlayer = platform::sound().createPlayer();
    // The handler captures nothing, so it does not depend on the screen's lifetime. A sound that
    // fails is only logged and does not disturb the orders.
    m_audioPlayer->setErrorHandler(
        [](const QString& error) { lcMonitor(QStringLiteral("Could not play notification sound: ") + error); });

    // Built from the top down: each part goes into its place before its own
    // parts are made. A subtree made apart and put in place later is walked
    // whole by the style sheet's style (every widget's style set anew, told
    // of the change, repolished when it was polished), and again for every
    // level it is put into after that.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(buildHeader());
    // Two stacks lie inside each other: this one switches between the monitor and the printer-only
    // face, m_bodyStack further in between the card grid and the empty face. The tabs and the
    // status bar stand outside the inner stack and so remain when there are no orders.
    m_pages = new QStackedWidget;
    outer->addWidget(m_pages, 1);

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("monitorContent"));
    m_view = new AsyncView(content);
    m_view->setObjectName(QStringLiteral("monitorView"));
    // buildErrorFace sets m_errorText, which the second function writes to, so the face must have
    // been built before an error is put into it.
    m_view->setErrorFace([this] { return buildErrorFace(); },
                         [this](const std::exception_ptr& error) {
                             m_errorText->setText(QStringLiteral("Fehler: ") + ErrorHandler::userMessage(error));
                         });
    m_pages->addWidget(m_view);

    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildTabs());
    m_bodyStack = new QStackedWidget;
    column->addWidget(m_bodyStack, 1);
    m_gridScroll = new QScrollArea;
    m_gridScroll->setObjectName(QStringLiteral("monitorGridScroll"));
    m_bodyStack->addWidget(m_gridScroll);
    m_gridScroll->setFrameShape(QFrame::NoFrame);
    m_gridScroll->setWidgetResizable(true);
    m_gridScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid = new MonitorCardGrid;
    connect(m_grid, &MonitorCardGrid::completeTapped, this, &KitchenMonitorScreen::handleCompleteOrder);
    m_gridScroll->setWidget(m_grid);
    m_gridScroll->viewport()->setAutoFillBackground(false);
    // QScrollArea::setWidget switches autoFillBackground on, so this has to come after it. With it
    // off here and on the viewport, the page colour from paintEvent shows between the cards.
    m_grid->setAutoFillBackground(false);
    // Installed only now because eventFilter uses m_grid on the first resize.
    m_gridScroll->installEventFilter(this);
    m_emptyFace = buildEmptyFace();
    m_bodyStack->addWidget(m_emptyFace);
    // Creates the count labels that renderBody fills. Like the empty face above, they have to
    // exist before the subscriptions at the end of the constructor can lead to a render.
    column->addWidget(buildStatusBar());

    m_printerOnlyFace = buildPrinterOnlyFace();
    m_pages->addWidget(m_printerOnlyFace);

    m_runs = state::container().read(appRunsProvider);
    // completionKey with an empty id is the bare prefix, which both picks out the monitor's runs
    // and gives the length to cut off: "monitor-complete:c7" yields "c7". With `this` as the
    // context, the connection ends with the screen.
    connect(m_runs.get(), &AppRuns::runningChanged, this, [this](const QString& key, bool running) {
        if (!running && key.startsWith(completionKey(QString())))
            completionEnded(key.mid(completionKey(QString()).size()));
    });

    m_refreshTimer = platform::clock().createTimer(this);
    connect(m_refreshTimer, &platform::Timer::timeout, this, [this] { refreshNow(); });
    m_ageTimer = platform::clock().createTimer(this);
    connect(m_ageTimer, &platform::Timer::timeout, this, [this] { rerender(); });
    // Runs whether or not auto-refresh is on, so the ages keep growing on a monitor that is
    // refreshed by hand.
    m_ageTimer->start(std::chrono::seconds(kAgeTickSeconds));
    startAutoRefresh();
    // Needs the two switches from buildHeader and the badge from buildStatusBar, so it comes after
    // both.
    renderHeader();

    // After the first frame: the branch's till settings follow this branch.
    QTimer::singleShot(0, this, [this] {
        state::container().setState(currentBranchIdProvider, std::optional<QString>(m_branchId));
    });

    // 2. subscribe
    auto& c = state::container();
    // Has to be asked before the watch below, because the question is whether the data was there
    // before this screen subscribed.
    const bool keptFromEarlier = c.exists(mapDataProvider(m_branchId));
    c.watch(mapDataProvider(m_branchId), this, [this](const state::AsyncValue<MapData>& map) { onMapData(map); });
    // Map data kept from the table map shows at once and is read again.
    if (keptFromEarlier)
        QTimer::singleShot(0, this, [this] { refreshNow(); });
    // The value handed over is ignored since renderMode reads the settings itself.
    c.watch(posSettingsProvider, this, [this](const auto&) { renderMode(); });
}

// A completion still under way is not cancelled here: it belongs to the application's runs and
// carries on without the screen.
KitchenMonitorScreen::~KitchenMonitorScreen()
{
    // The timers go with the screen; the player is stopped and released.
    if (m_audioPlayer)
        m_audioPlayer->stop();
}

QWidget* KitchenMonitorScreen::buildHeader()
{
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("monitorHeader"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setFixedHeight(64);
    auto* h = new QHBoxLayout(bar);
    h->setContentsMargins(8, 0, 8, 0);
    h->setSpacing(4);
    auto* back = appBarButton("arrow_back", QStringLiteral("Zurück"), "monitorBack");
    connect(back, &QToolButton::clicked, this, [this] { goBack(); });
    h->addWidget(back);
    auto* title = label(QStringLiteral("Küchen-Monitor"), 18, QFont::DemiBold, ColorRole::Text, "monitorTitle");
    title->setMinimumWidth(0);
    // The title may shrink below the width of its text, and together with the stretch it takes
    // just what the buttons leave. On a narrow screen the title is cut, not the buttons.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    h->addWidget(title, 1);
    m_soundButton = appBarButton("volume_up", QStringLiteral("Ton aus"), "monitorSound");
    connect(m_soundButton, &QToolButton::clicked, this, [this] {
        // Muting only skips the playback. The chime's memory goes on in renderBody, so switching
        // the sound back on does not ring for orders that came in meanwhile.
        m_soundEnabled = !m_soundEnabled;
        renderHeader();
    });
    h->addWidget(m_soundButton);
    m_autoRefreshButton = appBarButton("sync", QStringLiteral("Auto-Refresh aus"), "monitorAutoRefresh");
    connect(m_autoRefreshButton, &QToolButton::clicked, this, [this] {
        m_autoRefresh = !m_autoRefresh;
        // Switching on only starts the interval; the first read comes when it has run out, not at
        // once.
        startAutoRefresh();
        renderHeader();
    });
    h->addWidget(m_autoRefreshButton);
    auto* refresh = appBarButton("refresh", QStringLiteral("Jetzt aktualisieren"), "monitorRefresh");
    connect(refresh, &QToolButton::clicked, this, [this] { refreshNow(); });
    h->addWidget(refresh);

    auto* column = new QWidget;
    auto* v = new QVBoxLayout(column);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(bar);
    auto* line = new QFrame;
    line->setObjectName(QStringLiteral("monitorDivider"));
    line->setFixedHeight(1);
    v->addWidget(line);
    return column;
}

QWidget* KitchenMonitorScreen::buildTabs()
{
    auto* row = new QWidget;
    row->setAutoFillBackground(false);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(16, 12, 16, 4);
    h->setSpacing(12);
    // The filter is captured by value, as the loop variable is gone by the time of the click.
    // renderBody later finds each tab in m_tabs by the same integer.
    for (MonitorFilter filter : kFilters) {
        auto* tab = new MonitorFilterTab(filter);
        connect(tab, &QAbstractButton::clicked, this, [this, filter] { setFilter(filter); });
        m_tabs.insert(int(filter), tab);
        h->addWidget(tab);
    }
    h->addStretch(1);

    // On a screen too narrow for the three tabs the row scrolls sideways instead of squeezing
    // them.
    auto* area = new QScrollArea;
    area->setObjectName(QStringLiteral("chipRow"));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setWidget(row);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->viewport()->setAutoFillBackground(false);
    // The row's margins of 12 and 4 and the tab height of 48 make 64; with the further 6 the area
    // is 70 high.
    area->setFixedHeight(12 + 48 + 4 + 6);
    return area;
}

QWidget* KitchenMonitorScreen::buildStatusBar()
{
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("monitorStatusBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    // A minimum and not a fixed height, so that the bar can grow when the flow layout needs a
    // second row.
    bar->setMinimumHeight(44);
    // One row on a wide screen; on a phone-wide one the badge wraps below the counts.
    auto* h = new FlowLayout(bar);
    h->setContentsMargins(16, 8, 16, 8);
    h->setSpacing(16);
    h->setRowSpacing(6);
    // The three counts start empty and get their text from renderBody; the badge's visibility is
    // set by renderHeader.
    m_queueCount = label(QString(), 14, QFont::DemiBold, ColorRole::Text, "monitorQueueCount");
    m_kitchenCount = tinted(label(QString(), 14, QFont::DemiBold, ColorRole::Text, "monitorKitchenCount"), material::orange(800));
    m_barCount = tinted(label(QString(), 14, QFont::DemiBold, ColorRole::Text, "monitorBarCount"), material::blue());
    h->addWidget(m_queueCount);
    h->addWidget(m_kitchenCount);
    h->addWidget(m_barCount);
    m_autoRefreshBadge = label(QStringLiteral("Auto-Refresh: 5s"), 12, QFont::Bold, ColorRole::Text, "monitorAutoRefreshBadge");
    h->addWidget(m_autoRefreshBadge);

    auto* column = new QWidget;
    auto* v = new QVBoxLayout(column);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto* line = new QFrame;
    line->setObjectName(QStringLiteral("monitorDivider"));
    line->setFixedHeight(1);
    v->addWidget(line);
    v->addWidget(bar);
    return column;
}

QWidget* KitchenMonitorScreen::buildPrinterOnlyFace()
{
    auto* face = new QWidget;
    face->setObjectName(QStringLiteral("monitorPrinterOnly"));
    auto* v = new QVBoxLayout(face);
    v->setContentsMargins(24, 24, 24, 24);
    v->setAlignment(Qt::AlignCenter);
    v->setSpacing(12);
    auto* icon = iconLabel("print_disabled", 96);
    theme::setTextRole(icon, ColorRole::TextFaint);
    v->addWidget(icon);
    v->addWidget(centred(label(QStringLiteral("Monitor deaktiviert"), 24, QFont::Bold, ColorRole::Text, "monitorDisabledTitle")));
    v->addWidget(centred(label(QStringLiteral("Dieser Standort ist auf „Nur Bons“ eingestellt.\n"
                                              "Bestellungen werden ausschließlich gedruckt und\n"
                                              "nicht im Monitor angezeigt."),
                               16, QFont::Normal, ColorRole::TextMuted, "monitorDisabledText")));
    return face;
}

// Handed to m_view as the builder of its error face. The message is left empty here and is written
// by the function passed along with it in the constructor.
QWidget* KitchenMonitorScreen::buildErrorFace()
{
    auto* face = new QWidget;
    face->setObjectName(QStringLiteral("monitorError"));
    auto* v = new QVBoxLayout(face);
    v->setContentsMargins(24, 24, 24, 24);
    v->setAlignment(Qt::AlignCenter);
    v->setSpacing(12);
    auto* icon = iconLabel("error_outline", 64);
    icon->setStyleSheet(QStringLiteral("color: %1;").arg(material::red().name()));  // the error's red in both themes
    v->addWidget(icon);
    m_errorText = centred(label(QString(), 16, QFont::Normal, ColorRole::Text, "monitorErrorText"));
    m_errorText->setMaximumWidth(560);
    v->addWidget(m_errorText, 0, Qt::AlignHCenter);
    auto* retry = new MaterialButton(QStringLiteral("Erneut versuchen"));
    retry->setObjectName(QStringLiteral("monitorRetry"));
    retry->setIconName(QStringLiteral("refresh"));
    retry->setColorRole(ColorRole::Primary);
    retry->setForegroundRole(ColorRole::OnPrimary);
    retry->setVerticalPadding(12);
    // Only asks for new data. The error face stays until that read has ended, because onMapData
    // keeps it while loading.
    connect(retry, &QAbstractButton::clicked, this, [this] { refreshNow(); });
    v->addWidget(retry, 0, Qt::AlignHCenter);
    return face;
}

QWidget* KitchenMonitorScreen::buildEmptyFace()
{
    auto* face = new QWidget;
    face->setObjectName(QStringLiteral("monitorEmpty"));
    auto* v = new QVBoxLayout(face);
    v->setContentsMargins(24, 24, 24, 24);
    v->setAlignment(Qt::AlignCenter);
    v->setSpacing(12);
    auto* icon = iconLabel("check_circle", 96);
    icon->setStyleSheet(QStringLiteral("color: %1;").arg(material::green(600).name()));
    v->addWidget(icon);
    v->addWidget(centred(label(QStringLiteral("Alle Bestellungen abgearbeitet!"), 24, QFont::Bold, ColorRole::Text,
                               "monitorEmptyTitle")));
    // The title is the same for every tab, while this line names the area that has nothing open;
    // renderBody sets it from the current filter.
    m_emptyDetail = centred(label(QString(), 16, QFont::Normal, ColorRole::TextMuted, "monitorEmptyDetail"));
    v->addWidget(m_emptyDetail);
    return face;
}

// Takes the scroll area's own width and not that of its viewport, which shrinks when the vertical
// scroll bar appears. Otherwise the bar could change the columns, and with them the height that
// decides whether the bar is needed.
bool KitchenMonitorScreen::eventFilter(QObject* watched, QEvent* event)
{
    // The grid's columns follow the width of its area.
    if (watched == m_gridScroll && event->type() == QEvent::Resize)
        m_grid->setAreaWidth(static_cast<QResizeEvent*>(event)->size().width());
    // The event is only observed: the scroll area still handles its resize itself.
    return QWidget::eventFilter(watched, event);
}

void KitchenMonitorScreen::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The colour is looked up at each paint, so a change of theme takes effect with the next
    // repaint.
    p.fillRect(rect(), theme::color(ColorRole::PageBackground));
}

bool KitchenMonitorScreen::isRefreshTimerActive() const { return m_refreshTimer->isActive(); }

// --- rendering ----------------------------------------------------------------------

void KitchenMonitorScreen::renderMode()
{
    // Only settings that have loaded switch the monitor off: while they load
    // (or the last branch's are still there) or after they failed it shows.
    const state::AsyncValue<POSSettings> settings = state::container().read(posSettingsProvider);
    const bool printerOnly = !settings.isLoading() && !settings.hasError() && settings.hasValue() &&
                             settings.value().orderOutputMode == QLatin1String("printer-only");
    // Settings that change without touching the output mode end here and do not render the orders
    // again.
    if (printerOnly == m_printerOnly)
        return;
    // Set before onMapData is called below, which would return early while the flag is still on.
    m_printerOnly = printerOnly;
    m_pages->setCurrentWidget(m_printerOnly ? m_printerOnlyFace : static_cast<QWidget*>(m_view));
    if (!m_printerOnly)
        onMapData(m_map);  // what arrived meanwhile
}

void KitchenMonitorScreen::onMapData(const state::AsyncValue<MapData>& map)
{
    // Stored before the check for printer-only, so that renderMode can pass the latest data in
    // again when the monitor is switched back on.
    m_map = map;
    if (m_printerOnly)
        return;  // switched off: no cards, no chime
    // A failure stays on screen while the next refresh runs, so that an
    // outage does not flicker between the cards and the error view.
    if (map.hasError() && (!map.isLoading() || m_view->face() == AsyncView::Face::Error)) {
        // While a refresh runs the old error is still attached; logging only the settled state
        // writes each failed read once.
        if (!map.isLoading())
            lcMonitor(QStringLiteral("❌ Map data: ") + errorText(map.error()));
        m_view->showError(map.error());
        return;
    }
    // Only a load without any earlier value shows the loading face. During a refresh the previous
    // value is still there, and the cards stay in place.
    if (!map.hasValue()) {
        m_view->showLoading();
        return;
    }
    // A value that comes while loading is the old one, in which a cart just completed still has
    // pending lines. Releasing its id on that would make the card flash up again until the new
    // data arrives.
    if (!map.isLoading() && !m_releaseOnNextData.isEmpty()) {
        // Read after the completions: their carts show no pending lines now.
        m_completingCartIds -= m_releaseOnNextData;
        m_releaseOnNextData.clear();
    }
    // Filled before the content face is shown, so that no outdated cards appear when it replaces
    // the loading or error face.
    renderBody(map.value());
    m_view->showContent();
}

void KitchenMonitorScreen::rerender()
{
    // Works on the data at hand and asks for nothing new. Behind a loading or error face it does
    // nothing, as the next onMapData renders anyway.
    if (const MapData* map = m_map.valueOrNull(); map && m_view->face() == AsyncView::Face::Content)
        renderBody(*map);
}

void KitchenMonitorScreen::renderBody(const MapData& map)
{
    ++m_renders;
    // Completions: ids of carts gone from the map data are dropped; carts whose
    // completion still runs (also one started on an earlier visit) stay off.
    QSet<QString> present;
    present.reserve(qsizetype(map.carts.size()));
    for (const Cart& cart : map.carts) {
        present.insert(cart.id);
        // Picks up runs that this screen did not start. Its own are left out because
        // completionFailed renders from within the run, which can still count as running then;
        // without that test the card it has just released would be hidden again.
        if (!m_completingCartIds.contains(cart.id) && !m_ownCompletions.contains(cart.id) &&
            m_runs->isRunning(completionKey(cart.id)))
            m_completingCartIds.insert(cart.id);
    }
    if (!m_completingCartIds.isEmpty()) {
        // erase returns the following iterator, so the loop must not advance a second time. With
        // completing ids {a, b} and carts {b, c}, only b is left.
        for (auto it = m_completingCartIds.begin(); it != m_completingCartIds.end();)
            it = present.contains(*it) ? std::next(it) : m_completingCartIds.erase(it);
    }

    std::vector<const Cart*> shown = filteredCarts(map.carts, m_filter, m_completingCartIds);
    // Has to be called on each render, even with the sound off, because it also stores the keys
    // for the next comparison.
    if (m_chime.update(pendingKeys(shown)))
        playNotificationSound();
    sortByCreatedAt(shown);

    // In UTC: the ages of all cards are then worked out without a time zone.
    const QDateTime now = platform::clock().now().toUTC();
    const SeatIndex seats(map);
    std::vector<MonitorOrder> orders;
    orders.reserve(shown.size());
    for (const Cart* cart : shown) {
        const Seat* seat = seats.seatOf(*cart);
        // Without a seat both names are absent, since sectionNameOf accepts null and returns none
        // for it.
        orders.push_back(MonitorOrder{*cart, seat ? std::optional<QString>(seat->name) : std::nullopt,
                                      seats.sectionNameOf(seat), m_filter, ageMinutes(cart->createdAt, now)});
    }
    // Looks at orders before the next statement moves them into the grid; after that the vector's
    // content can no longer be relied on.
    m_bodyStack->setCurrentWidget(orders.empty() ? m_emptyFace : static_cast<QWidget*>(m_gridScroll));
    m_grid->setOrders(std::move(orders));
    // The grid's height follows its orders. The scroll area fits it (and
    // makes room for its scroll bar) now, not at its next layout pass, which
    // may come after the next paint: the cards in view were then laid out
    // and painted at the width without the scroll bar, and laid out again.
    QEvent fit(QEvent::LayoutRequest);
    // sendEvent delivers before it returns and does not take ownership, which is why the event can
    // live on the stack.
    QCoreApplication::sendEvent(m_gridScroll, &fit);
    m_emptyDetail->setText(emptyNoticeText(m_filter));

    int counts[3] = {};
    for (MonitorFilter filter : kFilters) {
        // The selected tab's number is already known from the carts shown, so only the other two
        // are counted. One kitchen cart, one bar cart and one mixed cart give 3 for all, 2 for the
        // kitchen and 2 for the bar: the areas need not add up to the total.
        counts[int(filter)] = filter == m_filter ? int(shown.size()) : countByFilter(map.carts, filter, m_completingCartIds);
        m_tabs.value(int(filter))->setState(filter == m_filter, counts[int(filter)]);
    }
    // The queue follows the selected tab, whereas the kitchen and bar counts below stay the same
    // whichever tab is open.
    m_queueCount->setText(QStringLiteral("Warteschlange: ") + QString::number(shown.size()));
    m_kitchenCount->setText(QStringLiteral("Küche: ") + QString::number(counts[int(MonitorFilter::kitchen)]));
    m_barCount->setText(QStringLiteral("Bar: ") + QString::number(counts[int(MonitorFilter::bar)]));
}

void KitchenMonitorScreen::renderHeader()
{
    setSwitch(m_soundButton, m_soundEnabled, "volume_up", "volume_off", QStringLiteral("Ton aus"), QStringLiteral("Ton ein"));
    setSwitch(m_autoRefreshButton, m_autoRefresh, "sync", "sync_disabled", QStringLiteral("Auto-Refresh aus"),
              QStringLiteral("Auto-Refresh ein"));
    m_autoRefreshBadge->setVisible(m_autoRefresh);
}

void KitchenMonitorScreen::setFilter(MonitorFilter filter)
{
    if (filter == m_filter)
        return;
    // Stored first, because rerender reads the filter from the member. Changing the tab needs no
    // new read of the data.
    m_filter = filter;
    rerender();
}

// --- refresh, navigation, sound ----------------------------------------------------

void KitchenMonitorScreen::startAutoRefresh()
{
    // Stopped in either case, so switching off needs no branch of its own and switching on begins
    // a full interval.
    m_refreshTimer->stop();
    if (m_autoRefresh)
        m_refreshTimer->start(std::chrono::seconds(kRefreshSeconds));
}

// Returns without a result: the newly read data reaches the screen through the watch set up in the
// constructor, which calls onMapData. The timer, the refresh button, the retry button and the
// completions all come through here.
void KitchenMonitorScreen::refreshNow() { state::container().invalidate(mapDataProvider(m_branchId)); }

void KitchenMonitorScreen::goBack()
{
    // Without a router around the screen, the back button does nothing.
    if (AppRouter* router = AppRouter::of(this))
        router->go(routes::map(m_branchId));
}

void KitchenMonitorScreen::playNotificationSound()
{
    if (!m_soundEnabled || !m_audioPlayer)
        return;
    // Cuts off a chime that is still playing, so that two in quick succession do not overlap.
    m_audioPlayer->stop();
    m_audioPlayer->play(QString::fromLatin1(kSoundAsset));
}

// --- completion -------------------------------------------------------------------

void KitchenMonitorScreen::handleCompleteOrder(const QString& cartId)
{
    if (cartId.isEmpty() || m_completingCartIds.contains(cartId))
        return;  // one tap, one request
    auto service = state::container().read(monitorServiceProvider);
    // The function passed to start captures by reference and is therefore valid only until this
    // call ends. The coroutine it creates is unaffected, as completeOrder takes copies of its
    // arguments.
    const bool started = m_runs->start(
        completionKey(cartId),
        [&] {
            return completeOrder(
                service, m_branchId, cartId, ScreenLink<KitchenMonitorScreen>(this, m_runs),
                [](KitchenMonitorScreen& s, const QString& id) { s.completionSucceeded(id); },
                [](KitchenMonitorScreen& s, const QString& id) { s.completionFailed(id); });
        },
        "Monitor");
    // The card leaves the grid and every count at once (also when an earlier
    // visit's completion of the cart still runs).
    m_completingCartIds.insert(cartId);
    // Marks only runs begun here, whose result comes back through the two callbacks. For a run
    // that was already under way the id stays out, and completionEnded takes care of it.
    if (started)
        m_ownCompletions.insert(cartId);
    rerender();
}

void KitchenMonitorScreen::completionSucceeded(const QString& cartId)
{
    // Off the grid until the map data read from now on arrives.
    m_releaseOnNextData.insert(cartId);
    // Comes after the id is marked for release, so that the data this read brings in is the data
    // that releases it.
    refreshNow();
}

void KitchenMonitorScreen::completionFailed(const QString& cartId)
{
    // Needs no new read: the cart's lines are unchanged in the data at hand, so the card comes
    // back with the rerender below.
    m_completingCartIds.remove(cartId);
    m_releaseOnNextData.remove(cartId);
    rerender();
}

void KitchenMonitorScreen::completionEnded(const QString& cartId)
{
    // remove() tells whether the id was in the set and clears it in the same step. This is where
    // the mark goes for success and failure alike, so a later attempt on the same cart starts
    // afresh.
    if (m_ownCompletions.remove(cartId))
        return;  // this screen heard the result itself
    // A completion started on an earlier visit: the next map data tells.
    if (m_completingCartIds.contains(cartId)) {
        // Whether the run succeeded is not known here, so the id is released with the next data
        // either way. If it failed, the lines are still pending there and the card returns.
        m_releaseOnNextData.insert(cartId);
        refreshNow();
    }
}

}  // namespace vpos
