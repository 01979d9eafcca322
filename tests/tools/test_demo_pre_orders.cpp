// The demo back end's pre-orders fall due and the till's pre-order printer
// prints them by itself: "Mittagsmenü Huber" at the first poll, "Reservierung
// Leitner" five minutes after the start, each once, on the demo's printer.
#include "demo_backend.h"

#include "core/config/api_config.h"
#include "core/network/api_client.h"
#include "core/network/plain_http.h"
#include "core/services/pre_order_auto_print_controller.h"
#include "core/services/printing/printer_transport.h"
#include "core/state/provider.h"

#include "await.h"
#include "escpos_decoder.h"
#include "fake_backend.h"
#include "fake_printer.h"
#include "test_platform.h"

#include <QRegularExpression>
#include <QtTest>
#include "test_main.h"

using namespace vpos;
using namespace vpos::test;
using namespace std::chrono_literals;

// Runs the real auto-print controller against an in-process demo back end and a fake network
// printer, with one test clock driving them. In the first test the clock is moved by hand, the
// controller polls over HTTP, and the tickets are read back by decoding the bytes the printer
// received. The second test leaves the controller out and calls the due list and the mark-printed
// request directly. Both start from a fresh back end, printer and platform, so pre-orders reported
// in one are due again in the other.
class DemoPreOrderTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestPlatform> m_platform;
    std::unique_ptr<FakeNetworkPrinter> m_printer;
    std::unique_ptr<demo::DemoBackend> m_demo;

    PlainResponse get(const QString& path)
    {
        return await(PlainHttp::get(QUrl(m_demo->baseUrl() + path), ApiClient::authHeaders(), 10000ms));
    }
    PlainResponse post(const QString& path, const QByteArray& body)
    {
        return await(PlainHttp::send("POST", QUrl(m_demo->baseUrl() + path), ApiClient::authHeaders(), body, 10000ms));
    }

    // Receipt numbers and the first item line of every ticket printed so far.
    QStringList printed() const
    {
        // Jobs accumulate over the whole test, so expected lists name earlier tickets too. A
        // ticket with neither a receipt number nor an item line adds an empty string, which makes
        // the comparison fail instead of hiding the job.
        QStringList out;
        for (const QByteArray& job : m_printer->jobs()) {
            const PrintedDocument doc = decodeEscPos(job);
            if (const auto number = doc.lineStartingWith(QStringLiteral("Beleg Nr.: ")))
                out << number->text;
            else
                out << doc.texts().filter(QRegularExpression(QStringLiteral("^\\d+x "))).value(0);
        }
        // Sorted so that the order in which tickets reach the printer does not matter; digits sort
        // before "Beleg".
        out.sort();
        return out;
    }

