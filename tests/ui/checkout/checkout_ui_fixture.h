#pragma once
// The ground of the checkout's UI tests: a till signed in to the branch
// "wien" (two branches and two members, so that no selection page chooses
// by itself while the test signs in), table T1 on its map, the branch's
// payment methods and an open cart on T1; openCheckout() shows the checkout
// of a seat.
#include "core/routing/routes.h"
#include "features/checkout/presentation/checkout_screen.h"
#include "shared/routing/app_router.h"

#include "ui/ui_fixture.h"

namespace vpos::test {

inline Json checkoutMethod(const char* id, const char* name, bool isDefault, bool isCash, const char* icon)
{
    return Json{{"id", id}, {"name", name}, {"isDefault", isDefault}, {"isCash", isCash}, {"icon", icon}};
}

inline Json checkoutLine(const char* productId, const char* name, int quantity, double price, double tax, int printed)
{
    return Json{{"productId", productId}, {"productName", name}, {"quantity", quantity}, {"price", price},
                {"tax", tax}, {"printedQuantity", printed}, {"addedAt", "2026-03-14T11:00:00.000Z"}};
}

// The branch, its staff and map, its methods (Bar by default, Karte,
// Gutschein) and the cart of T1 with `lines`.
inline void setUpCheckout(UiFixture& f, Json lines)
{
    f.setUser(Json::array({UiFixture::branch("wien", "Wien"), UiFixture::branch("graz", "Graz")}));
    f.setStaff("wien", Json::array({UiFixture::member("/staff/1", "Maria", "Gruber", "1234"),
                                    UiFixture::member("/staff/2", "Thomas", "Berger", "2580")}));
    f.data.cartStore = &f.backend.carts();
    f.data.mapData["wien"] = Json{{"branch", Json{{"id", "/branch/wien"}, {"name", "Wien"}}},
                                  {"sections", Json::array({Json{{"id", "/section/stube"}, {"name", "Stube"}}})},
                                  {"seats", Json::array({Json{{"id", "/seat/wien-t1"}, {"name", "T1"}, {"section", "/section/stube"}}})},
                                  {"carts", Json::array()}};
    f.data.posSettings["wien"] = Json{{"branchId", "/branch/wien"}, {"monitorEnabled", true}, {"orderOutputMode", "monitor-only"}};
    f.backend.route("GET", "/api/pos/payments",
                    Response::json(Json{{"payments", Json::array({checkoutMethod("/payment/bar", "Bar", true, true, "cash"),
                                                                  checkoutMethod("/payment/karte", "Karte", false, false, "credit_card"),
                                                                  checkoutMethod("/payment/gutschein", "Gutschein", false, false, "redeem")})}}));
    f.backend.carts().addCart("/seat/wien-t1", "/branch/wien", std::move(lines), "checkout");
}

inline CheckoutScreen* checkoutScreen(const UiFixture& f)
{
    return qobject_cast<CheckoutScreen*>(f.page());
}

// Signs in and shows the checkout of the seat.
inline void openCheckout(UiFixture& f, const QString& seat, bool split = false, QSize size = QSize(1280, 800))
{
    f.start(size);
    f.signInTo(QStringLiteral("/branch/wien"), QStringLiteral("/staff/1"));
    f.router()->go(routes::checkout(QStringLiteral("wien"), QStringLiteral("user"), QStringLiteral("stube"), seat, split));
    waitFor([&f] { return checkoutScreen(f) != nullptr; }, QStringLiteral("the checkout screen"));
}

}  // namespace vpos::test
