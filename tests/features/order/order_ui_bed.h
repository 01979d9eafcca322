#pragma once
// The ground of the order screen's UI tests: branch "wien", Anna Berger
// signed in, seat "12" named "Tisch 12", the fake back end's cart store,
// the kitchen monitor in place of printers.
#include "core/providers/cart_provider.h"
#include "core/routing/routes.h"
#include "demo_data.h"
#include "features/order/presentation/order_screen.h"
#include "shared/routing/app_router.h"

#include "await.h"
#include "ui_fixture.h"

#include <QPointer>
#include <QtTest>

namespace vpos::test {

inline std::unique_ptr<UiFixture> orderFixture()
{
    auto f = std::make_unique<UiFixture>();
    f->setUser(Json::array({UiFixture::branch("wien", "Wien")}));
    f->setStaff("wien", Json::array({UiFixture::member("/staff/1", "Anna", "Berger")}));
    f->data.cartStore = &f->backend.carts();
    f->data.mapData["wien"] = Json{
        {"branch", {{"id", "/branch/wien"}, {"name", "Wien"}}},
        {"sections", Json::array({{{"id", "/section/1"}, {"name", "Gastraum"}}})},
        {"seats", Json::array({{{"id", "/seat/12"}, {"name", "Tisch 12"}, {"active", true}, {"section", "/section/1"}}})},
        {"carts", Json::array()}};
    // The kitchen reads the orders on its monitor: "Absenden" prints nothing.
    f->data.posSettings["wien"] = Json{{"id", "/pos-settings/wien"}, {"branchId", "/branch/wien"}, {"monitorEnabled", true},
                                       {"orderOutputMode", "monitor-only"}};
    return f;
}

// The demo restaurant's catalogue (meta categories, categories, products, sides).
inline void useDemoCatalogue(UiFixture& f)
{
    const demo::DemoData demo = demo::demoSeed(QDateTime::currentDateTime(), demo::DemoOptions{});
    f.data.catalog = Json{{"categories", demo.categories},
                          {"products", demo.products},
                          {"metaCategories", demo.metaCategories},
                          {"sides", demo.sides}};
}

// Whether `lines` show `name` broken between words only: each line starts
// where a word starts and ends where one ends (after a space or a hyphen);
// an elided line ends in "…" and stands for the rest of its word or words.
inline bool brokenBetweenWords(const QString& name, const QStringList& lines)
{
    const QString text = name.simplified();
    const QChar ellipsis(0x2026);
    int at = 0;
    for (int i = 0; i < lines.size(); ++i) {
        if (at >= text.size())
            return false;
        const bool elided = lines[i].endsWith(ellipsis);
        const QString shown = elided ? lines[i].chopped(1) : lines[i];
        if (!text.mid(at).startsWith(shown))
            return false;
        if (elided) {
            if (i == lines.size() - 1)
                return true;
            at = text.indexOf(QLatin1Char(' '), at + shown.size());  // a single word too wide
            if (at < 0)
                return false;
        } else {
            at += int(shown.size());
            if (at < text.size() && text[at] != QLatin1Char(' ') && text[at - 1] != QLatin1Char('-'))
                return false;
        }
        while (at < text.size() && text[at] == QLatin1Char(' '))
            ++at;
    }
    return at == text.size();
}

inline OrderScreen* orderScreenOf(const UiFixture& f) { return qobject_cast<OrderScreen*>(f.page()); }

// Starts the till, signs in and opens the seat's order screen.
inline void openOrderScreen(UiFixture& f, const QString& seatId = QStringLiteral("12"), QSize size = QSize(1280, 800))
{
    f.start(size);
    f.signInTo(QStringLiteral("/branch/wien"), QStringLiteral("/staff/1"));
    f.harness().settle(50);  // the router's rebuild after the sign-in
    f.router()->go(routes::order(QStringLiteral("wien"), seatId));
    f.waitForLocation(QStringLiteral("/order/wien/") + seatId);
    waitFor([&] { return f.page()->pos() == QPoint(0, 0); }, "the order page to slide in");
}

// Leaves the order screen for the table map. The screen's state goes once
// its writes have landed, and the presence service's withdrawal of the seat
// ends, before the back end goes.
inline void closeOrderScreen(UiFixture& f)
{
    if (!f.router())
        return;
    QPointer<SeatSession> state = orderScreenOf(f) ? &orderScreenOf(f)->controller() : nullptr;
    f.router()->go(routes::map(QStringLiteral("wien")));
    waitFor([&] { return state.isNull(); }, "the order screen's state to go");
    const auto presence = f.container().read(seatPresenceServiceProvider);
    waitFor([&] { return presence->leavesOnTheirWay() == 0; }, "the seat's presence to be withdrawn");
}

}  // namespace vpos::test
