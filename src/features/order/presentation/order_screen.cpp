/*
 * Shows one seat's order entry: header, catalogue and cart, or the direct sale or voucher view in
 * their place. The constructor opens the seat's session, builds the widgets, subscribes and only
 * then starts the session; from there render() redraws from the session on each change, and
 * renderCatalog() picks the catalogue's face. A tapped product passes through the dialogs it needs
 * in addToCart() and ends in addAndSave(), which changes the lines and saves them. The ways out
 * are coroutines that share the busy guard m_leaving, so two of them cannot overlap. The
 * destructor releases the session.
 */
#include "features/order/presentation/order_screen.h"

#include "core/auth/auth_provider.h"
#include "core/error/error_handler.h"
#include "core/error/exceptions.h"
#include "core/platform/platform.h"
#include "core/providers/cart_provider.h"
#include "core/providers/catalog_provider.h"
#include "core/providers/device_settings_provider.h"
#include "core/providers/map_provider.h"
#include "core/providers/pos_settings_provider.h"
#include "core/providers/staff_provider.h"
#include "core/routing/routes.h"
#include "core/utils/currency_format.h"
#include "core/utils/log.h"
#include "features/bonier_protokoll/presentation/bonier_protokoll_screen.h"
#include "features/order/models/catalog_view.h"
#include "features/order/widgets/catalog_pane.h"
#include "features/order/widgets/full_screen_page.h"
#include "features/order/widgets/order_dialogs.h"
#include "features/order/widgets/product_tile_view.h"
#include "features/order/presentation/order_cart_actions.h"
#include "features/order/services/order_kitchen_output.h"
#include "features/order/services/seat_sessions.h"
#include "features/order/presentation/table_moves_flow.h"
#include "features/order/widgets/cart_panel.h"
#include "features/order/presentation/direct_sale_catalog.h"
#include "features/order/presentation/voucher_sale_view.h"
#include "shared/routing/app_router.h"
#include "shared/theme/material_colors.h"
#include "shared/theme/material_icons.h"
#include "shared/theme/theme.h"
#include "shared/widgets/alert_dialog.h"
#include "shared/widgets/error_widget.h"
#include "shared/widgets/loading_indicator.h"
#include "shared/widgets/material_button.h"
#include "shared/widgets/pos_sidebar_drawer.h"
#include "shared/widgets/side_drawer.h"
#include "shared/widgets/snackbar_utils.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <typeinfo>

namespace vpos {

namespace {

constexpr LogCategory lcOrder("OrderScreen");
constexpr LogCategory lcBonier("BonierProtokoll");
constexpr LogCategory lcClear("ClearCart");

// The info case leaves the switch and shares the return below it, so the function also yields blue
// for a value outside the enumerators.
QColor noticeColor(OrderNoticeKind kind)
{
    switch (kind) {
    case OrderNoticeKind::success: return material::green();
    case OrderNoticeKind::error: return material::red();
    case OrderNoticeKind::warning: return material::orange();
    case OrderNoticeKind::info: break;
    }
    return material::blue();
}

QLabel* label(const QString& text, const char* objectName, ColorRole role, int pixelSize, bool bold = false)
{
    auto* l = new QLabel(text);
    l->setObjectName(QLatin1String(objectName));
    QFont f = l->font();
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    l->setFont(f);
    theme::setTextRole(l, role);
    return l;
}

// A circular avatar with a person icon, in `color`.
QLabel* avatar(const QColor& color)
{
    auto* a = new QLabel;
    // The style sheet's radius of 20 px is half of this side length, which is what makes the
    // square a circle; change both together.
    a->setFixedSize(40, 40);
    a->setAlignment(Qt::AlignCenter);
    a->setPixmap(icons::pixmap("person", Qt::white, 22));
    a->setStyleSheet(QStringLiteral("background: %1; border-radius: 20px;").arg(color.name()));
    return a;
}

// The subtitle label's object name is used later: showOtherClientsDialog() finds it by
// "clientSubtitle" to change the staff name while the dialog is open. The row takes over
// `trailing` through its layout; null leaves the right end empty.
QWidget* clientRow(const QColor& color, const QString& title, const QString& subtitle, QWidget* trailing = nullptr)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 6, 0, 6);
    layout->setSpacing(12);
    layout->addWidget(avatar(color));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(label(title, "clientTitle", ColorRole::Text, 15, true));
    QLabel* sub = label(subtitle, "clientSubtitle", ColorRole::TextMuted, 13);
    texts->addWidget(sub);
    layout->addLayout(texts, 1);
    if (trailing)
        layout->addWidget(trailing);
    return row;
}

// A hairline in the theme's divider colour.
class Rule : public QWidget {
public:
    Rule() { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), theme::color(ColorRole::Divider));
    }
};

}  // namespace

// The seat's name: cut with an ellipsis when it does not fit.
class SeatTitleLabel : public QLabel {
public:
    using QLabel::QLabel;
    // A plain QLabel asks for the width of its whole text, which would stop the header row from
    // shrinking. A minimum width of 0 lets the layout squeeze the title, and paintEvent() then
    // cuts what does not fit.
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setFont(font());
        p.setPen(palette().color(QPalette::WindowText));
        // The text is shortened only while painting, for the width of that moment. text() keeps
        // the full name, which render() copies into the tooltip, and a wider label shows more of
        // it again without any further call.
        p.drawText(contentsRect(), int(alignment()), fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width()));
    }
};

namespace {

// A dimming layer that takes every tap.
class Veil : public QWidget {
public:
    // Without this attribute a mouse event the veil does not handle, such as a move, would go on
    // to the parent widget.
    Veil(QColor color, QWidget* parent) : QWidget(parent), m_color(color) { setAttribute(Qt::WA_NoMousePropagation); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), m_color); }
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent* e) override { e->accept(); }

private:
    QColor m_color;
};

