/*
 * Shows the invoices of one branch as a filtered, searchable list, with the selected one as a
 * detail page, and starts the actions on it. The watched ordersProvider delivers to onOrders(),
 * which keeps the list in m_shownList; renderList() filters it into the model, and render() sets
 * chips, search icon and the visible page. A tap copies the invoice into m_selectedOrder, on which
 * all actions work. requestAction() opens a dialog, starts a run in the app-wide AppRuns or shares
 * a link, and runningChanged brings the state of the runs back to the buttons.
 */
#include "features/orders/presentation/orders_screen.h"

#include "core/config/api_config.h"
#include "core/error/exceptions.h"
#include "core/network/api_client.h"
#include "core/platform/platform.h"
#include "core/providers/app_runs_provider.h"
#include "core/routing/routes.h"
#include "core/state/provider.h"
#include "core/utils/log.h"
#include "features/checkout/services/checkout_devices.h"
#include "features/checkout/services/receipt_links.h"
#include "features/checkout/services/share_sheet.h"
#include "features/orders/data/orders_providers.h"
#include "features/orders/presentation/order_actions.h"
#include "features/orders/presentation/order_dialogs.h"
#include "features/orders/presentation/order_detail_view.h"
#include "features/orders/services/order_receipt.h"
#include "features/orders/services/order_requests.h"
#include "shared/printing/system_pdf_print_dialog.h"
#include "shared/routing/app_router.h"
#include "shared/screen/async_view.h"
#include "shared/screen/screen_link.h"
#include "shared/theme/material_colors.h"
#include "shared/theme/material_icons.h"
#include "shared/theme/theme.h"
#include "shared/widgets/app_bar.h"
#include "shared/widgets/bottom_sheet.h"
#include "shared/widgets/icon_label.h"
#include "shared/widgets/loading_indicator.h"
#include "shared/widgets/material_button.h"
#include "shared/widgets/material_text_field.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace vpos {

namespace {

constexpr LogCategory lcOrders("OrdersScreen");

// The loaded list as a share that keeps it alive: the same pointer for as
// long as the provider holds the same data.
std::shared_ptr<const std::vector<Order>> shareOf(const state::AsyncValue<std::vector<Order>>& value)
{
    // No data yet, while first loading or after a first failure, gives null, which onOrders()
    // takes as nothing to follow.
    if (!value.valueOrNull())
        return nullptr;
    // The AsyncValue is copied into a shared holder, and the returned pointer shares the holder's
    // ownership while it points at the vector inside. Whoever keeps the result keeps the orders
    // alive, though the value passed in is gone.
    const auto holder = std::make_shared<const state::AsyncValue<std::vector<Order>>>(value);
    return {holder, holder->valueOrNull()};
}

QLabel* centredLabel(const QString& text, int px, QFont::Weight weight, ColorRole role, const char* name)
{
    auto* l = new QLabel(text);
    l->setObjectName(QString::fromLatin1(name));
    QFont f = l->font();
    f.setPixelSize(px);
    f.setWeight(weight);
    l->setFont(f);
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    theme::setTextRole(l, role);
    return l;
}

}  // namespace

