/*
 * Turns a catalogue into rows of tabs and a grid or sections of product tiles. Setters and tab
 * taps change the pane's state and then render again: renderTabs() builds the wanted faces and
 * syncs the tab widgets to them, while renderProducts() filters to product indices and gives the
 * tile view those and a function that makes a tile from an index. That function holds the
 * CatalogTileMaker, which caches texts and colours for one catalogue and theme. A new catalogue
 * therefore goes through index, tile maker, selection and rendering in that order, and a new theme
 * needs a new tile maker before the tiles.
 */
#include "features/order/widgets/catalog_pane.h"

#include "core/utils/currency_format.h"
#include "features/order/widgets/product_tile_view.h"
#include "shared/screen/reused_tiles.h"
#include "shared/theme/shown_text.h"
#include "shared/theme/theme.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace vpos {

namespace {

constexpr int kStripHeight = 70;

// Scales the alpha the colour already has instead of replacing it: a colour at alpha 0.5 passed
// with 0.3 comes out at 0.15.
QColor withAlpha(QColor c, double alpha)
{
    c.setAlphaF(float(c.alphaF() * alpha));
    return c;
}

// Relative luminance of an sRGB colour: each channel is made linear, then weighted by how bright
// it looks. Black gives 0, white 1, pure blue about 0.07 and pure yellow about 0.93.
double luminance(const QColor& c)
{
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

class Divider : public QWidget {
public:
    Divider() { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), theme::color(ColorRole::Divider)); }
};

}  // namespace

// One tab of the meta-category or category row.
class CatalogTab : public QAbstractButton {
public:
    enum class Kind { meta, category };
    struct Face {
        QString id;
        QString icon;
        QString name;
        QColor color;
        bool selected = false;
        bool operator==(const Face&) const = default;
    };

    CatalogTab(Kind kind, QWidget* parent) : QAbstractButton(parent), m_kind(kind)
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
    }
    void setFace(const Face& face)
    {
        if (face == m_face)
            return;
        // Stored before the text is worked out, because tabFont() reads m_face.selected for the
        // weight of a meta tab, and the glyph check uses that font.
        m_face = face;
        // Tabs are reused for other faces, so the object name has to follow the id shown now.
        setObjectName((m_kind == Kind::meta ? QStringLiteral("metaTab-") : QStringLiteral("categoryTab-")) + face.id);
        const bool icon = !face.icon.isEmpty() && canShowText(face.icon, tabFont());
        setText(icon ? face.icon + QLatin1Char(' ') + face.name : face.name);
        updateGeometry();
        update();
    }
    const Face& face() const { return m_face; }
    // The text plus 20 on either side. The height of 48 is what a strip of 70 leaves after its
    // margins of 11 above and below.
    QSize sizeHint() const override
    {
        QFont f = tabFont();
        return {QFontMetrics(f).horizontalAdvance(text()) + 40, 48};
    }

protected:
    QFont tabFont() const
    {
        QFont f = font();
        f.setPixelSize(15);
        f.setWeight(m_kind == Kind::category || m_face.selected ? QFont::Bold : QFont::Medium);
        return f;
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool dark = theme::isDark();
        QColor fill, text, border;
        double borderWidth = 1;
        if (m_kind == Kind::meta) {
            fill = m_face.selected ? m_face.color : withAlpha(m_face.color, 0.08);
            text = m_face.selected ? QColor(Qt::white) : theme::color(ColorRole::Text);
            border = m_face.selected ? m_face.color : withAlpha(m_face.color, 0.3);
        } else {
            // Category tabs are tinted in both states and differ by strength, so the text colour
            // has to be chosen by theme, state and, on a selected tab in the light theme, by how
            // bright its colour is.
            fill = withAlpha(m_face.color, m_face.selected ? 0.7 : (dark ? 0.5 : 0.25));
            if (dark)
                text = Qt::white;
            else if (!m_face.selected)
                text = m_face.color.darker(115);
            else
                text = luminance(m_face.color) > 0.5 ? QColor(0, 0, 0, 222) : QColor(Qt::white);
            border = m_face.selected ? withAlpha(m_face.color, 0.4) : theme::color(ColorRole::Divider);
            borderWidth = m_face.selected ? 3 : 1;
        }
        if (isDown())
            fill = fill.darker(110);
        // The pen is centred on the path, so the path moves in by half its width. With the 3 wide
        // border that is 1.5, and the outer edge stays inside the widget.
        const QRectF r = QRectF(rect()).adjusted(borderWidth / 2, borderWidth / 2, -borderWidth / 2, -borderWidth / 2);
        QPainterPath path;
        path.addRoundedRect(r, 12, 12);
        // The fill is often translucent, so the card colour goes under it and the tint looks the
        // same whatever lies behind the tab.
        p.fillPath(path, theme::color(ColorRole::Card));
        p.fillPath(path, fill);
        p.setPen(QPen(border, borderWidth));
        p.drawPath(path);
        p.setFont(tabFont());
        p.setPen(text);
        p.drawText(rect(), Qt::AlignCenter, this->text());
    }

