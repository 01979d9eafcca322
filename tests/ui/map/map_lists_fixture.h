#pragma once
// The ground of the table map's list and menu tests: a signed-in till on the
// map of branch "wien" against the fake back end, whose carts live in its
// cart store, and helpers to read what the user sees (toasts, labels) and to
// wait for requests.
#include "core/models/map_data.h"
#include "core/network/api_client.h"
#include "core/providers/map_provider.h"
#include "core/services/map_service.h"
#include "shared/widgets/snackbar_utils.h"

#include "await.h"
#include "ui_fixture.h"

#include <QLabel>
#include <QTest>

#include <memory>

namespace vpos::test {

inline QStringList labelTexts(QWidget* widget)
{
    QStringList out;
    if (widget)
        for (auto* label : widget->findChildren<QLabel*>())
            out << label->text();
    return out;
}

struct MapListsFixture {
    std::unique_ptr<UiFixture> f = std::make_unique<UiFixture>();

    MapListsFixture()
    {
        f->data.cartStore = &f->backend.carts();
        f->setUser(Json::array({UiFixture::branch("wien", "Wien")}));
        f->setStaff("wien", Json::array({UiFixture::member("/staff/1", "Maria", "Gruber")}));
        // Stube with T1..T3, Bar with B1, a table of a section the map does not list.
        f->data.mapData["wien"] = Json{
            {"branch", Json{{"id", "/branch/wien"}, {"name", "Wien"}, {"isKioskMode", false}}},
            {"sections", Json::array({Json{{"id", "/section/stube"}, {"name", "Stube"}},
                                      Json{{"id", "/section/bar"}, {"name", "Bar"}}})},
            {"seats", Json::array({seat("/seat/t1", "T1", "/section/stube"), seat("/seat/t2", "T2", "/section/stube"),
                                   seat("/seat/t3", "T3", "/section/stube"), seat("/seat/b1", "B1", "/section/bar"),
                                   seat("/seat/x9", "X9", "/section/weg")})},
            {"carts", Json::array()},
            {"staff", Json::array()}};
    }

    static Json seat(const char* id, const char* name, const char* section, bool active = true)
    {
        return Json{{"id", id}, {"name", name}, {"section", section}, {"active", active}};
    }
    static Json line(const char* name, int quantity, double price)
    {
        return Json{{"productId", std::string("/product/") + name}, {"productName", name}, {"quantity", quantity},
                    {"price", price}, {"tax", 10}};
    }

    // Signs in and waits for the map of "wien".
    void start(QSize size = QSize(1280, 800))
    {
        f->start(size);
        f->signInTo(QStringLiteral("/branch/wien"), QStringLiteral("/staff/1"));
        // The sign-in may build the router once more; keep the page that stays.
        f->harness().settle(100);
        f->waitForLocation(QStringLiteral("/map/wien"));
        waitForMap();
    }

    // Waits until the map of "wien" has been read and no read is running,
    // then lets the screen show it.
    void waitForMap() const
    {
        waitFor([] {
            const state::AsyncValue<MapData> map = state::container().read(mapDataProvider(QStringLiteral("wien")));
            return map.hasValue() && !map.isLoading();
        }, QStringLiteral("the map of wien read"));
        f->harness().settle(30);
    }

    // The map data as the till reads it now.
    MapData map() const { return await(MapService(std::make_shared<ApiClient>()).getMapData(QStringLiteral("wien"))); }

    // The toast or snack bar on screen, as its labels read (its icon left out).
    QString toast() const
    {
        SnackBarWidget* bar = f->page() ? SnackBarHost::of(f->page())->current() : nullptr;
        QStringList texts;
        for (const QString& text : labelTexts(bar))
            if (text.size() > 1)
                texts << text;
        return texts.join(QLatin1Char(' '));
    }
    // How long the toast or snack bar on screen stays, in milliseconds.
    int toastMs() const
    {
        SnackBarWidget* bar = f->page() ? SnackBarHost::of(f->page())->current() : nullptr;
        return bar ? int(bar->bar().duration.count()) : 0;
    }
    void waitForToast(const QString& part, int ms = 5000) const
    {
        waitFor([&] { return toast().contains(part); }, QStringLiteral("a toast with \"") + part + QStringLiteral("\" (shown: ") +
                                                            toast() + QLatin1Char(')'), ms);
    }

    int requestsTo(const QString& path) const { return int(f->backend.requestsTo(path).size()); }
    void waitForRequests(const QString& path, int count, int ms = 5000) const
    {
        waitFor([&] { return requestsTo(path) >= count; }, QString::number(count) + QStringLiteral(" requests to ") + path, ms);
    }
};

}  // namespace vpos::test
