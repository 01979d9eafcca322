// The demo back end, driven over HTTP on 127.0.0.1 the way the till drives it:
// its answers must read with the till's own records, its sign-in must lead
// through login, branch and staff, and bad requests must get a 4xx with an
// error body while the server keeps answering.
#include "demo_backend.h"

#include "core/config/api_config.h"
#include "core/json/json.h"
#include "core/models/catalog_data.h"
#include "core/models/company_settings.h"
#include "core/models/pos_settings.h"
#include "core/network/api_client.h"
#include "core/network/plain_http.h"
#include "core/services/payment/payment_method.h"
#include "core/services/payment/zvt/zvt_terminal_service.h"
#include "core/services/server_config_service.h"

#include "await.h"
#include "fake_backend.h"
#include "test_platform.h"

#include <QImage>
#include <QSet>
#include <QtTest>

#include <set>

using namespace vpos;
using namespace vpos::test;

namespace {

HeaderList headersWithToken(const QByteArray& token)
{
    HeaderList headers = {{"Content-Type", "application/json"}, {"Accept", "application/json"}};
    if (!token.isNull())
        headers.append({"Authorization", "Bearer " + token});
    return headers;
}

// The answer's "error" text; fails the test when the body is no error body.
QString errorText(const PlainResponse& answer)
{
    const json::Value body = answer.json();
    if (!body.isObject() || !body["error"].isString())
        return QStringLiteral("<kein Fehlerkörper: %1>").arg(QString::fromUtf8(answer.body));
    return body["error"].toString();
}

}  // namespace

class DemoBackendTest : public QObject {
    Q_OBJECT

    PlainResponse send(const QByteArray& method, const QString& path, const QByteArray& body = {},
                       std::optional<HeaderList> headers = std::nullopt)
    {
        return await(PlainHttp::send(method, QUrl(m_demo->baseUrl() + path), headers.value_or(ApiClient::authHeaders()),
                                     body, std::chrono::milliseconds(10000)));
    }
    json::Value getJson(const QString& path)
    {
        const PlainResponse answer = send("GET", path);
        if (answer.statusCode != 200)
            qFatal("GET %s answered %d: %s", qPrintable(path), answer.statusCode, answer.body.constData());
        return answer.json();
    }
    PlainResponse login(const QString& username, const QString& password)
    {
        json::Object body = json::object();
        body["username"] = username.toStdString();
        body["password"] = password.toStdString();
        return send("POST", "/api/pos/login", QByteArray::fromStdString(body.dump()));
    }

private Q_SLOTS:
    void init()
    {
        m_platform = std::make_unique<TestPlatform>();
        m_demo = std::make_unique<demo::DemoBackend>(testAccessToken().toLatin1());
        QVERIFY(m_demo->listen());
        ApiConfig::setConfiguredAddress(m_demo->baseUrl());
    }
    void cleanup()
    {
        m_demo.reset();
        m_platform.reset();
        ApiConfig::setConfiguredAddress(std::nullopt);
    }

    void serverSetUpAcceptsTheDemoAddress()
    {
        const ServerValidationResult result = await(ServerConfigService::validateServerUrl(m_demo->baseUrl() + "/"));
        QVERIFY2(result.isValid, qPrintable(result.message));
        QCOMPARE(result.url, m_demo->baseUrl());
        // The check carries no token; everything else needs it.
        QCOMPARE(send("GET", "/api/health", {}, headersWithToken({})).statusCode, 200);
        QCOMPARE(send("GET", "/api/pos/company-settings", {}, headersWithToken({})).statusCode, 401);
    }

    // Login, the restored session, the account's branches and each branch's
    // staff with their PINs, as the sign-in pages read them.
    void signInLeadsToBranchesAndStaff()
    {
        QCOMPARE(send("GET", "/api/pos/me").statusCode, 401);

        const PlainResponse refused = login("demo", "falsch");
        QCOMPARE(refused.statusCode, 401);
        QCOMPARE(errorText(refused), QStringLiteral("Ungültige Anmeldedaten"));

        const PlainResponse answer = login("  Demo ", "demo1234");
        QCOMPARE(answer.statusCode, 200);
        const json::Value user = answer.json()["user"];
        json::RecordReader reader(user, "User");
        for (const char* key : {"id", "email", "firstName", "lastName", "role"})
            QVERIFY2(!reader.requiredString(key).isEmpty(), key);
        const json::Value branches = reader.requiredArray("branches");
        QCOMPARE(branches.size(), std::size_t(2));

        // The next start confirms the session with the same user.
        QCOMPARE(getJson("/api/pos/me")["user"], user);

        for (const json::Value& branch : branches.items()) {
            json::RecordReader b(branch, "UserBranch");
            const QString id = b.requiredString("id");
            QVERIFY(id.startsWith("/branch/"));
            QVERIFY(!b.requiredString("name").isEmpty());
            // The staff page asks with the branch key.
            const json::Value staff = getJson("/api/pos/staff/" + id.section('/', -1))["staff"];
            QVERIFY(staff.size() >= 2);
            bool someWithPin = false;
            bool someWithout = false;
            for (const json::Value& member : staff.items()) {
                json::RecordReader m(member, "StaffMember");
                for (const char* key : {"id", "firstName", "lastName", "emailAddress"})
                    QVERIFY(!m.requiredString(key).isEmpty());
                const std::optional<QString> pin = m.optionalString("posPin");
                (pin ? someWithPin : someWithout) = true;
                if (pin)
                    QVERIFY2(pin->size() == 4 && pin->toInt() >= 0, "PINs are four digits");
            }
            QVERIFY(someWithPin && someWithout);
        }

        // A second account with a single branch; a sign-in replaces the session.
        QCOMPARE(login("service", "service1234").statusCode, 200);
        QCOMPARE(getJson("/api/pos/me")["user"]["branches"].size(), std::size_t(1));
    }

