// The announcement of new QR orders over the table map's tiles, in a real
// window: what it says, that it stays until "Anzeigen" or a swipe, that
// several wait their turn, and where "Anzeigen" leads.
#include "features/map/presentation/widgets/qr_order_announcement.h"
#include "features/map/presentation/widgets/seat_tile_grid.h"
#include "shared/theme/app_fonts.h"
#include "shared/theme/app_theme.h"

#include "screen_harness.h"
#include "test_main.h"
#include "test_platform.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace vpos;
using namespace vpos::test;
using namespace vpos::tablemap;
using namespace std::chrono_literals;

namespace {

// Builds one item line per entry in quantities, all for the same product and the same cart id. The
// number of lines and the number of articles can therefore differ: {2, 1} gives two lines but
// three articles.
NewQrOrderInfo order(const QString& seatId, const QString& seatName, std::vector<int> quantities)
{
    NewQrOrderInfo info{.cartId = QStringLiteral("/cart/1"), .seatId = seatId, .seatName = seatName};
    for (int q : quantities)
        info.items.push_back(CartItem{.productId = QStringLiteral("/product/radler"), .productName = QStringLiteral("Radler"),
                                      .quantity = q, .orderedViaQR = true});
    return info;
}

// Searches all descendants, not just direct children, and returns the raw label text, so rich-text
// tags and entities appear in the result as written. Hidden labels are included, empty ones are
// skipped.
QStringList labelsOf(QWidget* widget)
{
    QStringList out;
    for (auto* label : widget->findChildren<QLabel*>())
        if (!label->text().isEmpty())
            out << label->text();
    return out;
}

}  // namespace

// Qt Test calls init and cleanup around each test function and again for each data row, so the
// light and dark rows each get their own platform, window and harness.
class QrOrderAnnouncementTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestPlatform> m_platform;
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<ScreenHarness> m_harness;

private Q_SLOTS:
    void initTestCase() { loadAppFonts(); }
    void init()
    {
        m_platform = std::make_unique<TestPlatform>();
        m_window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(m_window.get());
        auto* grid = new SeatTileGrid;
        // One free and one occupied tile. The garten seat announced second in the test below has
        // no tile here, so its announcement has to work without one.
        grid->setTiles({SeatTile{QStringLiteral("/seat/wien-t1"), QStringLiteral("T1"), SeatTileState{.colors = freeColors()}},
                        SeatTile{QStringLiteral("/seat/wien-t3"), QStringLiteral("T3"),
                                 SeatTileState{.occupied = true, .ageText = QStringLiteral("2m"), .minutes = 2,
                                               .colors = occupiedColors(2)}}});
        // The grid is created without a parent; adding it to the window's layout makes the window
        // its owner, and it is deleted with the window.
        layout->addWidget(grid);
        m_harness = std::make_unique<ScreenHarness>(m_window.get(), QSize(1024, 600));
    }
    void cleanup()
    {
        // Reverse order of creation: the harness was built on a raw pointer to the window, so it
        // goes before the window does.
        m_harness.reset();
        m_window.reset();
        m_platform.reset();
        // The theme is applied to the application object, which outlives a single run; without
        // this the dark row would carry over into the next test.
        AppTheme::apply(*qApp, false);
    }

    void announcesEachOrderUntilItIsShown_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void announcesEachOrderUntilItIsShown()
    {
        QFETCH(bool, dark);
        AppTheme::apply(*qApp, dark);
        m_platform->appearance().dark = dark;
        // The window already exists from init, before this row's theme was applied, so it is given
        // the new palette explicitly.
        m_window->setPalette(qApp->palette());

        QStringList shown;
        // The angle brackets in the name check that it is escaped before it is placed inside the
        // bold markup. The callbacks write to a local list by reference, so they must not run
        // after this function returns.
        announceQrOrder(m_window.get(), order(QStringLiteral("/seat/wien-t3"), QStringLiteral("Tisch 3 <Fenster>"), {2, 1}),
                        [&] { shown << QStringLiteral("wien-t3"); });
        announceQrOrder(m_window.get(), order(QStringLiteral("/seat/wien-g3"), QStringLiteral("Garten 3"), {1}),
                        [&] { shown << QStringLiteral("wien-g3"); });
        m_harness->settle();
        SnackBarHost* host = SnackBarHost::of(m_window.get());
        QVERIFY(host->current());
        // Two orders were announced: the first is on screen and the second is the one waiting.
        QCOMPARE(host->queued(), 1);
        const QStringList texts = labelsOf(host->current());
        QVERIFY2(texts.contains(QStringLiteral("Neue QR-Bestellung - <b>Tisch 3 &lt;Fenster&gt;</b>")), qPrintable(texts.join('|')));
        // Counts units, not lines: 2 + 1 = 3.
        QVERIFY(texts.contains(QStringLiteral("3 Artikel")));
        m_harness->save(dark ? QStringLiteral("qr_order_announcement_dark") : QStringLiteral("qr_order_announcement_light"));

        // It does not close by itself.
        m_platform->clock().advance(10min);
        // The ten minutes pass on the test platform's clock, not in real time.
        m_harness->settle();
        QVERIFY(host->current());
        QCOMPARE(host->queued(), 1);

        // "Anzeigen" opens the first table and brings the next order.
        auto* action = host->current()->findChild<QPushButton*>(QStringLiteral("snackBarAction"));
        QCOMPARE(action->text(), QStringLiteral("Anzeigen"));
        QTest::mouseClick(action, Qt::LeftButton);
        m_harness->settle();
        // Just the first order's callback has run; the second is still to be shown.
        QCOMPARE(shown, QStringList{QStringLiteral("wien-t3")});
        // Polls because the change to the next announcement may take a moment, and checks
        // current() first since it can be null in between.
        QTRY_VERIFY(host->current() && labelsOf(host->current()).contains(QStringLiteral("1 Artikel")));
        QCOMPARE(host->queued(), 0);
    }

    void theOrderPageOfTheTable_data()
    {
        QTest::addColumn<QString>("seatId");
        QTest::addColumn<QString>("key");
        QTest::newRow("full id") << "/seat/wien-t3" << "wien-t3";
        QTest::newRow("bare key") << "wien-t3" << "wien-t3";
        QTest::newRow("without the first slash") << "seat/wien-t3" << "wien-t3";
    }
    void theOrderPageOfTheTable()
    {
        QFETCH(QString, seatId);
        QFETCH(QString, key);
        // All three spellings must give the same key: a leading "/seat/" or "seat/" is dropped,
        // and a bare key comes back unchanged.
        QCOMPARE(qrOrderSeatKey(seatId), key);
    }
};

VPOS_TEST_MAIN(QrOrderAnnouncementTest)
#include "test_qr_order_announcement.moc"
