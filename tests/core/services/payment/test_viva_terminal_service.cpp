/*
 * Drives the two Viva services, the terminal and Tap to Pay, from stored settings through a sale
 * to the parsed answer. A test route serves the settings from m_settings, and ScriptedChannel
 * plays the native bridge: it records calls and hands out prepared answers in order. A sale checks
 * the platform and the settings, sends "initialize" once per service and then "startSale", so a
 * script for a first sale starts with the answer to "initialize". The last tests call the static
 * helpers for answers and transaction ids directly, which need neither settings nor a bridge.
 */
#include "core/services/payment/viva_terminal_service.h"

#include "backend_fixture.h"
#include "task_probe.h"

#include <QtTest>
#include "test_main.h"

using namespace vpos;
using test::awaitTask;

namespace {

// Viva's native bridge as a platform with one would have it: records every
// call and answers from a script (a value, or an error to throw).
class ScriptedChannel : public VivaChannel {
public:
    struct Call {
        QString method;
        // Keeps the order in which the service listed the arguments, which the key checks below
        // rely on.
        ChannelArguments arguments;
    };
    bool supported = true;
    QList<Call> calls;
    // One queue serves both methods, so the position of an answer decides which call gets it. An
    // exception_ptr makes that call fail.
    QList<std::variant<QVariant, std::exception_ptr>> answers;

    bool isSupported() const override { return supported; }
    // Both parameters are taken by value, so they live in the coroutine frame and stay valid if
    // the caller's temporaries are gone.
    QCoro::Task<QVariant> invokeMethod(QString method, ChannelArguments arguments) override
    {
        // Recorded before the answer is looked up, so a call that ends in an exception is counted
        // too.
        calls.append({method, arguments});
        // An exhausted script gives an invalid QVariant. That is good enough for "initialize", but
        // a sale reads it as an unexpected answer and fails.
        if (answers.isEmpty())
            co_return QVariant();
        const auto answer = answers.takeFirst();
        // Thrown inside the coroutine, the error reaches the service where it awaits the call, as
        // an error from a real bridge would.
        if (const auto* error = std::get_if<std::exception_ptr>(&answer))
            std::rethrow_exception(*error);
        co_return std::get<QVariant>(answer);
    }
    QStringList keys(int call) const
    {
        QStringList out;
        for (const auto& [key, value] : calls.at(call).arguments)
            out << key;
        return out;
    }
    QVariant argument(int call, const QString& key) const
    {
        for (const auto& [k, value] : calls.at(call).arguments) {
            if (k == key)
                return value;
        }
        // An absent key gives an invalid QVariant, whose toLongLong() is 0, so a check for zero
        // would not notice that the key is missing.
        return QVariant();
    }
};

// A set-up with every id present. Its mode "demo" differs from the default "production", and its
// currency EUR from the CHF of request(), so a check can tell where a value came from.
const QByteArray kComplete = R"({"isActive":true,"merchantId":"m-1","terminalId":"t-9","sourceTerminalId":"src-2",
    "clientTransactionPrefix":"tisch","currency":"EUR","mode":"demo","tapToPayEnabled":true})";

// Builds a sale in CHF. Only the amount and the order id vary between tests.
PaymentRequest request(double amount, QString orderId = QStringLiteral("order-1700000000000"))
{
    PaymentRequest r;
    r.amount = amount;
    r.currency = QStringLiteral("CHF");
    r.orderId = std::move(orderId);
    r.title = QStringLiteral("Bestellung Tisch 4");
    return r;
}

QVariantMap answer(std::initializer_list<std::pair<QString, QVariant>> values)
{
    QVariantMap map;
    for (const auto& [k, v] : values)
        map.insert(k, v);
    return map;
}

}  // namespace

namespace vpos {
// Lets QCOMPARE print the status by name when a check fails. It has to be in the namespace of the
// enum, because Qt Test finds it by argument-dependent lookup.
char* toString(VivaSettingsStatus status)
{
    // Indexed by the enum's number, so the names must stay in the order of its values. A new value
    // without a name here would read past the end.
    static const char* const names[] = {"unreachable", "notConfigured", "inactive", "active"};
    // Qt Test frees the text with delete[], so it needs a copy on the heap and not a pointer into
    // the table.
    return qstrdup(names[int(status)]);
}
}  // namespace vpos

class VivaTerminalServiceTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::BackendFixture> m_fx;
    std::shared_ptr<QByteArray> m_settings;
    // Both services get this same channel, so its calls and answers are shared. A test that uses
    // both has to script them in the order of their calls.
    std::shared_ptr<ScriptedChannel> m_channel;
    std::shared_ptr<VivaTerminalService> m_viva;
    std::shared_ptr<VivaTapToPayService> m_tapToPay;

    int settingsRequests() const { return int(m_fx->backend.requestsTo(QStringLiteral("/api/viva/settings")).size()); }

private Q_SLOTS:
    void init()
    {
        m_fx = std::make_unique<test::BackendFixture>();
        m_settings = std::make_shared<QByteArray>(kComplete);
        // The handler holds the pointer and not the bytes, so assigning to *m_settings changes
        // what the next request gets.
        m_fx->backend.route("GET", "/api/viva/settings", [settings = m_settings](const test::Request&) {
            return test::Response::text(*settings, 200, "application/json");
        });
        const auto client = std::make_shared<ApiClient>();
        m_channel = std::make_shared<ScriptedChannel>();
        m_viva = std::make_shared<VivaTerminalService>(client, m_channel);
        m_tapToPay = std::make_shared<VivaTapToPayService>(client, m_channel);
    }
    // The services go first, then the channel they use and last the backend, so nothing is left
    // that could still call into a destroyed fixture.
    void cleanup()
    {
        m_tapToPay.reset();
        m_viva.reset();
        m_channel.reset();
        m_fx.reset();
    }

    // --- on the desktop -----------------------------------------------------

    void desktopSalesEndUnsupportedWithoutLoadingSettings()
    {
        const auto client = std::make_shared<ApiClient>();
        const QString expected = QStringLiteral("Viva ist auf ") + operatingSystemName() + QStringLiteral(" nicht verfügbar");
        // Without a channel argument the service uses the platform's own, which a desktop does not
        // support.
        VivaTerminalService viva(client);
        VivaTapToPayService tapToPay(client);
        // The casts give both pointers one type, which the braced list needs, and make the calls
        // run through the common interface as a caller would use it.
        for (PaymentTerminalProvider* service : {static_cast<PaymentTerminalProvider*>(&viva), static_cast<PaymentTerminalProvider*>(&tapToPay)}) {
            QVERIFY(!awaitTask(service->isSupported()));
            const PaymentTerminalResult result = awaitTask(service->startSale(request(12.5)));
            QCOMPARE(result.status(), PaymentTerminalStatus::unsupported);
            QCOMPARE(result.message(), expected);
            QVERIFY(!awaitTask(service->initialize()));
        }
        // Two complete sale attempts and two initialize() calls have run by now. The platform
        // check comes before the settings, so none of them asked the backend.
        QCOMPARE(settingsRequests(), 0);
        QVERIFY(VivaChannel::channelName().endsWith(QStringLiteral("/viva_terminal")));
        QCOMPARE(viva.displayName(), QStringLiteral("Viva"));
        QCOMPARE(tapToPay.displayName(), QStringLiteral("Viva Tap to Pay"));
        QCOMPARE(tapToPay.id(), QStringLiteral("viva-tap-to-pay"));
    }

    // --- settings -----------------------------------------------------------

    void settingsAndTheirStatus_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<VivaSettingsStatus>("status");
        QTest::addColumn<bool>("configured");
        QTest::addColumn<bool>("tapToPayConfigured");
        QTest::newRow("complete") << kComplete << VivaSettingsStatus::active << true << true;
        // Status and being configured are separate questions. A merchant id alone is enough for
        // the status active, but a sale also needs a terminal or source terminal.
        QTest::newRow("merchant only, active") << QByteArray(R"({"isActive":true,"merchantId":"m"})")
                                               << VivaSettingsStatus::active << false << false;
        QTest::newRow("merchant only, inactive") << QByteArray(R"({"merchantId":"m"})") << VivaSettingsStatus::inactive
                                                 << false << false;
        // The source terminal can stand in for the terminal id. Tap to Pay stays unconfigured,
        // since nothing here enables it.
        QTest::newRow("source terminal only") << QByteArray(R"({"isActive":true,"sourceTerminalId":"s"})")
                                              << VivaSettingsStatus::active << true << false;
        // Empty ids count as missing, and that outweighs isActive: the status is notConfigured
        // although the flag is true.
        QTest::newRow("empty ids") << QByteArray(R"({"isActive":true,"merchantId":"","terminalId":""})")
                                   << VivaSettingsStatus::notConfigured << false << false;
        QTest::newRow("nothing") << QByteArray("{}") << VivaSettingsStatus::notConfigured << false << false;
        // Here the terminal and the Tap to Pay flag are both set, yet neither service is
        // configured, because isActive is missing and defaults to false.
        QTest::newRow("terminal, inactive") << QByteArray(R"({"terminalId":"t","tapToPayEnabled":true})")
                                            << VivaSettingsStatus::inactive << false << false;
    }
    void settingsAndTheirStatus()
    {
        QFETCH(QByteArray, body);
        QFETCH(VivaSettingsStatus, status);
        QFETCH(bool, configured);
        QFETCH(bool, tapToPayConfigured);
        *m_settings = body;
        // Passing true forces a request to the backend; without it, a cached set-up would be used.
        const VivaSettingsSnapshot snapshot = awaitTask(m_viva->loadSettingsSnapshot(true));
        QCOMPARE(snapshot.status, status);
        // Whatever could be read carries its settings and no message, even when the status is
        // notConfigured. A message belongs to unreachable settings only.
        QVERIFY(snapshot.settings && !snapshot.message);
        QCOMPARE(awaitTask(m_viva->isConfigured()), configured);
        QCOMPARE(awaitTask(m_tapToPay->isConfigured()), tapToPayConfigured);
    }

    void defaultsAndTypes()
    {
        const VivaSettings empty = VivaSettings::fromJson(json::parse(QByteArray("{}")));
        QCOMPARE(empty.currency, QStringLiteral("EUR"));
        QCOMPARE(empty.mode, QStringLiteral("production"));
        QVERIFY(!empty.isActive && !empty.tapToPayEnabled && !empty.merchantId);
        // A field that is present with the wrong type throws and does not fall back to the default
        // that a missing field gets.
        QVERIFY_THROWS_EXCEPTION(json::FormatError, VivaSettings::fromJson(json::parse(QByteArray(R"({"terminalId":7})"))));
        QVERIFY_THROWS_EXCEPTION(json::FormatError, VivaSettings::fromJson(json::parse(QByteArray(R"({"tapToPayEnabled":"ja"})"))));
    }

    void unreachableSettingsCarryTheirMessage_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("messageStart");
        QTest::addColumn<bool>("logged");
        // A 204 counts as unreachable and names its HTTP status, but is not logged as a failure,
        // unlike the three rows below.
        QTest::newRow("204 without body") << 204 << QByteArray() << "HTTP 204" << false;
        QTest::newRow("server error") << 500 << QByteArray("{}") << "" << true;
        QTest::newRow("not an object") << 200 << QByteArray("[1]") << "" << true;
        QTest::newRow("wrong type") << 200 << QByteArray(R"({"merchantId":1})") << "" << true;
    }
    void unreachableSettingsCarryTheirMessage()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, messageStart);
        QFETCH(bool, logged);
        QVERIFY(awaitTask(m_viva->isConfigured()));  // a set-up in the cache
        // Routing the same path again replaces the handler from init(), so the forced load below
        // meets the failure while the cache still holds the complete set-up.
        m_fx->backend.route("GET", "/api/viva/settings", test::Response{.status = status, .body = body, .contentType = "application/json"});
        const VivaSettingsSnapshot snapshot = awaitTask(m_viva->loadSettingsSnapshot(true));
        QCOMPARE(snapshot.status, VivaSettingsStatus::unreachable);
        QVERIFY(!snapshot.settings);
        QVERIFY(snapshot.message && !snapshot.message->isEmpty());
        // For rows with an empty start this is true of any text, so there the check above, that
        // the message is not empty, is what counts.
        QVERIFY(snapshot.message->startsWith(messageStart));
        QCOMPARE(m_fx->loggedStartingWith(QStringLiteral("[VivaTerminal] Failed to load settings: ")), logged);
        // the cache still serves
        QCOMPARE(awaitTask(m_viva->loadSettingsSnapshot()).status, VivaSettingsStatus::active);
    }

    // --- sales through the bridge ---------------------------------------------

    void saleSendsWhatTheBridgeNeeds()
    {
        // The first answer goes to "initialize", the second to "startSale". The tip is an integer
        // here, and the result has to give it as 1.0.
        m_channel->answers << QVariant() << QVariant(answer({{"status", "APPROVED"}, {"rrn", "RRN-7"}, {"tipAmount", 1}}));
        const PaymentTerminalResult result = awaitTask(m_viva->startSale(request(0.125, QStringLiteral("order/1 7"))));
        QCOMPARE(result.status(), PaymentTerminalStatus::success);
        QCOMPARE(result.transactionCode(), QStringLiteral("RRN-7"));
        QCOMPARE(result.tipAmount(), 1.0);
        QVERIFY(m_viva->isInitialized());

        QCOMPARE(m_channel->calls.size(), 2);
        QCOMPARE(m_channel->calls[0].method, QStringLiteral("initialize"));
        // The lists are compared in order, so moving an argument in the service breaks this check
        // even when the values stay right.
        QCOMPARE(m_channel->keys(0), (QStringList{"merchantId", "terminalId", "sourceTerminalId", "currency", "mode", "tapToPayEnabled"}));
        QCOMPARE(m_channel->argument(0, "mode"), QVariant("demo"));
        QCOMPARE(m_channel->argument(0, "tapToPayEnabled"), QVariant(true));
        QCOMPARE(m_channel->calls[1].method, QStringLiteral("startSale"));
        QCOMPARE(m_channel->keys(1), (QStringList{"amountCents", "currency", "orderId", "clientTransactionId", "merchantId",
                                                  "terminalId", "sourceTerminalId", "preferTapToPay", "mode", "title"}));
        // 0.125 gives 12.5 cents, rounded half up to 13. Reading it through toLongLong() keeps the
        // check independent of the integer type in the QVariant.
        QCOMPARE(m_channel->argument(1, "amountCents").toLongLong(), 13);
        // The terminal service takes the currency of the request, not the EUR of its settings.
        QCOMPARE(m_channel->argument(1, "currency"), QVariant("CHF"));
        QCOMPARE(m_channel->argument(1, "preferTapToPay"), QVariant(false));
        // The id ends in the time of the sale, so the comparison only holds while the fixture's
        // clock gives the same time here as it did then.
        const qint64 now = m_fx->platform.clock().now().toMSecsSinceEpoch();
        // Prefix "tisch", then "order/1 7" without its slash and blank, then the time:
        // tisch-order17-<ms>.
        QCOMPARE(m_channel->argument(1, "clientTransactionId"), QVariant(QStringLiteral("tisch-order17-%1").arg(now)));

        // initialised once
        m_channel->answers << QVariant(answer({{"status", "ok"}}));
        // One answer is enough for this sale. If "initialize" were sent again, it would use up
        // that answer and the sale would get an invalid one and fail.
        QVERIFY(awaitTask(m_viva->startSale(request(3))).isSuccess());
        QCOMPARE(m_channel->calls.size(), 3);
    }

    void tapToPayRunsInEuroAndPrefersTheDevice()
    {
        m_channel->answers << QVariant() << QVariant(answer({{"status", "success"}, {"transactionCode", "T1"}}));
        QVERIFY(awaitTask(m_tapToPay->startSale(request(4))).isSuccess());
        // The request asks for CHF, but Tap to Pay sends EUR all the same.
        QCOMPARE(m_channel->argument(1, "currency"), QVariant("EUR"));
        QCOMPARE(m_channel->argument(1, "preferTapToPay"), QVariant(true));
        // a set-up without Tap to Pay is not configured for it
        *m_settings = R"({"isActive":true,"terminalId":"t"})";
        // A new service is needed because m_tapToPay has already sold with the complete set-up and
        // would go on using its cached settings.
        VivaTapToPayService fresh(std::make_shared<ApiClient>(), m_channel);
        const PaymentTerminalResult result = awaitTask(fresh.startSale(request(4)));
        // A terminal id is there, so it is the missing tapToPayEnabled that stops this sale,
        // although the message below speaks of merchant and terminal.
        QCOMPARE(result.status(), PaymentTerminalStatus::notConfigured);
        QCOMPARE(result.message(), QStringLiteral("Viva ist nicht konfiguriert (Merchant/Terminal fehlt)"));
    }

    void saleFailures_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<int>("failAt");  // 0: initialize, 1: startSale, -1: nothing fails
        QTest::addColumn<QString>("error");  // "missing", "platform", "platform-silent", "other"
        QTest::addColumn<PaymentTerminalStatus>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("logLine");
        // Nothing has to fail at the bridge: the sale ends at the settings check, before a call is
        // made.
        QTest::newRow("merchant only") << QByteArray(R"({"isActive":true,"merchantId":"m"})") << -1 << "" << PaymentTerminalStatus::notConfigured
                                       << "Viva ist nicht konfiguriert (Merchant/Terminal fehlt)" << "";
        QTest::newRow("no plugin at initialize") << kComplete << 0 << "missing" << PaymentTerminalStatus::notConfigured
                                                 << "Viva Plugin konnte nicht initialisiert werden"
                                                 << "[VivaTerminal] Native plugin not available yet";
        // Both failures of "initialize" give the caller the same status and message. Only the log
        // line tells a missing plugin from another error.
        QTest::newRow("initialize fails") << kComplete << 0 << "other" << PaymentTerminalStatus::notConfigured
                                          << "Viva Plugin konnte nicht initialisiert werden" << "[VivaTerminal] initialize() failed: kaputt";
        // The same missing plugin error means something else at the sale: there it ends as
        // unsupported, not as notConfigured.
        QTest::newRow("no plugin at the sale") << kComplete << 1 << "missing" << PaymentTerminalStatus::unsupported
                                               << "Viva Bridge ist auf diesem Gerät noch nicht installiert" << "";
        QTest::newRow("bridge error with message") << kComplete << 1 << "platform" << PaymentTerminalStatus::failed
                                                   << "Karte abgelehnt" << "";
        // A bridge error without a message gets a general text, so the cashier still sees a
        // reason. Its code E1 is not shown.
        QTest::newRow("bridge error without message") << kComplete << 1 << "platform-silent" << PaymentTerminalStatus::failed
                                                      << "Viva Zahlung fehlgeschlagen" << "";
        QTest::newRow("anything else") << kComplete << 1 << "other" << PaymentTerminalStatus::failed << "Viva Fehler: kaputt" << "";
    }
    void saleFailures()
    {
        QFETCH(QByteArray, settings);
        QFETCH(int, failAt);
        QFETCH(QString, error);
        QFETCH(PaymentTerminalStatus, status);
        QFETCH(QString, message);
        QFETCH(QString, logLine);
        *m_settings = settings;
        // Built for every row, but queued only when failAt is 0 or 1.
        std::exception_ptr thrown;
        if (error == u"missing")
            thrown = std::make_exception_ptr(MissingPluginError(QStringLiteral("no plugin")));
        else if (error == u"platform")
            thrown = std::make_exception_ptr(PlatformBridgeError(QStringLiteral("DECLINED"), QStringLiteral("Karte abgelehnt")));
        else if (error == u"platform-silent")
            thrown = std::make_exception_ptr(PlatformBridgeError(QStringLiteral("E1"), std::nullopt));
        else
            thrown = std::make_exception_ptr(std::runtime_error("kaputt"));
        // To fail the second call, the first needs a good answer in front of the error. With
        // failAt 0 the error itself comes first and hits "initialize".
        if (failAt == 1)
            m_channel->answers << QVariant();
        if (failAt >= 0)
            m_channel->answers << thrown;
        const PaymentTerminalResult result = awaitTask(m_viva->startSale(request(9.99)));
        QCOMPARE(result.status(), status);
        QCOMPARE(result.message(), message);
        // Rows without a log line make no claim about the log, so an extra line there would go
        // unnoticed.
        if (!logLine.isEmpty())
            QVERIFY(m_fx->logged(logLine));
    }

    // --- reading the bridge's answer -------------------------------------------

    void parseResult_data()
    {
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<PaymentTerminalStatus>("status");
        QTest::addColumn<QString>("message");   // "-": none
        QTest::addColumn<QString>("code");      // "-": none
        QTest::addColumn<double>("tip");        // -1: none
        // The answer has to be a map. Anything else is a failed sale with a fixed message, not an
        // exception.
        QTest::newRow("not a map") << QVariant("ok") << PaymentTerminalStatus::failed << "Unerwartete Antwort vom Terminal" << "-" << -1.0;
        // The status is compared without regard to case: "APPROVED", "ok" and "Success" all mean
        // success.
        QTest::newRow("approved, only rrn") << QVariant(answer({{"status", "APPROVED"}, {"rrn", "R"}})) << PaymentTerminalStatus::success
                                            << "-" << "R" << -1.0;
        // The code is taken from transactionCode, then referenceNumber, then rrn, and the first
        // one present wins: here "T", in the next row "N".
        QTest::newRow("first code wins") << QVariant(answer({{"status", "ok"}, {"transactionCode", "T"}, {"referenceNumber", "N"}}))
                                         << PaymentTerminalStatus::success << "-" << "T" << -1.0;
        QTest::newRow("reference before rrn") << QVariant(answer({{"status", "Success"}, {"referenceNumber", "N"}, {"rrn", "R"}, {"tipAmount", 1.5}}))
                                              << PaymentTerminalStatus::success << "-" << "N" << 1.5;
        // A cancelled sale without a message stays without one, whereas a failed sale gets a
        // default text, as the empty map below shows.
        QTest::newRow("canceled, no message") << QVariant(answer({{"status", "Canceled"}})) << PaymentTerminalStatus::cancelled << "-" << "-" << -1.0;
        QTest::newRow("aborted with message") << QVariant(answer({{"status", "aborted"}, {"message", "Abbruch"}}))
                                              << PaymentTerminalStatus::cancelled << "Abbruch" << "-" << -1.0;
        QTest::newRow("empty map") << QVariant(QVariantMap()) << PaymentTerminalStatus::failed << "Zahlung fehlgeschlagen" << "-" << -1.0;
        QTest::newRow("declined with message") << QVariant(answer({{"status", "declined"}, {"message", "Limit"}}))
                                               << PaymentTerminalStatus::failed << "Limit" << "-" << -1.0;
    }
    void parseResult()
    {
        // This local hides the helper answer() for the rest of the function.
        QFETCH(QVariant, answer);
        QFETCH(PaymentTerminalStatus, status);
        QFETCH(QString, message);
        QFETCH(QString, code);
        QFETCH(double, tip);
        const PaymentTerminalResult result = VivaTerminalService::parseResult(answer);
        QCOMPARE(result.status(), status);
        QCOMPARE(result.message().value_or("-"), message);
        QCOMPARE(result.transactionCode().value_or("-"), code);
        QCOMPARE(result.tipAmount().value_or(-1.0), tip);
    }

    void answerOfTheWrongTypeEndsTheSaleAsAnError()
    {
        // Each map has one field of the wrong type: status, transactionCode, tipAmount and message
        // in turn. A single one is enough to reject the whole answer.
        for (const QVariantMap& bad : {answer({{"status", 1}}), answer({{"status", "ok"}, {"transactionCode", 5}}),
                                       answer({{"status", "ok"}, {"tipAmount", "2"}}), answer({{"status", "failed"}, {"message", true}})}) {
            QVERIFY_THROWS_EXCEPTION(std::invalid_argument, VivaTerminalService::parseResult(bad));
        }
        // Within a sale the same exception does not reach the caller: startSale() turns it into a
        // failed result, with the exception's text after "Viva Fehler: ".
        m_channel->answers << QVariant() << QVariant(answer({{"status", "ok"}, {"tipAmount", "2"}}));
        const PaymentTerminalResult result = awaitTask(m_viva->startSale(request(1)));
        QCOMPARE(result.status(), PaymentTerminalStatus::failed);
        QCOMPARE(result.message(), QStringLiteral("Viva Fehler: \"tipAmount\" ist keine Zahl"));
    }

    void clientTransactionId_data()
    {
        QTest::addColumn<QString>("orderId");
        QTest::addColumn<std::optional<QString>>("prefix");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no prefix") << "order-17" << std::optional<QString>() << "vaskorine-order-17-99";
        // An empty prefix is used as it stands and leaves a leading hyphen. Only an absent one is
        // replaced by the built-in prefix.
        QTest::newRow("empty prefix") << "order-17" << std::optional<QString>(QString()) << "-order-17-99";
        // Characters that are not allowed are dropped and not replaced: "Tisch 4/ä_b" becomes
        // "Tisch4_b". The underscore stays, as does the hyphen of "order-17" above.
        QTest::newRow("slash, blank and umlaut go") << "Tisch 4/ä_b" << std::optional<QString>("p") << "p-Tisch4_b-99";
    }
    void clientTransactionId()
    {
        QFETCH(QString, orderId);
        QFETCH(std::optional<QString>, prefix);
        QFETCH(QString, expected);
        // The time is passed in, here as 99, so the expected ids are fixed and no clock is
        // involved.
        QCOMPARE(VivaTerminalService::buildClientTransactionId(orderId, prefix, 99), expected);
    }
};

VPOS_TEST_MAIN(VivaTerminalServiceTest)
#include "test_viva_terminal_service.moc"