OrdersScreen::OrdersScreen(const QString& branchId, QWidget* parent) : QWidget(parent), m_branchId(branchId)
{
    setObjectName(QStringLiteral("OrdersScreen"));
    setAutoFillBackground(true);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(buildAppBar());

    m_listPage = new AsyncView(buildListContent());
    // The second callback writes to m_errorMessage, which buildErrorFace() creates, so the face
    // has to be built before an error is put into it.
    m_listPage->setErrorFace([this] { return buildErrorFace(); },
                             [this](const std::exception_ptr& error) {
                                 lcOrders(QStringLiteral("❌ Error loading orders: ") + errorText(error));
                                 m_errorMessage->setText(QStringLiteral("Fehler: ") + orders::userText(error));
                             });
    // Both forms exist from the start and are wired alike; detailView() picks one by m_narrow, so
    // a resize changes the page without building anything.
    m_wideDetail = new OrderDetailView(OrderDetailView::Form::wide);
    m_narrowDetail = new OrderDetailView(OrderDetailView::Form::narrow);
    for (OrderDetailView* detail : {m_wideDetail, m_narrowDetail}) {
        connect(detail, &OrderDetailView::backRequested, this, [this] { clearSelection(); });
        connect(detail, &OrderDetailView::actionRequested, this, [this](orders::OrderAction action) { requestAction(action); });
        connect(detail, &OrderDetailView::actionsRequested, this, [this] { openActionsSheet(); });
    }
    m_pages = new QStackedWidget;
    m_pages->setObjectName(QStringLiteral("ordersPages"));
    m_pages->addWidget(m_listPage);
    m_pages->addWidget(m_wideDetail);
    m_pages->addWidget(m_narrowDetail);
    outer->addWidget(m_pages, 1);

    // The buttons of a running action are busy, wherever it was started.
    m_runs = state::container().read(appRunsProvider);
    // The key's prefix leaves out runs of other screens. Whether the run began or ended does not
    // matter here, since renderActions() asks m_runs again for each button.
    connect(m_runs.get(), &AppRuns::runningChanged, this, [this](const QString& key) {
        if (key.startsWith(QLatin1String("orders:")))
            renderActions();
    });

    // Comes after the widgets are built, because onOrders() uses the refresh indicator, the pages,
    // the model and the search field.
    state::container().watch(ordersProvider(m_branchId), this,
                             [this](const state::AsyncValue<std::vector<Order>>& value) { onOrders(value); });
    render();
}

OrdersScreen::~OrdersScreen() = default;

QWidget* OrdersScreen::buildAppBar()
{
    const AppBarParts bar = makeAppBar(QStringLiteral("Rechnungen"), "ordersAppBar", "ordersTitle", "ordersDivider");
    auto* back = appBarButton("arrow_back", QStringLiteral("Zurück"), "ordersBack");
    connect(back, &QToolButton::clicked, this, [this] { goBack(); });
    bar.row->insertWidget(0, back);
    m_refreshing = new LoadingIndicator(nullptr, 22);
    m_refreshing->setObjectName(QStringLiteral("ordersRefreshing"));
    // Hidden until onOrders() reports a refresh over data that is already there.
    m_refreshing->hide();
    bar.row->addWidget(m_refreshing);
    auto* refresh = appBarButton("refresh", QStringLiteral("Aktualisieren"), "ordersRefresh");
    connect(refresh, &QToolButton::clicked, this, [this] { reload(); });
    bar.row->addWidget(refresh);
    return bar.column;
}

QWidget* OrdersScreen::buildFilterBar()
{
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("ordersFilterRow"));
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(16, 12, 16, 4);
    h->setSpacing(8);
    for (const OrderFilter filter : orders::kFilters) {
        auto* chip = new MaterialButton(orders::filterLabel(filter));
        chip->setObjectName(QStringLiteral("filter-") + orders::filterKey(filter));
        chip->setRadius(22);
        chip->setVerticalPadding(12);
        chip->setFontPixelSize(15);
        chip->setMinimumWidth(88);
        connect(chip, &QAbstractButton::clicked, this, [this, filter] { selectFilter(filter); });
        // Pushed in the order of orders::kFilters; render() finds a chip's filter by its index, so
        // nothing else may be added to m_chips.
        m_chips.push_back(chip);
        h->addWidget(chip);
    }
    h->addStretch(1);
    // The chips scroll sideways where the window is narrower than they are.
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("ordersFilterBar"));
    scroll->setWidget(row);
    // The row grows with a wide window, where the stretch at its end keeps the chips on the left.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Taken after the chips are in the row, as the size hint of an empty row would hold little
    // more than its margins.
    scroll->setFixedHeight(row->sizeHint().height());
    return scroll;
}

