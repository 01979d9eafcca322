/*
 * Lets staff pick warehouse articles by tile, search text or scan and puts them into the seat's
 * cart. The catalogue subscription, the cart's change signal, the delayed search text and the
 * category chips end in render, which rebuilds the view from m_catalog, m_query, m_categoryId and
 * m_searching. A submitted text runs through submitSearch to a lookup and, like a tap on a tile,
 * to add, which changes the cart and starts its save. Focus is led back to the search field after
 * taps, so that scanned keys land there. DirectSaleBody sets the catalogue beside or above the
 * cart.
 */
#include "features/order/presentation/direct_sale_catalog.h"

#include "core/error/error_handler.h"
#include "core/platform/platform.h"
#include "core/services/warehouse_lookup_service.h"
#include "core/state/provider.h"
#include "core/utils/async.h"
#include "core/utils/currency_format.h"
#include "features/order/models/warehouse_sale.h"
#include "features/order/presentation/order_notice_bar.h"
#include "features/order/presentation/scan_keys.h"
#include "features/order/presentation/warehouse_scan_sheet.h"
#include "features/order/widgets/product_tile_view.h"
#include "shared/screen/reused_tiles.h"
#include "shared/theme/material_colors.h"
#include "shared/theme/theme.h"
#include "shared/widgets/loading_indicator.h"
#include "shared/widgets/material_button.h"
#include "shared/widgets/material_text_field.h"
#include "shared/widgets/overlay.h"

#include <QApplication>
#include <QBoxLayout>
#include <QFrame>
#include <QResizeEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>
#include <cmath>

namespace vpos {

namespace {

using namespace std::chrono_literals;

constexpr auto kDebounce = 300ms;
constexpr int kTileMaxWidth = 160;
constexpr int kTileGap = 8;
constexpr double kTileAspect = 1.05;  // width : height

// Takes whole percent: 35 gives an alpha of 0.35.
QColor teal(int alphaPercent)
{
    QColor c = material::teal();
    c.setAlphaF(alphaPercent / 100.0);
    return c;
}

QLabel* centredText(const char* name, QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    return l;
}

}  // namespace

// One article: name, stock, price and the units already in the cart.
class WarehouseTile : public QAbstractButton {
public:
    explicit WarehouseTile(QWidget* parent) : QAbstractButton(parent)
    {
        setFocusPolicy(Qt::NoFocus);  // the search field keeps the focus
        setCursor(Qt::PointingHandCursor);
    }
    void setArticle(const WarehouseLookupItem& article, int unitsInCart)
    {
        // render calls this for the tiles on each cart change, so an unchanged tile is spared the
        // repaint.
        if (m_article == article && m_units == unitsInCart)
            return;
        m_article = article;
        m_units = unitsInCart;
        // Tiles are reused for other articles, so the name has to follow the article.
        setObjectName(QStringLiteral("warehouse-") + article.id);
        setAccessibleName(article.name);
        update();
    }
    const WarehouseLookupItem& article() const { return m_article; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset puts the one-pixel outline on whole pixels and keeps it inside the
        // widget.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath shape;
        shape.addRoundedRect(r, 12, 12);
        p.fillPath(shape, theme::color(ColorRole::Card));
        // The tint lies over the card colour and deepens while the tile is pressed. An unavailable
        // article keeps the faint tint even when pressed.
        p.fillPath(shape, m_article.available ? teal(isDown() ? 16 : 8) : teal(3));
        p.setPen(QPen(m_article.available ? teal(35) : theme::color(ColorRole::Divider), 1));
        p.drawPath(shape);

        const QRect inner = rect().adjusted(10, 10, -10, -10);
        // Two lines at most, broken between words, as the catalogue's tiles.
        const TileLabel label = nameLabel(inner.width());
        p.setFont(label.font);
        p.setPen(theme::color(m_article.available ? ColorRole::Text : ColorRole::TextMuted));
        const QFontMetrics nm(label.font);
        // Room for two lines is kept even when the name needs one, so the stock text sits at the
        // same height on neighbouring tiles.
        const QRect nameRect(inner.left(), inner.top(), inner.width(), nm.lineSpacing() * 2);
        for (int i = 0; i < label.lines.size(); ++i)
            p.drawText(QRect(inner.left(), inner.top() + i * nm.lineSpacing(), inner.width(), nm.lineSpacing()),
                       Qt::AlignLeft | Qt::AlignVCenter, label.lines[i]);
        setProperty("nameLines", label.lines);  // what a test reads

        QFont small = font();
        small.setPixelSize(12);
        p.setFont(small);
        p.setPen(theme::color(ColorRole::TextMuted));
        p.drawText(QRect(inner.left(), nameRect.bottom() + 4, inner.width(), 18), Qt::AlignLeft | Qt::AlignVCenter,
                   order::stockText(m_article));

        QFont price = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        price.setPixelSize(15);
        price.setWeight(QFont::Bold);
        p.setFont(price);
        p.setPen(theme::color(ColorRole::Text));
        // The price row hangs from the bottom edge, independent of the name and stock above it.
        const QRect foot(inner.left(), inner.bottom() - 22, inner.width(), 22);
        p.drawText(foot, Qt::AlignLeft | Qt::AlignVCenter, formatCurrency(m_article.sellPrice));

        if (m_units > 0) {
            QFont pill = font();
            pill.setPixelSize(12);
            pill.setWeight(QFont::Bold);
            const QString text = QString::number(m_units);
            // At least 24 wide; a longer number widens the pill, so a text 20 wide gives 34.
            const int w = std::max(24, QFontMetrics(pill).horizontalAdvance(text) + 14);
            const QRectF box(foot.right() - w, foot.top() + 1, w, 20);
            p.setPen(Qt::NoPen);
            p.setBrush(material::teal());
            p.drawRoundedRect(box, 10, 10);
            p.setFont(pill);
            p.setPen(Qt::white);
            p.drawText(box, Qt::AlignCenter, text);
        }
    }

private:
    TileLabel nameLabel(int width) const
    {
        QFont name = font();
        name.setPixelSize(14);
        name.setWeight(QFont::Bold);
        return tileLabel(m_article.name, name, width, 2, 11);
    }