private:
    Kind m_kind;
    Face m_face;
};

namespace {

// A horizontally scrolling strip of tabs, 70 high.
QWidget* tabStrip(QHBoxLayout*& row, const char* name)
{
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QLatin1String(name));
    scroll->setFixedHeight(kStripHeight);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("catalogTabRow"));
    // Handed back through the reference so that the caller can add tabs. The layout itself belongs
    // to content, and content to the scroll area.
    row = new QHBoxLayout(content);
    row->setContentsMargins(0, 11, 0, 11);
    row->setSpacing(8);
    // This stretch stays the last item and keeps the tabs to the left; renderTabs() inserts new
    // tabs before it.
    row->addStretch(1);
    scroll->setWidget(content);
    return scroll;
}

}  // namespace

// What the tiles of one catalogue share in one theme, worked out once:
// prices repeat and are formatted once, colours are read once. A product
// without a colour of its own takes its category's, the first category's
// when its own is unknown, the theme's without either.
class CatalogTileMaker {
public:
    // Both pointers must be set, and the index must be built from this same catalogue. Theme
    // colours are read here once, so an instance goes out of date when the theme changes.
    CatalogTileMaker(std::shared_ptr<const CatalogData> catalog, std::shared_ptr<const order::CatalogIndex> index)
        : m_catalog(std::move(catalog)), m_index(std::move(index))
    {
        const QColor primary = theme::color(ColorRole::Primary);
        auto colorOf = [&](const Category& c) { return c.color ? order::parseCatalogColor(*c.color) : primary; };
        m_unknownCategoryColor = primary;
        if (!m_catalog->categories.empty()) {
            m_unknownCategoryColor = colorOf(m_catalog->categories.front());
            m_categoryColor.reserve(m_catalog->categories.size());
            for (const Category& c : m_catalog->categories)
                m_categoryColor.push_back(colorOf(c));
        }
    }

    // Takes a category's position in the catalogue. A negative one stands for an unknown category;
    // others are not range-checked.
    QColor categoryColor(int category) const
    {
        return category < 0 ? m_unknownCategoryColor : m_categoryColor[size_t(category)];
    }

    // Builds the tile for a position in the catalogue's product list, which must be in range. The
    // tile view calls it through the function given by renderProducts().
    ProductTileData tileOf(int index) const
    {
        const Product& p = m_catalog->products[size_t(index)];
        ProductTileData t;
        t.productId = p.id;
        t.label = p.shortLabel && !p.shortLabel->isEmpty() ? *p.shortLabel : p.name;
        if (p.isPriceFlexible) {
            t.price = QStringLiteral("Preis eingeben");
        } else {
            // The cache key is the effective price itself, so two products at 3.5 share one
            // formatted string.
            const double price = order::effectiveProductPrice(p);
            auto text = m_priceText.constFind(price);
            if (text == m_priceText.constEnd())
                text = m_priceText.insert(price, formatCurrency(price));
            t.price = *text;
        }
        // An empty colour string counts as none, so such a product falls back to its category's
        // colour.
        t.ownColor = p.color && !p.color->isEmpty();
        if (t.ownColor) {
            auto color = m_ownColor.constFind(*p.color);
            if (color == m_ownColor.constEnd())
                color = m_ownColor.insert(*p.color, order::parseCatalogColor(*p.color));
            t.color = *color;
        } else {
            t.color = categoryColor(m_index->categoryOf(index));
        }
        if (p.isDepositArticle)
            t.badge = p.depositKind == QLatin1String("return") ? QStringLiteral("Retoure") : QStringLiteral("Pfand");
        return t;
    }

private:
    // Shared ownership keeps the catalogue alive while the tile view still holds a function that
    // uses this maker, even after the pane has moved on to another catalogue.
    std::shared_ptr<const CatalogData> m_catalog;
    std::shared_ptr<const order::CatalogIndex> m_index;
    std::vector<QColor> m_categoryColor;  // by the category's index
    QColor m_unknownCategoryColor;
    // Filled from the const tileOf() without a lock, so one maker has to be used from one thread.
    mutable QHash<double, QString> m_priceText;
    mutable QHash<QString, QColor> m_ownColor;  // of products with a colour of their own
};

