// The orders screen against the demo back end, as `./dev run` shows it: the
// invoice history of the last days with the one paid a minute ago on top, a
// table paid at the checkout whose receipt printed again is the first print
// line for line, and cancel, change of payment and restore carried through
// by the back end (a restored invoice opens its table again).
#include "core/config/api_config.h"
#include "core/providers/app_runs_provider.h"
#include "core/providers/map_provider.h"
#include "core/services/printing/printer_transport.h"
#include "features/orders/data/orders_providers.h"
#include "features/orders/presentation/order_dialogs.h"
#include "shared/widgets/material_button.h"
#include "shared/widgets/overlay_dialog.h"

#include "escpos_decoder.h"
#include "fake_printer.h"
#include "orders_ui_bed.h"
#include "ui/demo_till.h"

#include <QComboBox>
#include <QtTest>
#include "test_main.h"

using namespace vpos;
using namespace vpos::test;
using namespace std::chrono_literals;

// Each test drives a whole till against a demo back end and a fake network printer, all built new
// in init() and taken down in cleanup(). The tests act through taps and dialog clicks, then
// compare three places: the orders on the screen, the invoices held by the back end and the jobs
// the printer received. Work carries on after a tap, so the helpers wait for a condition before
// anything is read. All times come from the platform's clock, which the back end shares.
class OrdersDemoTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TestPlatform> m_platform;
    std::unique_ptr<FakeNetworkPrinter> m_printer;
    // Asks m_platform for the time through options.now, so it must not outlive the platform.
    std::unique_ptr<demo::DemoBackend> m_demo;
    std::unique_ptr<DemoTill> m_till;

    // Null while the till shows another page; openOrdersOfWien() relies on that to keep waiting.
    OrdersScreen* screen() const { return qobject_cast<OrdersScreen*>(m_till->page()); }
    void openOrdersOfWien()
    {
        m_till->router()->go(routes::orders(QStringLiteral("wien")));
        m_till->waitForLocation(QStringLiteral("/orders/wien"));
        // The location can change before the invoices have arrived, so an empty list counts as not
        // ready.
        waitFor([this] { return screen() && !screen()->shownOrders().empty(); }, QStringLiteral("the invoices"), DemoTill::kWaitMs);
    }
    void waitForRuns()
    {
        waitFor([this] { return m_till->container().read(appRunsProvider)->running() == 0; }, QStringLiteral("the runs"),
                DemoTill::kWaitMs);
    }
    // Presses the confirm button of the topmost dialog and returns once no run is left, so callers
    // can read the back end's invoices straight after it.
    void confirmDialog()
    {
        waitFor([this] { return OverlayDialog::topmost(&m_till->app()) != nullptr; }, QStringLiteral("a dialog"));
        QTest::mouseClick(OverlayDialog::topmost(&m_till->app())->findChild<QAbstractButton*>(QStringLiteral("dialogConfirm")),
                          Qt::LeftButton);
        waitForRuns();
    }
    // Looks an invoice up by prefix and number joined, the form the screen shows. The reference
    // points into the back end's own list, so callers fetch it anew for each check instead of
    // keeping it. An unknown number ends the test program, as there is nothing to refer to.
    const Json& invoiceOf(const QString& fullNumber) const
    {
        for (const Json& invoice : m_demo->data().invoices)
            if (QString::fromStdString(invoice.value("invoicePrefix", "") + invoice.value("invoiceNumber", "")) == fullNumber)
                return invoice;
        qFatal("no invoice %s", qPrintable(fullNumber));
    }

