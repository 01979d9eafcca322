/*
 * Runs the ZVT terminal service against a scripted terminal and a scripted HTTP back end, and
 * compares the bytes sent, the results, the log lines and the late-approval signals. A sale first
 * reads the settings from the back end, then connects and registers with the terminal, then sends
 * the authorisation; each test alters one of these steps. The till's time-outs run on the
 * platform's test clock, which a test advances by hand, while the fake terminal's pauses elapse in
 * real time. Tests that depend on a time-out therefore wait until the fake has played its script
 * before they move the clock.
 */
#include "core/config/api_config.h"
#include "core/platform/zvt_password.h"
#include "core/services/payment/zvt/zvt_terminal_service.h"
#include "core/services/printing/printer_transport.h"
#include "core/utils/log.h"

#include "escpos_decoder.h"
#include "fake_backend.h"
#include "fake_printer.h"
#include "fake_zvt_terminal.h"
#include "task_probe.h"
#include "test_platform.h"

#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <limits>
#include "test_main.h"

using namespace vpos;
using namespace vpos::zvt;
using namespace std::chrono_literals;
using test::awaitTask;
using test::FakeZvtTerminal;
using test::startTask;

namespace {

QByteArray hex(const char* text) { return QByteArray::fromHex(text); }

// What the fake back end answers to the settings request.
struct SettingsAnswer {
    int status = 200;
    QByteArray body;  // JSON text; empty for no body
    bool drop = false;  // close the connection without an answer
};

// The port is a parameter because the fake terminal's port is known only once it listens. `extra`
// is pasted in as raw JSON members: the default supplies a password, and an empty string leaves
// out both the password and the comma before it, so the text stays valid JSON. It is filled in by
// the last arg() call, so a percent sign inside it is not taken for a placeholder.
QByteArray settingsJson(int port, const char* extra = R"("password":"123456")", bool active = true)
{
    return QStringLiteral(R"({"isActive":%1,"vendor":"generic","host":"127.0.0.1","port":%2,"currency":"EUR","mode":"production"%3})")
        .arg(active ? QStringLiteral("true") : QStringLiteral("false"))
        .arg(port)
        .arg(*extra ? QStringLiteral(",") + QString::fromUtf8(extra) : QString())
        .toUtf8();
}

// Everything but the amount is fixed. The late-approval test relies on the order id set here, so
// changing it means changing that test too.
PaymentRequest request(double amount)
{
    PaymentRequest r;
    r.amount = amount;
    r.orderId = QStringLiteral("order-1");
    r.title = QStringLiteral("Bestellung Tisch 4");
    r.items = {{2}, {1}};
    return r;
}

ZvtTransactionResult transaction(std::optional<ZvtFrame> final, QList<ZvtFrame> messages = {})
{
    return ZvtTransactionResult{std::move(final), std::move(messages)};
}

// Dereferences the decoded frame without a check, so the step must hold the bytes of one complete
// frame. Steps such as a pause or a closed connection do not qualify.
ZvtFrame frameOf(const FakeZvtTerminal::Step& step) { return *ZvtFrame::tryDecode(step.bytes); }

}  // namespace

namespace vpos {
// Qt Test finds these overloads by argument-dependent lookup when QCOMPARE fails, so they have to
// stand in the namespace of the enums. It releases the returned text with delete[], which is why
// the text is copied with qstrdup and not returned as a literal.
char* toString(PaymentTerminalStatus status) { return qstrdup(qPrintable(toText(status))); }
char* toString(ZvtSettingsStatus status)
{
    // Indexed by the enumerator's value, so the names must follow the order of the enum. An
    // enumerator added to ZvtSettingsStatus needs its name added at the same position, or the
    // lookup reads the wrong entry or runs past the end.
    static const char* const names[] = {"unreachable", "notConfigured", "inactive", "active"};
    return qstrdup(names[int(status)]);
}
}  // namespace vpos

// Qt Test calls the private slots as tests, with init() before and cleanup() after every one, and
// again for each row of a data-driven test. The fixture is therefore new for each row, and nothing
// registered, cached or logged in one row reaches the next. A slot whose name ends in _data only
// fills the table for the slot of the same name.
class ZvtTerminalServiceTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestPlatform> m_platform;
    std::unique_ptr<FakeZvtTerminal> m_terminal;
    std::unique_ptr<test::FakeBackend> m_backend;
    // Shared with the route handler installed in init(), which reads it at the time of each
    // request. Assigning to its fields is enough to change the next answer.
    std::shared_ptr<SettingsAnswer> m_settings;
    std::shared_ptr<ApiClient> m_client;
    std::shared_ptr<ZvtTerminalService> m_service;

    // "/api/zvt/settings" with its query, for every settings request so far.
    QStringList settingsRequests() const
    {
        QStringList out;
        for (const test::Request& r : m_backend->requestsTo(QStringLiteral("/api/zvt/settings"))) {
            const QString query = r.query.toString(QUrl::FullyDecoded);
            out << r.path + (query.isEmpty() ? QString() : QStringLiteral("?") + query);
        }
        return out;
    }
    // Filled by the log sink from init(). Several tests look at its last entry or count equal
    // lines, so the order and any repetitions matter.
    QStringList m_log;
    QList<LateTerminalApproval> m_approvals;

    // The till's receipt printer for card slips.
    void useReceiptPrinter(const test::FakeNetworkPrinter& printer)
    {
        m_service->setCardSlipPrinter([address = printer.address(), port = int(printer.port())]()
                                          -> QCoro::Task<std::optional<PrinterService>> {
            co_return PrinterService(address, port);
        });
    }

    // Compares only the start of a line, for messages whose tail varies or is of no interest to
    // the test. Where the whole line matters, the tests use m_log.contains() instead.
    bool logged(const QString& prefix) const
    {
        return std::any_of(m_log.begin(), m_log.end(), [&](const QString& l) { return l.startsWith(prefix); });
    }

    // Blocks until the sale has ended, so it suits only sales that finish without the test clock
    // being moved. Tests that must act during a sale use startTask and look at `done` and `value`
    // afterwards.
    PaymentTerminalResult sale(double amount = 12.5) { return awaitTask(m_service->startSale(request(amount))); }

    // Gives the first two bytes of each command as hex text: "0600" for a registration, "0601" for
    // a sale, "06b0" for an abort. The till's acknowledgements are not among them; a test that
    // needs those reads received() instead.
    QList<QByteArray> commandControls() const
    {
        QList<QByteArray> out;
        for (const ZvtFrame& f : m_terminal->commands())
            out << f.encode().left(2).toHex();
        return out;
    }

    // QVERIFY2 returns from this helper only, so the calling test carries on after a failure here,
    // although it is still recorded as failed. Call it after the step under test, because it sees
    // just the lines logged so far.
    void verifyNoSecretLogged(const QString& password)
    {
        for (const QString& line : m_log)
            QVERIFY2(!line.contains(password), qPrintable(line));
    }

