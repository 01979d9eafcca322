// The orders screen in the till's window: the list as the back end sends
// it, chips and the debounced search, the detail of a tapped invoice in the
// wide and the narrow form, a list that fails, an empty one, and the screen
// going away while its list loads.
#include "features/orders/presentation/order_list_view.h"
#include "shared/widgets/material_button.h"
#include "shared/widgets/material_text_field.h"
#include "shared/widgets/overlay.h"

#include "orders_ui_bed.h"
#include "touch_checks.h"

#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QtTest>
#include "test_main.h"

using namespace vpos;
using namespace vpos::test;
using namespace std::chrono_literals;

class OrdersScreenTest : public QObject {
    Q_OBJECT
    std::unique_ptr<UiFixture> f;
    Json invoices;

    OrdersScreen* screen() const { return ordersScreen(*f); }
    void waitForList(const QString& what = QStringLiteral("the invoices"))
    {
        waitFor([this] { return screen() && !screen()->shownOrders().empty(); }, what);
    }
    QString labelText(const QString& name) const
    {
        auto* l = f->find<QLabel>(name);
        return l ? l->text() : QStringLiteral("<no %1>").arg(name);
    }
    void type(const QString& text)
    {
        auto* field = f->find<MaterialTextField>(QStringLiteral("ordersSearch"));
        QVERIFY(field);
        QTest::keyClicks(field->lineEdit(), text);
    }

private Q_SLOTS:
    void init()
    {
        f = std::make_unique<UiFixture>();
        invoices = sampleInvoices();
        f->backend.route("GET", "/api/pos/orders/wien", [this](const Request&) { return Response::json(Json{{"orders", invoices}}); });
    }
    void cleanup() { f.reset(); }

    // The screen opens on today's invoices, in the back end's order; the
    // chips show the others.
    void todaysInvoicesFirst()
    {
        openOrders(*f);
        waitForList();
        QCOMPARE(screen()->selectedFilter(), OrderFilter::today);
        QCOMPARE(shownNumbers(screen()), (QStringList{"RE-1005", "RE-1004", "RE-1003"}));
        QCOMPARE(f->backend.requestsTo(QStringLiteral("/api/pos/orders/wien")).size(), size_t(1));
        QVERIFY2(smallTouchTargets(screen()).isEmpty(), qPrintable(smallTouchTargets(screen()).join(", ")));
        f->harness().save(QStringLiteral("orders_list_wide_light"));
        f->setDark(true);
        f->harness().save(QStringLiteral("orders_list_wide_dark"));
        f->setDark(false);

        f->tap(QStringLiteral("filter-all"));
        QCOMPARE(shownNumbers(screen()), (QStringList{"RE-1005", "RE-1004", "RE-1003", "RE-1002", "RE-1001"}));
        f->tap(QStringLiteral("filter-canceled"));
        QCOMPARE(shownNumbers(screen()), QStringList{"RE-1004"});
        // Tapping the chosen chip keeps it.
        f->tap(QStringLiteral("filter-canceled"));
        QCOMPARE(screen()->selectedFilter(), OrderFilter::canceled);
        f->tap(QStringLiteral("filter-paid"));
        QCOMPARE(shownNumbers(screen()), (QStringList{"RE-1005", "RE-1004", "RE-1003", "RE-1002"}));
    }

    // The search waits for 400 ms of quiet; its clear button empties it at once.
    void theSearchWaitsForAPause()
    {
        openOrders(*f);
        waitForList();
        f->tap(QStringLiteral("filter-all"));
        type(QStringLiteral("Stu"));
        f->platform.clock().advance(399ms);
        QCOMPARE(shownNumbers(screen()).size(), 5);
        type(QStringLiteral("be"));  // a new key starts the wait again
        f->platform.clock().advance(399ms);
        QCOMPARE(shownNumbers(screen()).size(), 5);
        f->platform.clock().advance(1ms);
        QCOMPARE(screen()->searchQuery(), QStringLiteral("Stube"));
        QCOMPARE(shownNumbers(screen()), (QStringList{"RE-1005", "RE-1002", "RE-1001"}));
        f->harness().save(QStringLiteral("orders_search_light"));

        auto* field = f->find<MaterialTextField>(QStringLiteral("ordersSearch"));
        QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(field->width() - 26, field->height() / 2));
        QCOMPARE(field->text(), QString());
        QCOMPARE(screen()->searchQuery(), QString());
        QCOMPARE(shownNumbers(screen()).size(), 5);