QWidget* OrdersScreen::buildSearchBar()
{
    auto* box = new QWidget;
    auto* h = new QHBoxLayout(box);
    h->setContentsMargins(16, 8, 16, 4);
    m_search = new MaterialTextField;
    m_search->setObjectName(QStringLiteral("ordersSearch"));
    m_search->setLeadingIcon(QStringLiteral("search"));
    m_search->setHint(QStringLiteral("Suche nach Rechnung, Tisch, Mitarbeiter..."));
    m_search->setRadius(12);
    connect(m_search, &MaterialTextField::textChanged, this, [this](const QString& text) { onSearchEdited(text); });
    // The trailing icon is set by render() and is there while a query is in effect.
    connect(m_search, &MaterialTextField::trailingClicked, this, [this] { clearSearch(); });
    h->addWidget(m_search);
    return box;
}

QWidget* OrdersScreen::buildEmptyFace()
{
    auto* face = new QWidget;
    face->setObjectName(QStringLiteral("ordersEmpty"));
    auto* v = new QVBoxLayout(face);
    v->setAlignment(Qt::AlignCenter);
    v->setSpacing(8);
    v->addStretch(1);
    v->addWidget(iconLabel("receipt_long", ColorRole::TextFaint, 72), 0, Qt::AlignHCenter);
    v->addWidget(centredLabel(QStringLiteral("Keine Rechnungen gefunden"), 18, QFont::Bold, ColorRole::Text, "ordersEmptyTitle"));
    v->addWidget(centredLabel(QStringLiteral("Ziehe zum Aktualisieren"), 14, QFont::Normal, ColorRole::TextMuted, "ordersEmptyHint"));
    v->addStretch(1);
    // The empty face hides the list and with it the list's own pull, so a watcher takes the
    // gesture over.
    auto* pull = new PullWatcher(face);
    connect(pull, &PullWatcher::pulled, this, [this] { reload(); });
    return face;
}

QWidget* OrdersScreen::buildErrorFace()
{
    auto* face = new QWidget;
    face->setObjectName(QStringLiteral("ordersError"));
    auto* v = new QVBoxLayout(face);
    v->setAlignment(Qt::AlignCenter);
    v->setSpacing(12);
    auto* icon = new QLabel(icons::glyph("error_outline"));
    icon->setFont(icons::font(64));
    icon->setAlignment(Qt::AlignCenter);
    icon->setStyleSheet(QStringLiteral("color: %1;").arg(material::red().name()));  // the error's red in both themes
    v->addWidget(icon);
    // Starts empty; the error callback given to setErrorFace() in the constructor fills it.
    m_errorMessage = centredLabel({}, 16, QFont::Normal, ColorRole::Text, "ordersErrorMessage");
    m_errorMessage->setMaximumWidth(520);
    v->addWidget(m_errorMessage, 0, Qt::AlignHCenter);
    auto* retry = new MaterialButton(QStringLiteral("Erneut versuchen"));
    retry->setObjectName(QStringLiteral("ordersRetry"));
    retry->setIconName(QStringLiteral("refresh"));
    retry->setColorRole(ColorRole::Primary);
    retry->setForegroundRole(ColorRole::OnPrimary);
    retry->setVerticalPadding(12);
    connect(retry, &QAbstractButton::clicked, this, [this] { reload(); });
    v->addWidget(retry, 0, Qt::AlignHCenter);
    return face;
}

QWidget* OrdersScreen::buildListContent()
{
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("ordersListPage"));
    auto* v = new QVBoxLayout(content);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(buildFilterBar());
    v->addWidget(buildSearchBar());

    m_list = new OrderListView;
    // The order's id is the row's key, so the same invoice can be recognised in a reloaded list
    // although its address differs.
    m_model = new OrderListModel([](const OrderRow& row) { return row.order->id; }, m_list);
    m_list->setModel(m_model);
    // The delegate asks for the id at each paint, so it needs no word of a new selection, just a
    // repaint. Without a selection it gets an empty string.
    m_list->setItemDelegate(new OrderCardDelegate(
        m_model, [this] { return m_selectedOrder ? m_selectedOrder->id : QString(); }, m_list));
    connect(m_list, &OrderListView::cardTapped, this, [this](int row) {
        // The row is checked against the model as it is now, since item() is then used without a
        // further check.
        if (row >= 0 && row < m_model->rowCount())
            selectOrder(*m_model->item(row).order);
    });
    connect(m_list, &OrderListView::pulled, this, [this] { reload(); });

    m_emptyFace = buildEmptyFace();
    // List and empty face share one place below filter and search, so both stay usable when a
    // search finds nothing.
    m_listFaces = new QStackedWidget;
    m_listFaces->addWidget(m_list);
    m_listFaces->addWidget(m_emptyFace);
    v->addWidget(m_listFaces, 1);
    return content;
}

