// The demo restaurant's table map, read as the till reads it: the demo must
// show every state the map can draw, so that `./dev run` shows them all.
#include "core/config/api_config.h"
#include "core/services/map_service.h"
#include "demo_backend.h"
#include "features/map/models/floor_plan_layout.h"
#include "features/map/models/table_map_rules.h"

#include "await.h"
#include "fake_backend.h"
#include "test_main.h"
#include "test_platform.h"

#include <QSet>
#include <QtTest>

using namespace vpos;
using namespace vpos::test;

class DemoTableMapTest : public QObject {
    Q_OBJECT

    MapData mapOf(const QString& branch)
    {
        MapService service(std::make_shared<ApiClient>());
        return await(service.getMapData(branch));
    }

private Q_SLOTS:
    void init()
    {
        m_platform = std::make_unique<TestPlatform>();
        m_demo = std::make_unique<demo::DemoBackend>(testAccessToken().toLatin1());
        QVERIFY(m_demo->listen());
        ApiConfig::setConfiguredAddress(m_demo->baseUrl());
    }
    void cleanup()
    {
        m_demo.reset();
        m_platform.reset();
        ApiConfig::setConfiguredAddress(std::nullopt);
    }

    // Wien's map as the waiter sees it: free and occupied tables of every age
    // in both room groups, the booking sections, and a floor plan with round,
    // long, square and turned tables and lines.
    void tableMapOfTheDemoShowsEveryState()
    {
        const MapData map = mapOf(QStringLiteral("wien"));
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const tablemap::ActiveCarts carts(map);
        const std::vector<tablemap::RoomGroupEntry> entries = tablemap::roomGroupEntries(map, now);
        QStringList entryIds;
        for (const tablemap::RoomGroupEntry& entry : entries)
            entryIds << entry.id;
        QCOMPARE(entryIds, (QStringList{"/room-group/wien-aussen", "/room-group/wien-innen", tablemap::kPreOrdersGroupId,
                                        tablemap::kCustomersGroupId, tablemap::kSpecialBookingsGroupId}));

        for (const QString group : {"/room-group/wien-aussen", "/room-group/wien-innen"}) {
            QSet<QString> fills;
            bool free = false;
            for (const Section* section : tablemap::visibleSections(map, group)) {
                for (const Seat* seat : tablemap::activeSeatsOfSection(map, section->id)) {
                    const tablemap::SeatTileState tile = tablemap::seatTileState(*seat, carts, map, now);
                    free |= !tile.occupied;
                    if (tile.occupied) {
                        QVERIFY2(tile.initials || seat->id == "/seat/wien-g3", qPrintable(seat->id));  // g3: a guest's QR order
                        fills << tile.colors.fill.name();
                    }
                }
            }
            QVERIFY2(free, qPrintable(group));
            QCOMPARE(fills.size(), 3);  // blue, amber and red
        }

        const QHash<QString, bool> occupied;
        const QHash<QString, int> minutes;
        const tablemap::FloorPlanScene garden = tablemap::buildFloorPlanScene(
            {map.seats, map.sections, map.floorPlanLines, occupied, minutes, QStringLiteral("/room-group/wien-aussen")});
        bool round = false, square = false, turned = false, longTable = false;
        for (const tablemap::FloorPlanMarker& marker : garden.markers) {
            round |= marker.circle;
            square |= !marker.circle && marker.size.width() == marker.size.height();
            longTable |= marker.size.width() != marker.size.height();
            turned |= marker.rotationDegrees != 0;
        }
        QVERIFY(round && square && turned && longTable);
        QVERIFY(!garden.lines.empty());
    }

private:
    std::unique_ptr<TestPlatform> m_platform;
    std::unique_ptr<demo::DemoBackend> m_demo;
};

VPOS_TEST_MAIN(DemoTableMapTest)
#include "test_demo_table_map.moc"