// The stretches above and below keep the widgets together in the vertical middle. The layout gives
// them the new face as their parent, so the caller hands over ownership and need not set one.
QWidget* centred(std::initializer_list<QWidget*> widgets, const char* name)
{
    auto* face = new QWidget;
    face->setObjectName(QLatin1String(name));
    auto* layout = new QVBoxLayout(face);
    layout->addStretch();
    for (QWidget* w : widgets)
        layout->addWidget(w, 0, Qt::AlignHCenter);
    layout->addStretch();
    return face;
}

MaterialButton* headerButton(const char* name, const char* icon, const QString& tip)
{
    auto* b = new MaterialButton;
    b->setObjectName(QLatin1String(name));
    b->setVariant(MaterialButton::Variant::Outlined);
    b->setIconName(QLatin1String(icon));
    b->setColorRole(ColorRole::Text);
    b->setToolTip(tip);
    b->setFixedSize(48, 48);
    return b;
}

}  // namespace

// Made the screen's build error view by setBuildErrorView() in the constructor. It needs nothing
// but the exception, neither session nor catalogue, so it can stand in when the screen itself
// could not be built.
QWidget* makeOrderBuildErrorView(const std::exception& error)
{
    lcOrder(QStringLiteral("❌❌❌ WIDGET BUILD ERROR: ") + errorText(error));
    // The exception is a reference to a polymorphic type, so typeid gives the name of the class
    // really thrown, not std::exception.
    lcOrder(QStringLiteral("Stack: ") + QString::fromUtf8(typeid(error).name()));
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("orderBuildError"));  // red, white text: app_style.qss
    view->setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QVBoxLayout(view);
    auto* text = new QLabel(QStringLiteral("ERROR: ") + errorText(error));
    text->setObjectName(QStringLiteral("orderBuildErrorText"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    layout->addWidget(text);
    return view;
}

// The session comes from the shared seatSessionsProvider and is opened in the initializer list,
// because the build steps below already ask it for its mode; the destructor's release() is the
// counterpart. The m_leaving callback uses m_back, which exists only after buildHeader(), so
// nothing may take a hold on m_leaving before that.
OrderScreen::OrderScreen(const QString& branchId, const QString& seatId, QWidget* parent)
    : QWidget(parent), m_branchId(branchId), m_seatId(seatId),
      m_controller(state::container().read(seatSessionsProvider)->open(branchId, seatId, state::container())),
      m_leaving([this](bool busy) { m_back->setLoading(busy); })
{
    setObjectName(QStringLiteral("OrderScreen"));
    setFocusPolicy(Qt::StrongFocus);
    setBuildErrorView(&makeOrderBuildErrorView);

    // 1. build, from the top down: the body and its panes go into their
    // places before their parts are made. A part made apart and put in
    // place afterwards is walked whole by the style sheet's style (and
    // repolished where it was polished), for every level it goes into.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Also makes the search field, the scanner button and the title that applyWidth() and the
    // subscriptions below use, so it has to come before them.
    m_header = buildHeader();
    layout->addWidget(m_header);

    m_bodyArea = new QWidget;
    m_bodyArea->setObjectName(QStringLiteral("orderBody"));
    layout->addWidget(m_bodyArea, 1);
    auto* body = new QVBoxLayout(m_bodyArea);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    auto* panes = new QHBoxLayout;
    panes->setContentsMargins(16, 16, 16, 16);
    panes->setSpacing(16);
    body->addLayout(panes, 1);
    // Built for the direct sale and the voucher seat as well, although it stays out of sight
    // there: render(), renderCatalog() and the watchers use m_catalog without a null check.
    QWidget* catalogArea = buildCatalogArea();
    panes->addWidget(catalogArea, 1);
    auto& container = state::container();
    m_cartPanel = new CartPanel(*m_controller, container, m_bodyArea);
    if (m_controller->isDirectSale()) {
        // The shop counter sells warehouse articles in place of the catalogue,
        // with the cart beside or under them at any width.
        catalogArea->hide();
        panes->setContentsMargins(0, 0, 0, 0);
        panes->insertWidget(0, new DirectSaleBody(new DirectSaleCatalog(branchId, *m_controller), m_cartPanel), 1);
    } else {
        m_cartPanel->setFixedWidth(350);
        panes->addWidget(m_cartPanel);
    }
    m_actionBar = new CartActionBar(*m_controller, container, m_bodyArea);
    body->addWidget(m_actionBar);
    m_cartActions = new OrderCartActions(this, *m_controller, [this] { navigateBackToMap(); });
    m_cartActions->connectView(m_cartPanel);
    m_cartActions->connectView(m_actionBar);
    // Keeps a copy of the lines as they stood when the send failed. sendsOnLeaving() compares the
    // cart with it, so the next way out leaves if nothing was changed since.
    connect(m_cartActions, &OrderCartActions::sendFailed, this, [this] { m_failedSend = m_controller->cartItems(); });
    connect(m_cartActions, &OrderCartActions::clearRequested, this, &OrderScreen::showClearCartDialog);
    connect(m_cartActions, &OrderCartActions::transferRequested, this, [this] { moveTable(TableMove::transfer); });
    connect(m_cartActions, &OrderCartActions::splitRequested, this, [this] { moveTable(TableMove::split); });

    m_loadFailure = buildLoadFailure();
    m_loadFailure->setParent(this);
    m_veil = new Veil(QColor(0, 0, 0, 66), this);
    m_veil->setObjectName(QStringLiteral("orderCartLoading"));
    auto* veilLayout = new QVBoxLayout(m_veil);
    veilLayout->addWidget(new LoadingIndicator(m_veil), 0, Qt::AlignCenter);

    // Either sign of a kiosk is enough here, the session's mode or the seat's id. render() makes
    // the drawer later if the session turns to kiosk mode only afterwards.
    if (m_controller->isKioskMode() || order::isKioskSeat(m_seatId))
        makeKioskDrawer();

    m_tableMoves = new TableMovesFlow(m_controller, this);
    // Header and body are hidden rather than left out, since the subscriptions and render() go on
    // writing to their widgets.
    if (m_controller->isVoucherSale()) {
        // The voucher seat sells vouchers instead of taking orders.
        m_header->hide();
        m_bodyArea->hide();
        layout->addWidget(new VoucherSaleView(branchId, *m_controller), 1);
    }

    // 2. subscribe
    connect(m_controller, &SeatSession::changed, this, &OrderScreen::render);
    connect(m_controller, &SeatSession::notice, this, &OrderScreen::showNotice);
    connect(m_controller, &SeatSession::seatMoved, this, &OrderScreen::leaveMovedSeat);
    auto& c = state::container();
    c.watch(catalogDataProvider, this, [this](const state::AsyncValue<CatalogData>& catalog) {
        // A value is taken whenever there is one; an error counts only without a value and once
        // loading has ended. m_catalogLoaded is not set back here, so after the first catalogue a
        // later error keeps the products on the screen and only reaches the log.
        if (catalog.hasValue()) {
            m_catalogLoaded = true;
            m_catalogError.clear();
            // The provider's own catalogue, shared. A reload with the same
            // content keeps the provider's object, so the pane indexes anew
            // only for a different catalogue.
            m_catalogData = catalog.sharedValue();
        } else if (catalog.hasError() && !catalog.isLoading()) {
            m_catalogError = userMessage(catalog.error());
            lcOrder(QStringLiteral("❌ Katalog: ") + errorText(catalog.error()));
        }
        renderCatalog();
    });
    c.watch(deviceShowAllCategoriesProvider, this, [this](const state::AsyncValue<bool>& showAll) {
        // While the setting is loading or has failed, the pane is told false; it shows all
        // categories only on a loaded value of true.
        m_catalog->setShowAll(showAll.hasValue() && showAll.value());
    });
    c.watch(posSettingsProvider, this, [this](const state::AsyncValue<POSSettings>& settings) {
        // Visible only with loaded settings that have the ERP switch on. During loading and after
        // an error without a value the button stays hidden, as buildHeader() left it.
        m_scanner->setVisible(settings.hasValue() && settings.value().erpEnabled);
    });
    connect(m_catalog, &CatalogPane::selectionChanged, this, &OrderScreen::renderCatalog);
    // The bar makes room for the keyboard while the product search is typed in.
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* now) { m_actionBar->setSearchFocused(now && now == m_search); });
    m_controller->start();

    // 3. render
    m_catalog->setDepositReturn(m_controller->isDepositReturn());
    // Has to run once by hand before the first render(): buildSearchField() leaves the field
    // without a parent, and this call puts it into one of the two slots.
    applyWidth();
    render();
}