// --- state changes ------------------------------------------------------------------

void OrdersScreen::onOrders(const state::AsyncValue<std::vector<Order>>& value)
{
    // The small indicator is for a reload behind visible data; a first load has no value yet and
    // is left to m_listPage.
    m_refreshing->setVisible(value.isRefreshing() && value.hasValue());
    // A new list follows the selection: the detail shows the invoice as
    // reloaded (a changed payment method), as long as the list still has it.
    const std::shared_ptr<const std::vector<Order>> list = shareOf(value);
    // m_selectedOrder is a copy, so it has to be replaced by hand. If it holds payment method "A"
    // and the reloaded invoice with the same id says "B", the detail shows "B" after render(). An
    // invoice missing from the new list leaves the old copy in place.
    if (list && m_selectedOrder) {
        for (const Order& order : *list) {
            if (order.id == m_selectedOrder->id) {
                m_selectedOrder = order;
                break;
            }
        }
    }
    // The callback holds `list` by reference, so it has to run before show() returns. It keeps the
    // previous list until renderList() has replaced the rows, because the comparison of OrderRow
    // reads the orders behind the old pointers too.
    m_listPage->show(value, [this, &list](const std::vector<Order>&) {
        const std::shared_ptr<const std::vector<Order>> previous = m_shownList;  // the rows point into it until replaced
        m_shownList = list;
        renderList();
    });
    // Called for loading and error states as well, as the detail may need the invoice taken over
    // above.
    render();
}

void OrdersScreen::selectFilter(OrderFilter filter)
{
    // The selected invoice is untouched, also when the new filter hides it.
    m_selectedFilter = filter;
    renderList();
    render();
}

void OrdersScreen::onSearchEdited(const QString& text)
{
    // Filtering waits for the debouncer, so fast typing does not filter a long list at each key.
    // Until the callback runs, the list and the close icon go by the old query. The text is
    // captured by value, as the reference ends with this call.
    m_searchDebouncer.run([this, text] {
        m_searchQuery = text;
        renderList();
        render();
    });
}

void OrdersScreen::clearSearch()
{
    // Comes first: a callback still waiting would bring the old query back after the field was
    // cleared.
    m_searchDebouncer.dispose();
    // Without the blocker setText() would come back through textChanged into onSearchEdited() and
    // put off a clearing that is done here at once.
    const QSignalBlocker quiet(m_search);
    m_search->setText(QString());
    m_searchQuery.clear();
    renderList();
    render();
}

void OrdersScreen::selectOrder(const Order& order)
{
    // Copied, because the argument points into the loaded list, which the next reload may free
    // while the detail is still open.
    m_selectedOrder = order;
    // The model does not change with the selection, so the view has to be told to paint the
    // highlight anew.
    m_list->viewport()->update();
    render();
}

void OrdersScreen::clearSelection()
{
    m_selectedOrder.reset();
    // Removes the highlight, for the same reason as in selectOrder().
    m_list->viewport()->update();
    render();
}

void OrdersScreen::reload()
{
    // Nothing is returned here: the new state arrives through the watch in onOrders(), which also
    // keeps the selection up to date.
    state::container().invalidate(ordersProvider(m_branchId));
}

