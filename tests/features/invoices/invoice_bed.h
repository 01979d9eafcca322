#pragma once
// The ground of the invoice screens' tests: a till signed in to branch
// "wien" (account Anna Berger, member Maria Gruber) against the fake back
// end, whose recognition routes answer from the fields below, and a
// scripted picker in place of the camera and the file dialog.
#include "core/platform/image_picker.h"
#include "core/providers/app_runs_provider.h"
#include "core/providers/map_provider.h"
#include "features/invoices/services/invoice_service.h"
#include "shared/platform/system_image_picker.h"
#include "shared/routing/app_router.h"
#include "shared/widgets/snackbar_utils.h"

#include "await.h"
#include "ui/ui_fixture.h"

#include <QTest>

#include <map>
#include <memory>

namespace vpos::test {

// Bytes that every image reader takes for a real picture: a small PNG.
inline QByteArray pagePng(QColor colour, QSize size = QSize(420, 600))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A recognised invoice as the back end sends it (the object under "invoice").
inline Json recognisedInvoice(const char* status = "awaiting-confirmation")
{
    return Json{
        {"id", "/invoice/abc"},
        {"branchId", "/branch/wien"},
        {"uploadedBy", "Anna Berger"},
        {"uploadedAt", "2026-03-14T11:00:00.000Z"},
        {"imageResourceIds", Json::array({"/r/1", "/r/2"})},
        {"status", status},
        {"positions",
         Json::array({Json{{"n", 1}, {"description", "Tomaten rund"}, {"quantity", 3}, {"unit", "kg"}, {"unitPriceNet", 4.2},
                           {"lineTotalNet", 12.6}, {"taxRate", 0.1}, {"suggestedWarehouseId", "/warehouse/tomaten"},
                           {"suggestionConfidence", 0.873}, {"suggestionReason", "Artikelname stimmt überein"},
                           {"priceDeltaPct", 12.4}},
                      Json{{"n", 2}, {"description", "Mineralwasser"}, {"quantity", 2.5}, {"unitPriceNet", 1234.5},
                           {"lineTotalNet", 3086.25}, {"taxRate", 0.2}, {"suggestedWarehouseId", "/warehouse/wasser"},
                           {"priceDeltaPct", 0.4}},
                      Json{{"n", 3}, {"description", "Spülmittel"}, {"quantity", 1}, {"unit", "Kan"}, {"unitPriceNet", 45.9},
                           {"lineTotalNet", 45.9}, {"taxRate", 0.2}}})},
        {"taxLines", Json::array({Json{{"rate", 0.1}, {"net", 12.6}, {"tax", 1.26}},
                                  Json{{"rate", 0.2}, {"net", 3132.15}, {"tax", 626.43}}})},
        {"supplier", "Großmarkt Donautal GmbH"},
        {"invoiceNumber", "GD-2026-04812"},
        {"invoiceDate", "2026-03-12"},
        {"dueDate", "2026-03-26"},
        {"totalNet", 3144.75},
        {"totalGross", 3772.44},
        {"currency", "EUR"},
        {"suggestedAccount", {{"code", "5300"}, {"label", "Wareneinsatz Küche"}, {"confidence", 0.91}}},
        {"rawScanConfidence", 0.873},
        {"scanDurationMs", 2500},
        {"scanModel", "ravik-vision-2"},
    };
}

struct InvoiceBed {
    std::unique_ptr<UiFixture> f = std::make_unique<UiFixture>();
    std::shared_ptr<platform::ScriptedImagePicker> picker = std::make_shared<platform::ScriptedImagePicker>();

    // The answers: the upload's, the invoice's statuses in turn (the last
    // one stays; each a full invoice), the rescan's.
    Response uploadAnswer = Response::json({{"invoiceId", "/invoice/abc"}}, 201);
    std::vector<Json> invoices{recognisedInvoice()};
    size_t fetched = 0;
    Response rescanAnswer = Response::json({{"ok", true}});
    std::optional<Response> fetchAnswer;   // instead of the invoices

    InvoiceBed()
    {
        f->setUser(Json::array({UiFixture::branch("wien", "Wien")}));
        f->setStaff("wien", Json::array({UiFixture::member("/staff/1", "Maria", "Gruber")}));
        // One room with one table: a map without them is a kiosk's, and the
        // table map would go on to the kiosk's order screen, in place of
        // whatever screen the test has opened meanwhile.
        f->data.mapData["wien"] = Json{{"branch", {{"id", "/branch/wien"}, {"name", "Wien"}}},
                                      {"sections", Json::array({{{"id", "/section/stube"}, {"name", "Stube"}}})},
                                      {"seats", Json::array({{{"id", "/seat/t1"}, {"name", "T1"}, {"section", "/section/stube"}}})},
                                      {"carts", Json::array()}};
        f->data.posSettings["wien"] = Json{{"id", "/pos-settings/wien"}, {"branchId", "/branch/wien"}, {"monitorEnabled", false}};
        f->overrides.push_back(imagePickerProvider.overrideWithValue(std::static_pointer_cast<platform::ImagePicker>(picker)));
        auto& b = f->backend;
        b.route("POST", "/api/ravik/invoices/upload", [this](const Request&) { return uploadAnswer; });
        b.route("GET", "/api/ravik/invoices/:id", [this](const Request&) {
            if (fetchAnswer)
                return *fetchAnswer;
            const Json& invoice = invoices[qMin(fetched, invoices.size() - 1)];
            ++fetched;
            return Response::json({{"invoice", invoice}});
        });
        b.route("POST", "/api/ravik/invoices/:id/rescan", [this](const Request&) { return rescanAnswer; });
    }
    ~InvoiceBed() { f.reset(); }
    InvoiceBed(const InvoiceBed&) = delete;
    InvoiceBed& operator=(const InvoiceBed&) = delete;

    // The invoice in these statuses, one per fetch.
    void serveStatuses(std::initializer_list<const char*> statuses)
    {
        invoices.clear();
        for (const char* status : statuses)
            invoices.push_back(recognisedInvoice(status));
        fetched = 0;
    }

    // Signed in on the table map of Wien.
    void start(QSize size = QSize(1280, 800))
    {
        f->start(size);
        f->signInTo(QStringLiteral("/branch/wien"), QStringLiteral("/staff/1"));
        f->harness().settle(100);
        f->waitForLocation(QStringLiteral("/map/wien"));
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
        f->harness().settle(30);
        return screen;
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
        waitFor([&] { return toast() == text; },
                QStringLiteral("the message \"") + text + QStringLiteral("\" (shown: \"") + toast() + "\")");
    }
    void waitForRuns() const
    {
        waitFor([this] { return f->container().read(appRunsProvider)->running() == 0; }, QStringLiteral("the runs to end"));
    }
    // Moves the clock on by `by` and lets what fell due land.
    void advance(std::chrono::milliseconds by)
    {
        f->platform.clock().advance(by);
        f->harness().settle(30);
    }
    // Waits until the running poll has its pause armed on the fake clock (the
    // last answer has landed), then moves the clock on by `by`.
    void advancePoll(std::chrono::milliseconds by)
    {
        waitFor([this] { return f->platform.clock().isArmed(QString::fromLatin1(InvoiceService::kPollPauseTimer)); },
                QStringLiteral("the poll's pause"));
        advance(by);
    }
    void tap(QAbstractButton* button)
    {
        QVERIFY(button);
        QVERIFY(button->isVisible() && button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
    }
};

}  // namespace vpos::test