    void masterDataReadsAsTheTillsRecords()
    {
        const CatalogData catalog = CatalogData::fromJson(getJson("/api/pos/catalog"));
        QVERIFY(catalog.categories.size() >= 5);
        QVERIFY(catalog.products.size() >= 20);
        QVERIFY(!catalog.metaCategories.empty());
        QVERIFY(!catalog.sides.empty());

        const CompanySettings company = CompanySettings::fromJson(getJson("/api/pos/company-settings"));
        QVERIFY(company.companyName && !company.companyName->isEmpty());
        QVERIFY(company.logoUrl && !company.logoUrl->isEmpty());
        QVERIFY(company.posAdminPin && company.posAdminPin->size() == 4);
        const json::Value hero = getJson("/api/pos/hero-image");
        QVERIFY(hero["heroImageUrl"].isString() || hero["headerResourceId"].isString());

        for (const QString branch : {"wien", "/branch/wien", "graz"}) {
            const POSSettings settings = POSSettings::fromJson(getJson("/api/pos/settings?branchId=" + branch));
            QCOMPARE(settings.branchId, "/branch/" + branch.section('/', -1));
            QVERIFY(settings.kitchenPrinter && settings.barPrinter);
            // The branch details the printer provider reads.
            const json::Value details = getJson("/api/pos/branch/" + branch);
            QVERIFY(details["printer"]["ipAddress"].isString());
            QVERIFY(!details["printer"]["ipAddress"].toString().isEmpty());
            QVERIFY(details["printer"]["port"].isInt());
            for (const char* key : {"name", "address", "city", "zip", "phone", "uid"})
                QVERIFY2(details[key].isString(), key);
        }

        const json::Value payments = getJson("/api/pos/payments")["payments"];
        QVERIFY(payments.size() >= 3);
        int cash = 0;
        int defaults = 0;
        for (const json::Value& entry : payments.items()) {
            const PaymentMethod method = PaymentMethod::fromJson(entry);
            cash += method.isCash;
            defaults += method.isDefault;
            // No terminal is configured unless the demo is given one.
            QCOMPARE(method.resolvedTerminalProvider().value_or("sumup"), QStringLiteral("sumup"));
        }
        QCOMPARE(cash, 1);
        QCOMPARE(defaults, 1);

        for (const QString path : {"/api/zvt/settings", "/api/zvt/settings?vendor=hobex",
                                   "/api/zvt/settings?vendor=global-payments"}) {
            const ZvtSettings zvt = ZvtSettings::fromJson(getJson(path), QStringLiteral("000000"));
            QVERIFY(!zvt.isActive);
            QCOMPARE(zvt.password, QStringLiteral("000000"));  // the back end keeps no terminal password here
        }
    }

    void aTerminalAndPrinterCanBeNamed()
    {
        demo::DemoOptions options;
        options.zvtHost = "127.0.0.1";
        options.zvtPort = 20007;
        options.printerHost = "192.168.1.40";
        options.printerPort = 9101;
        m_demo = std::make_unique<demo::DemoBackend>(testAccessToken().toLatin1(), options);
        QVERIFY(m_demo->listen());

        const ZvtSettings zvt = ZvtSettings::fromJson(getJson("/api/zvt/settings"), QStringLiteral("000000"));
        QVERIFY(zvt.isActive);
        QCOMPARE(zvt.host, QStringLiteral("127.0.0.1"));
        QCOMPARE(zvt.port, 20007);
        int onTerminal = 0;
        for (const json::Value& entry : getJson("/api/pos/payments")["payments"].items())
            onTerminal += PaymentMethod::fromJson(entry).resolvedTerminalProvider() == QStringLiteral("zvt");
        QVERIFY(onTerminal > 0);
        const POSSettings settings = POSSettings::fromJson(getJson("/api/pos/settings?branchId=graz"));
        QCOMPARE(settings.kitchenPrinter->ipAddress, QStringLiteral("192.168.1.40"));
        QCOMPARE(settings.kitchenPrinter->port, 9101);
        QCOMPARE(getJson("/api/pos/branch/graz")["printer"]["port"].toInt(), 9101);
    }