void OrdersScreen::goBack()
{
    // In the narrow form back first closes the detail and shows the list. In the wide form it
    // leaves the screen even with an invoice selected.
    if (m_narrow && m_selectedOrder) {
        clearSelection();
        return;
    }
    AppRouter* router = AppRouter::of(this);
    // Outside a router there is nowhere to go, and the tap does nothing.
    if (!router)
        return;
    // Opened with no page beneath it, the screen has nothing to pop and goes to the map of its
    // branch instead.
    if (router->canPop())
        router->pop();
    else
        router->go(routes::map(m_branchId));
}

void OrdersScreen::clearSelectionOf(const QString& orderId)
{
    // The id is compared so that a late call for one invoice does not close another that the user
    // has opened since.
    if (m_selectedOrder && m_selectedOrder->id == orderId)
        clearSelection();
}

// --- actions ----------------------------------------------------------------------------

bool OrdersScreen::isRunning(orders::OrderAction action, const QString& orderId) const
{
    // The key is made of action and invoice, so the same action on another invoice does not count
    // as running.
    return m_runs->isRunning(orders::runKey(action, orderId));
}

void OrdersScreen::toast(const QString& text, NoticeKind kind)
{
    showNotice(this, {text, kind});
}

void OrdersScreen::requestAction(orders::OrderAction action)
{
    if (!m_selectedOrder)
        return;
    // A copy, since a reload or clearSelection() can replace or reset m_selectedOrder while the
    // action is still being set up.
    const Order order = *m_selectedOrder;
    // Checked again at the tap, because a sheet keeps the buttons it was opened with. If a reload
    // has changed the invoice meanwhile, an action no longer offered does nothing.
    const std::vector<orders::OrderAction> offered = orders::offeredActions(order);
    if (std::find(offered.begin(), offered.end(), action) == offered.end())
        return;
    switch (action) {
    case orders::OrderAction::changePayment:
        showChangePaymentDialog(order);
        break;
    case orders::OrderAction::cancel:
        showCancelDialog(order);
        break;
    case orders::OrderAction::restore:
        showRestoreDialog(order);
        break;
    case orders::OrderAction::reprint:
        printReceipt(order);
        break;
    case orders::OrderAction::printA4:
        printInvoicePdf(order);
        break;
    case orders::OrderAction::shareReceipt:
        shareDigitalReceipt(order);
        break;
    }
}

namespace {

// Shows a dialog of the screen; it goes with the screen.
void openWith(OrdersScreen* screen, OrderRunDialog* dialog)
{
    // When the screen is destroyed, a dialog still asking is rejected, as nobody is left to take
    // its answer. One whose run goes on is left alone and closes when that run ends.
    QObject::connect(screen, &QObject::destroyed, dialog, [dialog] {
        if (!dialog->isRunning())
            dialog->done(Overlay::Rejected);
    });
    dialog->open();
}

}  // namespace

void OrdersScreen::showChangePaymentDialog(const Order& order)
{
    // A second dialog for the same key would have nothing to start, so the tap is ignored while
    // the run goes on.
    if (isRunning(orders::OrderAction::changePayment, order.id))
        return;
    auto& container = state::container();
    const state::AsyncValue<std::vector<OrderPaymentMethod>> methods = container.read(orderPaymentMethodsProvider);
    // An error that is being loaded again is not reported; that case goes on to the check for a
    // value below.
    if (methods.hasError() && !methods.isLoading()) {
        // Told once; the next change of payment loads the list again.
        lcOrders(QStringLiteral("❌ Error loading payment methods: ") + errorText(methods.error()));
        toast(QStringLiteral("Fehler: ") + orders::userText(methods.error()), NoticeKind::error);
        // Without this the failed result would stay, and each later tap would show the same error.
        container.invalidate(orderPaymentMethodsProvider);
        return;
    }
    // The dialog does not open by itself once the methods are there; the user taps again.
    if (!methods.valueOrNull()) {
        toast(QStringLiteral("Lade Zahlungsarten..."), NoticeKind::info);
        return;
    }
    // Dialog and run must use the same key. With a different one confirm() would find nothing
    // running and close before the change is made.
    const QString key = orders::runKey(orders::OrderAction::changePayment, order.id);
    auto* dialog = new ChangePaymentDialog(this, order, *methods.valueOrNull(), m_runs, key);
    // Gathered while the screen exists and captured by value, so the run does not have to ask the
    // screen for the client or the branch.
    const orders::ChangeContext context{container.read(apiClientProvider), &container, m_branchId};
    // The id is copied because `order` is a reference to a local of requestAction(), gone by the
    // time the user confirms. With `this` as context the connection ends with the screen.
    connect(dialog, &OrderRunDialog::confirmed, this, [this, context, key, id = order.id](const QString& method) {
        // The inner lambda captures by reference, so start() has to call it before it returns. The
        // run gets a ScreenLink in place of a bare pointer to the screen.
        m_runs->start(key, [&] { return orders::changePaymentRun(context, id, method, ScreenLink<OrdersScreen>(this, m_runs)); },
                      lcOrders.component());
    });
    openWith(this, dialog);
}