OrderScreen::~OrderScreen()
{
    qApp->removeEventFilter(this);
    // Writes already on their way still reach the server; the controller
    // goes once they have.
    m_controller->release();
}

void OrderScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The filter sits on the application because a press on a tile or button goes to that child
    // and not to this screen. It is installed only while the screen is shown; hideEvent() takes it
    // away. Qt keeps a filter that is installed again just once, so a repeated show event does no
    // harm.
    qApp->installEventFilter(this);
    if (m_firstFrameDone)
        return;
    m_firstFrameDone = true;
    // The zero timer lets showEvent() return to the event loop before the session goes on. The
    // flag above limits this to the first show, so coming back to a hidden screen does not repeat
    // it.
    QTimer::singleShot(0, this, [this] { m_controller->afterFirstFrame(); });
}

void OrderScreen::hideEvent(QHideEvent* event)
{
    qApp->removeEventFilter(this);
    // The release of a press that was under way will not be seen any more. Without the reset, the
    // first release after the next show could be measured against an old press.
    m_tracking = false;
    QWidget::hideEvent(event);
}

void OrderScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    applyWidth();
    layoutVeils();
}

void OrderScreen::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back) {
        requestBack();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Follows presses over the screen to tell a fling; taps go on as usual.
bool OrderScreen::eventFilter(QObject* watched, QEvent* event)
{
    // Every path hands the event to the base class, which does not consume it, so buttons and
    // lists work as if nobody were watching. A fling is judged from samples of time and global x
    // position between press and release.
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return QWidget::eventFilter(watched, event);
    auto* widget = qobject_cast<QWidget*>(watched);
    // The application filter sees objects outside this screen too, such as native windows and
    // other top-level widgets, and these are passed over. No fling is followed while the loading
    // veil is up, since a way out is not meant to start under it.
    if (!widget || !widget->isWidgetType() || (widget != this && !isAncestorOf(widget)) || m_veil->isVisible())
        return QWidget::eventFilter(watched, event);
    auto* mouse = static_cast<QMouseEvent*>(event);
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    const qint64 now = clock.elapsed();
    const double x = mouse->globalPosition().x();
    // An unaccepted press is delivered to the child first and then to its parents, so the filter
    // can meet the same press several times. Starting the samples afresh each time makes the
    // repeats harmless.
    if (type == QEvent::MouseButtonPress) {
        m_tracking = mouse->button() == Qt::LeftButton;
        m_flingSamples.assign(1, {now, x});
    } else if (m_tracking && type == QEvent::MouseMove) {
        m_flingSamples.push_back({now, x});
        // Drops samples older than 100 ms but keeps two, so the speed is that of the last stretch
        // and not of the whole drag. With samples at 0, 40, 80 and 150 ms, the ones at 0 and 40 go
        // and 80 and 150 remain.
        while (m_flingSamples.size() > 2 && now - m_flingSamples.front().ms > 100)
            m_flingSamples.erase(m_flingSamples.begin());
    } else if (m_tracking && type == QEvent::MouseButtonRelease) {
        // Cleared first, so the same release met again on its way up to the parents does not count
        // as a second fling.
        m_tracking = false;
        m_flingSamples.push_back({now, x});
        const FlingSample& first = m_flingSamples.front();
        const qint64 ms = now - first.ms;
        // ms > 0 keeps the division below from dividing by zero. The upper limit rules out a
        // finger that rested before it was lifted: with few moves, the oldest sample kept may lie
        // far back.
        if (ms > 0 && ms <= 300) {
            // Pixels per second, signed: positive to the right. From x = 200 to x = 320 in 100 ms
            // gives 120 * 1000 / 100 = 1200.
            const double velocity = (x - first.x) * 1000.0 / double(ms);
            // Handled from the event loop, so the widget under the finger gets its release before
            // the screen sends or leaves.
            if (isLeaveFling(velocity))
                QTimer::singleShot(0, this, [this, velocity] { handleFling(velocity); });
        }
    }
    return QWidget::eventFilter(watched, event);
}

QWidget* OrderScreen::buildHeader()
{
    auto* header = new QFrame;
    header->setObjectName(QStringLiteral("orderHeader"));
    auto* column = new QVBoxLayout(header);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    column->addLayout(row);

    m_menu = headerButton("orderMenu", "menu", QStringLiteral("Menü"));
    connect(m_menu, &QAbstractButton::clicked, this, [this] {
        // The button is made before the drawer, and the drawer exists only for a kiosk, so the
        // pointer is looked up at the click and may be null.
        if (m_drawer)
            m_drawer->openDrawer();
    });
    m_bookingLog = headerButton("orderBookingLog", "receipt_long", QStringLiteral("Bonierprotokoll"));
    connect(m_bookingLog, &QAbstractButton::clicked, this, [this] {
        lcBonier(QStringLiteral("Button clicked"));
        showBonierProtokoll();
    });
    m_scanner = headerButton("orderScanner", "qr_code_scanner", QStringLiteral("Lager-Scanner"));
    m_scanner->hide();
    connect(m_scanner, &QAbstractButton::clicked, this, &OrderScreen::openWarehouseScanner);

    m_units = label(QString(), "orderUnits", ColorRole::TextSecondary, 15);
    m_total = label(QString(), "orderTotal", ColorRole::Text, 17, true);
    QFont mono = m_total->font();
    mono.setFamily(QStringLiteral("DejaVu Sans Mono"));
    m_total->setFont(mono);
    m_presence = new MaterialButton;
    m_presence->setObjectName(QStringLiteral("orderPresence"));
    m_presence->setVariant(MaterialButton::Variant::Outlined);
    m_presence->setIconName(QStringLiteral("group"));
    m_presence->setColor(material::blue());
    connect(m_presence, &QAbstractButton::clicked, this, [this] { showOtherClientsDialog(); });
    m_title = new SeatTitleLabel(QStringLiteral("Tisch"));
    m_title->setObjectName(QStringLiteral("orderTitle"));
    QFont titleFont = m_title->font();
    titleFont.setPixelSize(20);
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    theme::setTextRole(m_title, ColorRole::Text);
    m_title->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_back = new MaterialButton(QStringLiteral("Zurück"));
    m_back->setObjectName(QStringLiteral("orderBack"));
    m_back->setIconName(QStringLiteral("arrow_back"));
    connect(m_back, &QAbstractButton::clicked, this, &OrderScreen::requestBack);

    auto* cartIcon = new QLabel;
    cartIcon->setObjectName(QStringLiteral("orderUnitsIcon"));
    cartIcon->setPixmap(icons::pixmap("shopping_cart", theme::color(ColorRole::Icon), 20));
    // The pixmap is painted in a fixed colour and does not follow the theme by itself, so it is
    // drawn anew on each theme change. The label is passed as the first argument as the owner of
    // the callback.
    theme::onChange(cartIcon, [cartIcon] { cartIcon->setPixmap(icons::pixmap("shopping_cart", theme::color(ColorRole::Icon), 20)); });

    m_wideSearchSlot = new QWidget;
    m_wideSearchSlot->setObjectName(QStringLiteral("orderWideSearch"));
    auto* wide = new QHBoxLayout(m_wideSearchSlot);
    wide->setContentsMargins(0, 0, 0, 0);
    m_narrowSearchSlot = new QWidget;
    m_narrowSearchSlot->setObjectName(QStringLiteral("orderNarrowSearch"));
    auto* narrow = new QHBoxLayout(m_narrowSearchSlot);
    narrow->setContentsMargins(0, 0, 0, 0);
    // Made here but not placed: applyWidth() moves this one field between the wide and the narrow
    // slot, so its text survives a change of width.
    m_searchBox = buildSearchField();

    row->addWidget(m_menu);
    row->addWidget(m_bookingLog);
    row->addWidget(m_scanner);
    row->addSpacing(4);
    row->addWidget(cartIcon);
    row->addWidget(m_units);
    row->addSpacing(4);
    row->addWidget(m_total);
    row->addWidget(m_wideSearchSlot, 1);
    row->addWidget(m_presence);
    row->addWidget(m_title);
    row->addWidget(m_back);
    column->addWidget(m_narrowSearchSlot);
    m_menu->setVisible(m_controller->isKioskMode() || order::isKioskSeat(m_seatId));
    return header;
}

QWidget* OrderScreen::buildSearchField()
{
    m_search = new QLineEdit;
    m_search->setObjectName(QStringLiteral("orderSearch"));
    m_search->setPlaceholderText(QStringLiteral("Produkt suchen..."));
    // The lens is a picture, not a tap; the clear action sits in a
    // finger-sized button at the field's right end (the field's own icon
    // buttons are too small to hit).
    auto* lens = new QLabel(m_search);
    lens->setObjectName(QStringLiteral("orderSearchLens"));
    lens->setAttribute(Qt::WA_TransparentForMouseEvents);
    lens->setPixmap(icons::pixmap("search", theme::color(ColorRole::Icon), 20));
    auto* clear = new QAction(icons::icon("close", theme::color(ColorRole::Icon), 20), QStringLiteral("Suche leeren"), m_search);
    clear->setObjectName(QStringLiteral("orderSearchClear"));
    auto* clearButton = new QToolButton(m_search);
    clearButton->setObjectName(QStringLiteral("orderSearchClearButton"));
    clearButton->setDefaultAction(clear);
    clearButton->setProperty("appBarButton", true);
    clearButton->setFocusPolicy(Qt::NoFocus);
    clearButton->setCursor(Qt::ArrowCursor);
    clearButton->setIconSize(QSize(20, 20));
    clearButton->setFixedSize(theme::kTouchTarget, theme::kTouchTarget);
    auto* inside = new QHBoxLayout(m_search);
    inside->setContentsMargins(12, 0, 2, 0);
    inside->setSpacing(0);
    inside->addWidget(lens, 0, Qt::AlignVCenter);
    inside->addStretch(1);
    inside->addWidget(clearButton, 0, Qt::AlignVCenter);
    // Keeps the typed text clear of the lens on the left and the button on the right, which lie on
    // top of the field in its inner layout and would otherwise cover it. The right margin is tied
    // to the button's size, so the two change together.
    m_search->setTextMargins(24, 0, theme::kTouchTarget - 6, 0);
    theme::onChange(m_search, [lens, clear] {
        lens->setPixmap(icons::pixmap("search", theme::color(ColorRole::Icon), 20));
        clear->setIcon(icons::icon("close", theme::color(ColorRole::Icon), 20));
    });
    connect(clear, &QAction::triggered, this, &OrderScreen::clearSearch);
    m_searchDebouncer = platform::clock().createTimer(this);
    m_searchDebouncer->setSingleShot(true);
    connect(m_searchDebouncer, &platform::Timer::timeout, this, [this] { m_catalog->setSearchQuery(m_search->text()); });
    // textEdited comes only from typing, not from setText() or clear(). Emptying the field in
    // clearSearch() therefore does not start the timer again.
    connect(m_search, &QLineEdit::textEdited, this, &OrderScreen::onSearchEdited);
    return m_search;
}

// Restarts the wait with each edit, so the search runs 300 ms after the last one. Edits at 0, 200
// and 400 ms lead to one search at 700 ms, with the text the field holds then.
void OrderScreen::onSearchEdited()
{
    m_searchDebouncer->stop();
    m_searchDebouncer->start(std::chrono::milliseconds(300));
}

void OrderScreen::clearSearch()
{
    // The waiting search is dropped and the empty query set directly below, so the full catalogue
    // is back without the 300 ms delay. Giving up the focus also tells the action bar, through
    // focusChanged, that the search is over.
    m_searchDebouncer->stop();
    m_search->clear();
    m_search->clearFocus();
    m_catalog->setSearchQuery(QString());
}

QWidget* OrderScreen::buildCatalogArea()
{
    m_catalogFaces = new QStackedWidget(m_bodyArea);
    m_catalogFaces->setObjectName(QStringLiteral("orderCatalogArea"));
    m_catalogLoading = centred({new LoadingIndicator}, "catalogLoading");
    auto* warn = new QLabel;
    warn->setPixmap(icons::pixmap("warning", material::red(), 48));
    m_catalogFailedText = label(QString(), "catalogFailedText", ColorRole::Text, 15);
    m_catalogFailedText->setWordWrap(true);
    m_catalogFailedText->setAlignment(Qt::AlignCenter);
    m_catalogFailed = centred({warn, m_catalogFailedText}, "catalogFailed");
    m_categoriesWait = centred({new LoadingIndicator, label(QStringLiteral("Kategorien werden geladen..."), "categoriesWaitText",
                                                             ColorRole::TextMuted, 15)},
                               "categoriesWait");
    m_catalog = new CatalogPane(m_catalogFaces);
    // The four faces share the place and renderCatalog() brings one to the front. All of them live
    // as long as the stack, so the pane keeps its state while another face is shown.
    m_catalogFaces->addWidget(m_catalogLoading);
    m_catalogFaces->addWidget(m_catalogFailed);
    m_catalogFaces->addWidget(m_categoriesWait);
    m_catalogFaces->addWidget(m_catalog);
    connect(m_catalog, &CatalogPane::productTapped, this, [this](const Product& product) { addToCart(product); });
    connect(m_catalog, &CatalogPane::productLongPressed, this, [this](const Product& product) { showQuantityDialog(product); });
    return m_catalogFaces;
}

QWidget* OrderScreen::buildLoadFailure()
{
    auto* face = new QFrame;
    face->setObjectName(QStringLiteral("orderLoadFailure"));
    auto* layout = new QVBoxLayout(face);
    layout->addStretch();
    auto* icon = new QLabel;
    icon->setPixmap(icons::pixmap("cloud_off", material::red(), 48));
    icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon);
    QLabel* text = label(QStringLiteral("Warenkorb konnte nicht geladen werden"), "orderLoadFailureText", ColorRole::Text, 18,
                         true);
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(text);
    QLabel* hint = label(QStringLiteral("Der Tisch nimmt erst Änderungen an, wenn sein Warenkorb geladen ist."),
                         "orderLoadFailureHint", ColorRole::TextMuted, 14);
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    layout->addWidget(hint);
    auto* retry = new MaterialButton(QStringLiteral("Erneut versuchen"));
    retry->setObjectName(QStringLiteral("orderRetryLoad"));
    retry->setIconName(QStringLiteral("refresh"));
    connect(retry, &QAbstractButton::clicked, this, [this] { m_controller->retryLoad(); });
    layout->addWidget(retry, 0, Qt::AlignCenter);
    layout->addStretch();
    return face;
}