    WarehouseLookupItem m_article;
    int m_units = 0;
};

// Tiles at most 160 wide, 8 apart, in rows; as tall as its rows.
class WarehouseTileGrid : public QWidget {
public:
    using QWidget::QWidget;
    void setTiles(std::vector<WarehouseTile*> tiles)
    {
        // The order of the vector is the order on screen. The direct relayout is needed because a
        // resize event comes only with a new size, and updateGeometry then reports the changed
        // height to the surrounding scroll area.
        m_tiles = std::move(tiles);
        relayout();
        updateGeometry();
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        const Geometry g = geometryFor(width);
        // Rounds up: 7 tiles in 3 columns make (7 + 2) / 3 = 3 rows.
        const int rows = g.columns ? int((m_tiles.size() + size_t(g.columns) - 1) / size_t(g.columns)) : 0;
        // There is one gap fewer than rows. The separate case for no rows avoids a height of -8.
        return rows ? rows * g.tileHeight + (rows - 1) * kTileGap : 0;
    }
    QSize sizeHint() const override { return {kTileMaxWidth * 3, heightForWidth(kTileMaxWidth * 3)}; }

protected:
    void resizeEvent(QResizeEvent*) override { relayout(); }

private:
    struct Geometry {
        int columns = 0;
        int tileWidth = 0;
        int tileHeight = 0;
    };
    static Geometry geometryFor(int width)
    {
        Geometry g;
        // Rounding up keeps a tile from exceeding the maximum width. 496 gives 504 / 168 = 3
        // columns of 160; at 500 it takes 4 columns, each 119 wide.
        g.columns = std::max(1, int(std::ceil(double(width + kTileGap) / (kTileMaxWidth + kTileGap))));
        g.tileWidth = std::max(1, (width - kTileGap * (g.columns - 1)) / g.columns);
        // A tile 160 wide becomes 152 high.
        g.tileHeight = int(std::lround(g.tileWidth / kTileAspect));
        return g;
    }
    void relayout()
    {
        const Geometry g = geometryFor(width());
        for (size_t i = 0; i < m_tiles.size(); ++i) {
            // The division relies on geometryFor giving at least one column, even for a width of
            // 0.
            const int row = int(i) / g.columns;
            const int column = int(i) % g.columns;
            m_tiles[i]->setGeometry(column * (g.tileWidth + kTileGap), row * (g.tileHeight + kTileGap), g.tileWidth,
                                    g.tileHeight);
        }
    }
    std::vector<WarehouseTile*> m_tiles;
};

DirectSaleCatalog::DirectSaleCatalog(QString branchId, SeatSession& cart, QWidget* parent)
    : QWidget(parent), m_branchId(std::move(branchId)), m_cart(&cart)
{
    setObjectName(QStringLiteral("directSaleCatalog"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);

    // The search field and the reload button.
    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    m_search = new MaterialTextField(this);
    m_search->setObjectName(QStringLiteral("directSaleSearch"));
    m_search->setHint(QStringLiteral("Barcode scannen oder Lagerartikel suchen..."));
    m_search->setLeadingIcon(QStringLiteral("search"));
    m_search->setTrailingIcon(QStringLiteral("close"));
    m_search->setRadius(12);
    // A child of the field outside any layout, so render places it by hand.
    m_searchSpinner = new LoadingIndicator(m_search, 18);
    m_searchSpinner->hide();
    top->addWidget(m_search, 1);
    auto* reload = new MaterialButton(QString(), this);
    reload->setObjectName(QStringLiteral("directSaleReload"));
    reload->setVariant(MaterialButton::Variant::Text);
    reload->setColorRole(ColorRole::Icon);
    reload->setIconName(QStringLiteral("refresh"));
    reload->setToolTip(QStringLiteral("Artikel neu laden"));
    reload->setAccessibleName(QStringLiteral("Artikel neu laden"));
    // Keeps the click from taking the focus away from the search field.
    reload->setFocusPolicy(Qt::NoFocus);
    connect(reload, &QAbstractButton::clicked, this, [this] {
        // Articles already loaded stay on screen during the reload, because onCatalog turns to the
        // loading face only without a catalogue.
        state::container().invalidate(warehouseCatalogProvider(m_branchId));
        focusSearch();
    });
    top->addWidget(reload, 0, Qt::AlignVCenter);
    column->addLayout(top);

    m_debounce = platform::clock().createTimer(this);
    m_debounce->setSingleShot(true);
    connect(m_debounce, &platform::Timer::timeout, this, [this] {
        m_query = m_search->text();
        render();
    });
    // Each change restarts the single-shot timer, so the filter runs once, 300 ms after the last
    // one.
    connect(m_search, &MaterialTextField::textChanged, this, [this] { m_debounce->start(kDebounce); });
    connect(m_search, &MaterialTextField::trailingClicked, this, &DirectSaleCatalog::clearSearch);
    auto* keys = new ScanKeys(m_search->lineEdit());
    connect(keys, &ScanKeys::submitted, this, [this](const QString& text) { submitSearch(text); });

    // The category chips.
    m_chipStrip = new QScrollArea(this);
    auto* strip = static_cast<QScrollArea*>(m_chipStrip);
    strip->setObjectName(QStringLiteral("chipRow"));
    strip->setFixedHeight(52);
    strip->setFrameShape(QFrame::NoFrame);
    strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip->setWidgetResizable(true);
    strip->setFocusPolicy(Qt::NoFocus);
    strip->viewport()->setObjectName(QStringLiteral("directSaleChipViewport"));
    auto* chips = new QWidget;
    chips->setObjectName(QStringLiteral("directSaleChips"));
    m_chipRow = new QHBoxLayout(chips);
    m_chipRow->setContentsMargins(0, 4, 0, 4);
    m_chipRow->setSpacing(8);
    // The stretch at the end holds the chips to the left; render inserts new ones in front of it.
    m_chipRow->addStretch();
    strip->setWidget(chips);
    column->addWidget(m_chipStrip);

    // Loading, failure, no article, the grid.
    m_faces = new QStackedWidget(this);
    m_loading = new QWidget;
    auto* loading = new QVBoxLayout(m_loading);
    loading->addStretch();
    loading->addWidget(new LoadingIndicator(m_loading, 36), 0, Qt::AlignCenter);
    loading->addStretch();
    m_faces->addWidget(m_loading);
    // Made without a parent; the stack takes ownership when the label is added.
    m_failure = centredText("directSaleFailure", nullptr);
    m_faces->addWidget(m_failure);
    m_empty = centredText("directSaleEmpty", nullptr);
    m_empty->setText(QStringLiteral("Keine Lagerartikel gefunden"));
    m_faces->addWidget(m_empty);
    m_grid = new WarehouseTileGrid;
    m_grid->setObjectName(QStringLiteral("directSaleGrid"));
    auto* gridScroll = new QScrollArea;
    gridScroll->setObjectName(QStringLiteral("directSaleGridScroll"));
    gridScroll->setWidget(m_grid);
    // Gives the grid the width of the viewport, from which it works out its columns.
    gridScroll->setWidgetResizable(true);
    gridScroll->setFrameShape(QFrame::NoFrame);
    gridScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    gridScroll->setFocusPolicy(Qt::NoFocus);
    gridScroll->viewport()->setObjectName(QStringLiteral("directSaleGridViewport"));
    m_gridPage = gridScroll;
    m_faces->addWidget(m_gridPage);
    column->addWidget(m_faces, 1);

    // The subscriptions come after the widgets are built, since onCatalog and render use the
    // field, the chip row and the faces without testing them.
    state::container().watch(warehouseCatalogProvider(m_branchId), this,
                             [this](const state::AsyncValue<WarehouseCatalog>& value) { onCatalog(value); });
    // Brings the unit counts on the tiles up to date when the cart is changed elsewhere, for
    // instance in the cart panel.
    connect(&cart, &SeatSession::changed, this, &DirectSaleCatalog::render);
    // A tap anywhere else on the screen gives the focus back to the field.
    qApp->installEventFilter(this);
    render();
}

// The filter is taken off before the members are torn down, so no application event reaches a
// catalogue that is half gone.
DirectSaleCatalog::~DirectSaleCatalog() { qApp->removeEventFilter(this); }

void DirectSaleCatalog::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Waits for the next turn of the event loop, when showing is finished. With this object as
    // context, the call lapses if the catalogue is destroyed first.
    QTimer::singleShot(0, this, &DirectSaleCatalog::focusSearch);
}

void DirectSaleCatalog::focusSearch()
{
    // A disabled field cannot take the focus, and a hidden catalogue must not pull it away from
    // the page in view.
    if (m_search->isEnabled() && isVisible())
        m_search->lineEdit()->setFocus();
}

bool DirectSaleCatalog::eventFilter(QObject* watched, QEvent* event)
{
    // As a filter on the application this sees the events of other widgets too, so the cheap type
    // test comes first. The event is passed on in any case, so the tapped widget still gets its
    // click.
    if (event->type() == QEvent::MouseButtonRelease && isVisible()) {
        // Null for receivers that are not widgets; the walk below then does nothing and the final
        // condition fails.
        auto* target = qobject_cast<QWidget*>(watched);
        QWidget* screen = window();
        // Only taps on this screen, never those in a dialog or sheet above it.
        bool inOverlay = false;
        // An overlay can share this window, so comparing windows is not enough and the ancestors
        // have to be searched.
        for (QWidget* w = target; w; w = w->parentWidget()) {
            if (qobject_cast<Overlay*>(w)) {
                inOverlay = true;
                break;
            }
        }
        // The focus moves in the next turn, after the tapped widget has handled the release.
        if (target && target->window() == screen && !inOverlay && target != m_search->lineEdit())
            QTimer::singleShot(0, this, &DirectSaleCatalog::focusSearch);
    }
    return QWidget::eventFilter(watched, event);
}

void DirectSaleCatalog::onCatalog(const state::AsyncValue<WarehouseCatalog>& value)
{
    // A value is tested first, so a state that still carries one shows its articles even if it is
    // also loading or failed.
    if (const WarehouseCatalog* catalog = value.valueOrNull()) {
        m_catalog = *catalog;
        // A category the reloaded catalogue no longer has falls back to all.
        if (m_categoryId) {
            bool known = false;
            for (const WarehouseCatalogCategory& category : catalog->categories)
                known = known || category.id == *m_categoryId;
            // The change waits for the next turn, after the render below; one more render then
            // follows with the articles of all categories.
            if (!known)
                QTimer::singleShot(0, this, [this] { chooseCategory(std::nullopt); });
        }
        m_faces->setCurrentWidget(m_gridPage);
    } else if (value.hasError() && !value.isLoading()) {
        // Dropping the catalogue makes render return early. Were it kept, render would switch from
        // the failure text to the grid or the empty face.
        m_catalog.reset();
        m_failure->setText(QStringLiteral("Direktverkauf konnte nicht geladen werden: ") + ErrorHandler::userMessage(value.error()));
        m_faces->setCurrentWidget(m_failure);
    } else if (!m_catalog) {
        // Reached while no value has come yet; a catalogue loaded earlier stays in view instead of
        // the spinner.
        m_faces->setCurrentWidget(m_loading);
    }
    render();
}

void DirectSaleCatalog::chooseCategory(std::optional<QString> categoryId)
{
    m_categoryId = std::move(categoryId);
    render();
}

void DirectSaleCatalog::clearSearch()
{
    // A pending timer would only render once more with the text that is being removed here.
    m_debounce->stop();
    {
        // With signals on, setText would start the delay again. Since the field stays silent, the
        // query has to be cleared by hand below.
        const QSignalBlocker quiet(m_search);
        m_search->setText(QString());
    }
    m_query.clear();
    render();
    focusSearch();
}

void DirectSaleCatalog::render()
{
    // This part runs even without a catalogue, so a lookup can lock the field at any time.
    // Disabling the field also costs it the focus, which submitSearch asks for again at its end.
    m_search->setEnabled(!m_searching);
    m_search->setTrailingIcon(m_searching ? QString() : QStringLiteral("close"));
    m_searchSpinner->setVisible(m_searching);
    m_searchSpinner->move(m_search->width() - m_searchSpinner->sizeHint().width() - 12,
                          8 + (56 - m_searchSpinner->sizeHint().height()) / 2);
    // Leaves the loading or failure face that onCatalog has chosen.
    if (!m_catalog)
        return;

    // The chips: "Alle Artikel", then one per category.
    struct Chip {
        std::optional<QString> id;
        QString name;
    };
    std::vector<Chip> chips;
    // Without categories there is no "Alle Artikel" chip either, and the strip is hidden.
    if (!m_catalog->categories.empty()) {
        chips.push_back({std::nullopt, QStringLiteral("Alle Artikel")});
        for (const WarehouseCatalogCategory& category : m_catalog->categories)
            chips.push_back({category.id, category.name});
    }
    m_chipStrip->setVisible(!chips.empty());
    // Chips are kept between renders: the first function makes a missing one, the second fills it
    // for its current category.
    syncTiles(m_chips, chips,
              [this] {
                  auto* chip = new MaterialButton(QString(), m_chipStrip);
                  chip->setColorRole(ColorRole::Accent);
                  chip->setForegroundRole(ColorRole::OnAccent);
                  chip->setVerticalPadding(8);
                  chip->setFontPixelSize(14);
                  chip->setRadius(18);
                  chip->setFocusPolicy(Qt::NoFocus);
                  connect(chip, &QAbstractButton::clicked, this, [this, chip] {
                      // Read at the time of the click, because the chip may have been given
                      // another category since it was made. The empty text stands for all
                      // articles.
                      const QString id = chip->property("categoryId").toString();
                      chooseCategory(id.isEmpty() ? std::nullopt : std::optional<QString>(id));
                  });
                  // In front of the stretch, which is the last item of the row.
                  m_chipRow->insertWidget(m_chipRow->count() - 1, chip);
                  return chip;
              },
              [this](MaterialButton* chip, const Chip& c, size_t) {
                  chip->setText(c.name);
                  chip->setObjectName(QStringLiteral("warehouseCategory-") + c.id.value_or(QStringLiteral("all")));
                  chip->setProperty("categoryId", c.id.value_or(QString()));
                  // Two empty optionals compare equal, so "Alle Artikel" is the filled chip while
                  // no category is chosen.
                  chip->setVariant(c.id == m_categoryId ? MaterialButton::Variant::Filled : MaterialButton::Variant::Outlined);
              });

    const std::vector<WarehouseLookupItem> shown = order::filterWarehouseArticles(m_catalog->items, m_query, m_categoryId);
    // Without a cart the articles are still shown, with no units counted.
    const OrderLines lines = m_cart ? m_cart->cartItems() : OrderLines{};
    const bool changed = syncTiles(m_tiles, shown,
                                   [this] {
                                       auto* tile = new WarehouseTile(m_grid);
                                       // Asks the tile for its article at the click rather than
                                       // capturing one, as the tile is reused. An unavailable
                                       // article ignores the tap.
                                       connect(tile, &QAbstractButton::clicked, this, [this, tile] {
                                           if (tile->article().available)
                                               add(tile->article());
                                       });
                                       // A child added to a parent that is already visible stays
                                       // hidden until it is shown.
                                       tile->show();
                                       return tile;
                                   },
                                   [&lines](WarehouseTile* tile, const WarehouseLookupItem& article, size_t) {
                                       tile->setArticle(article, order::warehouseUnitsInCart(lines, article.id));
                                   });
    // New positions are needed when syncTiles reports a change; a tile whose article or count
    // differs repaints itself in setArticle.
    if (changed)
        m_grid->setTiles(m_tiles);
    // Covers an empty catalogue as well as a query or category without a match.
    m_faces->setCurrentWidget(shown.empty() ? static_cast<QWidget*>(m_empty) : m_gridPage);
}

void DirectSaleCatalog::add(const WarehouseLookupItem& article)
{
    if (!m_cart)
        return;
    // The save starts only when setCartItems returns true. It runs as a task of its own, so the
    // next tap does not wait for it.
    if (m_cart->setCartItems(order::addWarehouseArticle(m_cart->cartItems(), article, localNowIso())))
        spawn(m_cart->saveCart(), "OrderScreen");
}

void DirectSaleCatalog::warn(const QString& text)
{
    showOrderNotice(this, {.text = text, .kind = OrderNoticeKind::warning});
}

// Takes the text by value, because the signal's argument may be gone once the coroutine has been
// suspended.
ScreenTask DirectSaleCatalog::submitSearch(QString text)
{
    // A second submit during a lookup is dropped, so one scan cannot overtake another.
    if (m_searching)
        co_return;
    const QString query = text.trimmed();
    if (query.isEmpty())
        co_return;
    m_searching = true;
    render();
    // Unlocks the field on whichever way the coroutine leaves once the guard exists, so the
    // branches below need no reset of their own.
    struct Done {
        DirectSaleCatalog* self;
        ~Done()
        {
            self->m_searching = false;
            self->render();
        }
    };
    // The local pointer keeps the service alive across the wait; findWarehouseArticle holds just a
    // reference to it.
    const std::shared_ptr<WarehouseLookupService> service = state::container().read(warehouseLookupServiceProvider);
    const std::optional<WarehouseLookupItem> article = co_await order::findWarehouseArticle(*service, query, m_branchId);
    // Placed after the wait on purpose: a guard made earlier would call render from its destructor
    // even if the catalogue had gone during the lookup.
    const Done done{this};  // from here on the screen exists
    // Empty both for no article and for several. In this and the next case the text stays in the
    // field and can be corrected.
    if (!article) {
        warn(QStringLiteral("Kein eindeutiger Artikel gefunden für \"") + query + QLatin1Char('"'));
    } else if (!article->available) {
        warn(QLatin1Char('"') + article->name + QStringLiteral("\" ist nicht auf Lager."));
    } else {
        add(*article);
        // m_searching is still set here, so the field stays disabled and the focus request inside
        // clearSearch has no effect yet.
        clearSearch();
    }
    // The field is enabled again (when `done` ends) before it takes the focus.
    QTimer::singleShot(0, this, &DirectSaleCatalog::focusSearch);
}

DirectSaleBody::DirectSaleBody(DirectSaleCatalog* catalog, QWidget* cartPanel, QWidget* parent)
    : QWidget(parent), m_catalog(catalog)
{
    setObjectName(QStringLiteral("directSaleBody"));
    auto* catalogBox = new QFrame(this);
    catalogBox->setObjectName(QStringLiteral("directSalePanel"));
    auto* inCatalog = new QVBoxLayout(catalogBox);
    inCatalog->setContentsMargins(0, 0, 0, 0);
    inCatalog->addWidget(catalog);
    m_cartBox = new QFrame(this);
    m_cartBox->setObjectName(QStringLiteral("directSalePanel"));
    auto* inCart = new QVBoxLayout(m_cartBox);
    inCart->setContentsMargins(0, 0, 0, 0);
    inCart->addWidget(cartPanel);
    m_layout = new QBoxLayout(QBoxLayout::LeftToRight, this);
    m_layout->setContentsMargins(16, 16, 16, 16);
    m_layout->setSpacing(16);
    // The catalogue takes the spare room, since the cart has stretch 0 and gets its size from
    // resizeEvent. At 1000 wide, 1000 - 32 - 16 - 350 leaves it 602.
    m_layout->addWidget(catalogBox, 7);
    m_layout->addWidget(m_cartBox, 0);
}

void DirectSaleBody::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // From 800 up the cart stands at the right; below that it goes under the catalogue.
    const bool wide = width() >= 800;
    m_layout->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_layout->setSpacing(wide ? 16 : 12);
    // Equal lower and upper limits fix one dimension, 350 wide or 300 high. Both limits are
    // written in both cases, because the fixed size of the other arrangement would otherwise
    // remain after a change.
    m_cartBox->setMinimumSize(wide ? QSize(350, 0) : QSize(0, 300));
    m_cartBox->setMaximumSize(wide ? QSize(350, QWIDGETSIZE_MAX) : QSize(QWIDGETSIZE_MAX, 300));
}

// Shows the scan sheet and waits for its result. A sheet closed without an article ends the task
// without a notice; an article that is out of stock gets a warning and leaves the cart as it was.
ScreenTask addScannedWarehouseArticle(QWidget* context, SeatSession* cart, QString branchId)
{
    const std::optional<WarehouseLookupItem> article = co_await showWarehouseScanSheet(context, branchId);
    if (!article || !cart)
        co_return;
    if (!article->available) {
        showOrderNotice(context, {.text = QStringLiteral("„") + article->name + QStringLiteral("“ ist nicht auf Lager."),
                                  .kind = OrderNoticeKind::warning});
        co_return;
    }
    // The lines are read after the sheet has closed, so changes made to the cart while it was open
    // are kept. As in the catalogue, the save follows only when setCartItems returns true.
    if (cart->setCartItems(order::addWarehouseArticle(cart->cartItems(), *article,
                                                      localNowIso())))
        spawn(cart->saveCart(), "OrderScreen");
}

}  // namespace vpos