private Q_SLOTS:
    void init()
    {
        m_platform = std::make_unique<TestPlatform>();
        // This state is static and would otherwise carry over from one test to the next.
        printing::PrinterAvailability::clear();
        m_printer = std::make_unique<FakeNetworkPrinter>();
        demo::DemoOptions options;
        options.printerHost = m_printer->address();
        options.printerPort = m_printer->port();
        // Read anew at each call, so advancing the test clock also moves what the back end
        // considers due.
        options.now = [] { return platform::clock().now(); };
        m_demo = std::make_unique<demo::DemoBackend>(testAccessToken().toLatin1(), options);
        QVERIFY(m_demo->listen());
        ApiConfig::setConfiguredAddress(m_demo->baseUrl());
    }
    void cleanup()
    {
        // The back end goes before the platform because its clock callback reads the platform's
        // clock.
        m_demo.reset();
        m_printer.reset();
        m_platform.reset();
        ApiConfig::setConfiguredAddress(std::nullopt);
    }

    void duePreOrdersPrintByThemselves()
    {
        state::ProviderContainer container;
        auto controller = std::make_shared<PreOrderAutoPrintController>(container, QStringLiteral("wien"));
        controller->start();
        // Moves the test clock, then waits in real time, up to 8 s, for the work this set off to
        // finish before the next step.
        auto settle = [&](std::chrono::milliseconds by) {
            m_platform->clock().advance(by);
            QTRY_VERIFY_WITH_TIMEOUT(!controller->isBusy(), 8000);
        };

        settle(5s);   // the first poll: the lunch menu due in ten minutes
        QCOMPARE(printed(), (QStringList{"2x Frittatensuppe", "Beleg Nr.: V-5006"}));
        // The kitchen ticket is the one without a receipt number; its table and staff lines carry
        // the customer and the due time.
        for (const QByteArray& job : m_printer->jobs()) {
            const PrintedDocument doc = decodeEscPos(job);
            if (!doc.lineStartingWith(QStringLiteral("Beleg Nr.: ")))
                QCOMPARE(doc.texts().mid(0, 2), (QStringList{"Tisch: Kunde 1001", "Mitarbeiter: Für 12:10"}));
        }

        settle(25s);   // 30 s
        for (int i = 0; i < 8; ++i)   // up to 270 s: reported, and nothing else due yet
            settle(30s);
        // Still the two jobs of the first poll: 5 + 25 + 8 × 30 = 270 s went by without a reprint.
        QCOMPARE(m_printer->jobs().size(), size_t(2));

        settle(30s);   // 300 s: half an hour before the reservation
        QCOMPARE(printed(), (QStringList{"2x Frittatensuppe", "2x Wiener Schnitzel vom Kalb", "Beleg Nr.: V-5001",
                                         "Beleg Nr.: V-5006"}));

        // Both pre-orders lie within the lead time now, so an empty list shows that the controller
        // reported them.
        const json::Value due = get(QStringLiteral("/api/pos/pre-orders/due?branchId=/branch/wien")).json();
        QCOMPARE(due["items"].size(), size_t(0));
        controller->dispose();
    }

    // What the demo answers: the receipt head, slots by station with the
    // branch's printer ids, and reports that take a slot off the list.
    void theDueListAndItsReports()
    {
        const json::Value due = get(QStringLiteral("/api/pos/pre-orders/due?branchId=/branch/wien")).json();
        QCOMPARE(due["leadMinutes"].toInt(), 30);
        QCOMPARE(due["branch"]["name"].toString(), QStringLiteral("Goldener Hirsch – Wien"));
        // The clock has not moved, so the reservation is still outside the 30 minutes.
        QCOMPARE(due["items"].size(), size_t(1));
        const json::Value lunch = due["items"].at(0);
        QCOMPARE(lunch["preOrder"]["id"].toString(), QStringLiteral("/pre-order/5006"));
        QCOMPARE(lunch["slots"].size(), size_t(1));
        QCOMPARE(lunch["slots"].at(0)["slot"].toString(), QStringLiteral("kitchen"));
        QCOMPARE(lunch["slots"].at(0)["printerId"].toString(), QStringLiteral("/printer/wien-kueche"));

        // The refused reports come first and must leave the kitchen slot due; the accepted one
        // takes the pre-order's single slot, and with it the whole entry, off the list.
        QCOMPARE(post("/api/pos/pre-orders/5006/mark-printed", R"({"slot": "drinks", "printerId": "x"})").statusCode, 400);
        QCOMPARE(post("/api/pos/pre-orders/9999/mark-printed", R"({"slot": "bar", "printerId": "x"})").statusCode, 404);
        QCOMPARE(post("/api/pos/pre-orders/5006/mark-printed", R"({"slot": "kitchen", "printerId": "local:auto-print"})").statusCode,
                 200);
        QCOMPARE(get(QStringLiteral("/api/pos/pre-orders/due?branchId=wien")).json()["items"].size(), size_t(0));
        // An unknown branch is an error, not an empty list; the short key above and the full path
        // both find Wien.
        QCOMPARE(get(QStringLiteral("/api/pos/pre-orders/due?branchId=/branch/nirgendwo")).statusCode, 404);
    }
};

VPOS_TEST_MAIN(DemoPreOrderTest)
#include "test_demo_pre_orders.moc"
