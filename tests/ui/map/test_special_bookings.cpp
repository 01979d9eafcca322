// Special bookings: the kinds' colours in the list and the dialog, the list's
// cards with their open carts, and the kiosk landing with its header, its two
// entries and the dialog that picks a special seat.
#include "features/map/presentation/special_bookings.h"
#include "shared/theme/material_colors.h"

#include "map_lists_fixture.h"
#include "test_main.h"

#include <QSignalSpy>
#include <QtTest>

using namespace vpos;
using namespace vpos::test;

namespace {

// The kind ends up inside the id, "bruch" giving "/seat/special-bruch-wien", and the colours are
// looked up from that id. The name is read as UTF-8 because one of them has an umlaut.
Seat special(const char* kind, const char* name, const char* section = "/section/wien-special-bookings")
{
    return Seat{.id = QStringLiteral("/seat/special-%1-wien").arg(QString::fromLatin1(kind)), .name = QString::fromUtf8(name),
                .section = QString::fromLatin1(section)};
}

MapData specials()
{
    MapData map;
    map.sections = {Section{.id = "/section/wien-special-bookings", .name = "Sonderbuchungen"},
                    Section{.id = "/section/wien-special-bookings-2", .name = "Weitere"}};
    // Seven of the eight seats are in the first section and one of those is switched off below,
    // which leaves the six that the list and the landing are expected to show. The tests also use
    // positions: 0 has no cart, 2 has one.
    map.seats = {special("eigenverbrauch", "Eigenverbrauch"), special("personal", "Personalessen"),
                 special("bruch", "Bruch/Schwund"), special("probe", "Verkostung"),
                 special("geschenk", "Marketing / Gäste des Hauses mit langem Namen"), special("voucher", "Gutscheinverkauf"),
                 special("deposit-return", "Pfandretoure"), special("lager", "Lager", "/section/wien-special-bookings-2")};
    map.seats[3].active = false;
    const CartItem two{.productId = "p", .productName = "Wein", .quantity = 2, .price = 3.8};
    // The cart names its seat by the last segment alone, while the seat's id has "/seat/" in
    // front, so matching the two has to bridge that difference. Three lines of two units each keep
    // the line count, 3, apart from the unit count, 6.
    map.carts = {Cart{.id = "/cart/1", .seatId = "special-bruch-wien", .items = {two, two, two}}};
    return map;
}

// The result points into map.seats, so the map must outlive it and its seats must not be added to
// or removed meanwhile; a temporary map would leave the pointers dangling. The order of the seats
// is kept.
std::vector<const Seat*> activeOf(const MapData& map, const QString& section)
{
    std::vector<const Seat*> out;
    for (const Seat& seat : map.seats)
        if (seat.active && seat.section == section)
            out.push_back(&seat);
    return out;
}

}  // namespace

class SpecialBookingsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<MapListsFixture> m;