void OrdersScreen::showCancelDialog(const Order& order)
{
    // As with the change of payment, one cancellation per invoice at a time.
    if (isRunning(orders::OrderAction::cancel, order.id))
        return;
    auto& container = state::container();
    // Given to the dialog and to start() alike, so that the dialog waits for the very run it
    // caused.
    const QString key = orders::runKey(orders::OrderAction::cancel, order.id);
    auto* dialog = new CancelOrderDialog(this, order, m_runs, key);
    const orders::ChangeContext context{container.read(apiClientProvider), &container, m_branchId};
    // The reason arrives exactly as it stood in the field, and never empty, since the dialog
    // rejects an empty one before it emits.
    connect(dialog, &OrderRunDialog::confirmed, this, [this, context, key, id = order.id](const QString& reason) {
        m_runs->start(key, [&] { return orders::cancelRun(context, id, reason, ScreenLink<OrdersScreen>(this, m_runs)); },
                      lcOrders.component());
    });
    openWith(this, dialog);
}

void OrdersScreen::showRestoreDialog(const Order& order)
{
    // A restore that runs is not asked for again.
    if (isRunning(orders::OrderAction::restore, order.id))
        return;
    auto& container = state::container();
    const QString key = orders::runKey(orders::OrderAction::restore, order.id);
    auto* dialog = new RestoreOrderDialog(this, order, m_runs, key);
    const orders::ChangeContext context{container.read(apiClientProvider), &container, m_branchId};
    // The value is left unnamed: a restore sends an empty one, and the id says all that is needed.
    connect(dialog, &OrderRunDialog::confirmed, this, [this, context, key, id = order.id](const QString&) {
        m_runs->start(
            key, [&] { return orders::restoreRun(context, id, ScreenLink<OrdersScreen>(this, m_runs)); }, lcOrders.component());
    });
    openWith(this, dialog);
}

void OrdersScreen::printReceipt(const Order& order)
{
    auto& container = state::container();
    // Starts without asking, since a reprint has no dialog. Its progress shows on the button,
    // which runningChanged sets to working.
    m_runs->start(orders::runKey(orders::OrderAction::reprint, order.id),
                  [&] {
                      // The API client and the checkout devices are read as the run starts, not
                      // when the screen is built.
                      return orders::reprintRun(container.read(apiClientProvider), container.read(checkoutDevicesProvider),
                                                order.id, ScreenLink<OrdersScreen>(this, m_runs));
                  },
                  lcOrders.component());
}

void OrdersScreen::printInvoicePdf(const Order& order)
{
    auto& container = state::container();
    // The run's key uses the order's id, as renderAction() looks it up that way, while the
    // document itself is asked for by invoice number.
    m_runs->start(orders::runKey(orders::OrderAction::printA4, order.id),
                  [&] {
                      return orders::printA4Run(container.read(apiClientProvider), container.read(pdfPrintDialogProvider),
                                                order.invoiceNumber, ScreenLink<OrdersScreen>(this, m_runs));
                  },
                  lcOrders.component());
}

