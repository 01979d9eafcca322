#pragma once
// The product tiles of the order screen: a grid, or sections under category
// headers, in one scrolling view that paints only what is visible. A new
// selection or search only lays the tiles out again; no widget is made per
// product, so a catalogue of thousands of products switches at once. The
// view holds the products' indices and makes a tile's data only when it
// paints or looks that tile up: a search that matches ten thousand products
// shows a screenful of them.
//
// A tap on a tile reports its product, a long press too; dragging scrolls.
#include "shared/widgets/rounded_frame.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QFont>
#include <QHash>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class QTimer;

namespace vpos {

// A tile's name laid out in `width`: at most `maxLines` lines, broken
// between words only. Words too wide for the tile, or more words than the
// lines hold, make the font smaller, down to `minPixelSize`; at that size a
// word still too wide, and the words beyond the last line, end in an
// ellipsis. A word is never split over two lines.
struct TileLabel {
    QStringList lines;
    QFont font;  // the size the lines were laid out in
};
TileLabel tileLabel(const QString& text, const QFont& font, int width, int maxLines, int minPixelSize);

struct ProductTileData {
    QString productId;
    QString label;                 // at most two lines, broken between words
    QString price;                 // "€3,90", "Preis eingeben"
    QColor color;                  // the product's own colour or its category's
    bool ownColor = false;         // a product colour: stronger fill, price in it
    std::optional<QString> badge;  // "Pfand", "Retoure"
    bool operator==(const ProductTileData&) const = default;
};

// A product's tile, made from the product's index when it is needed.
using ProductTileSource = std::function<ProductTileData(int product)>;

struct ProductSectionData {
    QString icon;
    QString name;
    QColor color;                // also the colour of its tiles
    std::vector<int> products;   // indices, as the tile source takes them
};

class ProductTileView : public QAbstractScrollArea {
    Q_OBJECT
public:
    // Inset, largest tile width, gap, width to height.
    static constexpr int kInset = 12;
    static constexpr int kMaxTileWidth = 140;
    static constexpr int kGap = 8;
    static constexpr double kAspect = 1.1;
    // The size of a product's name on its tile, and the smallest it shrinks to.
    static constexpr int kLabelPixelSize = 15;
    static constexpr int kMinLabelPixelSize = 11;

    explicit ProductTileView(QWidget* parent = nullptr);

    void setGrid(std::vector<int> products, ProductTileSource source);
    void setSections(std::vector<ProductSectionData> sections, ProductTileSource source);
    void clear() { setGrid({}, {}); }
    // Units of each product in the cart (the count badges).
    void setUnits(QHash<QString, int> units);

    bool isEmpty() const { return m_products.empty(); }
    // Ids of the tiles in the order shown; the section headers' names.
    QStringList productIds() const;
    QStringList sectionNames() const;
    // The tile of a product in viewport coordinates, scrolled into view first;
    // empty when the product has no tile.
    QRect tileRect(const QString& productId);
    std::optional<ProductTileData> tile(const QString& productId) const;
    // The name's lines on the product's tile as painted now; none when the
    // product has no tile.
    TileLabel tileLabelOf(const QString& productId) const;
    // The price as its tile shows it (smaller, or cut only where even the
    // smallest size is too wide).
    QString shownPriceOf(const QString& productId) const;

Q_SIGNALS:
    void tapped(const QString& productId);
    void longPressed(const QString& productId);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void changeEvent(QEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    struct Placed {
        int tile = -1;     // index into m_products, or -1 for a header
        int section = -1;  // the header's section
        QRect rect;        // in content coordinates
    };
    struct PlacedLabel {
        QRect box;  // where the lines go
        TileLabel label;
    };
    void relayout();
    // The tile in place `index` of the grid, in its section's colour there.
    ProductTileData tileAt(int index) const;
    // Ends a press in progress: the tiles it was on are gone.
    void forgetPress();
    int indexOf(const QString& productId) const;
    // A name's lines and a price as fitted in a width: laid out once per
    // text and width, then kept until the font or the tile size changes.
    const TileLabel& fittedLabel(const QString& text, const QFont& font, int width, int maxLines) const;
    const std::pair<QFont, QString>& fittedPriceOf(const QString& text, int width) const;
    QFont badgeFont() const;
    QRect kindBadgeRect(const ProductTileData& tile, const QRect& rect) const;
    QRect unitsBadgeRect(const ProductTileData& tile, const QRect& rect) const;
    PlacedLabel placeLabel(const ProductTileData& tile, const QRect& rect) const;
    int hitTile(const QPoint& viewportPos) const;
    void paintTile(QPainter& p, const ProductTileData& tile, const QRect& rect, bool sectioned) const;
    void paintHeader(QPainter& p, const ProductSectionData& section, const QRect& rect) const;

    std::vector<int> m_products;                  // in the order shown
    ProductTileSource m_source;
    std::vector<ProductSectionData> m_sections;   // headers only (products moved into m_products)
    std::vector<int> m_sectionOfTile;             // -1 in grid mode
    bool m_sectioned = false;
    // Tiles of one size and colour share their kept background.
    mutable RoundedFrames m_frames;
    QHash<QString, int> m_units;
    mutable QHash<QString, int> m_tileIndex;  // made at the first look-up after a layout
    mutable bool m_tileIndexMade = false;
    struct FitKey {
        QString text;
        int width = 0;
        int maxLines = 0;
        bool operator==(const FitKey&) const = default;
        friend size_t qHash(const FitKey& k, size_t seed = 0) { return qHashMulti(seed, k.text, k.width, k.maxLines); }
    };
    mutable QHash<FitKey, TileLabel> m_labels;
    mutable QHash<FitKey, std::pair<QFont, QString>> m_prices;
    int m_laidOutTileWidth = -1;
    std::vector<Placed> m_placed;
    int m_contentHeight = 0;

    QTimer* m_longPress;
    int m_pressedTile = -1;
    QPoint m_pressPos;
    int m_pressScroll = 0;
    bool m_dragging = false;
    bool m_longPressed = false;
};

}  // namespace vpos
