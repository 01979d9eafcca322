#pragma once
// The ground of the closing screens' tests: a till signed in to branch
// "wien" (member Maria Gruber with PIN 1234) against the fake back end,
// whose closing routes answer from the fields below, and a fake network
// printer that the branch details name as the branch's receipt printer.
#include "core/providers/app_runs_provider.h"
#include "core/providers/map_provider.h"
#include "core/routing/routes.h"
#include "shared/routing/app_router.h"
#include "shared/widgets/overlay_dialog.h"
#include "shared/widgets/pin_dialog.h"
#include "shared/widgets/snackbar_utils.h"

#include "await.h"
#include "fake_printer.h"
#include "ui/ui_fixture.h"

#include <QAbstractButton>
#include <QTest>

#include <map>
#include <memory>

namespace vpos::test {

struct ClosingBed {
    std::unique_ptr<UiFixture> f = std::make_unique<UiFixture>();
    FakeNetworkPrinter printer;

    // The answers. A route answers `respond(...)` when set, else from the data.
    Json openFigures;                                // GET /api/pos/closing/wien/<date>
    Json turnoverHistory = Json::array();            // GET /api/pos/turnover/history/wien
    std::map<std::string, Json> turnovers;           // GET /api/pos/turnover/<key>
    Response createAnswer = Response::json({{"success", true}, {"turnoverId", "/turnover/77"},
                                            {"turnoverData", {{"includedOrderCount", 3}}}});
    Json shiftHistory = Json::array();               // GET /api/pos/shift-closure/history/wien
    std::map<std::string, Json> shiftClosures;       // GET /api/pos/shift-closure/<key>
    Response shiftCreateAnswer = Response::json({{"success", true}, {"shiftClosureId", "/shift-closure/9"}});
    Json branchDetails;                              // GET /api/pos/branch/wien
    Json staff;                                      // GET /api/pos/staff/wien

    ClosingBed()
    {
        f->setUser(Json::array({UiFixture::branch("wien", "Wien")}));
        staff = Json::array({UiFixture::member("/staff/1", "Maria", "Gruber", "1234"),
                             UiFixture::member("/staff/2", "Thomas", "Berger", "2580"),
                             UiFixture::member("/staff/3", "Lisa", "Wimmer")});
        f->data.mapData["wien"] = Json{{"branch", {{"id", "/branch/wien"}, {"name", "Wien"}}},
                                      {"sections", Json::array({{{"id", "/section/stube"}, {"name", "Stube"}}})},
                                      {"seats", Json::array({{{"id", "/seat/t1"}, {"name", "T1"}, {"section", "/section/stube"}}})},
                                      {"carts", Json::array()}};
        f->data.posSettings["wien"] = Json{{"id", "/pos-settings/wien"}, {"branchId", "/branch/wien"}, {"monitorEnabled", false}};
        openFigures = figures(0, 0.0);
        branchDetails = Json{{"name", "Gasthaus Wien"},
                             {"printer", {{"ipAddress", printer.address().toStdString()}, {"port", printer.port()}, {"model", "tm-m30"}}}};
        installRoutes();
    }

    // The till goes first: requests still on their way are answered from the fields below.
    ~ClosingBed() { f.reset(); }
    ClosingBed(const ClosingBed&) = delete;
    ClosingBed& operator=(const ClosingBed&) = delete;

    // Open figures with `paid` invoices worth `revenue`.
    static Json figures(int paid, double revenue)
    {
        return Json{{"date", "2026-03-14"},
                    {"summary", {{"totalOrders", paid}, {"paidOrders", paid}, {"totalRevenue", revenue},
                                 {"averageOrder", paid > 0 ? revenue / paid : 0.0}}}};
    }