CatalogPane::CatalogPane(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("catalogPane"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_metaStrip = tabStrip(m_metaRow, "metaCategoryRow");
    m_metaDivider = new Divider;
    m_categoryStrip = tabStrip(m_categoryRow, "categoryRow");
    m_categoryDivider = new Divider;
    layout->addWidget(m_metaStrip);
    layout->addWidget(m_metaDivider);
    layout->addWidget(m_categoryStrip);
    layout->addWidget(m_categoryDivider);

    m_area = new QStackedWidget;
    m_tiles = new ProductTileView;
    m_empty = new QLabel(QStringLiteral("Keine Produkte gefunden"));
    m_empty->setObjectName(QStringLiteral("noProducts"));
    static_cast<QLabel*>(m_empty)->setAlignment(Qt::AlignCenter);
    auto* emptyFrame = new QWidget;
    auto* emptyLayout = new QVBoxLayout(emptyFrame);
    emptyLayout->setContentsMargins(12, 12, 12, 12);
    emptyLayout->addWidget(m_empty);
    // The stack switches between whole pages, so this is the frame around the label, not the label
    // m_empty itself.
    m_blank = emptyFrame;
    m_area->addWidget(m_tiles);
    m_area->addWidget(emptyFrame);
    layout->addWidget(m_area, 1);

    // The view reports ids, which are looked up in the current catalogue; an id it does not hold
    // is dropped. The emitted reference points into m_catalog, so a receiver that keeps the
    // product beyond the call must copy it.
    connect(m_tiles, &ProductTileView::tapped, this, [this](const QString& id) {
        if (const Product* p = productById(id))
            Q_EMIT productTapped(*p);
    });
    connect(m_tiles, &ProductTileView::longPressed, this, [this](const QString& id) {
        if (const Product* p = productById(id))
            Q_EMIT productLongPressed(*p);
    });
    // The tile maker holds colours of the old theme, so it is replaced before the products are
    // rendered.
    theme::onChange(this, [this] {
        resetTiles();
        renderTabs();
        renderProducts();
    });
    // With no catalogue yet this hides both strips and their dividers.
    renderTabs();
}

void CatalogPane::setCatalog(std::shared_ptr<const CatalogData> catalog)
{
    // Equal content counts as no change even in another object: the old catalogue, its index and
    // its tiles stay, and nothing is rendered or emitted.
    if (catalog == m_catalog || (catalog && m_catalog && *catalog == *m_catalog))
        return;
    m_catalog = std::move(catalog);
    m_index.reset();
    if (m_catalog)
        m_index = std::make_shared<const order::CatalogIndex>(m_catalog);
    // Has to follow the index, because the tile maker takes both the catalogue and its index.
    resetTiles();
    if (m_catalog) {
        // The selection is replaced, and the signal sent, only when initialSelection() returns
        // one. Listeners then see the new selection() before the tabs and tiles are rendered.
        if (auto first = order::initialSelection(*m_catalog, m_selection)) {
            m_selection = *first;
            Q_EMIT selectionChanged();
        }
    }
    renderTabs();
    renderProducts();
}

void CatalogPane::setShowAll(bool showAll)
{
    if (showAll == m_showAll)
        return;
    m_showAll = showAll;
    renderTabs();
    renderProducts();
}

void CatalogPane::setDepositReturn(bool depositReturn)
{
    if (depositReturn == m_depositReturn)
        return;
    // Deposit return affects the product filter alone, so the tabs stay as they are.
    m_depositReturn = depositReturn;
    renderProducts();
}

void CatalogPane::setSearchQuery(const QString& query)
{
    // After tapCategory() has emptied the search, a call with an empty text ends here without
    // rendering a second time.
    if (query == m_search)
        return;
    m_search = query;
    renderProducts();
}

void CatalogPane::setUnits(const QHash<QString, int>& units)
{
    m_tiles->setUnits(units);
}

void CatalogPane::tapMetaCategory(const QString& id)
{
    if (!m_catalog)
        return;
    // In show-all mode the category part of the selection is kept. In tab mode
    // selectMetaCategory() supplies a whole new selection. A search in force stays in both.
    if (m_showAll)
        m_selection.metaCategoryId = id;
    else
        m_selection = order::selectMetaCategory(*m_catalog, id);
    Q_EMIT selectionChanged();
    renderTabs();
    renderProducts();
}

void CatalogPane::tapCategory(const QString& id)
{
    // The id may be a reference into the tapped tab's own face, which renderTabs() can overwrite,
    // so it is copied into the selection first.
    m_selection.categoryId = id;
    const bool hadSearch = !m_search.isEmpty();
    // Emptied before either signal, so a listener that asks for searchQuery() already gets the
    // empty text.
    m_search.clear();
    Q_EMIT selectionChanged();
    if (hadSearch)
        Q_EMIT searchReset();
    renderTabs();
    renderProducts();
}

// Linear search by id. Returns null without a catalogue or for an unknown id; the pointer lives as
// long as m_catalog does.
const Product* CatalogPane::productById(const QString& id) const
{
    if (!m_catalog)
        return nullptr;
    for (const Product& p : m_catalog->products) {
        if (p.id == id)
            return &p;
    }
    return nullptr;
}

void CatalogPane::renderTabs()
{
    std::vector<CatalogTab::Face> metas;
    std::vector<CatalogTab::Face> categories;
    if (m_catalog) {
        for (const MetaCategory& m : m_catalog->metaCategories) {
            metas.push_back({m.id, m.icon.value_or(QString()), m.name,
                             m.color ? order::parseCatalogColor(*m.color) : theme::color(ColorRole::Primary),
                             m_selection.metaCategoryId == m.id});
        }
        if (!m_showAll) {
            for (const Category* c : order::categoryRow(*m_catalog, m_selection.metaCategoryId)) {
                categories.push_back({c->id, c->icon.value_or(QString()), c->name,
                                      c->color ? order::parseCatalogColor(*c->color) : QColor(0x88, 0x88, 0x88),
                                      m_selection.categoryId == c->id});
            }
        }
    }
    auto sync = [this](std::vector<CatalogTab*>& tabs, QHBoxLayout* row, CatalogTab::Kind kind,
                       const std::vector<CatalogTab::Face>& faces) {
        const bool changed = syncTiles(
            tabs, faces,
            [&, row, kind] {
                auto* tab = new CatalogTab(kind, row->parentWidget());
                // The id is read from the tab at the click, not captured here, because the same
                // widget may by then show another face.
                connect(tab, &QAbstractButton::clicked, this, [this, tab, kind] {
                    if (kind == CatalogTab::Kind::meta)
                        tapMetaCategory(tab->face().id);
                    else
                        tapCategory(tab->face().id);
                });
                // Before the trailing stretch: with three tabs and the stretch, count() is 4 and
                // the new tab goes to position 3.
                row->insertWidget(row->count() - 1, tab);
                // A child made inside a parent that is already visible stays hidden until it is
                // shown.
                tab->show();
                return tab;
            },
            [](CatalogTab* tab, const CatalogTab::Face& face, size_t) { tab->setFace(face); });
        if (changed)
            row->invalidate();
    };
    sync(m_metaTabs, m_metaRow, CatalogTab::Kind::meta, metas);
    sync(m_categoryTabs, m_categoryRow, CatalogTab::Kind::category, categories);

    const bool hasMeta = !metas.empty();
    m_metaStrip->setVisible(hasMeta);
    m_metaDivider->setVisible(hasMeta);
    // In tab mode the category strip shows whenever there is a catalogue, even if its row has no
    // tabs.
    m_categoryStrip->setVisible(!m_showAll && m_catalog);
    m_categoryDivider->setVisible(!m_showAll && hasMeta);
}

void CatalogPane::resetTiles()
{
    m_tileMaker = m_catalog ? std::make_shared<const CatalogTileMaker>(m_catalog, m_index) : nullptr;
}

void CatalogPane::renderProducts()
{
    if (!m_catalog) {
        m_tiles->clear();
        return;
    }
    const CatalogData& catalog = *m_catalog;
    order::ProductFilter filter;
    filter.showAll = m_showAll;
    filter.depositReturn = m_depositReturn;
    filter.search = m_search;
    filter.selection = m_selection;
    std::vector<int> shown = m_index->filter(filter);

    if (shown.empty()) {
        m_tiles->clear();
        m_area->setCurrentWidget(m_blank);
        return;
    }
    m_area->setCurrentWidget(m_tiles);
    // The function owns a share of the tile maker, so tiles made later still use the catalogue
    // these indices belong to.
    auto source = [maker = m_tileMaker](int product) { return maker->tileOf(product); };
    if (!m_showAll) {
        m_tiles->setGrid(std::move(shown), std::move(source));
        return;
    }
    std::vector<ProductSectionData> sections;
    // productSections() groups the filtered indices by category; each section's category is a
    // position in the catalogue's list, used here for its icon, name and colour.
    for (order::ProductSection& s : order::productSections(catalog, shown, m_selection.metaCategoryId)) {
        const Category& c = catalog.categories[size_t(s.category)];
        sections.push_back({c.icon.value_or(QString()), c.name, m_tileMaker->categoryColor(s.category), std::move(s.products)});
    }
    m_tiles->setSections(std::move(sections), std::move(source));
}

}  // namespace vpos
