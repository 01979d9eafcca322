#pragma once
// Order screens against the fake back end: a fake platform (clock), the fake
// back end with its cart store and staff list, and tills, each with its own
// provider container, signed-in staff member and device id.
#include "core/auth/auth_provider.h"
#include "core/config/api_config.h"
#include "core/network/api_client.h"
#include "core/providers/staff_provider.h"
#include "core/state/provider.h"
#include "core/utils/log.h"
#include "features/order/services/seat_session.h"
#include "features/order/services/order_cart_backend.h"
#include "features/order/services/seat_sessions.h"

#include "fake_backend.h"
#include "gated_cart_backend.h"
#include "task_probe.h"
#include "test_platform.h"

#include <QPointer>
#include <QtTest>

#include <algorithm>
#include <deque>
#include <memory>
#include <vector>

namespace vpos::test {

// A sign-in state that stays as the test sets it.
class FixedAuthNotifier : public AuthNotifier {
public:
    explicit FixedAuthNotifier(AuthState state) : AuthNotifier(nullptr)
    {
        setState(state::AsyncValue<AuthState>::data(std::move(state)));
    }
    void set(AuthState state) { setState(state::AsyncValue<AuthState>::data(std::move(state))); }
};

inline Json staffMember(const char* id, const char* first, const char* last)
{
    return Json{{"id", id}, {"firstName", first}, {"lastName", last}, {"emailAddress", std::string(first) + "@gasthaus.at"}};
}

inline User testUser()
{
    return User{.id = "/user/7", .email = "anna@gasthaus.at", .firstName = "Anna", .lastName = "Berger", .role = "waiter",
                .branches = std::nullopt};
}

inline AuthState signedIn(const QString& staffId)
{
    return AuthState{testUser(), QStringLiteral("/branch/b1"), staffId, false, std::nullopt};
}

// One till with an order screen's controller.
struct Till {
    std::unique_ptr<state::ProviderContainer> container;
    std::shared_ptr<FixedAuthNotifier> auth;
    std::shared_ptr<GatedCartBackend> gate;
    std::shared_ptr<SeatPresenceService> presence;  // behind the gate
    QPointer<SeatSession> controller;
    std::vector<OrderNotice> notices;

    SeatSession& c() const { return *controller; }
    QStringList noticeTexts() const
    {
        QStringList texts;
        for (const OrderNotice& n : notices)
            texts << n.text;
        return texts;
    }
};

class OrderTestBed {
public:
    OrderTestBed()
    {
        ApiConfig::setConfiguredAddress(backend.baseUrl());
        setLogSink([this](const QString& line) { logLines << line; });
        store();  // the cart routes
        backend.route("GET", "/api/pos/staff/*",
                      Response::json({{"staff", Json::array({staffMember("/staff/1", "Anna", "Berger"), staffMember("/staff/2", "Ben", "Huber"),
                                                             staffMember("/staff/3", "Cem", "Yilmaz")})}}));
    }
    ~OrderTestBed()
    {
        // Let every request end before the screens and the back end go, so
        // that no coroutine is left waiting for an answer.
        for (Till& till : tills) {
            till.gate->setHolding(false);
            till.gate->flush();
        }
        for (Till& till : tills) {
            if (till.controller)
                delete till.controller.data();
        }
        // (A closed screen's withdrawal of its seat is the presence service's.)
        const bool quiet = QTest::qWaitFor(
            [this] {
                return std::all_of(tills.begin(), tills.end(), [](const Till& t) {
                    return t.gate->pending().empty() && t.gate->onTheWay() == 0 && t.presence->leavesOnTheirWay() == 0;
                });
            },
            5000);
        if (!quiet)
            qWarning("order test bed: requests still running at the end");
        QTest::qWait(20);
        tills.clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        setLogSink(nullptr);
        ApiConfig::setConfiguredAddress(std::nullopt);
    }
    OrderTestBed(const OrderTestBed&) = delete;
    OrderTestBed& operator=(const OrderTestBed&) = delete;