private Q_SLOTS:
    void init()
    {
        m_platform = std::make_unique<test::TestPlatform>();
        m_terminal = std::make_unique<FakeZvtTerminal>();
        // The terminal has to be listening before the settings are built two lines below, since
        // they carry its port. When a check in init() fails, Qt Test skips the test itself.
        QVERIFY(m_terminal->listen());
        m_settings = std::make_shared<SettingsAnswer>();
        m_settings->body = settingsJson(m_terminal->port());
        m_backend = std::make_unique<test::FakeBackend>();
        // The handler captures the shared answer and not `this` or a copy of the fields, so it
        // serves whatever the test has last stored there.
        m_backend->route("GET", "/api/zvt/settings", [settings = m_settings](const test::Request&) {
            test::Response response = test::Response::text(settings->body, settings->status, "application/json");
            response.dropConnection = settings->drop;
            return response;
        });
        // Points the API configuration at the fake back end before the client and the service are
        // built on it. The setting is global, so cleanup() takes it back.
        ApiConfig::setConfiguredAddress(m_backend->baseUrl());
        m_client = std::make_shared<ApiClient>();
        m_service = std::make_shared<ZvtTerminalService>(m_client);
        m_log.clear();
        // The sink captures this fixture and is global, so cleanup() has to remove it.
        setLogSink([this](const QString& line) { m_log << line; });
        // Static state that outlives a test. Without the reset, what one test found out about a
        // printer could influence the next one.
        printing::PrinterAvailability::clear();
        m_approvals.clear();
        connect(m_service.get(), &PaymentTerminalProvider::lateApproval, this,
                [this](const LateTerminalApproval& approval) { m_approvals << approval; });
    }
    // Runs after a failed test as well, which is why the environment variables are cleared here
    // and not at the end of the tests that set them. The sink goes before the objects are
    // destroyed, so nothing they log while shutting down is recorded, and the fixtures then go
    // roughly in the reverse order of their creation, with the platform last.
    void cleanup()
    {
        qunsetenv("VASKORINE_ZVT_PASSWORD");
        qunsetenv("VASKORINE_INSTALL_CONFIG_DIR");
        setLogSink(nullptr);
        m_service.reset();
        m_client.reset();
        m_backend.reset();
        ApiConfig::setConfiguredAddress(std::nullopt);
        m_terminal.reset();
        m_platform.reset();
    }

    // --- settings ---------------------------------------------------------

    void readingSettings_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("active");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("password");
        QTest::newRow("everything") << QByteArray(R"({"isActive":true,"vendor":"hobex","host":"10.0.0.7","port":20007,"password":"000123","currency":"EUR","mode":"test"})")
                                    << true << "10.0.0.7" << 20007 << "000123";
        QTest::newRow("nothing") << QByteArray("{}") << false << "" << 22000 << "482915";
        // A fractional port is cut and not rounded, so 22000.7 becomes 22000, not 22001. The
        // fields missing from this body take their defaults: inactive, and the installation's
        // password.
        QTest::newRow("real port cut") << QByteArray(R"({"host":"h","port":22000.7})") << false << "h" << 22000 << "482915";
        QTest::newRow("nulls as absent") << QByteArray(R"({"isActive":null,"host":null,"port":null,"password":null})")
                                         << false << "" << 22000 << "482915";
    }
    void readingSettings()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, active);
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QString, password);
        // The fallback password is passed in by the caller, so the parser itself does not look at
        // the environment or at files.
        const ZvtSettings s = ZvtSettings::fromJson(json::parse(body), platform::zvtDefaultPassword());
        QCOMPARE(s.isActive, active);
        QCOMPARE(s.host, host);
        QCOMPARE(s.port, port);
        QCOMPARE(s.password, password);
    }

    // Walks up the order of precedence: the built-in value, then the file in the installation's
    // configuration directory, then the environment variable. Each source is added while the
    // weaker ones stay in place, so each comparison shows that the newer one wins.
    void defaultPasswordIsAnInstallationSetting()
    {
        QCOMPARE(platform::zvtDefaultPassword(), QStringLiteral("482915"));
        // the preferences store holds no password: a change of server cannot wipe it
        m_platform->preferences().setString(QStringLiteral("zvt_default_password"), QStringLiteral("135790"));
        QCOMPARE(platform::zvtDefaultPassword(), QStringLiteral("482915"));

        QTemporaryDir config;
        QVERIFY(config.isValid());
        QFile file(config.filePath(QStringLiteral("zvt-password")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The trailing newline is deliberate: a file written with an editor ends in one, and the
        // comparison below expects the digits without it.
        file.write("246810\n");
        file.close();
        qputenv("VASKORINE_INSTALL_CONFIG_DIR", config.path().toUtf8());
        QCOMPARE(platform::zvtDefaultPassword(), QStringLiteral("246810"));
        qputenv("VASKORINE_ZVT_PASSWORD", "1357");
        QCOMPARE(platform::zvtDefaultPassword(), QStringLiteral("1357"));

        // not digits: the built-in value, and the log names the source, never the value
        qputenv("VASKORINE_ZVT_PASSWORD", "98x765");
        QCOMPARE(platform::zvtDefaultPassword(), QStringLiteral("482915"));
        QVERIFY(logged(QStringLiteral("[ZvtPassword] ")));
        verifyNoSecretLogged(QStringLiteral("98x765"));
    }

    // Three groups of rows. A readable object gives active, inactive or notConfigured; a missing
    // or failed answer gives unreachable; and so does an object with a field of the wrong type. A
    // wrong type is treated differently from a null, which readingSettings() shows counting as
    // absent.
    void snapshotStatus_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("fail");
        QTest::addColumn<ZvtSettingsStatus>("expected");
        QTest::newRow("active") << 200 << QByteArray(R"({"isActive":true,"host":"h","port":1})") << false << ZvtSettingsStatus::active;
        // With isActive absent the terminal counts as switched off. The port is absent too but has
        // a usable default, so the result is inactive and not notConfigured.
        QTest::newRow("inactive") << 200 << QByteArray(R"({"host":"h"})") << false << ZvtSettingsStatus::inactive;
        QTest::newRow("empty host") << 200 << QByteArray(R"({"isActive":true,"host":""})") << false << ZvtSettingsStatus::notConfigured;
        QTest::newRow("port 0") << 200 << QByteArray(R"({"isActive":true,"host":"h","port":0})") << false << ZvtSettingsStatus::notConfigured;
        // The largest TCP port is 65535. 70000 is still a valid JSON number, so the settings are
        // read, and it is the range that makes them unusable.
        QTest::newRow("port beyond TCP") << 200 << QByteArray(R"({"isActive":true,"host":"h","port":70000})") << false << ZvtSettingsStatus::notConfigured;
        QTest::newRow("status 204") << 204 << QByteArray() << false << ZvtSettingsStatus::unreachable;
        QTest::newRow("200 without body") << 200 << QByteArray() << false << ZvtSettingsStatus::unreachable;
        QTest::newRow("request failed") << 200 << QByteArray() << true << ZvtSettingsStatus::unreachable;
        QTest::newRow("status 500") << 500 << QByteArray(R"({"error":"kaputt"})") << false << ZvtSettingsStatus::unreachable;
        QTest::newRow("status 404") << 404 << QByteArray() << false << ZvtSettingsStatus::unreachable;
        QTest::newRow("body a list") << 200 << QByteArray("[]") << false << ZvtSettingsStatus::unreachable;
        QTest::newRow("host a number") << 200 << QByteArray(R"({"host":7})") << false << ZvtSettingsStatus::unreachable;
        // The text "true" is not accepted as a boolean. One field of the wrong type makes the
        // whole answer unreadable, even though the host beside it is fine.
        QTest::newRow("isActive a text") << 200 << QByteArray(R"({"isActive":"true","host":"h"})") << false << ZvtSettingsStatus::unreachable;
        QTest::newRow("vendor a number") << 200 << QByteArray(R"({"vendor":1,"host":"h"})") << false << ZvtSettingsStatus::unreachable;
        // The number has the same digits as the password that the test afterwards searches the log
        // for, so an error message quoting the rejected value would be caught.
        QTest::newRow("password a number") << 200 << QByteArray(R"({"host":"h","password":482915})") << false << ZvtSettingsStatus::unreachable;
    }
    void snapshotStatus()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, fail);
        QFETCH(ZvtSettingsStatus, expected);
        m_settings->status = status;
        m_settings->body = body;
        m_settings->drop = fail;
        // `true` forces a request. The settings are present for every status but unreachable, so a
        // caller may read them only after checking the status or the optional.
        const ZvtSettingsSnapshot snapshot = awaitTask(m_service->loadSettingsSnapshot(true));
        QCOMPARE(snapshot.status, expected);
        QCOMPARE(snapshot.settings.has_value(), expected != ZvtSettingsStatus::unreachable);
        // (a dropped connection may be tried twice by the network stack)
        QVERIFY(!settingsRequests().isEmpty());
        for (const QString& path : settingsRequests())
            QCOMPARE(path, QStringLiteral("/api/zvt/settings"));
        verifyNoSecretLogged(QStringLiteral("482915"));
    }

    // A failed forced load reports the failure to its own caller but leaves the cached settings
    // alone. Otherwise one short outage of the back end would make a working terminal look
    // unconfigured.
    void cacheServesUnforcedLoadsAndSurvivesAFailedForcedLoad()
    {
        QVERIFY(awaitTask(m_service->isConfigured()));
        QVERIFY(awaitTask(m_service->isConfigured()));
        QCOMPARE(settingsRequests().size(), 1);

        m_settings->status = 503;
        const ZvtSettingsSnapshot forced = awaitTask(m_service->loadSettingsSnapshot(true));
        QCOMPARE(forced.status, ZvtSettingsStatus::unreachable);
        QVERIFY(m_log.last().startsWith(QStringLiteral("[ZvtTerminal] Failed to load settings: ")));
        const ZvtSettingsSnapshot unforced = awaitTask(m_service->loadSettingsSnapshot());
        QCOMPARE(unforced.status, ZvtSettingsStatus::active);
        QCOMPARE(unforced.settings->port, m_terminal->port());
        // Two requests in all: one for the first isConfigured() and one for the forced load. The
        // second isConfigured() and the last, unforced load were answered from the cache.
        QCOMPARE(settingsRequests().size(), 2);
    }

    // The three instances share one client but not their state: a sale on one registers that one
    // alone. Each vendor instance asks for its settings with its own query value, while the
    // generic service sends no query at all.
    void vendorInstancesKeepTheirOwnPathsAndState()
    {
        auto hobex = ZvtTerminalService::hobex(m_client);
        auto global = ZvtTerminalService::globalPayments(m_client);
        QCOMPARE(hobex->id(), QStringLiteral("zvt-hobex"));
        QCOMPARE(hobex->displayName(), QStringLiteral("hobex (ZVT)"));
        QCOMPARE(global->id(), QStringLiteral("zvt-global"));
        QCOMPARE(global->displayName(), QStringLiteral("Global Payments (ZVT)"));
        QCOMPARE(m_service->id(), QStringLiteral("zvt"));
        QCOMPARE(m_service->displayName(), QStringLiteral("ZVT Terminal"));

        QVERIFY(awaitTask(hobex->startSale(request(3))).isSuccess());
        QCOMPARE(settingsRequests(), QStringList{QStringLiteral("/api/zvt/settings?vendor=hobex")});
        QVERIFY(hobex->isInitialized());
        QVERIFY(!m_service->isInitialized());
        QVERIFY(!global->isInitialized());
        awaitTask(global->loadSettingsSnapshot(true));
        QCOMPARE(settingsRequests().last(), QStringLiteral("/api/zvt/settings?vendor=global-payments"));
        QVERIFY(m_backend->requests().back().authorized);
    }

    // --- sales ------------------------------------------------------------

    void approvedSaleRegistersOnceAndReusesTheConnection()
    {
        const PaymentTerminalResult first = sale(12.5);
        QCOMPARE(first.status(), PaymentTerminalStatus::success);
        QVERIFY(!first.message() && !first.transactionCode() && !first.tipAmount());
        QVERIFY(m_service->isInitialized());

        const PaymentTerminalResult second = sale(0.01);
        QVERIFY(second.isSuccess());
        const auto commands = m_terminal->commands();
        QCOMPARE(commands.size(), 3);
        // no receipt printer known: the terminal prints its own slips
        QCOMPARE(commands[0].encode(), hex("060006123456d80978"));
        // The amount follows the byte 04 as twelve decimal digits in cents: 12.50 becomes 1250 and
        // is sent as 000000001250. The length byte 0c counts the 12 bytes after it: seven for the
        // amount field, three for the currency field and two at the end. The next sale, of 0.01,
        // differs only in the digits 000000000001.
        QCOMPARE(commands[1].encode(), hex("06010c04000000001250490978" "1940"));
        QCOMPARE(commands[2].encode(), hex("06010c04000000000001490978" "1940"));
        QCOMPARE(m_terminal->connectionCount(), 1);
        // The result can arrive before the fake has noted the till's last acknowledgement, so the
        // test waits for all three scripts to end before it asks for missing ones.
        QTRY_COMPARE(m_terminal->scriptsFinished(), 3);
        QVERIFY(m_terminal->missingAcks().isEmpty());
        verifyNoSecretLogged(QStringLiteral("123456"));
    }

    // Compares the whole list, so a message that is missing, repeated or out of order fails the
    // test. The first two texts belong to connecting and registering, which happen here because
    // this is the first sale of a new service.
    void progressOfASaleForTheCashier()
    {
        QStringList progress;
        connect(m_service.get(), &PaymentTerminalProvider::progress, this, [&](const QString& text) { progress << text; });
        QVERIFY(sale().isSuccess());
        QCOMPARE(progress, (QStringList{"Verbindung zum Terminal wird aufgebaut...", "Terminal wird angemeldet...",
                                        "Zahlung wird an das Terminal gesendet...", "Bitte Karte am Terminal vorlegen",
                                        "Zahlung wird am Terminal bearbeitet...", "Zahlung wird abgeschlossen..."}));
    }

    void registrationUsesTheInstallationPasswordWithoutABackEndOne()
    {
        // The empty `extra` leaves the password out of the settings altogether, and that is what
        // brings the installation's password into play. The variable is set before the sale
        // because the settings are first read during it.
        m_settings->body = settingsJson(m_terminal->port(), "");
        qputenv("VASKORINE_ZVT_PASSWORD", "135790");
        QVERIFY(sale().isSuccess());
        QCOMPARE(m_terminal->commands().first().encode(), hex("060006135790d80978"));
        verifyNoSecretLogged(QStringLiteral("135790"));
    }

    void registrationIsCompletedAndAcknowledgedBeforeTheSale()
    {
        // The terminal acknowledges the registration and completes it a moment
        // later; the sale goes out only after the till acknowledged that completion.
        m_terminal->onRegistration({FakeZvtTerminal::ack(), FakeZvtTerminal::pause(80), FakeZvtTerminal::completion()});
        QVERIFY(sale().isSuccess());
        QList<QByteArray> sent;
        // Reads received() and not commands(), because the point is the till's own
        // acknowledgement, 80 00. It must stand between the registration 06 00 and the sale 06 01;
        // a sale sent too early would change the order of the first three entries.
        for (const ZvtFrame& f : m_terminal->received())
            sent << f.encode().left(2).toHex();
        QCOMPARE(sent.mid(0, 3), (QList<QByteArray>{"0600", "8000", "0601"}));
        QVERIFY(m_terminal->missingAcks().isEmpty());
    }

    // waitMs is how far the test clock must move before the till gives up: 0 where the terminal
    // answers with a refusal or an abort, 4000 where it stays silent. An acknowledgement alone is
    // not enough: without a completion the registration still fails after 4 s, with a different
    // log line.
    void registrationThatFails_data()
    {
        QTest::addColumn<FakeZvtTerminal::Script>("script");
        QTest::addColumn<int>("waitMs");
        QTest::addColumn<QString>("logLine");
        QTest::newRow("refused with 84 xx") << FakeZvtTerminal::Script{FakeZvtTerminal::nack(0x9C)} << 0
                                            << "[ZvtTerminal] Registration not acknowledged";
        QTest::newRow("no answer in 4 s") << FakeZvtTerminal::Script{} << 4000 << "[ZvtTerminal] Registration not acknowledged";
        QTest::newRow("no completion in 4 s") << FakeZvtTerminal::Script{FakeZvtTerminal::ack()} << 4000
                                              << "[ZvtTerminal] Registration not completed by the terminal";
        QTest::newRow("aborted") << FakeZvtTerminal::Script{FakeZvtTerminal::ack(), FakeZvtTerminal::abort(0x6F)} << 0
                                 << "[ZvtTerminal] Registration aborted by the terminal";
    }
    void registrationThatFails()
    {
        QFETCH(FakeZvtTerminal::Script, script);
        QFETCH(int, waitMs);
        QFETCH(QString, logLine);
        m_terminal->onRegistration(script);
        auto running = startTask(m_service->startSale(request(5)));
        // An empty script also counts as finished once the registration has arrived, so this works
        // for the silent terminal too.
        QTRY_COMPARE(m_terminal->scriptsFinished(), 1);
        if (waitMs) {
            // A short real wait that lets the event loop deliver the terminal's bytes and bring
            // the till to its next wait. If the clock jumped earlier, the 4 s could pass before
            // the wait they are meant to end had begun.
            QTest::qWait(20);
            m_platform->clock().advance(std::chrono::milliseconds(waitMs));
        }
        QTRY_VERIFY(running->done);
        // A failed registration is reported as notConfigured and not as failed. No sale was sent,
        // so there is no payment whose outcome could be in doubt.
        QCOMPARE(running->value->status(), PaymentTerminalStatus::notConfigured);
        QCOMPARE(running->value->message(), QStringLiteral("ZVT Terminal Bridge konnte nicht initialisiert werden"));
        QVERIFY(m_log.contains(logLine));
        QVERIFY(!m_service->isInitialized());
        // nothing but the registration went out
        QCOMPARE(commandControls(), QList<QByteArray>{"0600"});

        // the next sale connects and registers afresh
        m_terminal->onRegistration({FakeZvtTerminal::ack(), FakeZvtTerminal::completion()});
        QVERIFY(sale().isSuccess());
        // The second connection shows that the one with the failed registration was given up and
        // not used again.
        QCOMPARE(m_terminal->connectionCount(), 2);
    }

    void outcomes_data()
    {
        QTest::addColumn<FakeZvtTerminal::Script>("script");
        QTest::addColumn<PaymentTerminalStatus>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("declined, completion follows")
            << FakeZvtTerminal::declinedSale(0x05) << PaymentTerminalStatus::failed
            << "Zahlung vom Terminal abgelehnt (Ergebniscode 05)";
        QTest::newRow("declined, abort follows")
            << FakeZvtTerminal::declinedSale(0x05, true) << PaymentTerminalStatus::failed
            << "Zahlung vom Terminal abgelehnt (Ergebniscode 05)";
        // Field 92 has a variable length: f0 f0 f3 carry the digits 0, 0, 3, so the three bytes 41
        // 42 43 belong to it and must be skipped. Only then does the reader meet 27 05, the result
        // code. A reader that stopped at the first field would miss the decline.
        QTest::newRow("declined, bitmap 92 before the result code")
            << FakeZvtTerminal::Script{FakeZvtTerminal::ack(),
                                       FakeZvtTerminal::frame(0x04, 0x0F, hex("92f0f0f3" "414243" "2705" "04000000001250")),
                                       FakeZvtTerminal::completion()}
            << PaymentTerminalStatus::failed << "Zahlung vom Terminal abgelehnt (Ergebniscode 05)";
        // The bytes 27 00 would mean approval, but they come after a field that cannot be read, so
        // where they start is uncertain. The completion that follows must not turn this into a
        // success.
        QTest::newRow("result code unreadable, completion follows")
            << FakeZvtTerminal::Script{FakeZvtTerminal::ack(), FakeZvtTerminal::frame(0x04, 0x0F, hex("ff01" "2700")),
                                       FakeZvtTerminal::completion()}
            << PaymentTerminalStatus::failed
            << "Ergebnis des Terminals nicht lesbar - Zahlung nicht bestätigt. Bitte den Terminalbeleg prüfen.";
        QTest::newRow("aborted on the terminal")
            << FakeZvtTerminal::Script{FakeZvtTerminal::ack(), FakeZvtTerminal::intermediateStatus(), FakeZvtTerminal::abort(0x6C)}
            << PaymentTerminalStatus::cancelled << "Zahlung am Terminal abgebrochen";
        // The refusal reaches the cashier as its two control bytes in hex, 84 followed by the
        // error code, here 83.
        QTest::newRow("command refused") << FakeZvtTerminal::Script{FakeZvtTerminal::nack(0x83)}
                                         << PaymentTerminalStatus::failed << "Unerwartete Terminal-Antwort: 84 83";
    }
    void outcomes()
    {
        QFETCH(FakeZvtTerminal::Script, script);
        QFETCH(PaymentTerminalStatus, status);
        QFETCH(QString, message);
        m_terminal->onAuthorisation(script);
        // Runs a sale of the default 12.50. A result without a message is compared as empty text.
        const PaymentTerminalResult result = sale();
        QCOMPARE(result.status(), status);
        QCOMPARE(result.message().value_or(QString()), message);
    }

    // The terminal drops the connection at each step of a sale. Once its
    // approval (status information, result code 00) is in, the sale counts as
    // approved whatever becomes of the connection; where the till cannot
    // tell, the cashier checks the terminal's slip before trying again.
    void connectionDroppedAtEachStepOfASale_data()
    {
        using T = FakeZvtTerminal;
        QTest::addColumn<T::Script>("script");
        QTest::addColumn<PaymentTerminalStatus>("status");
        QTest::addColumn<QString>("message");
        const QString unclear = QStringLiteral("Die Verbindung zum Terminal brach während der Zahlung ab. Die Zahlung wurde "
                                               "möglicherweise genehmigt. Bitte vor einem neuen Versuch den Terminalbeleg prüfen.");
        const auto approved = PaymentTerminalStatus::success;
        const auto failed = PaymentTerminalStatus::failed;
        // Nine bytes are the start of a status information, less than the whole frame. The till
        // must not read an approval from it, yet it cannot rule one out, so the cashier gets the
        // text about an unclear outcome.
        const QByteArray halfAnApproval = T::statusInformation(0x00).bytes.left(9);
        // The acknowledgement is the dividing line. Before it the sale gives a plain connection
        // error; after it the terminal may have charged the card, so the message tells the cashier
        // to check the slip first.
        QTest::newRow("before the acknowledgement") << T::Script{T::closeConnection()} << failed
                                                    << "ZVT Terminal Fehler: Die Verbindung zum Terminal ist fehlgeschlagen.";
        QTest::newRow("after the acknowledgement") << T::Script{T::ack(), T::closeConnection()} << failed << unclear;
        QTest::newRow("after the intermediate status")
            << T::Script{T::ack(), T::intermediateStatus(), T::resetConnection()} << failed << unclear;
        QTest::newRow("in the middle of the approval")
            << T::Script{T::ack(), T::raw(halfAnApproval), T::closeConnection()} << failed << unclear;
        QTest::newRow("after the approval") << T::Script{T::ack(), T::intermediateStatus(), T::statusInformation(0x00, 1250),
                                                         T::closeConnection()}
                                            << approved << "";
        QTest::newRow("after the approval, reset")
            << T::Script{T::ack(), T::statusInformation(0x00, 1250), T::resetConnection()} << approved << "";
        QTest::newRow("after the receipt lines")
            << T::Script{T::ack(), T::statusInformation(0x00, 1250), T::printLine("Kundenbeleg"), T::printLine("", 0xFF),
                         T::closeConnection()}
            << approved << "";
        QTest::newRow("after the completion")
            << T::Script{T::ack(), T::statusInformation(0x00, 1250), T::completion(), T::closeConnection()} << approved << "";
        // A decline is as final as an approval: the result code 05 is in, so the lost connection
        // does not make the outcome unclear.
        QTest::newRow("after a decline") << T::Script{T::ack(), T::statusInformation(0x05), T::closeConnection()} << failed
                                         << "Zahlung vom Terminal abgelehnt (Ergebniscode 05)";
        // The sale asks for 12.50 but the approval names 999 cents. It therefore does not count
        // for this sale, and the message gives the amount and receipt 42, padded to 0042, so the
        // cashier can find the payment on the terminal.
        QTest::newRow("after an approval of another amount")
            << T::Script{T::ack(), T::statusInformation(0x00, 999, 42), T::closeConnection()} << failed
            << "Das Terminal hat eine Zahlung über € 9,99 genehmigt (Beleg 0042), danach brach die Verbindung ab. "
               "Bitte vor einem neuen Versuch den Terminalbeleg prüfen.";
    }
    void connectionDroppedAtEachStepOfASale()
    {
        QFETCH(FakeZvtTerminal::Script, script);
        QFETCH(PaymentTerminalStatus, status);
        QFETCH(QString, message);
        m_terminal->onAuthorisation(script);
        const PaymentTerminalResult result = sale(12.5);
        QCOMPARE(result.status(), status);
        QCOMPARE(result.message().value_or(QString()), message);
        // A success needs the warning in the log only if the approval stood without a completion.
        // In the row where the terminal sent its completion before closing, the second half of the
        // condition holds instead.
        if (result.isSuccess() && !m_terminal->commands().isEmpty())
            QVERIFY(logged(QStringLiteral("[ZvtTerminal] ⚠️ Connection ended before the terminal's completion; the approval "
                                          "stands: 12.50 EUR, receipt 0042, trace 000042, card girocard"))
                    || m_terminal->bytesSent().contains(FakeZvtTerminal::completion().bytes));

        // Nothing is reversed or asked again on its own; the next sale
        // connects and registers afresh.
        QVERIFY(!commandControls().contains("06b0"));
        // Waits until the till has noticed the closed connection, so that the next sale starts
        // from a known state and does not write to a socket that is about to fail.
        QTRY_VERIFY(m_log.contains(QStringLiteral("[ZvtSocket] Socket closed by terminal")));
        m_terminal->onAuthorisation(FakeZvtTerminal::approvedSale());
        QVERIFY(sale(3).isSuccess());
        QCOMPARE(m_terminal->connectionCount(), 2);
        // The approval was already delivered as the result of the sale. Reporting it a second time
        // as a late approval would look like another payment.
        QVERIFY(m_approvals.isEmpty());
    }

    // An approval followed by silence: the sale stands when the time runs
    // out; no abort is sent and no late approval reported.
    void approvalWithoutCompletionStandsWhenTheTimeRunsOut()
    {
        m_terminal->onAuthorisation({FakeZvtTerminal::ack(), FakeZvtTerminal::statusInformation(0x00, 1250)});
        auto running = startTask(m_service->startSale(request(12.5)));
        // Two scripts, the registration and the authorisation, have been played, so the approval
        // is on its way before the 90 s are made to pass.
        QTRY_COMPARE(m_terminal->scriptsFinished(), 2);
        m_platform->clock().advance(90s);
        QTRY_VERIFY(running->done);
        QVERIFY(running->value->isSuccess());
        QVERIFY(logged(QStringLiteral("[ZvtTerminal] ⚠️ No completion from the terminal in time; the approval stands: 12.50 EUR")));
        // Real time in which a wrongly sent abort could still reach the fake; without it the check
        // below would pass too early to mean anything. The second 90 s after it do the same for a
        // report that might follow a further time-out.
        QTest::qWait(50);
        QVERIFY(!commandControls().contains("06b0"));
        m_platform->clock().advance(90s);
        QTest::qWait(50);
        QVERIFY(m_approvals.isEmpty());
        // the terminal is free for the next sale
        m_terminal->onAuthorisation(FakeZvtTerminal::approvedSale());
        QVERIFY(sale(3).isSuccess());
    }

    void silentTerminalFailsAfterNinetySeconds()
    {
        m_terminal->onAuthorisation({FakeZvtTerminal::ack()});
        auto running = startTask(m_service->startSale(request(5)));
        QTRY_COMPARE(m_terminal->scriptsFinished(), 2);
        // 89 s followed by 1 s pins the limit at 90 s: the sale must still be running after the
        // first step and end with the second.
        m_platform->clock().advance(89s);
        QVERIFY(!running->done);
        m_platform->clock().advance(1s);
        QTRY_VERIFY(running->done);
        QCOMPARE(running->value->status(), PaymentTerminalStatus::failed);
        QCOMPARE(running->value->message(), QStringLiteral("Keine Antwort vom ZVT Terminal erhalten"));
    }

    void lateCompletionNeverApprovesTheNextSale()
    {
        // A sale that ran out of time is completed after its time-out: it is
        // reported as a late approval and never approves the sale that follows.
        m_terminal->onAuthorisation({FakeZvtTerminal::ack(), FakeZvtTerminal::pause(80), FakeZvtTerminal::completion()});
        auto timedOut = startTask(m_service->startSale(request(5)));
        // Waits for the arrival of the sale and not for the end of its script. The fake is then
        // still in its 80 ms pause, so the 90 s pass on the test clock before the completion is
        // sent.
        QTRY_COMPARE(m_terminal->commands().size(), 2);
        m_platform->clock().advance(90s);
        QTRY_VERIFY(timedOut->done);
        QCOMPARE(timedOut->value->status(), PaymentTerminalStatus::failed);
        QTRY_COMPARE(m_approvals.size(), 1);

        // The next sale is aborted on purpose. Had the old completion been taken for its answer,
        // the result would be a success and not cancelled.
        m_terminal->onAuthorisation({FakeZvtTerminal::ack(), FakeZvtTerminal::abort()});
        const PaymentTerminalResult next = sale();
        QCOMPARE(next.status(), PaymentTerminalStatus::cancelled);
        QCOMPARE(m_approvals.size(), 1);
        QVERIFY(m_terminal->missingAcks().isEmpty());
    }

    void timedOutSaleIsAbortedAndALateApprovalReachesTheCashier()
    {
        // The terminal holds the sale past the till's time-out; asked to
        // abort, it approves the payment all the same.
        m_terminal->onAuthorisation({FakeZvtTerminal::ack(), FakeZvtTerminal::intermediateStatus()});
        // This script answers the abort command 06 b0, which the till sends by itself after the
        // time-out. The pause of 150 ms keeps the first payment undecided long enough for the test
        // to try a second sale in between.
        m_terminal->onCommand(0x06, 0xB0, {FakeZvtTerminal::ack(), FakeZvtTerminal::pause(150),
                                           FakeZvtTerminal::statusInformation(0x00, 1250),
                                           FakeZvtTerminal::printLine("Kundenbeleg"), FakeZvtTerminal::printLine("", 0xFF),
                                           FakeZvtTerminal::completion()});
        auto timedOut = startTask(m_service->startSale(request(12.5)));
        QTRY_COMPARE(m_terminal->scriptsFinished(), 2);
        m_platform->clock().advance(90s);
        QTRY_VERIFY(timedOut->done);
        QCOMPARE(timedOut->value->status(), PaymentTerminalStatus::failed);
        QCOMPARE(timedOut->value->message(), QStringLiteral("Keine Antwort vom ZVT Terminal erhalten"));
        QTRY_COMPARE(commandControls().last(), QByteArray("06b0"));

        // no second charge while the first one may still be approved
        const PaymentTerminalResult meanwhile = sale(7);
        QCOMPARE(meanwhile.status(), PaymentTerminalStatus::failed);
        QCOMPARE(meanwhile.message(), QStringLiteral("ZVT Terminal hat die vorige Zahlung noch nicht abgeschlossen. "
                                                     "Bitte das Terminal prüfen und gleich erneut versuchen."));

        // The late approval arrives by signal because the sale's own result was handed out long
        // before. It carries amount, receipt, trace and order id, so the payment can be matched to
        // its order. The empty line with attribute FF ends the slip and adds no line of its own,
        // so one slip with one line is left.
        QTRY_COMPARE(m_approvals.size(), 1);
        const LateTerminalApproval& late = m_approvals.first();
        QCOMPARE(late.providerId, QStringLiteral("zvt"));
        QCOMPARE(late.displayName, QStringLiteral("ZVT Terminal"));
        QCOMPARE(late.amount, 12.5);
        QCOMPARE(late.receiptNumber, QStringLiteral("0042"));
        QCOMPARE(late.traceNumber, QStringLiteral("000042"));
        QCOMPARE(late.orderId, QStringLiteral("order-1"));
        QCOMPARE(late.cardSlips, (QList<QStringList>{{"Kundenbeleg"}}));
        QVERIFY(logged(QStringLiteral("[ZvtTerminal] ⚠️ Late approval of a sale that had timed out: 12.50 EUR, receipt 0042")));

        // the terminal has answered: the next sale runs on the same registration
        m_terminal->onAuthorisation(FakeZvtTerminal::approvedSale());
        QVERIFY(sale(7).isSuccess());
        QCOMPARE(m_terminal->connectionCount(), 1);
        // Exactly one registration among all commands: after the late answer the service goes back
        // to normal on the same connection, without registering again.
        QCOMPARE(m_terminal->commands().count(ZvtFrame{0x06, 0x00, hex("123456d80978")}), 1);
    }

    void timedOutSaleThatTheTerminalAbortsIsOnlyLogged()
    {
        m_terminal->onAuthorisation({FakeZvtTerminal::ack()});
        // The terminal confirms the abort, so no money has moved and the cashier needs no signal.
        // A log line is enough, and the terminal is free for the next sale.
        m_terminal->onCommand(0x06, 0xB0, {FakeZvtTerminal::ack(), FakeZvtTerminal::abort(0x6C)});
        auto timedOut = startTask(m_service->startSale(request(5)));
        QTRY_COMPARE(m_terminal->scriptsFinished(), 2);
        m_platform->clock().advance(90s);
        QTRY_VERIFY(timedOut->done);
        QTRY_VERIFY(logged(QStringLiteral("[ZvtTerminal] The sale that timed out ended on the terminal: Zahlung am Terminal abgebrochen")));
        QVERIFY(m_approvals.isEmpty());
        m_terminal->onAuthorisation(FakeZvtTerminal::approvedSale());
        QVERIFY(sale().isSuccess());
    }

    void closedConnectionIsOpenedAgainForTheNextSale()
    {
        m_terminal->onAuthorisation({FakeZvtTerminal::ack(), FakeZvtTerminal::statusInformation(0x00),
                                     FakeZvtTerminal::completion(), FakeZvtTerminal::closeConnection()});
        QVERIFY(sale().isSuccess());
        // The connection is closed after the sale has succeeded, so the loss shows only later. The
        // test waits for it to be logged before it starts the next sale.
        QTRY_VERIFY(m_log.contains(QStringLiteral("[ZvtSocket] Socket closed by terminal")));

        m_terminal->onAuthorisation(FakeZvtTerminal::approvedSale());
        QVERIFY(sale().isSuccess());
        QCOMPARE(m_terminal->connectionCount(), 2);
        QCOMPARE(commandControls(), (QList<QByteArray>{"0600", "0601", "0600", "0601"}));
        QVERIFY(m_log.contains(QStringLiteral("[ZvtTerminal] Connection to the terminal was closed, registering again")));

        // initialize() on its own does the same
        m_terminal->onAuthorisation({FakeZvtTerminal::ack(), FakeZvtTerminal::completion(), FakeZvtTerminal::closeConnection()});
        QVERIFY(sale().isSuccess());
        QTRY_COMPARE(m_log.count(QStringLiteral("[ZvtSocket] Socket closed by terminal")), 2);
        QVERIFY(awaitTask(m_service->initialize()));
        QCOMPARE(m_terminal->connectionCount(), 3);
    }

    void cardSlipsArePrintedOnTheReceiptPrinter()
    {
        test::FakeNetworkPrinter printer;
        QVERIFY(printer.isReady());
        useReceiptPrinter(printer);
        // The byte 84 is the letter ä in the terminal's character set and must come out as such in
        // the result. The first slip is sent line by line and ends at the line with attribute FF;
        // the second comes as one text block. Both forms must give the same kind of slip, in the
        // order received.
        m_terminal->onAuthorisation({FakeZvtTerminal::ack(), FakeZvtTerminal::printLine("H\x84ndlerbeleg"),
                                     FakeZvtTerminal::printLine("EUR 12,50", 0xFF), FakeZvtTerminal::statusInformation(0x00),
                                     FakeZvtTerminal::textBlock({"Kundenbeleg", "Betrag EUR 12,50", "Zahlung erfolgt"}),
                                     FakeZvtTerminal::completion()});
        const PaymentTerminalResult result = sale();
        QVERIFY(result.isSuccess());
        const QList<QStringList> slips{{"Händlerbeleg", "EUR 12,50"}, {"Kundenbeleg", "Betrag EUR 12,50", "Zahlung erfolgt"}};
        QCOMPARE(result.cardSlips(), slips);
        // the till prints them, so it says so in the registration
        QCOMPARE(m_terminal->commands().first().encode(), hex("060006123456de0978"));

        QVERIFY(printer.waitForJobs(1));
        const test::PrintedDocument doc = test::decodeEscPos(printer.lastJob());
        QVERIFY(doc.errors.isEmpty());
        QCOMPARE(doc.texts().mid(0, 2), slips[0]);
        QVERIFY(doc.texts().contains("Zahlung erfolgt"));
        // One cut for each slip, so the merchant's and the customer's copy come out as separate
        // pieces of paper.
        QCOMPARE(doc.count(test::PrintedElement::Kind::cut), 2);
        QVERIFY(doc.endsWithCut());
    }

    // Who prints is settled in the registration, so a change of printer is not a matter of the
    // next sale alone: the service has to register again before it. The authorisation script stays
    // set, so the second sale sends the same slip, this time to the till's printer.
    void whoPrintsTheSlipsFollowsTheReceiptPrinter()
    {
        // without a printer the terminal prints; whatever it sends still comes with the result
        m_terminal->onAuthorisation({FakeZvtTerminal::ack(), FakeZvtTerminal::printLine("Beleg", 0xFF), FakeZvtTerminal::completion()});
        const PaymentTerminalResult result = sale();
        QCOMPARE(result.cardSlips(), QList<QStringList>{{"Beleg"}});
        QCOMPARE(m_terminal->commands().first().encode(), hex("060006123456d80978"));

        // a printer set up later: registered again, now with the till printing
        test::FakeNetworkPrinter printer;
        useReceiptPrinter(printer);
        QVERIFY(sale().isSuccess());
        QCOMPARE(commandControls(), (QList<QByteArray>{"0600", "0601", "0600", "0601"}));
        QCOMPARE(m_terminal->commands()[2].encode(), hex("060006123456de0978"));
        QVERIFY(printer.waitForJobs(1));
        QCOMPARE(test::decodeEscPos(printer.lastJob()).texts().first(), QStringLiteral("Beleg"));
    }

    void changedTerminalAddressDropsTheRegisteredConnection()
    {
        QVERIFY(sale().isSuccess());
        QVERIFY(m_terminal->isClientConnected());

        // A second fake on another port stands for the terminal's new address. Being local to the
        // test, it is destroyed before cleanup() runs.
        FakeZvtTerminal moved;
        QVERIFY(moved.listen());
        m_settings->body = settingsJson(moved.port());
        // The load has to be forced, because the cache would still give the old port. The old
        // connection is dropped by the load itself, before any further sale.
        const ZvtSettingsSnapshot snapshot = awaitTask(m_service->loadSettingsSnapshot(true));
        QCOMPARE(snapshot.settings->port, moved.port());
        QTRY_VERIFY(!m_terminal->isClientConnected());
        QVERIFY(m_log.contains(QStringLiteral("[ZvtTerminal] Terminal settings changed, closing the registered connection")));

        QVERIFY(sale().isSuccess());
        QCOMPARE(moved.commands().size(), 2);
        QCOMPARE(m_terminal->commands().size(), 2);

        // a new password alone also means a new registration
        m_settings->body = settingsJson(moved.port(), R"("password":"654321")");
        awaitTask(m_service->loadSettingsSnapshot(true));
        QVERIFY(sale().isSuccess());
        // Commands 0 and 1 are the registration and the sale at the new address, so number 2 is
        // the registration with the new password. Host and port are unchanged here, so the
        // password alone caused it.
        QCOMPARE(moved.commands()[2].encode(), hex("060006654321d80978"));
        verifyNoSecretLogged(QStringLiteral("654321"));
    }

    void amountsThatCannotBeChargedAreRefusedBeforeAnythingIsSent_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("message");
        const QString notPositive = QStringLiteral("Ungültiger Betrag: Der Betrag muss größer als 0 sein");
        QTest::newRow("zero") << 0.0 << notPositive;
        QTest::newRow("negative") << -5.0 << notPositive;
        // 0.004 is 0.4 cents and rounds to 0, so it has to be refused although the number itself
        // is greater than 0.
        QTest::newRow("below half a cent") << 0.004 << notPositive;
        // Every comparison with NaN is false, so a check written as "amount <= 0" would let it
        // pass. Infinity needs a check of its own too, since it is greater than 0.
        QTest::newRow("not a number") << std::nan("") << notPositive;
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << notPositive;
        // 1e11 euros are 1e13 cents, a number of 14 digits. The amount field holds twelve, so the
        // largest amount that fits is 9999999999.99.
        QTest::newRow("more than twelve digits") << 1e11 << QStringLiteral("Ungültiger Betrag: Der Betrag ist zu groß für das Terminal");
    }
    void amountsThatCannotBeChargedAreRefusedBeforeAnythingIsSent()
    {
        QFETCH(double, amount);
        QFETCH(QString, message);
        const PaymentTerminalResult result = sale(amount);
        QCOMPARE(result.status(), PaymentTerminalStatus::failed);
        QCOMPARE(result.message(), message);
        QCOMPARE(m_terminal->connectionCount(), 0);
        // The amount is checked before anything else: not even the settings are requested for a
        // sale that cannot be made.
        QVERIFY(m_backend->requests().empty());
    }

    // Switched off, without a host and unreachable are distinct in the snapshot, but the cashier
    // sees the same status and text for all three. The default port alone does not make a terminal
    // configured.
    void notConfiguredSetUps_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("fail");
        QTest::newRow("inactive") << QByteArray(R"({"isActive":false,"host":"127.0.0.1","port":22000})") << false;
        QTest::newRow("no host") << QByteArray(R"({"isActive":true,"port":22000})") << false;
        QTest::newRow("unreachable") << QByteArray() << true;
    }
    void notConfiguredSetUps()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, fail);
        m_settings->body = body;
        m_settings->drop = fail;
        const PaymentTerminalResult result = sale();
        QCOMPARE(result.status(), PaymentTerminalStatus::notConfigured);
        QCOMPARE(result.message(), QStringLiteral("ZVT Terminal ist nicht konfiguriert (Host/Port fehlt)"));
        QCOMPARE(m_terminal->connectionCount(), 0);
    }

    void initialisationFailuresAreLoggedWithoutThePassword()
    {
        // a password that is not digits: no connection is made at all
        m_settings->body = settingsJson(m_terminal->port(), R"("password":"geheim7")");
        PaymentTerminalResult result = sale();
        QCOMPARE(result.status(), PaymentTerminalStatus::notConfigured);
        QCOMPARE(result.message(), QStringLiteral("ZVT Terminal Bridge konnte nicht initialisiert werden"));
        QCOMPARE(m_terminal->connectionCount(), 0);
        QVERIFY(m_log.contains(QStringLiteral("[ZvtTerminal] initialize() failed: Terminal-Passwort darf nur Ziffern enthalten")));
        verifyNoSecretLogged(QStringLiteral("geheim"));

        // nobody listening at the terminal's address
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        const int port = closed.serverPort();
        closed.close();
        m_settings->body = settingsJson(port);
        // Without the forced load the second sale would use the cached settings and fail on the
        // password again, not on the connection.
        awaitTask(m_service->loadSettingsSnapshot(true));
        result = sale();
        QCOMPARE(result.message(), QStringLiteral("ZVT Terminal Bridge konnte nicht initialisiert werden"));
        QVERIFY(m_log.last().startsWith(QStringLiteral("[ZvtTerminal] initialize() failed: ")));
    }

    // The second sale is refused at once and not queued. The command list shows that none of it
    // reached the terminal and that the first sale was not disturbed; once that one has ended, the
    // same sale goes through.
    void secondSaleWhileOneRunsIsRefused()
    {
        m_terminal->onAuthorisation({FakeZvtTerminal::ack(), FakeZvtTerminal::pause(50), FakeZvtTerminal::completion()});
        auto first = startTask(m_service->startSale(request(5)));
        const PaymentTerminalResult second = sale(7);
        QCOMPARE(second.status(), PaymentTerminalStatus::failed);
        QCOMPARE(second.message(), QStringLiteral("ZVT Terminal ist noch mit einer anderen Zahlung beschäftigt"));
        QTRY_VERIFY(first->done);
        QVERIFY(first->value->isSuccess());
        QCOMPARE(commandControls(), (QList<QByteArray>{"0600", "0601"}));
        QVERIFY(sale(7).isSuccess());
    }

    // The test clock is never advanced here, so the sale cannot end through its 90 s time-out. It
    // has to end because the service goes away; a task left waiting would keep its caller hanging.
    void serviceDestroyedDuringASale()
    {
        m_terminal->onAuthorisation({FakeZvtTerminal::ack()});
        auto running = startTask(m_service->startSale(request(5)));
        QTRY_COMPARE(m_terminal->scriptsFinished(), 2);
        m_service.reset();
        QTRY_VERIFY(running->done);
        QCOMPARE(running->value->status(), PaymentTerminalStatus::failed);
    }

    // --- mapping the terminal's answer --------------------------------------

    void parseCompletion_data()
    {
        QTest::addColumn<std::optional<ZvtFrame>>("final");
        QTest::addColumn<QList<ZvtFrame>>("messages");
        QTest::addColumn<PaymentTerminalStatus>("status");
        QTest::addColumn<QString>("message");
        const ZvtFrame completion{0x06, 0x0F, {}};
        QTest::newRow("no answer") << std::optional<ZvtFrame>() << QList<ZvtFrame>() << PaymentTerminalStatus::failed
                                   << "Keine Antwort vom hobex (ZVT) erhalten";
        // A completion with no status information before it counts as approval. Once there is a
        // status information, its result code decides, as the rows below show.
        QTest::newRow("completion") << std::optional(completion) << QList<ZvtFrame>() << PaymentTerminalStatus::success << "";
        QTest::newRow("approved status") << std::optional(completion)
                                         << QList<ZvtFrame>{frameOf(FakeZvtTerminal::statusInformation(0x00))}
                                         << PaymentTerminalStatus::success << "";
        QTest::newRow("unreadable status") << std::optional(completion) << QList<ZvtFrame>{ZvtFrame{0x04, 0x0F, hex("ff01")}}
                                           << PaymentTerminalStatus::failed
                                           << "Ergebnis des Terminals nicht lesbar - Zahlung nicht bestätigt. Bitte den Terminalbeleg prüfen.";
        // This field list is readable, the amount 12.50 in field 04, but there is no field 27. A
        // missing result code is treated like an unreadable one: the payment is not confirmed.
        QTest::newRow("status without result code") << std::optional(completion)
                                                     << QList<ZvtFrame>{ZvtFrame{0x04, 0x0F, hex("04000000001250")}}
                                                     << PaymentTerminalStatus::failed
                                                     << "Ergebnis des Terminals nicht lesbar - Zahlung nicht bestätigt. Bitte den Terminalbeleg prüfen.";
        QTest::newRow("declined status") << std::optional(completion)
                                         << QList<ZvtFrame>{frameOf(FakeZvtTerminal::statusInformation(0x64))}
                                         << PaymentTerminalStatus::failed << "Zahlung vom Terminal abgelehnt (Ergebniscode 64)";
        QTest::newRow("abort") << std::optional(ZvtFrame{0x06, 0x1E, hex("6c")}) << QList<ZvtFrame>()
                               << PaymentTerminalStatus::cancelled << "Zahlung am Terminal abgebrochen";
        QTest::newRow("other") << std::optional(ZvtFrame{0xA0, 0x0B, {}}) << QList<ZvtFrame>() << PaymentTerminalStatus::failed
                               << "Unerwartete Terminal-Antwort: a0 0b";
    }
    void parseCompletion()
    {
        QFETCH(std::optional<ZvtFrame>, final);
        QFETCH(QList<ZvtFrame>, messages);
        QFETCH(PaymentTerminalStatus, status);
        QFETCH(QString, message);
        // A static function that needs neither the service nor the terminal. The same mapping is
        // tested from end to end in outcomes().
        const PaymentTerminalResult result =
            ZvtTerminalService::parseCompletion(transaction(final, messages), QStringLiteral("hobex (ZVT)"));
        QCOMPARE(result.status(), status);
        QCOMPARE(result.message().value_or(QString()), message);
        QVERIFY(!result.transactionCode() && !result.tipAmount());
    }
};

// The generated .moc file is included below because the Q_OBJECT class is defined in this source
// file and not in a header. It has to come after the class definition.
VPOS_TEST_MAIN(ZvtTerminalServiceTest)
#include "test_zvt_terminal_service.moc"