// Called from the constructor and on each resize. The field is moved only when the width crosses
// kWideFrom, or the first time, when it has no parent yet; the visibilities and limits after that
// are set on each call and may be repeated freely.
void OrderScreen::applyWidth()
{
    const bool wide = width() >= kWideFrom;
    const bool first = m_search->parentWidget() == nullptr;
    if (wide != m_wide || first) {
        m_wide = wide;
        // Wide: at most 420 wide, centred in the room the row leaves; narrow: the whole second line.
        QWidget* slot = wide ? m_wideSearchSlot : m_narrowSearchSlot;
        auto* slotLayout = static_cast<QHBoxLayout*>(slot->layout());
        // The two stretches of the wide slot stay behind when the field moves to the narrow one
        // and would pile up on each return. Deleting a layout item does not delete the widget it
        // stood for.
        while (slotLayout->count() > 0)
            delete slotLayout->takeAt(0);
        if (wide)
            slotLayout->addStretch(1);
        // Adding the field to this layout also gives it a new parent and takes it out of the other
        // slot. The factor 100 against 1 for each stretch lets it grow first; once it reaches 420,
        // the stretches share the rest evenly and centre it.
        slotLayout->addWidget(m_search, 100);
        if (wide)
            slotLayout->addStretch(1);
        m_search->setMaximumWidth(wide ? 420 : QWIDGETSIZE_MAX);
        m_search->setProperty("dense", wide);
        // A style sheet rule that depends on a dynamic property is not evaluated again when the
        // property changes, so the field needs restyling after "dense" is set.
        theme::restyle(m_search);
    }
    m_wideSearchSlot->setVisible(wide);
    m_narrowSearchSlot->setVisible(!wide);
    m_title->setMaximumWidth(wide ? 220 : QWIDGETSIZE_MAX);
    m_title->setSizePolicy(wide ? QSizePolicy::Preferred : QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The direct sale shows its cart panel at any width and has no bar.
    const bool direct = m_controller->isDirectSale();
    // The cart is offered once: as the panel when wide or in a direct sale, else through the
    // action bar. At a narrow width an ordinary seat has the bar, a direct sale still the panel.
    m_cartPanel->setVisible(wide || direct);
    m_actionBar->setOffered(!wide && !direct);
}

// Neither cover is in a layout, so their places are set by hand after a resize and on each
// render(). The load failure covers the body only and leaves the header with its way back free;
// the loading veil covers everything and has to be on top.
void OrderScreen::layoutVeils()
{
    m_veil->setGeometry(rect());
    m_loadFailure->setGeometry(m_bodyArea->geometry());
    m_veil->raise();
}

// Takes the first face that fits: loading while there is neither catalogue nor error, the failure
// only if no catalogue ever came, the wait while no category is selected, else the pane. The
// catalogue is handed over before that, since the question about the selected category goes to the
// pane.
void OrderScreen::renderCatalog()
{
    if (m_catalogData)
        m_catalog->setCatalog(m_catalogData);
    QWidget* face = m_catalog;
    if (!m_catalogLoaded && m_catalogError.isEmpty()) {
        face = m_catalogLoading;
    } else if (!m_catalogLoaded) {
        m_catalogFailedText->setText(QStringLiteral("Fehler beim Laden: ") + m_catalogError);
        face = m_catalogFailed;
    } else if (!m_catalog->hasCategorySelected()) {
        face = m_categoriesWait;
    }
    m_catalogFaces->setCurrentWidget(face);
}

void OrderScreen::makeKioskDrawer()
{
    // Called from the constructor and from each render() in kiosk mode, so the check keeps it at
    // one drawer. The branch id is copied into the callback, which does not depend on the screen's
    // member.
    if (!m_drawer)
        m_drawer = new SideDrawer(this, [branchId = m_branchId](QWidget* panel) {
            return new PosSidebarDrawer(branchId, panel);
        });
}

// Sets everything shown from the session on each call and keeps no state of its own about what was
// shown before, so it can run after any change and in any order of changes.
void OrderScreen::render()
{
    const SeatSession& c = *m_controller;
    if (c.isDirectSale())
        m_title->setText(QStringLiteral("Direktverkauf"));
    else
        m_title->setText(c.seat() ? c.seat()->name : QStringLiteral("Tisch"));
    m_title->setToolTip(m_title->text());
    m_units->setText(QString::number(c.cartItemCount()));
    m_total->setText(formatCurrency(c.cartTotal()));
    m_menu->setVisible(c.isKioskMode());
    if (c.isKioskMode())
        makeKioskDrawer();

    const auto& others = c.otherClients();
    // Shown only with somebody else at the seat. The number leaves this device out: two others
    // read "+2", while the dialog behind the button counts three.
    m_presence->setVisible(!others.empty());
    m_presence->setText(QStringLiteral("+") + QString::number(others.size()));
    QStringList names;
    for (const SeatPresenceClient& client : others)
        names << client.staffName;
    m_presence->setToolTip(names.join(QStringLiteral(", ")));

    // Loading and failed exclude each other, as both come from the one cartLoad() value; in any
    // other state both covers are hidden and the seat can be worked on.
    m_veil->setVisible(c.cartLoad() == SeatSession::CartLoad::loading);
    m_loadFailure->setVisible(c.cartLoad() == SeatSession::CartLoad::failed);
    layoutVeils();
    m_catalog->setUnits(order::unitsByProduct(c.cartItems()));
}

// True only for a filled cart with changes that is not being sent already. After a failed send the
// copy in m_failedSend equals the cart and the answer is false; one more product makes them
// differ, and the next way out tries to send again.
bool OrderScreen::sendsOnLeaving() const
{
    const SeatSession& c = *m_controller;
    if (c.cartItems().empty() || c.isSending() || !c.hasCartChanged())
        return false;
    // The waiter has seen this very cart fail to go out: a second way out leaves
    // (the lines are saved; their new units wait for the next send or the checkout).
    return !(m_failedSend && *m_failedSend == c.cartItems());
}

// The way out for the button, Escape and the Back key. When something is to be sent, sending comes
// first and leaves by itself on success, through the callback given to OrderCartActions; a failed
// send keeps the screen open. A direct sale goes back without sending.
void OrderScreen::requestBack()
{
    if (!m_controller->isDirectSale() && sendsOnLeaving())
        sendToKitchen();
    else
        navigateBackToMap();
}

void OrderScreen::handleFling(double velocityX)
{
    // The call comes by a zero timer after the release, so a send may have begun in between; the
    // fling is then dropped.
    if (!isLeaveFling(velocityX) || m_controller->isSending())
        return;
    if (sendsOnLeaving())
        sendToKitchen();
    else
        navigateBackToMap();
}

void OrderScreen::sendToKitchen()
{
    // Kiosk mode sends nothing: leaving takes the changes along instead of
    // keeping the waiter on the screen.
    if (m_controller->isKioskMode())
        navigateBackToMap();
    else
        m_cartActions->sendToKitchen();
}

ScreenTask OrderScreen::moveTable(TableMove move)
{
    // The hold lives in the coroutine's frame and ends with it. A second tap during the awaited
    // printing gets an empty hold and stops, so the tickets are not printed twice and only one
    // dialog opens. The dialogs are merely opened, not awaited, so the guard is free again once
    // one is up.
    const BusyHold busy = m_moving.hold();
    if (!busy || m_controller->isMovingItems())
        co_return;
    // Cancelled units get their storno ticket before the lines leave the table.
    if (!co_await printPendingCancellations())
        co_return;
    if (move == TableMove::transfer)
        m_tableMoves->showTransferDialog();
    else
        m_tableMoves->showSplitDialog();
}

void OrderScreen::showBonierProtokoll()
{
    const std::optional<Seat>& seat = m_controller->seat();
    lcBonier(QStringLiteral("Opening protocol for seat: ") + (seat ? seat->id : QStringLiteral("null")) + QStringLiteral(" / ") +
             (seat ? seat->name : QStringLiteral("null")));
    // The seat is an optional that can still be empty, and the protocol needs its id and name.
    // Without it the tap has no effect beyond the log.
    if (!seat) {
        lcBonier(QStringLiteral("ERROR: No seat available"));
        return;
    }
    lcBonier(QStringLiteral("Navigating to BonierProtokollScreen..."));
    auto* page = new FullScreenPage(this);
    lcBonier(QStringLiteral("Building BonierProtokollScreen"));
    auto* screen = new BonierProtokollScreen(seat->id, seat->name, m_branchId);
    screen->setObjectName(QStringLiteral("orderBookingLogPage"));
    page->setPage(screen);
    page->open();
}

void OrderScreen::openWarehouseScanner()
{
    addScannedWarehouseArticle(this, m_controller, m_branchId);
}

// The product is taken by value, since the coroutine goes on after the signal that passed it by
// reference has returned. The first matching kind decides: flexible price, then side groups, then
// a plain list of sides, else no dialog. A cancelled dialog ends the coroutine before the cart is
// touched.
ScreenTask OrderScreen::addToCart(Product product, int quantity)
{
    if (quantity <= 0)
        co_return;
    std::optional<order::Addition> addition;
    order::AddWay way = order::AddWay::plain;
    if (product.isPriceFlexible) {
        const std::optional<FlexiblePriceResult> price = co_await FlexiblePriceDialog::ask(this, product);
        if (!price)
            co_return;
        // A deposit return has to lower the total whichever sign was entered: both 0.25 and -0.25
        // become -0.25. An empty label falls back to the product's name.
        const bool isReturn = product.isDepositArticle && product.depositKind == QLatin1String("return");
        addition = order::Addition{product.id, price->label.isEmpty() ? product.name : price->label,
                                   isReturn ? -std::abs(price->price) : price->price, quantity, {}, std::nullopt, product.tax};
        way = order::AddWay::flexible;
    } else if (product.sideGroups && !product.sideGroups->empty()) {
        // The sides to choose from are in the catalogue, so without one the product is not added,
        // rather than added without its sides.
        if (!m_catalogData)
            co_return;
        const std::optional<order::SidePickerResult> picked =
            co_await SideGroupSelectionDialog::pick(this, product, m_catalogData->sides);
        if (!picked)
            co_return;
        addition = order::Addition{product.id, product.name, order::effectiveProductPrice(product), quantity,
                                   picked->sides, picked->notes, product.tax};
        way = order::AddWay::sidePicker;
    } else if (product.hasSides && product.sides && !product.sides->isEmpty()) {
        if (!m_catalogData)
            co_return;
        // Walks the catalogue's sides and not the product's list, so the choice appears in the
        // catalogue's order and an id the catalogue does not know is left out.
        std::vector<Side> offered;
        for (const Side& side : m_catalogData->sides) {
            if (product.sides->contains(side.id))
                offered.push_back(side);
        }
        const std::optional<order::SidePickerResult> picked = co_await SidesSelectionDialog::pick(this, product, offered);
        if (!picked)
            co_return;
        addition = order::Addition{product.id, product.name, order::effectiveProductPrice(product), quantity,
                                   picked->sides, picked->notes, product.tax};
        way = order::AddWay::sidePicker;
    } else {
        addition = order::Addition{product.id, product.name, order::effectiveProductPrice(product), quantity, {},
                                   std::nullopt, product.tax};
    }
    addAndSave(product, *addition, way);
}

ScreenTask OrderScreen::showQuantityDialog(Product product)
{
    const std::optional<QuantityEntry> entry = co_await QuantityDialog::ask(this, product);
    if (!entry || entry->quantity <= 0)
        co_return;
    // Without a note the entry takes the same way as a tap, so a price or side dialog still comes
    // up and the chosen quantity applies to its result.
    if (entry->notes.isEmpty()) {
        addToCart(product, entry->quantity);
        co_return;
    }
    const order::Addition addition{product.id, product.name, order::effectiveProductPrice(product), entry->quantity, {},
                                   entry->notes, product.tax};
    addAndSave(product, addition, order::AddWay::keypadNote);
}

// The one place where this screen adds to the cart: both addToCart() and the quantity dialog end
// here. It works out the complete new list of lines and hands it to the session in one go, so an
// article and its automatic deposit appear together.
ScreenTask OrderScreen::addAndSave(Product product, order::Addition addition, order::AddWay way)
{
    // The equal line is looked for only now, in the lines as they stand after the dialogs.
    const QString now = localNowIso();
    OrderLines lines = order::addToLines(m_controller->cartItems(), addition, way, now);
    // Works on the result of the step before and shares its time stamp, so the article and its
    // deposit carry the same moment. The catalogue pointer is null if none has loaded.
    lines = order::addAutoDeposit(lines, product, addition.quantity, m_catalogData.get(), now);
    // False means the session refused the lines; there is then nothing new to save.
    if (!m_controller->setCartItems(std::move(lines)))
        co_return;
    try {
        co_await m_controller->saveCart();
    } catch (const CartConflictException&) {
        // the server's cart and its message are already shown
    } catch (const OrderCartException& e) {
        // A refusal of the cart carries a text meant for the waiter and is shown for four seconds.
        // Other errors only go to the log. No branch takes the added lines out of the session
        // again.
        showNotice({e.message(), OrderNoticeKind::error, std::chrono::milliseconds(4000)});
    } catch (const std::exception& e) {
        lcOrder(QStringLiteral("❌ Speichern nach dem Hinzufügen: ") + errorText(e));
    }
}

void OrderScreen::showNotice(const OrderNotice& notice)
{
    SnackBar bar;
    bar.text = notice.text;
    bar.background = noticeColor(notice.kind);
    bar.duration = notice.duration;
    bar.objectName = QStringLiteral("orderNotice");
    SnackBarHost::of(this)->show(std::move(bar));
}

ScreenTask OrderScreen::showOtherClientsDialog()
{
    // A reference into the session's list, not a copy. It is read only up to the co_await at the
    // end, while the rows are built, because the list may change once the dialog is waiting.
    const auto& others = m_controller->otherClients();
    auto* dialog = new AlertDialog(this, QString());
    dialog->setObjectName(QStringLiteral("otherClientsDialog"));
    dialog->setCardWidth(348);
    if (auto* emptyTitle = dialog->findChild<QLabel*>(QStringLiteral("alertTitle")))
        emptyTitle->hide();  // the title row below carries an icon

    auto* title = new QWidget;
    auto* titleRow = new QHBoxLayout(title);
    titleRow->setContentsMargins(0, 0, 0, 0);
    auto* groupIcon = new QLabel;
    groupIcon->setPixmap(icons::pixmap("group", material::blue(), 26));
    titleRow->addWidget(groupIcon);
    // One more than the others, for this device: with two other clients the title says 3. The
    // number and the rows are those of the moment of opening.
    titleRow->addWidget(label(QStringLiteral("Aktive Mitarbeiter (") + QString::number(others.size() + 1) + QLatin1Char(')'),
                              "otherClientsTitle", ColorRole::Text, 19, true),
                        1);
    dialog->content()->addWidget(title);

    auto* chip = label(QStringLiteral("Dieses Gerät"), "thisDeviceChip", ColorRole::Text, 11, true);
    chip->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 8px; padding: 2px 8px;")
                            .arg(material::green(100).name(), material::green(800).name()));
    QWidget* me = clientRow(material::green(), QStringLiteral("Du"), m_controller->ownDisplayName(), chip);
    auto* myName = me->findChild<QLabel*>(QStringLiteral("clientSubtitle"));
    // The dialog follows the serving staff member while it is open.
    state::container().watch(currentStaffProvider, dialog, [this, myName](const auto&) {
        myName->setText(m_controller->ownDisplayName());
    }, false);
    dialog->content()->addWidget(me);
    auto* divider = new Rule;
    divider->setObjectName(QStringLiteral("otherClientsDivider"));
    dialog->content()->addWidget(divider);
    for (const SeatPresenceClient& client : others)
        dialog->content()->addWidget(clientRow(material::blue(), client.staffName, QStringLiteral("Anderes Gerät")));
    dialog->addAction(QStringLiteral("OK"), Overlay::Accepted);
    co_await dialog->exec();
}