void OrdersScreen::shareDigitalReceipt(const Order& order)
{
    // Sharing is done within the tap and is no run under a key, so its button never turns busy.
    auto& container = state::container();
    const std::optional<QString> key = container.read(receiptLinkKeyProvider);
    // A till without the key cannot build the link, and the user is told so before anything else
    // is tried.
    if (!key) {
        toast(QStringLiteral("Digitale Rechnungen sind auf dieser Kasse nicht eingerichtet."), NoticeKind::error);
        return;
    }
    // Covers building the link as well as sharing it, so a standard exception from either ends as
    // a notice and the success notice is skipped.
    try {
        const QString invoice = order.fullInvoiceNumber();
        // The link is made from invoiceNumber, while the text and title show the full number that
        // the cards show too.
        const QString link = orders::digitalReceiptLink(ApiConfig::baseUrl(), order.invoiceNumber, *key);
        const std::shared_ptr<ShareSheet> sheet = container.read(shareSheetProvider);
        sheet->share(checkout::receiptShareText(invoice, link), QStringLiteral("Rechnung ") + invoice);
        toast(QStringLiteral("Link zur Rechnung ") + sheet->doneText(), NoticeKind::success);
    } catch (const std::exception&) {
        // Both text helpers take an exception_ptr, so the caught exception is fetched in that
        // form.
        const std::exception_ptr error = std::current_exception();
        lcOrders(QStringLiteral("Error sharing receipt: ") + errorText(error));
        toast(QStringLiteral("Fehler beim Teilen: ") + orders::userText(error), NoticeKind::error);
    }
}

// --- rendering ------------------------------------------------------------------------

std::vector<const Order*> OrdersScreen::shownOrders() const
{
    // What the list shows after filter and search, in its order. The pointers lead into
    // m_shownList and are good until the next list replaces it.
    std::vector<const Order*> shown;
    for (int row = 0; row < m_model->rowCount(); ++row)
        shown.push_back(m_model->item(row).order);
    return shown;
}

OrderDetailView* OrdersScreen::detailView() const
{
    return m_narrow ? m_narrowDetail : m_wideDetail;
}

void OrdersScreen::renderList()
{
    // Asked anew on each call and in local time, so a date filter follows midnight the next time
    // the list is rendered.
    const QDate today = platform::clock().now().toLocalTime().date();
    const std::vector<const Order*>& rows = m_filter.run(m_shownList, m_selectedFilter, m_searchQuery, today);
    std::vector<OrderRow> items;
    items.reserve(rows.size());
    // The rows point at the orders in m_shownList and copy none, which is why that list has to
    // outlive them.
    for (const Order* order : rows)
        items.push_back({order});
    m_model->setItems(std::move(items));
    // Empty means no row is left after filter and search, so a search without a hit shows the same
    // face as a branch without invoices.
    m_listFaces->setCurrentWidget(rows.empty() ? m_emptyFace : static_cast<QWidget*>(m_list));
}

void OrdersScreen::render()
{
    for (size_t i = 0; i < m_chips.size(); ++i) {
        MaterialButton* chip = m_chips[i];
        // Chip i belongs to filter i, as buildFilterBar() made them in this order.
        const bool selected = orders::kFilters[i] == m_selectedFilter;
        chip->setVariant(selected ? MaterialButton::Variant::Filled : MaterialButton::Variant::Outlined);
        chip->setColorRole(selected ? ColorRole::Accent : ColorRole::TextSecondary);
        chip->setForegroundRole(ColorRole::OnAccent);
        // An empty name takes the check mark away from the chip that was selected before.
        chip->setIconName(selected ? QStringLiteral("check") : QString());
    }
    // Goes by the query in effect and not by the field's text, so the close icon appears once the
    // debounced search has run.
    m_search->setTrailingIcon(m_searchQuery.isEmpty() ? QString() : QStringLiteral("close"));

    // Without a selection the list is the page in both forms, and there are no action buttons to
    // bring up to date.
    if (!m_selectedOrder) {
        m_pages->setCurrentWidget(m_listPage);
        return;
    }
    OrderDetailView* detail = detailView();
    // The detail gets its invoice and button states before it becomes the visible page, so the
    // previous invoice is not seen for a moment.
    detail->setOrder(*m_selectedOrder);
    renderActions();
    m_pages->setCurrentWidget(detail);
}