    void warehouseArticlesForDirectSale()
    {
        const json::Value catalog = getJson("/api/pos/warehouse-catalog?branchId=wien");
        QVERIFY(catalog["categories"].size() >= 1);
        QVERIFY(catalog["items"].size() >= 3);
        QSet<QString> categoryIds;
        for (const json::Value& c : catalog["categories"].items())
            categoryIds << c["id"].toString();
        for (const json::Value& item : catalog["items"].items()) {
            json::RecordReader r(item, "WarehouseLookupItem");
            r.requiredString("id");
            r.requiredString("name");
            r.requiredNumber("sellPrice");
            QVERIFY(r.requiredNumber("sellTax") == 10 || r.requiredNumber("sellTax") == 20);
            QVERIFY(categoryIds.contains(r.requiredString("posCategory")));
        }
        // Graz sells nothing from the shop.
        QCOMPARE(getJson("/api/pos/warehouse-catalog?branchId=graz")["items"].size(), std::size_t(0));

        const json::Value first = catalog["items"].at(0);
        const json::Value byBarcode = getJson("/api/pos/warehouse-lookup?barcode=" + first["barcode"].toString() +
                                              "&branchId=wien")["item"];
        QCOMPARE(byBarcode["id"], first["id"]);
        QVERIFY(getJson("/api/pos/warehouse-lookup?barcode=0000000000000")["item"].isNull());
        const json::Value found = getJson("/api/pos/warehouse-lookup?q=k%C3%BCrbis&branchId=wien")["items"];
        QCOMPARE(found.size(), std::size_t(1));
        QVERIFY(found.at(0)["name"].toString().contains(QStringLiteral("Kürbiskernöl")));
    }

    void imagesArePngs()
    {
        for (const QString path : {"/api/pos/company-logo", "/api/pos/hero-image/image"}) {
            const PlainResponse answer = send("GET", path);
            QCOMPARE(answer.statusCode, 200);
            QCOMPARE(answer.contentType, QStringLiteral("image/png"));
            const QImage image = QImage::fromData(answer.body, "PNG");
            QVERIFY2(image.width() >= 160 && image.height() >= 100, qPrintable(path));
            QCOMPARE(send("GET", path, {}, headersWithToken("0" + testAccessToken().toLatin1().mid(1))).statusCode, 401);
        }
    }

    // The seed's references hold: what one record names, another defines.
    void seedIsConsistent()
    {
        using demo::Json;
        const demo::DemoData& d = m_demo->data();
        auto id = [](const Json& j, const char* key = "id") { return j.at(key).get<std::string>(); };
        auto idsOf = [&](const Json& list) {
            std::set<std::string> ids;
            for (const Json& j : list)
                ids.insert(id(j));
            return ids;
        };
        const std::set<std::string> categories = idsOf(d.categories), products = idsOf(d.products),
                                    sides = idsOf(d.sides), sections = idsOf(d.sections), seats = idsOf(d.seats),
                                    branches = idsOf(d.branches);
        QCOMPARE(seats.size(), d.seats.size());
        for (const Json& section : d.sections)
            QVERIFY(branches.contains(id(section, "branch")));
        for (const Json& seat : d.seats)
            QVERIFY2(sections.contains(id(seat, "section")), id(seat).c_str());
        for (const Json& meta : d.metaCategories)
            for (const Json& c : meta.at("categoryIds"))
                QVERIFY(categories.contains(c.get<std::string>()));
        for (const Json& p : d.products) {
            QVERIFY(categories.contains(id(p, "category")));
            if (!p.at("depositProductId").is_null()) {
                const std::string deposit = id(p, "depositProductId");
                QVERIFY2(products.contains(deposit), id(p).c_str());
                for (const Json& q : d.products)
                    if (id(q) == deposit)
                        QVERIFY(q.at("isDepositArticle").get<bool>());
            }
            for (const Json& side : p.value("sides", Json::array()))
                QVERIFY(sides.contains(side.get<std::string>()));
            for (const Json& group : p.value("sideGroups", Json::array()))
                for (const Json& side : group.at("sides"))
                    QVERIFY(sides.contains(side.get<std::string>()));
        }
        for (const demo::DemoCart& c : d.carts) {
            QVERIFY(seats.contains(c.seatId.toStdString()));
            QVERIFY(branches.contains(c.branchId.toStdString()));
            for (const Json& line : c.items)
                QVERIFY(products.contains(id(line, "productId")));
        }
        for (const Json& p : d.preOrders) {
            if (p.contains("seatId"))
                QVERIFY(seats.contains(id(p, "seatId")));
            for (const Json& line : p.at("items"))
                QVERIFY(products.contains(id(line, "productId")));
        }
        const std::set<std::string> shopCategories = idsOf(d.warehouseCategories);
        for (const Json& w : d.warehouseItems)
            QVERIFY(shopCategories.contains(id(w, "posCategory")));
        // Every branch has tables in "Stube" and "Bar"; Wien also a garden.
        for (const char* name : {"Gastgarten", "Stube", "Bar"}) {
            int count = 0;
            for (const Json& section : d.sections)
                count += section.at("name") == name;
            QVERIFY(count >= (std::string(name) == "Gastgarten" ? 1 : 2));
        }
    }