ScreenTask OrderScreen::navigateBackToMap()
{
    // doStornieren() takes the same guard, so going back and clearing the table cannot run at
    // once, and a second tap on the button does nothing. While it is held, the m_leaving callback
    // shows the back button as loading.
    const BusyHold busy = m_leaving.hold();
    if (!busy)
        co_return;
    // Cancelled units that have not been dealt with count as well as changed lines, so a cart
    // whose lines are unchanged can still need saving. Decided before the first co_await, from the
    // state at the tap.
    const bool save = m_controller->hasCartChanged() || !m_controller->pendingCancellations().empty();
    // (named: a temporary in an awaited call is destroyed twice by GCC 12)
    const OrderOutput out = output();
    if (!co_await leaveTable(out, save))
        co_return;  // with its message: the waiter stays
    // Done before the navigation, so the map loads the tables anew instead of showing this one as
    // it was before the visit.
    state::container().invalidate(mapDataProvider(m_branchId));
    if (auto* router = AppRouter::of(this))
        router->go(routes::map(m_branchId));
}

// Skips leaveTable() and its saving: the cart no longer belongs to this seat, so only the map is
// refreshed and opened.
void OrderScreen::leaveMovedSeat()
{
    // (the session has told the waiter)
    state::container().invalidate(mapDataProvider(m_branchId));
    if (auto* router = AppRouter::of(this))
        router->go(routes::map(m_branchId));
}