void OrdersScreen::renderAction(MaterialButton* button, orders::OrderAction action) const
{
    if (!m_selectedOrder)
        return;
    const bool running = isRunning(action, m_selectedOrder->id);
    // The state comes from m_runs and is not kept in the screen, so a run started before this
    // screen was opened shows as busy too.
    button->setWorking(running);
    // A tap while its run runs does nothing; a restore that runs also keeps
    // its button off.
    button->setEnabled(!running);
}

void OrdersScreen::renderActions()
{
    if (!m_selectedOrder)
        return;
    OrderDetailView* detail = detailView();
    for (const orders::OrderAction action : orders::offeredActions(*m_selectedOrder)) {
        // The view may have no button for an offered action and then returns null.
        if (MaterialButton* button = detail->actionButton(action))
            renderAction(button, action);
    }
    // The sheet's buttons are held by QPointer, which turns null when a button is deleted; a
    // closed sheet therefore needs no clean-up here.
    for (const QPointer<MaterialButton>& button : m_sheetButtons) {
        // The action travels as an int in the button's property, since the list holds just the
        // buttons.
        if (button)
            renderAction(button, orders::OrderAction(button->property("orderAction").toInt()));
    }
}

void OrdersScreen::openActionsSheet()
{
    if (!m_selectedOrder)
        return;
    auto* sheet = new BottomSheet(this);
    sheet->setObjectName(QStringLiteral("ordersActionsSheet"));
    // The sheet's buttons act on this screen, so the sheet closes when the screen is destroyed. If
    // the sheet goes first, Qt drops the connection with it.
    connect(this, &QObject::destroyed, sheet, [sheet] { sheet->done(Overlay::Rejected); });
    auto* title = new QLabel(QStringLiteral("Aktionen"));
    title->setObjectName(QStringLiteral("ordersActionsTitle"));
    QFont tf = title->font();
    tf.setPixelSize(20);
    tf.setWeight(QFont::Bold);
    title->setFont(tf);
    theme::setTextRole(title, ColorRole::Text);
    sheet->body()->addWidget(title);
    // Made as the sheet opens, each for the invoice shown then.
    m_sheetButtons.clear();
    for (const orders::OrderAction action : orders::offeredActions(*m_selectedOrder)) {
        MaterialButton* button = OrderDetailView::makeActionButton(action);
        // Must be set before renderActions() next runs, which reads the action back from it.
        button->setProperty("orderAction", int(action));
        // Goes through requestAction(), so a tap acts on the invoice selected at that moment and
        // is checked against what that invoice offers.
        connect(button, &QAbstractButton::clicked, this, [this, action] { requestAction(action); });
        // Sets the state at once, as an action that is already running sends no signal when the
        // sheet opens.
        renderAction(button, action);
        m_sheetButtons.push_back(button);
        sheet->body()->addWidget(button);
    }
    sheet->open();
}

void OrdersScreen::updateForm()
{
    const QWidget* win = window();
    // The width of the whole window counts, not that of this widget. A window of exactly kWideFrom
    // pixels is wide, one pixel less is narrow.
    const bool narrow = (win ? win->width() : width()) < kWideFrom;
    // Most resizes keep the form, and returning here saves filling the detail again at each step
    // of a drag.
    if (narrow == m_narrow)
        return;
    m_narrow = narrow;
    // With an invoice open, this fills the detail view of the other form and brings it to the
    // front; the selection stays.
    render();
}

void OrdersScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Runs on this widget's own resize, at which point the window's width is looked up again.
    updateForm();
}

void OrdersScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Before the screen sits in its window, window() is the topmost parent it has so far, or
    // itself, and the width can be the wrong one. Showing it is the moment to measure again.
    updateForm();
}

}  // namespace vpos