    void installRoutes()
    {
        f->setStaff("wien", staff);
        auto& b = f->backend;
        b.route("GET", "/api/pos/staff/wien", [this](const Request&) { return Response::json({{"staff", staff}}); });
        b.route("GET", "/api/pos/branch/wien", [this](const Request&) { return Response::json(branchDetails); });
        b.route("GET", "/api/pos/closing/wien/:date", [this](const Request& r) {
            Json answer = openFigures;
            answer["date"] = r.params.value("date").toStdString();
            return Response::json(answer);
        });
        b.route("GET", "/api/pos/turnover/history/wien", [this](const Request&) { return Response::json({{"turnovers", turnoverHistory}}); });
        b.route("GET", "/api/pos/turnover/:id", [this](const Request& r) {
            const auto it = turnovers.find(r.params.value("id").toStdString());
            return it == turnovers.end() ? Response::error(404, "Abschluss nicht gefunden") : Response::json(it->second);
        });
        b.route("POST", "/api/pos/turnover/create", [this](const Request&) { return createAnswer; });
        b.route("GET", "/api/pos/shift-closure/history/wien", [this](const Request&) { return Response::json({{"closures", shiftHistory}}); });
        b.route("GET", "/api/pos/shift-closure/:id", [this](const Request& r) {
            const auto it = shiftClosures.find(r.params.value("id").toStdString());
            return it == shiftClosures.end() ? Response::error(404, "nicht gefunden") : Response::json(it->second);
        });
        b.route("POST", "/api/pos/shift-closure/create", [this](const Request&) { return shiftCreateAnswer; });
    }

    // Signed in as Maria Gruber on the table map of Wien.
    void start()
    {
        f->start();
        f->signInTo(QStringLiteral("/branch/wien"), QStringLiteral("/staff/1"));
        // The sign-in may build the router once more; keep the page that stays.
        f->harness().settle(100);
        f->waitForLocation(QStringLiteral("/map/wien"));
        waitFor([this] {
            const auto map = f->container().read(mapDataProvider(QStringLiteral("wien")));
            return map.hasValue() && !map.isLoading();
        }, QStringLiteral("the map of wien read"));
        f->harness().settle(30);
    }

    template <class Screen>
    Screen* open(const QString& location)
    {
        f->router()->push(location);
        f->waitForLocation(location);
        auto* screen = qobject_cast<Screen*>(f->page());
        if (!screen)
            failWait(QStringLiteral("the screen at ") + location, 0);
        return screen;
    }

    QList<Request> requestsTo(const QString& path) const
    {
        const auto all = f->backend.requestsTo(path);
        return QList<Request>(all.begin(), all.end());
    }
    int count(const QString& path) const { return int(f->backend.requestsTo(path).size()); }

    // The toast or notice on the window, or "".
    QString toast() const
    {
        SnackBarHost* host = SnackBarHost::of(&f->app());
        return host && host->current() ? host->current()->text() : QString();
    }
    void waitForToast(const QString& text) const
    {
        waitFor([&] { return toast() == text; }, QStringLiteral("the message \"") + text + QStringLiteral("\" (shown: \"") + toast() + "\")");
    }

    void waitForRuns() const
    {
        waitFor([this] { return f->container().read(appRunsProvider)->running() == 0; }, QStringLiteral("the runs to end"));
    }

    // Deletes the page while its requests are on their way, lets the answers
    // land and the runs end; the failures logged meanwhile.
    QStringList failuresAfterThePageGoes() const
    {
        const qsizetype before = f->logLines().size();
        delete f->page();
        QTest::qWait(500);
        waitForRuns();
        f->harness().settle(50);
        return f->logLines().mid(before).filter(QStringLiteral("❌"));
    }

    OverlayDialog* dialog() const { return OverlayDialog::topmost(&f->app()); }
    PinDialog* waitForPin() const
    {
        PinDialog* pin = nullptr;
        waitFor([&] { return (pin = qobject_cast<PinDialog*>(dialog())) != nullptr; }, QStringLiteral("the PIN dialog"));
        return pin;
    }
    static void typePin(PinDialog* pin, const char* digits)
    {
        for (const char* d = digits; *d; ++d)
            pin->addDigit(QString(QLatin1Char(*d)));
    }
    void tapInDialog(const QString& name) const
    {
        waitFor([&] { return dialog() && dialog()->findChild<QAbstractButton*>(name); }, QStringLiteral("the dialog's ") + name);
        QTest::mouseClick(dialog()->findChild<QAbstractButton*>(name), Qt::LeftButton);
    }
};

}  // namespace vpos::test
