// The product tile view on its own: it makes a tile only when it paints or
// looks it up, a tap and a long press report the product under the finger,
// a press on tiles that a new search took away comes to nothing, and in
// sections the tiles take their section's colour.
#include "features/order/widgets/product_tile_view.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>
#include "test_main.h"

#include <memory>
#include <numeric>
#include <utility>
#include <vector>

using namespace vpos;

namespace {

// A source that counts the tiles it makes.
struct CountingSource {
    std::shared_ptr<int> made = std::make_shared<int>(0);
    ProductTileSource source() const
    {
        return [made = made](int product) {
            ++*made;
            ProductTileData tile;
            tile.productId = QStringLiteral("/product/%1").arg(product);
            tile.label = QStringLiteral("Produkt %1").arg(product);
            tile.price = QStringLiteral("€1,00");
            tile.color = QColor(0xE5, 0x73, 0x73);
            tile.ownColor = product % 2 == 0;
            return tile;
        };
    }
};

std::vector<int> products(int count)
{
    std::vector<int> all(size_t(count), 0);
    std::iota(all.begin(), all.end(), 0);
    return all;
}

// A view of 600 × 400 with tiles from a counting source.
struct Tiles {
    ProductTileView view;
    CountingSource counting;
    Tiles() { view.resize(600, 400); }
    // Shows a grid of `products`; false when the window never appeared.
    bool show(std::vector<int> products)
    {
        view.setGrid(std::move(products), counting.source());
        view.show();
        return QTest::qWaitForWindowExposed(&view);
    }
};

// The centre of the tile of `productId`, in the viewport.
QPoint centreOf(ProductTileView& view, const QString& productId)
{
    return view.tileRect(productId).center();
}

}  // namespace

class ProductTilesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aSearchOfThousandsMakesOnlyTheTilesShown()
    {
        Tiles t;
        ProductTileView& view = t.view;
        QVERIFY(t.show(products(10000)));
        view.viewport()->repaint();
        // A screenful is four columns of three or four rows; a paint or two.
        QVERIFY2(*t.counting.made > 0 && *t.counting.made < 100, qPrintable(QString::number(*t.counting.made)));

        // Scrolled to the end, the last product is there and answers a tap.
        view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
        QSignalSpy tapped(&view, &ProductTileView::tapped);
        const QPoint last = centreOf(view, QStringLiteral("/product/9999"));
        QVERIFY(view.viewport()->rect().contains(last));
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, last);
        QCOMPARE(tapped.count(), 1);
        QCOMPARE(tapped.at(0).at(0).toString(), QStringLiteral("/product/9999"));
    }

    void aPressOnTilesThatWentAwayComesToNothing()
    {
        Tiles t;
        ProductTileView& view = t.view;
        QVERIFY(t.show(products(8)));
        QSignalSpy longPressed(&view, &ProductTileView::longPressed);
        QSignalSpy tapped(&view, &ProductTileView::tapped);
        const QPoint eighth = centreOf(view, QStringLiteral("/product/7"));
        QTest::mousePress(view.viewport(), Qt::LeftButton, {}, eighth);
        // A new search leaves one tile while the finger is still down.
        view.setGrid({3}, t.counting.source());
        QTest::qWait(700);  // past the long press
        QCOMPARE(longPressed.count(), 0);
        QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, eighth);
        QCOMPARE(tapped.count(), 0);

        // The tile that is left is pressed long as usual.
        QTest::mousePress(view.viewport(), Qt::LeftButton, {}, centreOf(view, QStringLiteral("/product/3")));
        QVERIFY(longPressed.wait(2000));
        QCOMPARE(longPressed.at(0).at(0).toString(), QStringLiteral("/product/3"));
    }

    void tilesInSectionsTakeTheirSectionsColour()
    {
        Tiles t;
        ProductTileView& view = t.view;
        const QColor drinks(0x4F, 0xC3, 0xF7), food(0x81, 0xC7, 0x84);
        std::vector<ProductSectionData> sections;
        sections.push_back({QString(), QStringLiteral("Getränke"), drinks, {4, 2}});
        sections.push_back({QString(), QStringLiteral("Speisen"), food, {0}});
        view.setSections(std::move(sections), t.counting.source());
        QCOMPARE(view.productIds(), (QStringList{"/product/4", "/product/2", "/product/0"}));
        QCOMPARE(view.sectionNames(), (QStringList{"Getränke", "Speisen"}));
        for (const auto& [id, colour] : {std::pair{"/product/4", drinks}, {"/product/2", drinks}, {"/product/0", food}}) {
            const std::optional<ProductTileData> tile = view.tile(QString::fromLatin1(id));
            QVERIFY(tile.has_value());
            QCOMPARE(tile->color, colour);
            QVERIFY(!tile->ownColor);  // a product's own colour counts in the grid only
        }
        QVERIFY(!view.tile(QStringLiteral("/product/1")).has_value());

        view.setGrid({4}, t.counting.source());
        QCOMPARE(view.tile(QStringLiteral("/product/4"))->color, QColor(0xE5, 0x73, 0x73));
        QVERIFY(view.tile(QStringLiteral("/product/4"))->ownColor);
    }
};

VPOS_TEST_MAIN(ProductTilesTest)
#include "test_product_tiles.moc"