        type(QStringLiteral("nichts"));
        f->platform.clock().advance(400ms);
        QVERIFY(f->shown(QStringLiteral("ordersEmpty")));
        QCOMPARE(labelText(QStringLiteral("ordersEmptyTitle")), QStringLiteral("Keine Rechnungen gefunden"));
    }

    // Wide: the products card and the summary card; the arrow goes back to
    // the list as it was.
    void aTappedInvoiceShowsItsDetail()
    {
        openOrders(*f);
        waitForList();
        tapCard(screen(), QStringLiteral("RE-1005"));
        QVERIFY(screen()->selectedOrder());
        OrderDetailView* detail = screen()->detailView();
        QVERIFY(detail->isVisible());
        QCOMPARE(detail->form(), OrderDetailView::Form::wide);
        QCOMPARE(labelText(QStringLiteral("orderDetailNumber")), QStringLiteral("RE-1005"));
        QCOMPARE(labelText(QStringLiteral("orderDetailTime")), QStringLiteral("14.03.2026 11:00"));
        QCOMPARE(detail->informationView()->value(QStringLiteral("Tisch")), QStringLiteral("Stube - T2"));
        QCOMPARE(detail->informationView()->value(QStringLiteral("Zahlungsmethode")), QStringLiteral("Bar"));
        QStringList sums;
        for (const DetailRowsView::Row& row : detail->sumsView()->rows())
            sums << row.label + QLatin1Char('=') + row.value;
        QCOMPARE(sums, (QStringList{"Zwischensumme=€22.87", "MwSt 10%=€1.50", "MwSt 20%=€1.63", "MwSt gesamt=€3.43",
                                    "Trinkgeld=€2.00", "Gesamt=€26.30"}));
        QCOMPARE(detail->linesView()->items().size(), size_t(2));
        for (const char* action : {"changePayment", "cancel", "restore", "reprint", "printA4", "shareReceipt"})
            QVERIFY2(f->shown(QStringLiteral("action-") + QLatin1String(action)), action);
        QVERIFY2(smallTouchTargets(screen()).isEmpty(), qPrintable(smallTouchTargets(screen()).join(", ")));
        f->harness().save(QStringLiteral("orders_detail_wide_light"));
        f->setDark(true);
        f->harness().save(QStringLiteral("orders_detail_wide_dark"));
        f->setDark(false);

        // A cancelled invoice offers only printing and sharing; no tip, no row.
        f->tap(QStringLiteral("orderDetailBack"));
        QVERIFY(!screen()->selectedOrder());
        QCOMPARE(shownNumbers(screen()), (QStringList{"RE-1005", "RE-1004", "RE-1003"}));
        tapCard(screen(), QStringLiteral("RE-1004"));
        QVERIFY(!f->shown(QStringLiteral("action-cancel")));
        QVERIFY(!f->shown(QStringLiteral("action-changePayment")));
        QVERIFY(!f->shown(QStringLiteral("action-restore")));
        QVERIFY(f->shown(QStringLiteral("action-reprint")));
        QCOMPARE(screen()->detailView()->sumsView()->value(QStringLiteral("Trinkgeld")), QString());
        QVERIFY(f->find<StatusBadge>(QStringLiteral("orderDetailStatus"))->text() == QStringLiteral("Storniert"));
        f->harness().save(QStringLiteral("orders_detail_canceled_light"));
    }

    // An invoice without lines shows "Keine Produkte"; tapping the selected
    // card again keeps it selected.
    void anInvoiceWithoutLines()
    {
        openOrders(*f);
        waitForList();
        f->tap(QStringLiteral("filter-all"));
        tapCard(screen(), QStringLiteral("RE-1002"));
        QVERIFY(f->shown(QStringLiteral("orderNoProducts")));
        f->tap(QStringLiteral("orderDetailBack"));
        tapCard(screen(), QStringLiteral("RE-1002"));
        tapCard(screen(), QStringLiteral("RE-1002"));
        QCOMPARE(screen()->selectedOrder()->invoiceNumber, QStringLiteral("1002"));
    }

    // Below 900 px the detail takes the whole screen and the app bar's back
    // clears the selection; from 900 px on the wide form.
    void narrowAndWide()
    {
        openOrders(*f, QSize(899, 800));
        waitForList();
        QVERIFY(screen()->isNarrow());
        QVERIFY2(smallTouchTargets(screen()).isEmpty(), qPrintable(smallTouchTargets(screen()).join(", ")));
        f->harness().save(QStringLiteral("orders_list_narrow_light"));
        tapCard(screen(), QStringLiteral("RE-1005"));
        QCOMPARE(screen()->detailView()->form(), OrderDetailView::Form::narrow);
        QVERIFY(screen()->detailView()->isVisible());
        QVERIFY(f->shown(QStringLiteral("orderActionsButton")));
        QVERIFY2(smallTouchTargets(screen()).isEmpty(), qPrintable(smallTouchTargets(screen()).join(", ")));
        f->harness().save(QStringLiteral("orders_detail_narrow_light"));
        f->setDark(true);
        f->harness().save(QStringLiteral("orders_detail_narrow_dark"));

        // The actions as a sheet.
        f->tap(QStringLiteral("orderActionsButton"));
        waitFor([this] { return f->app().findChild<QWidget*>(QStringLiteral("ordersActionsSheet")) != nullptr; },
                QStringLiteral("the actions sheet"));
        processEvents(400);
        f->harness().save(QStringLiteral("orders_actions_sheet_narrow_dark"));
        f->app().findChild<Overlay*>(QStringLiteral("ordersActionsSheet"))->done(Overlay::Rejected);
        f->setDark(false);

        f->tap(QStringLiteral("ordersBack"));
        QVERIFY(!screen()->selectedOrder());
        QCOMPARE(f->location(), QStringLiteral("/orders/wien"));

        f->app().resize(900, 800);
        waitFor([this] { return !screen()->isNarrow(); }, QStringLiteral("the wide form at 900 px"));
        tapCard(screen(), QStringLiteral("RE-1005"));
        QCOMPARE(screen()->detailView()->form(), OrderDetailView::Form::wide);
        // Wide, the app bar's back leaves the screen for the table map.
        f->tap(QStringLiteral("ordersBack"));
        f->waitForLocation(QStringLiteral("/map/wien"));
    }

    // One invoice the till cannot read fails the list, naming it; "Erneut
    // versuchen" loads again.
    void anUnreadableInvoice()
    {
        invoices[1]["total"] = "7,80";
        openOrders(*f);
        waitForShown(QStringLiteral("ordersError"));
        QCOMPARE(labelText(QStringLiteral("ordersErrorMessage")),
                 QStringLiteral("Fehler: Die Rechnung RE-1004 konnte nicht gelesen werden."));
        QVERIFY(f->logLines().join(QLatin1Char('\n')).contains(QStringLiteral("[OrdersScreen] ❌ Error loading orders")));
        f->harness().save(QStringLiteral("orders_error_light"));
        invoices[1]["total"] = 7.80;
        f->tap(QStringLiteral("ordersRetry"));
        waitForList(QStringLiteral("the list after the retry"));
        QCOMPARE(shownNumbers(screen()).size(), 3);
    }

    // An empty list shows its face, which a pull reloads; the refresh button does too.
    void anEmptyListCanBePulled()
    {
        invoices = Json::array();
        openOrders(*f);
        waitForShown(QStringLiteral("ordersEmpty"));
        f->harness().save(QStringLiteral("orders_empty_light"));
        invoices = sampleInvoices();
        QWidget* empty = f->find(QStringLiteral("ordersEmpty"));
        QTest::mousePress(empty, Qt::LeftButton, {}, QPoint(empty->width() / 2, 40));
        QTest::mouseMove(empty, QPoint(empty->width() / 2, 140));
        QTest::mouseRelease(empty, Qt::LeftButton, {}, QPoint(empty->width() / 2, 140));
        waitForList(QStringLiteral("the list after the pull"));
        QCOMPARE(f->backend.requestsTo(QStringLiteral("/api/pos/orders/wien")).size(), size_t(2));

        // Pulling the list itself at its top reloads it as well, and so does the button.
        OrderListView* list = screen()->listView();
        QTest::mousePress(list->viewport(), Qt::LeftButton, {}, QPoint(100, 20));
        QTest::mouseMove(list->viewport(), QPoint(100, 60));
        QTest::mouseMove(list->viewport(), QPoint(100, 120));
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, QPoint(100, 120));
        waitFor([this] { return f->backend.requestsTo(QStringLiteral("/api/pos/orders/wien")).size() == 3; },
                QStringLiteral("the reload of the pulled list"));
        QVERIFY(!screen()->selectedOrder());  // a pull is no tap
        f->tap(QStringLiteral("ordersRefresh"));
        waitFor([this] { return f->backend.requestsTo(QStringLiteral("/api/pos/orders/wien")).size() == 4; },
                QStringLiteral("the reload of the refresh button"));
    }

    // The screen goes while its list is on its way; nothing of it is left behind.
    void theScreenGoesWhileItsListLoads()
    {
        f->backend.route("GET", "/api/pos/orders/wien", [this](const Request&) {
            Response r = Response::json(Json{{"orders", invoices}});
            r.delayMs = 300;
            return r;
        });
        openOrders(*f);
        waitFor([this] { return f->backend.requestsTo(QStringLiteral("/api/pos/orders/wien")).size() == 1; },
                QStringLiteral("the list request"));
        delete f->page();
        processEvents(500);
    }

private:
    void waitForShown(const QString& name) { f->waitForShown(name); }
};

VPOS_TEST_MAIN(OrdersScreenTest)
#include "test_orders_screen.moc"
