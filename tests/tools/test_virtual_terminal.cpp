/*
 * Runs card sales through the till's ZVT service against a virtual terminal, first as an object in
 * this process, then as the separate program. The service learns the terminal's port from a
 * settings route in the fake back end, connects, and turns what the terminal does into a payment
 * result with card slips. Tests steer it by changing the port behind that route. A test that moves
 * on to another terminal reloads the settings before the next sale.
 */
#include "core/services/payment/zvt/zvt_terminal_service.h"
#include "core/services/printing/printer_transport.h"

#include "backend_fixture.h"
#include "escpos_decoder.h"
#include "fake_backend.h"
#include "fake_printer.h"
#include "task_probe.h"
#include "virtual_card_terminal.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <QtTest>
#include "test_main.h"

using namespace vpos;
using namespace std::chrono_literals;
using test::awaitTask;
using test::startTask;

namespace {

// The amount is in euros: 12.5 here becomes 1250 cents on the slip and "12,50" in print. The order
// id is the same for every sale.
PaymentRequest request(double amount)
{
    PaymentRequest r;
    r.amount = amount;
    r.orderId = QStringLiteral("order-1");
    r.title = QStringLiteral("Bestellung Tisch 4");
    return r;
}

}  // namespace

class VirtualTerminalTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::BackendFixture> m_fx;
    // Shared with the settings route, which reads it on each request. A new port thus shows in the
    // next answer without registering the route again, and the number lives as long as the route
    // does.
    std::shared_ptr<int> m_terminalPort;
    std::shared_ptr<ZvtTerminalService> m_service;

    // The till's terminal settings point at `port`.
    void useTerminalAt(int port) { *m_terminalPort = port; }

