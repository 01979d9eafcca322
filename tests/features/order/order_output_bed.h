#pragma once
// The seat "t1" of branch "b1" against the fake back end with its master
// data (a small catalogue: kitchen, bar and deposit products), a kitchen and
// a bar printer on loopback sockets, and tills that open the seat.
#include "core/providers/server_config_provider.h"
#include "core/utils/async.h"
#include "master_data_routes.h"
#include "order_printers.h"
#include "order_test_bed.h"

#include <QtTest>


namespace vpos::test {

inline Json product(const char* id, const char* name, double price, double tax, bool deposit = false)
{
    return Json{{"id", id}, {"name", name}, {"price", price}, {"tax", tax}, {"category", "/category/1"},
                {"isDepositArticle", deposit}};
}

inline Json stored(const char* productId, const char* name, int quantity, double price, double tax, std::optional<int> printed)
{
    Json j{{"productId", productId}, {"productName", name}, {"quantity", quantity}, {"price", price}, {"tax", tax},
           {"addedAt", "2026-03-14T11:00:00.000"}};
    if (printed)
        j["printedQuantity"] = *printed;
    return j;
}

struct Fixture {
    Fixture()
    {
        master.catalog["products"] = Json::array({product("/product/schnitzel", "Schnitzel", 14.9, 10),
                                                  product("/product/suppe", "Suppe", 5.5, 7),
                                                  product("/product/bier", "Bier", 4.5, 20),
                                                  product("/product/pfand", "Pfand", 1.0, 20, true)});
        master.mapData["b1"] = Json{{"branch", {{"id", "/branch/b1"}, {"name", "Wien"}, {"isKioskMode", false}}},
                                    {"sections", Json::array({Json{{"id", "/section/stube"}, {"name", "Stube"}}})},
                                    {"seats", Json::array({Json{{"id", "/seat/t1"}, {"name", "T1"}, {"section", "/section/stube"}}})},
                                    {"carts", Json::array()}};
        setSettings("printer-only", false, true, true);
        master.install(bed.backend);
        bed.platform.preferences().setString(QStringLiteral("server_url"), bed.backend.baseUrl());
    }
    ~Fixture()
    {
        // What the till logged, to read a failure by.
        if (QTest::currentTestFailed())
            for (const QString& line : bed.logLines)
                if (!line.contains(QLatin1String("Response data")))
                    qInfo("%s", qPrintable(line.left(300)));
    }

    void setSettings(const char* mode, bool monitor, bool withKitchen, bool withBar)
    {
        Json s{{"branchId", "/branch/b1"}, {"monitorEnabled", monitor}, {"orderOutputMode", mode}};
        s["kitchenPrinter"] = withKitchen ? printerAt(kitchen, "kueche") : Json(nullptr);
        s["barPrinter"] = withBar ? printerAt(bar, "schank") : Json(nullptr);
        master.posSettings["b1"] = s;
    }

    // The seat "t1" with these lines on the server, opened on a till.
    Till& open(Json lines, const QString& seatId = QStringLiteral("t1"))
    {
        if (!lines.empty())
            bed.store().addCart(QStringLiteral("/seat/t1"), QStringLiteral("b1"), std::move(lines));
        Till& till = bed.addTill(seatId);
        configure(till);
        till.c().start();
        if (!OrderTestBed::waitForLoad(till))
            qWarning("cart not loaded");
        if (!QTest::qWaitFor([&] { return till.c().seat().has_value(); }, 5000))
            qWarning("seat not known");
        return till;
    }

    // The till reads the server from the preferences, as at start-up.
    static void configure(Till& till)
    {
        till.container->read(serverConfigProvider);
        if (!QTest::qWaitFor([&] { return till.container->read(serverConfiguredProvider); }, 5000))
            qWarning("server configuration was not read");
    }

    OrderOutput output(Till& till)
    {
        return OrderOutput::of(till.c(), *till.container);  // messages come through the session
    }

    // The printed counts of the seat's open cart on the server, by product name.
    QMap<QString, int> serverPrinted()
    {
        QMap<QString, int> printed;
        if (const auto cart = bed.store().openCartOfSeat(QStringLiteral("/seat/t1")))
            for (const Json& line : (*cart)["items"])
                printed[QString::fromStdString(line["productName"].get<std::string>())] =
                    line.value("printedQuantity", 0);
        return printed;
    }

    OrderTestBed bed;
    backend::MasterDataRoutes master;
    FakeNetworkPrinter kitchen{FakeNetworkPrinter::Mode::accept, QStringLiteral("127.0.0.1")};
    FakeNetworkPrinter bar{FakeNetworkPrinter::Mode::accept, QStringLiteral("127.0.0.2")};
};

}  // namespace vpos::test