private Q_SLOTS:
    void init()
    {
        m = std::make_unique<MapListsFixture>();
        m->start();
    }
    void cleanup() { m.reset(); }

    void kindColours_data()
    {
        QTest::addColumn<QString>("seatId");
        QTest::addColumn<QColor>("list");
        QTest::addColumn<QColor>("dialog");
        QTest::newRow("eigenverbrauch") << "/seat/special-eigenverbrauch-wien" << material::blue() << material::blue();
        QTest::newRow("personal") << "/seat/special-personal-wien" << material::green() << material::green();
        // The first colour is the list's, the second the dialog's. The two differ for bruch,
        // geschenk and deposit-return, so each function needs its own expected value.
        QTest::newRow("bruch: red, orange") << "/seat/special-bruch-wien" << material::red() << material::orange();
        QTest::newRow("probe") << "/seat/special-probe-wien" << material::purple() << material::purple();
        QTest::newRow("geschenk: orange, pink") << "/seat/special-geschenk-wien" << material::orange() << material::pink();
        QTest::newRow("voucher") << "/seat/special-voucher-wien" << material::teal() << material::teal();
        QTest::newRow("deposit: grey, amber") << "/seat/special-deposit-return-wien" << material::grey() << material::amber();
        // This id contains both "personal" and "bruch". Green in both columns is the colour of
        // "personal"; red or orange would mean that "bruch" had been matched first.
        QTest::newRow("the earlier text wins") << "/seat/special-personal-bruch" << material::green() << material::green();
        // Grey is also the list colour of deposit-return, so only the dialog column, grey against
        // amber, tells a seat without a kind from that one.
        QTest::newRow("no kind") << "/seat/special-lager" << material::grey() << material::grey();
    }
    void kindColours()
    {
        QFETCH(QString, seatId);
        QFETCH(QColor, list);
        QFETCH(QColor, dialog);
        QCOMPARE(specialListColor(seatId), list);
        QCOMPARE(specialDialogColor(seatId), dialog);
    }

    // An occupied special seat tells its cart's lines (not units); a free one
    // nothing; a tap opens the seat by its key.
    void listCards()
    {
        // Kept in a local for the whole test, because activeOf() hands the list pointers into it.
        const MapData map = specials();
        auto* list = new SpecialBookingsList(m->f->page());
        list->setGeometry(m->f->page()->rect());
        list->setAutoFillBackground(true);  // the table map's panel lies beneath
        list->setSeats(activeOf(map, "/section/wien-special-bookings"), map);
        list->show();
        m->f->harness().settle(30);
        QCOMPARE(list->cards().size(), std::size_t(6));
        // Card 2 is the bruch seat, as the cards follow the order of the seats passed in.
        QCOMPARE(list->cards()[2]->content().lines, 3);
        // A seat without a cart has no line count at all, which is not the same as a count of 0.
        QCOMPARE(list->cards()[0]->content().lines, std::nullopt);
        QSignalSpy taps(list, &SpecialBookingsList::seatTapped);
        QTest::mouseClick(list->cards()[2], Qt::LeftButton);
        QCOMPARE(taps.front().front().toString(), QStringLiteral("special-bruch-wien"));
        m->f->harness().save(QStringLiteral("special_bookings_list_light"));
        m->f->setDark(true);
        m->f->harness().settle(30);
        m->f->harness().save(QStringLiteral("special_bookings_list_dark"));
    }

    // The landing offers the first section's active seats; its entries lead
    // to the kiosk order page and, through the dialog, to a special seat by
    // the last segment of its id.
    void kioskLanding()
    {
        auto* landing = new KioskLanding(QStringLiteral("wien"), m->f->page());
        landing->setGeometry(m->f->page()->rect());
        landing->setAutoFillBackground(true);  // the table map's panel lies beneath
        // The map passed here is a temporary that ends with this statement, while offeredSeats()
        // is read further down, so the landing can't rely on its argument staying alive.
        landing->setMap(specials());
        landing->show();
        m->f->harness().settle(50);
        QStringList offered;
        for (const Seat& seat : landing->offeredSeats())
            offered << seat.name;
        QCOMPARE(offered.size(), 6);  // not the inactive tasting, not the second section's seat
        QVERIFY(!offered.contains(QStringLiteral("Lager")));
        m->f->harness().save(QStringLiteral("kiosk_landing_light"));

        QTest::mouseClick(landing->findChild<QAbstractButton*>(QStringLiteral("kioskSpecial")), Qt::LeftButton);
        // The dialog is looked up from the top-level window instead of the landing, and waited
        // for, so it need not be a child of the landing or exist as soon as the click returns.
        QWidget* window = m->f->page()->window();
        waitFor([&] { return window->findChild<QWidget*>(QStringLiteral("specialBookingsDialog")) != nullptr; },
                QStringLiteral("the dialog"));
        m->f->harness().settle(50);
        m->f->harness().save(QStringLiteral("special_bookings_dialog_light"));
        // The theme changes while the dialog is open, so the second picture shows the same dialog
        // recoloured, not a newly opened one.
        m->f->setDark(true);
        m->f->harness().settle(50);
        m->f->harness().save(QStringLiteral("special_bookings_dialog_dark"));
        // The cell is named by the seat's full id, but the location awaited below carries only its
        // last segment.
        auto* cell = window->findChild<QAbstractButton*>(QStringLiteral("specialChoice-/seat/special-bruch-wien"));
        QVERIFY(cell);
        QTest::mouseClick(cell, Qt::LeftButton);
        m->f->waitForLocation(QStringLiteral("/order/wien/special-bruch-wien"));
    }

    // The other entry goes straight to the order page without a dialog, and its path ends in
    // "kiosk" where a special seat's would have the seat's key.
    void kioskLandingBooking()
    {
        auto* landing = new KioskLanding(QStringLiteral("wien"), m->f->page());
        landing->setGeometry(m->f->page()->rect());
        landing->setAutoFillBackground(true);  // the table map's panel lies beneath
        landing->setMap(specials());
        landing->show();
        m->f->setDark(true);
        m->f->harness().settle(50);
        m->f->harness().save(QStringLiteral("kiosk_landing_dark"));
        QTest::mouseClick(landing->findChild<QAbstractButton*>(QStringLiteral("kioskBooking")), Qt::LeftButton);
        m->f->waitForLocation(QStringLiteral("/order/wien/kiosk"));
    }

    // A narrow window shows only the avatar in the header.
    void narrowHeader()
    {
        auto* landing = new KioskLanding(QStringLiteral("wien"), m->f->page());
        landing->setGeometry(0, 0, 700, 600);
        landing->setMap(specials());
        landing->show();
        m->f->harness().settle(50);
        QImage narrow = landing->grab().toImage();
        // The same landing is widened instead of a new one being made, so the header has to react
        // to a resize and not just to its first size.
        landing->setGeometry(0, 0, 900, 600);
        m->f->harness().settle(50);
        QImage wide = landing->grab().toImage();
        // The name block lies right of the avatar group (16 + 40 + 8 + 16).
        auto inked = [](const QImage& img, int fromX) {
            // The background is sampled from each picture itself, two pixels from the right edge
            // at header height, so no theme colour is written down here. That spot has to stay
            // empty, and the header plain, because any differing pixel counts as ink.
            const QColor background = img.pixelColor(img.width() - 2, 20);
            for (int x = fromX; x < fromX + 200; ++x)
                for (int y = 16; y < 56; ++y)
                    if (img.pixelColor(x, y) != background)
                        return true;
            return false;
        };
        // The group ends at 80, so a scan from 100 starts 20 pixels beyond it and covers x up to
        // 299. The coordinates fit only while one image pixel is one widget pixel. Both checks are
        // needed: a header that never drew the name would pass the first alone.
        QVERIFY(!inked(narrow, 100));
        QVERIFY(inked(wide, 100));
    }
};

VPOS_TEST_MAIN(SpecialBookingsTest)
#include "test_special_bookings.moc"