    backend::CartStore& store() { return backend.carts(); }
    platform::FakeClock& clock() { return platform.clock(); }

    // A till signed in as `staffId` with an order screen for `seatId`, its
    // requests going through a gate (holding when `hold`). Not started.
    Till& addTill(const QString& seatId, const QString& staffId = QStringLiteral("/staff/1"),
                  const QString& deviceId = QString(), bool hold = false)
    {
        Till till;
        auto auth = std::make_shared<FixedAuthNotifier>(signedIn(staffId));
        till.auth = auth;
        till.container = std::make_unique<state::ProviderContainer>(std::vector<state::Override>{
            authStateProvider.overrideWith([auth](state::Ref&) -> std::shared_ptr<AuthNotifier> { return auth; })});
        // As on the till, the serving staff member is known before a table opens.
        awaitTask(till.container->future(currentStaffProvider));
        const QString clientId = deviceId.isEmpty() ? QStringLiteral("till-%1").arg(tills.size() + 1) : deviceId;
        till.presence = std::make_shared<SeatPresenceService>(std::make_shared<ApiClient>(), clientId);
        auto services = std::make_shared<ServiceCartBackend>(std::make_shared<CartService>(backend.baseUrl()), till.presence);
        till.gate = std::make_shared<GatedCartBackend>(services);
        till.gate->setHolding(hold);
        // Through the till's registry, as a screen opens the seat.
        till.controller = till.container->read(seatSessionsProvider)->open(QStringLiteral("b1"), seatId, *till.container, till.gate);
        tills.push_back(std::move(till));
        Till& added = tills.back();
        QObject::connect(added.controller, &SeatSession::notice, added.controller,
                         [&added](const OrderNotice& n) { added.notices.push_back(n); });
        return added;
    }

    // Waits (real time, a few seconds at most) until the till's cart has loaded or failed.
    static bool waitForLoad(const Till& till)
    {
        return QTest::qWaitFor([&] { return !till.controller || !till.controller->isLoadingCart(); }, 5000);
    }
    // Waits until the till has no write queued or running.
    static bool waitForSaves(const Till& till)
    {
        return QTest::qWaitFor([&] { return !till.controller || !till.controller->isSaveChainBusy(); }, 5000);
    }

    bool logged(const QString& line) const { return logLines.contains(line); }

    // The seat's open cart on the back end, its lines' product ids in order.
    QStringList serverProducts(const QString& seatId)
    {
        QStringList ids;
        if (const auto cart = store().openCartOfSeat(seatId))
            for (const Json& line : (*cart)["items"])
                ids << QString::fromStdString(line["productId"].get<std::string>());
        return ids;
    }

    TestPlatform platform;
    FakeBackend backend;
    QStringList logLines;
    std::deque<Till> tills;
};

// The message of a refused save.
inline const QString kConflictText =
    QStringLiteral("Der Tisch wurde inzwischen aktualisiert. Aktueller Stand wurde geladen — bitte prüfen.");

// A line the way the screen adds one.
inline OrderScreenCartItem newLine(const QString& productId, int quantity = 1, double price = 3.5)
{
    OrderScreenCartItem item;
    item.productId = productId;
    item.name = productId;
    item.price = price;
    item.quantity = quantity;
    item.tax = 10;
    item.addedAt = localNowIso();
    return item;
}

inline OrderLines plus(OrderLines lines, OrderScreenCartItem line)
{
    lines.push_back(std::move(line));
    return lines;
}

inline Json storedLine(const QString& productId, int quantity = 1, double price = 3.5)
{
    return Json{{"productId", productId.toStdString()}, {"productName", productId.toStdString()}, {"quantity", quantity},
                {"price", price}, {"tax", 10}, {"addedAt", "2026-03-14T11:00:00.000"}};
}

inline QStringList productsOf(const OrderLines& lines)
{
    QStringList ids;
    for (const OrderScreenCartItem& line : lines)
        ids << line.productId;
    return ids;
}

}  // namespace vpos::test