OrderOutput OrderScreen::output()
{
    return OrderOutput::of(*m_controller, state::container());
}

QCoro::Task<bool> OrderScreen::printPendingCancellations()
{
    return vpos::printPendingCancellations(output());
}

void OrderScreen::showClearCartDialog()
{
    auto* dialog = new AlertDialog(this, QStringLiteral("Warenkorb löschen?"),
                                   QStringLiteral("Möchten Sie den gesamten Warenkorb wirklich löschen?"));
    dialog->setObjectName(QStringLiteral("clearCartDialog"));
    dialog->addAction(QStringLiteral("Abbrechen"), Overlay::Rejected);
    MaterialButton* storno = dialog->addAction(QStringLiteral("Stornieren"), Overlay::Accepted, true);
    storno->setObjectName(QStringLiteral("clearCartConfirm"));
    storno->setColor(material::red());
    // The result arrives by signal because open() below returns at once. The screen is the
    // receiver's context, so a dialog that ends after the screen is gone starts nothing.
    connect(dialog, &Overlay::finished, this, [this](int result) {
        if (result == Overlay::Accepted)
            doStornieren();
    });
    dialog->open();
}

ScreenTask OrderScreen::doStornieren()
{
    // Fails if the screen is already on its way out, so the table is not cleared in the middle of
    // the saving in navigateBackToMap(). The cart is only left for the map after clearTable() has
    // reported success.
    const BusyHold busy = m_leaving.hold();
    if (!busy)
        co_return;
    lcClear(QStringLiteral("Stornieren seat=") + m_seatId);
    const OrderOutput out = output();
    if (!co_await clearTable(out))
        co_return;  // a storno ticket did not print: with its message
    if (auto* router = AppRouter::of(this))
        router->go(routes::map(m_branchId));
}

}  // namespace vpos