private Q_SLOTS:
    void init()
    {
        // This state is static and would otherwise carry over from the test before.
        printing::PrinterAvailability::clear();
        m_platform = std::make_unique<TestPlatform>();
        m_printer = std::make_unique<FakeNetworkPrinter>();
        demo::DemoOptions options;
        // The printer has to exist by now, since its port goes into the options.
        options.printerPort = m_printer->port();
        options.seedInvoiceHistory = true;
        // The seeded history and the age check in theHistoryOfTheLastDays() have to count from the
        // same clock.
        options.now = [this] { return m_platform->clock().now(); };
        m_demo = startDemoBackend(*m_platform, options);
        m_till = std::make_unique<DemoTill>();
        m_till->signIn(QStringLiteral("/branch/wien"), QStringLiteral("/staff/1001"));
    }
    void cleanup()
    {
        // Reverse order of init(): the till goes before the back end it talks to, and the platform
        // last because the back end reads its clock.
        m_till.reset();
        m_demo.reset();
        m_printer.reset();
        m_platform.reset();
        ApiConfig::setConfiguredAddress(std::nullopt);
    }

    // The newest invoice on top, paid a minute ago; today's and, under
    // "Alle", the days before with cancelled ones among them.
    void theHistoryOfTheLastDays()
    {
        openOrdersOfWien();
        const std::vector<const Order*> today = screen()->shownOrders();
        QVERIFY(today.size() >= 4);
        // Positive when the invoice lies in the past: one paid 90 seconds before the clock's time
        // gives 90. An invoice dated ahead of the clock gives a negative age and fails the range
        // below.
        const qint64 age = QDateTime::fromString(today.front()->createdAt, Qt::ISODateWithMs).secsTo(m_platform->clock().now());
        QVERIFY2(age >= 60 && age < 600, qPrintable(QString::number(age)));
        m_till->tap(QStringLiteral("filter-all"));
        const std::vector<const Order*> all = screen()->shownOrders();
        QVERIFY(all.size() > today.size());
        QVERIFY(std::any_of(all.begin(), all.end(), [](const Order* o) { return o->isCanceled; }));
        // Compares each invoice with the one above it; equal times are allowed.
        for (size_t i = 1; i < all.size(); ++i)
            QVERIFY(all[i - 1]->createdAt >= all[i]->createdAt);
        m_till->harness().save(QStringLiteral("orders_demo_all_light"));
    }

    // A table paid at the checkout, then its receipt printed again from the
    // orders screen: the same receipt, line for line, logo and all.
    void aReprintIsTheFirstPrint()
    {
        m_till->openWienCheckout(*m_platform, QStringLiteral("wien-t2"), [&] {
            return m_till->shown(QStringLiteral("paymentChip-/payment/bar")) != nullptr;
        }, QStringLiteral("the bill of table 2"));
        m_till->tap(QStringLiteral("paymentChip-/payment/bar"));
        m_till->tap(QStringLiteral("payPrint"));
        // Timers on the platform's clock move on only as it is advanced, here by 150 ms per poll
        // while one is pending, until the till is back on the map.
        waitFor([&] {
            if (m_platform->clock().activeTimerCount() > 0)
                m_platform->clock().advance(150ms);
            return m_till->router()->location() == QLatin1String("/map/wien");
        }, QStringLiteral("the map again"), DemoTill::kWaitMs);
        waitFor([&] { return !m_till->container().read(mapDataProvider(QStringLiteral("wien"))).isLoading(); },
                QStringLiteral("the map's data"), DemoTill::kWaitMs);
        // The invoice just paid is the last in the back end's list. The number is taken without
        // its prefix, which is how the receipt prints it.
        const QString number = QString::fromStdString(m_demo->data().invoices.back().value("invoiceNumber", ""));
        // The printer takes the table map's QR-order tickets as well: the receipts are the jobs with the number.
        const auto receipts = [&] {
            // Rebuilt from all jobs on each call and kept in their order, so index 0 is the first
            // print and index 1 the reprint.
            std::vector<QByteArray> found;
            for (const QByteArray& job : m_printer->jobs())
                if (decodeEscPos(job).texts().contains(QStringLiteral("Beleg Nr.: ") + number))
                    found.push_back(job);
            return found;
        };
        // The first print must be in before the reprint is asked for, or the two could not be told
        // apart.
        waitFor([&] { return receipts().size() == 1; }, QStringLiteral("the first print"), DemoTill::kWaitMs);

        openOrdersOfWien();
        const QString paid = QStringLiteral("RE-") + number;
        QCOMPARE(screen()->shownOrders().front()->fullInvoiceNumber(), paid);
        tapCard(screen(), paid);
        m_till->tap(QStringLiteral("action-reprint"));
        waitForRuns();
        waitFor([&] { return receipts().size() == 2; }, QStringLiteral("the reprint"), DemoTill::kWaitMs);
        const QByteArray first = receipts()[0];
        const QByteArray again = receipts()[1];

        const PrintedDocument original = decodeEscPos(first);
        const PrintedDocument copy = decodeEscPos(again);
        QVERIFY2(copy.errors.isEmpty(), qPrintable(copy.errors.join(", ")));
        // From readable to strict: texts, outline and logo come first so that a failure shows what
        // differs, and the byte comparison at the end covers whatever decoding leaves out.
        QCOMPARE(copy.texts(), original.texts());
        QCOMPARE(copy.outline(), original.outline());
        QCOMPARE(copy.rasters.size(), size_t(1));  // the logo
        QCOMPARE(copy.rasters[0].data, original.rasters[0].data);
        QCOMPARE(again, first);
    }

    // Cancel, change of payment and restore on the demo's own invoices.
    void theActionsAreCarriedThrough()
    {
        openOrdersOfWien();
        m_till->tap(QStringLiteral("filter-all"));
        const std::vector<const Order*> shown = screen()->shownOrders();
        // Gives the number of the uncancelled invoice after `skip` others. Cancelled ones don't
        // use up the count, because && stops before skip--: with a cancelled invoice, then A and
        // B, firstOpen(1) passes A and returns B. Empty if there are too few.
        const auto firstOpen = [&](int skip) {
            for (const Order* o : shown)
                if (!o->isCanceled && skip-- == 0)
                    return o->fullInvoiceNumber();
            return QString();
        };
        // All three are picked before the first action, as numbers rather than pointers, so later
        // changes to the list can't shift the choice.
        const QString toCancel = firstOpen(0);
        const QString toChange = firstOpen(1);
        const QString toRestore = firstOpen(2);

        tapCard(screen(), toCancel);
        m_till->tap(QStringLiteral("action-cancel"));
        QTest::mouseClick(qobject_cast<CancelOrderDialog*>(OverlayDialog::topmost(&m_till->app()))->presetButton(2), Qt::LeftButton);
        confirmDialog();
        QCOMPARE(invoiceOf(toCancel).value("isCanceled", false), true);
        QCOMPARE(invoiceOf(toCancel).value("cancelReason", ""), std::string("Küchenfehler"));
        // The back end is already done; the screen's list may follow later. An invoice missing
        // from the list also keeps the wait going.
        waitFor([&] {
            for (const Order* o : screen()->shownOrders())
                if (o->fullInvoiceNumber() == toCancel)
                    return o->isCanceled;
            return false;
        }, QStringLiteral("the cancelled invoice in the list"), DemoTill::kWaitMs);

        tapCard(screen(), toChange);
        m_till->tap(QStringLiteral("action-changePayment"));  // loads the methods
        waitFor([this] { return m_till->container().read(orderPaymentMethodsProvider).hasValue(); }, QStringLiteral("the methods"),
                DemoTill::kWaitMs);
        // Tapped again now that the methods are there, so the dialog has them to choose from.
        m_till->tap(QStringLiteral("action-changePayment"));
        auto* change = qobject_cast<ChangePaymentDialog*>(OverlayDialog::topmost(&m_till->app()));
        QVERIFY(change);
        // Found by the entry's data, not its label; without a match the index would be -1 and
        // nothing selected.
        change->methods()->setCurrentIndex(change->methods()->findData(QStringLiteral("Kreditkarte")));
        confirmDialog();
        QCOMPARE(invoiceOf(toChange).value("paymentMethod", ""), std::string("Kreditkarte"));
        waitFor([this] { return screen()->selectedOrder() && screen()->selectedOrder()->paymentMethod == QLatin1String("Kreditkarte"); },
                QStringLiteral("the new method in the detail"), DemoTill::kWaitMs);
        m_till->tap(QStringLiteral("orderDetailBack"));

        tapCard(screen(), toRestore);
        // Seat and line count are noted before the restore, while the invoice is still the
        // selected one.
        const QString seatId = screen()->selectedOrder()->seatId;
        const size_t restoredLines = screen()->selectedOrder()->items.size();
        // Counts the lines of all carts at the seat: carts of 2 and 3 lines give 5. No value while
        // the map is loading, which keeps "not known yet" apart from a table with 0 lines.
        const auto linesAtTheTable = [&]() -> std::optional<size_t> {
            const auto map = m_till->container().read(mapDataProvider(QStringLiteral("wien")));
            if (!map.valueOrNull() || map.isLoading())
                return std::nullopt;
            size_t lines = 0;
            for (const Cart& cart : map.valueOrNull()->carts)
                if (cart.seatId == seatId)
                    lines += cart.items.size();
            return lines;
        };
        waitFor([&] { return linesAtTheTable().has_value(); }, QStringLiteral("the map's data"), DemoTill::kWaitMs);
        // The seat may already hold lines, so the restore is measured as an increase: 2 before and
        // 3 restored must give 5. During a reload the count has no value and equals no number, so
        // that wait goes on.
        const size_t before = *linesAtTheTable();
        m_till->tap(QStringLiteral("action-restore"));
        confirmDialog();
        // A restored invoice counts as cancelled itself; its lines go back to the table.
        QCOMPARE(invoiceOf(toRestore).value("isCanceled", false), true);
        // The table is open again on the map, with the invoice's lines.
        waitFor([&] { return linesAtTheTable() == before + restoredLines; }, QStringLiteral("the restored table on the map"),
                DemoTill::kWaitMs);
        m_till->router()->go(routes::map(QStringLiteral("wien")));
        m_till->waitForLocation(QStringLiteral("/map/wien"));
    }
};

VPOS_TEST_MAIN(OrdersDemoTest)
#include "test_orders_demo.moc"