    // Bad requests get the status a back end gives and an error body; the
    // server answers on afterwards.
    void badRequestsAreRefusedWithAnErrorBody_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("token");  // null: the right one; empty: none
        QTest::addColumn<int>("status");

        const QByteArray right;
        const QByteArray wrong = QByteArray(128, 'f');
        QTest::newRow("no token") << QByteArray("GET") << "/api/pos/catalog" << QByteArray() << QByteArray("") << 401;
        QTest::newRow("wrong token") << QByteArray("GET") << "/api/pos/map-data?branchId=wien" << QByteArray() << wrong << 401;
        QTest::newRow("wrong token, login") << QByteArray("POST") << "/api/pos/login"
                                            << QByteArray(R"({"username":"demo","password":"demo1234"})") << wrong << 401;
        QTest::newRow("wrong token, unknown path") << QByteArray("GET") << "/api/pos/nichts" << QByteArray() << wrong << 401;
        QTest::newRow("malformed JSON") << QByteArray("POST") << "/api/pos/login" << QByteArray(R"({"username":)") << right << 400;
        QTest::newRow("JSON but no object") << QByteArray("POST") << "/api/pos/login" << QByteArray("[1,2]") << right << 400;
        QTest::newRow("empty body") << QByteArray("POST") << "/api/pos/login" << QByteArray() << right << 400;
        QTest::newRow("password missing") << QByteArray("POST") << "/api/pos/login" << QByteArray(R"({"username":"demo"})") << right << 400;
        QTest::newRow("password a number") << QByteArray("POST") << "/api/pos/login"
                                           << QByteArray(R"({"username":"demo","password":1234})") << right << 400;
        QTest::newRow("unknown branch's staff") << QByteArray("GET") << "/api/pos/staff/linz" << QByteArray() << right << 404;
        QTest::newRow("unknown branch details") << QByteArray("GET") << "/api/pos/branch//branch/linz" << QByteArray() << right << 404;
        QTest::newRow("settings without branch") << QByteArray("GET") << "/api/pos/settings" << QByteArray() << right << 400;
        QTest::newRow("settings of unknown branch") << QByteArray("GET") << "/api/pos/settings?branchId=/branch/linz"
                                                    << QByteArray() << right << 404;
        QTest::newRow("unknown terminal vendor") << QByteArray("GET") << "/api/zvt/settings?vendor=acme" << QByteArray() << right << 404;
        QTest::newRow("lookup without query") << QByteArray("GET") << "/api/pos/warehouse-lookup" << QByteArray() << right << 400;
        QTest::newRow("lookup in unknown branch") << QByteArray("GET") << "/api/pos/warehouse-lookup?q=x&branchId=linz"
                                                  << QByteArray() << right << 404;
        QTest::newRow("unknown path") << QByteArray("GET") << "/api/pos/nichts" << QByteArray() << right << 404;
        QTest::newRow("unknown method on a known path") << QByteArray("DELETE") << "/api/pos/catalog" << QByteArray() << right << 404;
    }
    void badRequestsAreRefusedWithAnErrorBody()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, token);
        QFETCH(int, status);

        const PlainResponse answer =
            send(method, path, body, token.isNull() ? ApiClient::authHeaders() : headersWithToken(token.isEmpty() ? QByteArray() : token));
        QCOMPARE(answer.statusCode, status);
        QVERIFY2(!errorText(answer).startsWith('<'), qPrintable(errorText(answer)));
        QCOMPARE(send("GET", "/api/health").statusCode, 200);
    }

private:
    std::unique_ptr<TestPlatform> m_platform;
    std::unique_ptr<demo::DemoBackend> m_demo;
};

QTEST_MAIN(DemoBackendTest)
#include "test_demo_backend.moc"