private Q_SLOTS:
    void init()
    {
        m_fx = std::make_unique<test::BackendFixture>();
        // Port 0 stands until a test names its terminal, which has to happen before the sale.
        m_terminalPort = std::make_shared<int>(0);
        m_fx->backend.route("GET", "/api/zvt/settings", [port = m_terminalPort](const test::Request&) {
            return test::Response::text(QStringLiteral(R"({"isActive":true,"host":"127.0.0.1","port":%1})").arg(*port).toUtf8(),
                                        200, "application/json");
        });
        // Made new for each test, so settings loaded from one test's terminal do not carry over
        // into the next.
        m_service = std::make_shared<ZvtTerminalService>(std::make_shared<ApiClient>());
        printing::PrinterAvailability::clear();
    }
    void cleanup()
    {
        // The service goes before the fixture whose back end it talks to.
        m_service.reset();
        m_fx.reset();
    }

    void approvesWithCountingReceiptsAndSlipsForTheTill()
    {
        VirtualCardTerminal terminal;
        QStringList said;
        connect(&terminal, &VirtualCardTerminal::said, this, [&](const QString& line) { said << line; });
        QVERIFY(terminal.listen());
        useTerminalAt(terminal.port());
        test::FakeNetworkPrinter printer;
        // With a slip printer set, the till registers as the one that prints the receipts. The
        // declining test sets none, and there tillPrints() is false. Address and port are captured
        // by value, so the stored function does not depend on the local printer object.
        m_service->setCardSlipPrinter([address = printer.address(), port = int(printer.port())]()
                                          -> QCoro::Task<std::optional<PrinterService>> {
            co_return PrinterService(address, port);
        });

        const PaymentTerminalResult first = awaitTask(m_service->startSale(request(12.5)));
        QVERIFY(first.isSuccess());
        QVERIFY(terminal.tillPrints());
        QCOMPARE(first.cardSlips().size(), 2);
        QCOMPARE(first.cardSlips()[0], VirtualCardTerminal::slipLines(QStringLiteral("Händlerbeleg"), 1250, 1, true));
        QCOMPARE(first.cardSlips()[1][1], QStringLiteral("Kundenbeleg"));
        // The print job is waited for rather than expected to be there as soon as the sale
        // returns.
        QVERIFY(printer.waitForJobs(1));
        QVERIFY(test::decodeEscPos(printer.lastJob()).texts().contains(QStringLiteral("Betrag EUR 12,50")));

        QVERIFY(awaitTask(m_service->startSale(request(3.2))).isSuccess());
        // Registration shows once for two sales, while the receipt number goes on from 0001 to
        // 0002.
        QCOMPARE(said, (QStringList{"Kasse angemeldet (die Kasse druckt die Belege)",
                                    "Zahlung über 12,50 EUR genehmigt (Beleg 0001)",
                                    "Zahlung über 3,20 EUR genehmigt (Beleg 0002)"}));
    }

    // One service meets three terminals in turn, each on its own port.
    void declinesOrKeepsThePaymentWaiting()
    {
        VirtualCardTerminal declining(VirtualCardTerminal::Mode::decline);
        QVERIFY(declining.listen());
        useTerminalAt(declining.port());
        const PaymentTerminalResult declined = awaitTask(m_service->startSale(request(5)));
        QCOMPARE(declined.status(), PaymentTerminalStatus::failed);
        QCOMPARE(declined.message(), QStringLiteral("Zahlung vom Terminal abgelehnt (Ergebniscode 05)"));
        QVERIFY(!declining.tillPrints());   // no receipt printer: the terminal prints
        QVERIFY(declined.cardSlips().isEmpty());

        VirtualCardTerminal waiting(VirtualCardTerminal::Mode::timeout);
        QStringList said;
        connect(&waiting, &VirtualCardTerminal::said, this, [&](const QString& line) { said << line; });
        QVERIFY(waiting.listen());
        useTerminalAt(waiting.port());
        // The service last worked with the declining terminal's port; the reload makes it take up
        // the new one before the sale starts.
        awaitTask(m_service->loadSettingsSnapshot(true));
        // Started without waiting, because this sale ends only when the clock is moved below;
        // awaiting it here would block the test.
        auto sale = startTask(m_service->startSale(request(5)));
        // The clock may move only once the terminal has spoken twice, so that the sale is under
        // way there when its time runs out.
        QTRY_VERIFY(said.size() == 2);
        // Ninety seconds pass on the test clock alone, without a real wait.
        m_fx->platform.clock().advance(90s);
        QTRY_VERIFY(sale->done);
        QCOMPARE(sale->value->message(), QStringLiteral("Keine Antwort vom ZVT Terminal erhalten"));
        // the till's abort breaks the payment off on the terminal
        QTRY_COMPARE(said.last(), QStringLiteral("Zahlung auf Wunsch der Kasse abgebrochen"));
        // The service follows the sale on after handing out the timeout result. This log line
        // marks the end of that, and waiting for it keeps it apart from the next sale.
        QTRY_VERIFY(m_fx->logged(QStringLiteral("[ZvtTerminal] The sale that timed out ended on the terminal: Zahlung am Terminal abgebrochen")));

        // Approved, then the connection drops before the completion: the
        // approval stands.
        VirtualCardTerminal dropping(VirtualCardTerminal::Mode::dropAfterApproval);
        QVERIFY(dropping.listen());
        useTerminalAt(dropping.port());
        awaitTask(m_service->loadSettingsSnapshot(true));
        QVERIFY(awaitTask(m_service->startSale(request(5))).isSuccess());
    }

    void theProgramTakesAPayment()
    {
        const quint16 port = test::freePort();
        QProcess program;
        program.start(VASKORINE_VIRTUAL_TERMINAL_EXE, {"--port", QString::number(port)});
        QByteArray output;
        // Output is gathered across calls, so a text that came early or in pieces is still found.
        // What has arrived is searched before the process state is looked at, so the last words of
        // a program that has ended count too.
        const auto waitFor = [&](const QByteArray& text) {
            QElapsedTimer timer;
            timer.start();
            while (!(output += program.readAllStandardOutput()).contains(text)) {
                if (timer.elapsed() > 20000 || program.state() == QProcess::NotRunning)
                    return false;
                program.waitForReadyRead(100);
            }
            return true;
        };
        // The program must be listening before the sale tries to connect.
        QVERIFY2(waitFor("läuft auf 127.0.0.1:" + QByteArray::number(port)), output.constData());
        useTerminalAt(port);
        QVERIFY(awaitTask(m_service->startSale(request(7.9))).isSuccess());
        QVERIFY2(waitFor("Zahlung über 7,90 EUR genehmigt (Beleg 0001)"), output.constData());
        program.terminate();
        // Waits for the end, so that the process object is not destroyed while its program still
        // runs.
        QVERIFY(program.waitForFinished(10000));

        QProcess wrong;
        wrong.start(VASKORINE_VIRTUAL_TERMINAL_EXE, {"--decline", "--timeout"});
        // The two modes contradict each other, so the program has to end by itself, with exit code
        // 2 and the reason on standard error.
        QVERIFY(wrong.waitForFinished(20000));
        QCOMPARE(wrong.exitCode(), 2);
        QVERIFY(wrong.readAllStandardError().contains("schließen einander aus"));
    }
};

VPOS_TEST_MAIN(VirtualTerminalTest)
#include "test_virtual_terminal.moc"
