// The demo back end, driven over HTTP on 127.0.0.1 the way the till drives it:
// its answers must read with the till's own records, its sign-in must lead
// through login, branch and staff, and bad requests must get a 4xx with an
// error body while the server keeps answering.
#include "demo_backend.h"

#include "core/auth/auth_service.h"
#include "core/auth/user.h"
#include "core/config/api_config.h"
#include "core/error/error_handler.h"
#include "core/json/json.h"
#include "core/models/bonier_protokoll.h"
#include "core/models/catalog_data.h"
#include "core/models/company_settings.h"
#include "core/models/map_data.h"
#include "core/models/order.h"
#include "core/models/pos_settings.h"
#include "core/network/api_client.h"
#include "core/services/invoice_pdf_print_service.h"
#include "core/network/plain_http.h"
#include "core/services/cart_operations_service.h"
#include "core/services/cart_service.h"
#include "core/services/order_service.h"
#include "core/services/seat_presence_service.h"
#include "core/services/payment/payment_method.h"
#include "core/services/payment/sumup_service.h"
#include "core/services/payment/viva_terminal_service.h"
#include "core/services/payment/zvt/zvt_terminal_service.h"
#include "core/services/server_config_service.h"

#include "await.h"
#include "fake_backend.h"
#include "test_platform.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QSet>
#include <QtTest>

#include <map>
#include <set>
#include "test_main.h"

using namespace vpos;
using namespace vpos::test;

namespace {

// A null token leaves the Authorization header out altogether, while an empty but non-null one
// would send "Bearer " with nothing behind it. Callers that mean "no token" therefore have to pass
// {} or QByteArray().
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
    // Nothing is asserted here. A body without an "error" string comes back as a text that begins
    // with '<' and quotes the body, so callers check for that character and have the raw answer in
    // their failure message.
    const json::Value body = answer.json();
    if (!body.isObject() || !body["error"].isString())
        return QStringLiteral("<kein Fehlerkörper: %1>").arg(QString::fromUtf8(answer.body));
    return body["error"].toString();
}

// The file is flushed and closed when QFile goes out of scope on return, so a program started
// afterwards reads the whole content. A short write ends the test program at once, because the
// cases that follow would test something else than they say.
void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
}

// The environment of the program without the token sources of this machine.
QProcessEnvironment programEnvironment()
{
    // The program inherits this environment. Were a token source of the developer's machine left
    // in it, the "no token" case would find a token after all and the program would start instead
    // of refusing.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("VASKORINE_ACCESS_TOKEN"));
    env.remove(QStringLiteral("VASKORINE_INSTALL_CONFIG_DIR"));
    return env;
}

}  // namespace

// Each test function, and each data row, gets its own demo back end on the loopback address. What
// one of them books, moves or pays is therefore gone for the next, and the tests may rely on the
// seed: wien-t1 is free, wien-t2 and wien-t5 have carts. Most requests go through send() or a till
// service aimed at the same address; the tests of the program start the executable as a process of
// its own.
class DemoBackendTest : public QObject {
    Q_OBJECT

    PlainResponse send(const QByteArray& method, const QString& path, const QByteArray& body = {},
                       std::optional<HeaderList> headers = std::nullopt)
    {
        // Without explicit headers the request carries the till's own, token included. The path is
        // appended as text before the URL is parsed, so it can bring its own query, and special
        // characters in it have to be percent-encoded by the caller.
        return await(PlainHttp::send(method, QUrl(m_demo->baseUrl() + path), headers.value_or(ApiClient::authHeaders()),
                                     body, std::chrono::milliseconds(10000)));
    }
    json::Value getJson(const QString& path)
    {
        // QVERIFY returns without a value and so cannot stand in a function that returns one. An
        // answer other than 200 ends the whole test program through qFatal instead, with path,
        // status and body in the message. Expected refusals must use send().
        const PlainResponse answer = send("GET", path);
        if (answer.statusCode != 200)
            qFatal("GET %s answered %d: %s", qPrintable(path), answer.statusCode, answer.body.constData());
        return answer.json();
    }
    // A seat's booking log as the booking-log screen reads it.
    std::vector<BonierEntry> bookingLog(const QString& seatKey, bool activeOnly)
    {
        // The flag switches between two views of the log. With activeOnly the entries of the cart
        // now open at the seat are asked for; without it, those since the last closing, which
        // still hold what happened to carts that have been cleared, moved away or paid.
        std::vector<BonierEntry> entries;
        const json::Value answer = getJson("/api/pos/bonier-protokoll?seatId=/seat/" + seatKey + "&activeOnly=" +
                                           (activeOnly ? "true" : "false") + "&sinceLastClosing=" +
                                           (activeOnly ? "false" : "true") + "&branchId=");
        for (const json::Value& entry : answer["entries"].items())
            entries.push_back(BonierEntry::fromJson(entry));
        return entries;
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
        // The demo is given the token the till's headers carry, so plain send() calls are let in,
        // and tests that want a 401 bring a token of their own or none.
        m_demo = std::make_unique<demo::DemoBackend>(testAccessToken().toLatin1());
        // A QVERIFY that fails in init() makes QtTest skip the test function, so no test runs
        // against a server that is not listening.
        QVERIFY(m_demo->listen());
        ApiConfig::setConfiguredAddress(m_demo->baseUrl());
    }
    void cleanup()
    {
        // The server is taken down before the platform services it was created after, and the
        // process-wide address is cleared last, so that it does not lead the next test to a closed
        // port.
        m_demo.reset();
        m_platform.reset();
        ApiConfig::setConfiguredAddress(std::nullopt);
    }

    void serverSetUpAcceptsTheDemoAddress()
    {
        // The address is entered with a slash at the end, as a user might type it. The result has
        // to be the base URL without it, since paths that begin with a slash are appended to that.
        const ServerValidationResult result = await(ServerConfigService::validateServerUrl(m_demo->baseUrl() + "/"));
        QVERIFY2(result.isValid, qPrintable(result.message));
        QCOMPARE(result.url, m_demo->baseUrl());
        // The check carries no token; everything else needs it.
        QCOMPARE(send("GET", "/api/health", {}, headersWithToken({})).statusCode, 200);
        // Same headers as the line before, so the path alone makes the difference between 200 and
        // 401.
        QCOMPARE(send("GET", "/api/pos/company-settings", {}, headersWithToken({})).statusCode, 401);
    }

    // Login, the restored session, the account's branches and each branch's
    // staff with their PINs, through the till's own sign-in service.
    void signInLeadsToBranchesAndStaff()
    {
        // This request carries the right access token and is still refused. The token admits the
        // installation, while /me also needs an account that has signed in, and a new back end has
        // none.
        QCOMPARE(send("GET", "/api/pos/me").statusCode, 401);
        const auto auth = std::make_shared<AuthService>(std::make_shared<ApiClient>(), m_platform->preferences());

        std::optional<AuthException> refused;
        // failureOf() hands over the exception of the failed call and as() takes it out as the
        // wanted type, so a failure of another kind, such as a lost connection, does not pass for
        // a refused sign-in.
        QVERIFY(as<AuthException>(failureOf(auth->login("demo", "falsch")), refused));
        QCOMPARE(refused->message(), QStringLiteral("Ungültige Anmeldedaten"));

        const User user = await(auth->login("Demo", "demo1234"));
        QVERIFY(!user.id.isEmpty() && !user.email.isEmpty() && !user.role.isEmpty());
        QVERIFY(user.branches);
        QCOMPARE(user.branches->size(), std::size_t(2));
        // The next start confirms the session with the back end.
        QCOMPARE(await(auth->restoreSession()), std::optional<User>(user));

        for (const UserBranch& branch : *user.branches) {
            QVERIFY(branch.id.startsWith("/branch/"));
            QVERIFY(!branch.name.isEmpty());
            // The staff page asks with the branch key.
            const json::Value staff = getJson("/api/pos/staff/" + idKey(branch.id))["staff"];
            QVERIFY(staff.size() >= 2);
            // Both flags are set anew for each branch. A branch whose staff all have a PIN, or all
            // have none, fails, because then one of the two ways through the staff page could not
            // be shown there.
            bool someWithPin = false;
            bool someWithout = false;
            for (const json::Value& entry : staff.items()) {
                const StaffMember member = StaffMember::fromJson(entry);
                QVERIFY(!member.fullName().trimmed().isEmpty());
                (member.posPin ? someWithPin : someWithout) = true;
                // A PIN is text, not a number, so leading zeros count: the anchored pattern takes
                // "0042" and refuses "42" or "00421".
                if (member.posPin)
                    QVERIFY2(QRegularExpression("^[0-9]{4}$").match(*member.posPin).hasMatch(), "PINs are four digits");
            }
            QVERIFY(someWithPin && someWithout);
        }

        // A second account with a single branch; a sign-in replaces the session.
        const User service = await(auth->login("service", "service1234"));
        QCOMPARE(service.branches->size(), std::size_t(1));
        QCOMPARE(await(auth->restoreSession()), std::optional<User>(service));
    }

    // The README's demo table names every demo member of staff with the PIN
    // the back end has (or says there is none), and the admin PIN.
    void theReadmeListsEveryDemoPin_data()
    {
        // The first column is the branch key used in the request, the second the beginning of the
        // README table row that has to match that branch's staff.
        QTest::addColumn<QString>("branch");
        QTest::addColumn<QString>("row");
        QTest::newRow("Wien") << "wien" << "| staff PIN, Wien |";
        QTest::newRow("Graz") << "graz" << "| staff PIN, Graz |";
        QTest::newRow("stand") << "messe" << "| staff PIN, stand |";
    }
    void theReadmeListsEveryDemoPin()
    {
        QFETCH(QString, branch);
        QFETCH(QString, row);
        // The path comes from a macro set at build time, so the README of the source tree is read
        // wherever the test is started from.
        QFile readme(QStringLiteral(VASKORINE_SOURCE_DIR "/README.md"));
        QVERIFY(readme.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(readme.readAll()).split(u'\n');
        // Gives the first line that begins with the text, or an empty string if there is none.
        // Without the check below, a renamed row would only show up as a puzzling missing name.
        const auto lineOf = [&](const QString& start) {
            for (const QString& line : lines)
                if (line.startsWith(start))
                    return line;
            return QString();
        };
        const QString staffLine = lineOf(row);
        QVERIFY2(!staffLine.isEmpty(), qPrintable(row));

        // Counts the members with a PIN while their names are looked up. The loop shows that the
        // README lacks no PIN; the count compared after it shows that it lists none too many.
        int withPin = 0;
        for (const json::Value& entry : getJson("/api/pos/staff/" + branch)["staff"].items()) {
            const StaffMember member = StaffMember::fromJson(entry);
            const QString name = member.fullName();
            if (member.posPin) {
                ++withPin;
                // Name and PIN are searched as one piece, with a space between them and the PIN in
                // backquotes. Two members whose PINs had been swapped would be noticed, which
                // separate searches would miss.
                QVERIFY2(staffLine.contains(name + " `" + *member.posPin + "`"), qPrintable(name + " " + *member.posPin));
            } else {
                // A member without a PIN must be named, but not followed by a space and a
                // backquote, which would be the start of a PIN.
                QVERIFY2(staffLine.contains(name) && !staffLine.contains(name + " `"), qPrintable(name + " has none"));
            }
        }
        QCOMPARE(staffLine.count(QRegularExpression(QStringLiteral("`[0-9]+`"))), withPin);   // no PIN of a member who left

        const auto admin = CompanySettings::fromJson(getJson("/api/pos/company-settings")).posAdminPin;
        QVERIFY(admin);
        // The row is compared as a whole, so an added remark fails as well as a wrong PIN does. A
        // missing row comes back empty from lineOf() and fails here too.
        QCOMPARE(lineOf(QStringLiteral("| admin PIN |")), "| admin PIN | `" + *admin + "` |");
    }

    void masterDataReadsAsTheTillsRecords()
    {
        // Reading through the till's own record types is the main check; the counts are lower
        // bounds, so the seed can grow without a change here.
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

        // A branch may be named by its key or by its full id. The part behind the last slash is
        // the key in both cases, so "wien" and "/branch/wien" both have to answer with
        // "/branch/wien". For the branch details the full id even makes a path with a double
        // slash, /api/pos/branch//branch/wien, which must be found as well.
        for (const QString branch : {"wien", "/branch/wien", "graz"}) {
            const POSSettings settings = POSSettings::fromJson(getJson("/api/pos/settings?branchId=" + branch));
            QCOMPARE(settings.branchId, "/branch/" + branch.section('/', -1));
            QVERIFY(settings.kitchenPrinter && settings.barPrinter);
            // The branch details the printer provider reads: Wien has a
            // receipt printer, Graz none.
            const json::Value details = getJson("/api/pos/branch/" + branch);
            if (branch.endsWith("wien")) {
                QCOMPARE(details["printer"]["ipAddress"].toString(), QStringLiteral("127.0.0.1"));
                QCOMPARE(details["printer"]["port"].toInt(), 9100);
            } else {
                // A branch without a receipt printer leaves the key out; a "printer" that is null
                // would fail here too.
                QVERIFY(!details.contains("printer"));
            }
            for (const char* key : {"name", "address", "city", "zip", "phone", "uid"})
                QVERIFY2(details[key].isString(), key);
        }

        const json::Value payments = getJson("/api/pos/payments")["payments"];
        QVERIFY(payments.size() >= 3);
        // Both are counted over the whole list, as exactly one method must be cash and exactly one
        // the default. A method without a terminal provider is read as "sumup" in the comparison,
        // so what fails in the loop is a method bound to some other terminal.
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
            // The second argument is the password used when the answer names none. Getting just
            // this value back shows that the answer held no password.
            const ZvtSettings zvt = ZvtSettings::fromJson(getJson(path), QStringLiteral("000000"));
            QVERIFY(!zvt.isActive);
            QCOMPARE(zvt.password, QStringLiteral("000000"));  // the back end keeps no terminal password here
        }
        // Viva and SumUp are switched on for the settings' payments tab.
        const VivaSettings viva = VivaSettings::fromJson(getJson("/api/viva/settings"));
        // Goes through the till's own classification rather than a single field, because the
        // settings page shows the status that comes out of it.
        QCOMPARE(VivaTerminalService::classify(viva), VivaSettingsStatus::active);
        QVERIFY(SumUpSettings::fromJson(getJson("/api/sumup/settings")).isActive);
    }

    // What the demo offers is what the till bills: a side with sub-options
    // is offered through a side group (the simple picker shows none of them),
    // no group names a price per extra side, and each payment method has a
    // name of its own beside the checkout's own "Gutschein" chip.
    void offersMatchWhatTheTillBills()
    {
        const CatalogData catalog = CatalogData::fromJson(getJson("/api/pos/catalog"));
        // Collects the sides with sub-options first. The loop over the products then refuses such
        // a side in a product's plain list of sides and accepts it inside a side group.
        QSet<QString> withSubOptions;
        for (const Side& side : catalog.sides)
            if (side.hasSubOptions())
                withSubOptions << side.id;
        // Makes sure there is at least one such side. With an empty set the checks below would
        // pass without having looked at anything.
        QVERIFY(withSubOptions.contains(QStringLiteral("/side/teesorte")));
        for (const Product& product : catalog.products) {
            for (const QString& id : product.sides.value_or(QStringList()))
                QVERIFY2(!withSubOptions.contains(id), qPrintable(product.name + QStringLiteral(": ") + id));
            for (const SideGroup& group : product.sideGroups.value_or(std::vector<SideGroup>()))
                QVERIFY2(!group.pricePerExtra, qPrintable(product.name + QStringLiteral(": ") + group.name));
        }

        // The list starts with the name the checkout already uses for itself, so a payment method
        // called "Gutschein" is caught by the same duplicate check as two methods with one name.
        QStringList names{QStringLiteral("Gutschein")};
        for (const json::Value& entry : getJson("/api/pos/payments")["payments"].items()) {
            const QString name = PaymentMethod::fromJson(entry).name;
            QVERIFY2(!names.contains(name), qPrintable(name));
            names << name;
        }
    }

    void aTerminalAndPrinterCanBeNamed()
    {
        demo::DemoOptions options;
        options.zvtHost = "127.0.0.1";
        options.zvtPort = 20007;
        options.printerHost = "192.168.1.40";
        options.printerPort = 9101;
        // Replaces the demo that init() made. ApiConfig still holds the address of the old one,
        // which does no harm here because getJson() takes the address from m_demo. A till service
        // that reads ApiConfig would need the new address set first.
        m_demo = std::make_unique<demo::DemoBackend>(testAccessToken().toLatin1(), options);
        QVERIFY(m_demo->listen());

        const ZvtSettings zvt = ZvtSettings::fromJson(getJson("/api/zvt/settings"), QStringLiteral("000000"));
        QVERIFY(zvt.isActive);
        QCOMPARE(zvt.host, QStringLiteral("127.0.0.1"));
        QCOMPARE(zvt.port, 20007);
        // Without a terminal no payment method resolves to "zvt", as the master data test shows.
        // Naming a host must therefore switch at least one method over, not just fill in the
        // terminal settings.
        int onTerminal = 0;
        for (const json::Value& entry : getJson("/api/pos/payments")["payments"].items())
            onTerminal += PaymentMethod::fromJson(entry).resolvedTerminalProvider() == QStringLiteral("zvt");
        QVERIFY(onTerminal > 0);
        // The printer is read in two places: the till settings of Graz for the kitchen and the
        // branch details of Wien for receipts. Port 9101 differs from the 9100 that the demo
        // answers by itself, so a value that was not passed on would be noticed.
        const POSSettings settings = POSSettings::fromJson(getJson("/api/pos/settings?branchId=graz"));
        QCOMPARE(settings.kitchenPrinter->ipAddress, QStringLiteral("192.168.1.40"));
        QCOMPARE(settings.kitchenPrinter->port, 9101);
        QCOMPARE(getJson("/api/pos/branch/wien")["printer"]["ipAddress"].toString(), QStringLiteral("192.168.1.40"));
        QCOMPARE(getJson("/api/pos/branch/wien")["printer"]["port"].toInt(), 9101);
    }

    void warehouseArticlesForDirectSale()
    {
        const json::Value catalog = getJson("/api/pos/warehouse-catalog?branchId=wien");
        QVERIFY(catalog["categories"].size() >= 1);
        QVERIFY(catalog["items"].size() >= 3);
        // The categories are gathered first so that each article's posCategory can be looked up;
        // an article in an unknown category would have no place in the till's list.
        QSet<QString> categoryIds;
        for (const json::Value& c : catalog["categories"].items())
            categoryIds << c["id"].toString();
        for (const json::Value& item : catalog["items"].items()) {
            json::RecordReader r(item, "WarehouseLookupItem");
            r.requiredString("id");
            r.requiredString("name");
            r.requiredNumber("sellPrice");
            // The two accepted rates are 10 and 20 percent; a missing rate does not count as 0.
            QVERIFY(r.requiredNumber("sellTax") == 10 || r.requiredNumber("sellTax") == 20);
            QVERIFY(categoryIds.contains(r.requiredString("posCategory")));
        }
        // Graz sells nothing from the shop.
        QCOMPARE(getJson("/api/pos/warehouse-catalog?branchId=graz")["items"].size(), std::size_t(0));

        // The barcode comes from the catalogue just read, so the lookup does not depend on a
        // certain article being in the seed.
        const json::Value first = catalog["items"].at(0);
        const json::Value byBarcode = getJson("/api/pos/warehouse-lookup?barcode=" + first["barcode"].toString() +
                                              "&branchId=wien")["item"];
        QCOMPARE(byBarcode["id"], first["id"]);
        // An unknown barcode is an ordinary answer with a null item. getJson() ends the run on any
        // status but 200, so a 404 would not pass here.
        QVERIFY(getJson("/api/pos/warehouse-lookup?barcode=0000000000000")["item"].isNull());
        // The query is "kürbis" in UTF-8, percent-encoded and in lower case. It has to find
        // "Kürbiskernöl", so the search works on a part of the name and ignores case, also in
        // front of an umlaut.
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
            // The format is given, so data that is no PNG yields a null image. That has width and
            // height 0 and fails the size check below, which therefore covers the decoding too.
            const QImage image = QImage::fromData(answer.body, "PNG");
            QVERIFY2(image.width() >= 160 && image.height() >= 100, qPrintable(path));
            // This token has the right length and differs from the valid one in its first
            // character, as long as testAccessToken() does not itself begin with 0. The images
            // need the token like other data does, even though they are no JSON.
            QCOMPARE(send("GET", path, {}, headersWithToken("0" + testAccessToken().toLatin1().mid(1))).statusCode, 401);
        }
    }

    // The table map of each branch, as the map service reads it: tables with
    // a floor plan, pseudo sections with their seats, and carts on known seats.
    void mapDataReadsForEveryBranch_data()
    {
        // The first two rows ask for the same branch, once by key and once by full id, and expect
        // the same id in the answer.
        QTest::addColumn<QString>("branch");
        QTest::addColumn<QString>("id");
        QTest::newRow("key") << "wien" << "/branch/wien";
        QTest::newRow("full id") << "/branch/wien" << "/branch/wien";
        QTest::newRow("second branch") << "graz" << "/branch/graz";
    }
    void mapDataReadsForEveryBranch()
    {
        QFETCH(QString, branch);
        QFETCH(QString, id);
        const MapData map = MapData::fromJson(getJson("/api/pos/map-data?branchId=" + branch));
        QCOMPARE(map.branch.id, id);
        QVERIFY(!map.branch.isKioskMode);

        // Sections come first because seats and floor-plan lines refer to them. These sets are
        // what the later loops look their references up in.
        QSet<QString> sectionIds, roomGroups, kinds;
        for (const Section& section : map.sections) {
            QCOMPARE(section.branch, id);
            sectionIds << section.id;
            if (section.roomGroup)
                roomGroups << *section.roomGroup;
            for (const char* kind : {"pre-orders-bookings", "customers-bookings", "special-bookings"})
                if (section.id.contains(kind))
                    kinds << kind;
        }
        // Special and customer bookings are required for each branch tested here. The pre-order
        // section is collected as well but not demanded, because a branch may have none.
        QVERIFY(kinds.contains("special-bookings") && kinds.contains("customers-bookings"));
        QSet<QString> seatKeys;
        int placed = 0;
        for (const Seat& seat : map.seats) {
            QVERIFY2(sectionIds.contains(seat.section), qPrintable(seat.id));
            // Cuts off the six characters of "/seat/", so "/seat/wien-t1" is kept as "wien-t1".
            // The carts below are cut in the same way before the comparison.
            seatKeys << seat.id.mid(6);
            // Counts the seats that have both coordinates. Not every seat needs a place on the
            // floor plan, but with fewer than five there would hardly be a plan to show.
            placed += seat.x && seat.y;
        }
        QVERIFY(placed >= 5);
        for (const FloorPlanLine& line : map.floorPlanLines)
            QVERIFY(roomGroups.contains(line.roomGroup));
        QVERIFY(!map.staff.empty());
        QVERIFY(!map.carts.empty());
        for (const Cart& cart : map.carts) {
            QVERIFY(seatKeys.contains(cart.seatId.mid(6)));
            // The map carries open carts, with either of these two states. A completed cart in the
            // list would show a free table as occupied.
            QVERIFY(cart.status == "active" || cart.status == "checkout");
        }
        if (id == "/branch/wien") {
            // One and the same seat must carry the id, the time and at least one item of a
            // pre-order. The flag is set per seat, so details spread over several seats do not add
            // up to a match.
            bool preOrder = false;
            for (const Seat& seat : map.seats)
                preOrder |= seat.preOrderId && seat.preOrderScheduledFor && seat.preOrderItems && !seat.preOrderItems->empty();
            QVERIFY(preOrder);
            QVERIFY(seatKeys.contains("customer-1001"));
            QVERIFY(seatKeys.contains("special-personal-wien"));
            QVERIFY(seatKeys.contains("special-deposit-return-wien"));
        }
    }

    // Saves carry the version they were based on; a save against an older
    // version is refused with 409 and the back end's cart, which the till reads.
    void cartsKeepVersionsAndRefuseOutdatedSaves()
    {
        CartService carts(m_demo->baseUrl());
        // The table has to be free at the start, because the booking log is compared in full
        // further down and entries of an earlier cart would be in the way.
        QVERIFY(!await(carts.getCart("/seat/wien-t1")));
        const QString cartId = await(carts.createCart({"/seat/wien-t1", "wien", "/staff/1001", "Maria Gruber"}));
        const CartItem beer{.productId = "/product/maerzen", .productName = "Märzen 0,5 l", .quantity = 2, .price = 4.9,
                            .tax = 20, .addedAt = "2026-03-14T18:00:00.000Z"};
        // A first save has no version to be based on and passes none. The version it returns is
        // the one both tills are thought to know from here on.
        const std::optional<QString> v1 = await(carts.updateCart({cartId, {beer}, std::nullopt, std::nullopt}));
        QVERIFY(v1);
        // Based on v1, this save raises the quantity from 2 to 3. It has to return another
        // version, or the outdated save below could not be told from a current one.
        const std::optional<QString> v2 = await(carts.updateCart({cartId, {beer.copyWith(3)}, std::nullopt, v1}));
        QVERIFY(v2 && *v2 != *v1);

        // Another till still holds the first version.
        std::optional<CartConflictException> conflict;
        QVERIFY(as<CartConflictException>(failureOf(carts.updateCart({cartId, {beer.copyWith(5)}, std::nullopt, v1})),
                                          conflict));
        QCOMPARE(conflict->expectedUpdatedAt(), v1);
        QCOMPARE(conflict->currentUpdatedAt(), v2);
        QVERIFY(!conflict->message().isEmpty());
        const Cart current = Cart::fromJson(*conflict->currentCart());
        // Still 3 and not 5: the refused save has left the stored lines alone, and the conflict
        // shows the till what is there instead.
        QCOMPARE(current.items.at(0).quantity, 3);

        const std::optional<Cart> loaded = await(carts.getCart("wien-t1"));
        QVERIFY(loaded);
        QCOMPARE(loaded->updatedAt, *v2);
        // The same cart is looked up through the map as well. Seat view and map must agree, so the
        // quantity is compared and not just the id.
        bool onMap = false;
        for (const Cart& cart : MapData::fromJson(getJson("/api/pos/map-data?branchId=wien")).carts)
            onMap |= cart.id == cartId && cart.items.at(0).quantity == 3;
        QVERIFY(onMap);

        // Sent to the kitchen; the seat's log reads newest first.
        QVERIFY(await(carts.updateCart({cartId, {beer.copyWith(3, 3)}, QStringLiteral("checkout"), v2})));
        // Four steps make four entries: the cart created, beer added, its quantity changed from 2
        // to 3, and sent to the kitchen. The refused save with quantity 5 is not among them. The
        // list is compared in order, newest first.
        QList<BonierAction::Value> actions;
        for (const BonierEntry& entry : bookingLog("wien-t1", true))
            actions << entry.action;
        QCOMPARE(actions, (QList<BonierAction::Value>{BonierAction::itemSentToKitchen, BonierAction::itemQuantityChanged,
                                                      BonierAction::itemAdded, BonierAction::cartCreated}));

        await(carts.clearSeat("wien-t1"));
        QVERIFY(!await(carts.getCart("/seat/wien-t1")));
        QVERIFY(bookingLog("wien-t1", true).empty());
        // The cleared cart's entries are gone from the view of the open cart but stay in the log
        // since the last closing, with the clearing as the newest one.
        QCOMPARE(bookingLog("wien-t1", false).front().action, BonierAction::cartCleared);
    }

    // A whole table and single lines move to other tables; a repeated move of
    // the same version is done once; each seat's log tells where things went.
    void movesBetweenTables()
    {
        CartService carts(m_demo->baseUrl());
        CartOperationsService operations(std::make_shared<ApiClient>());
        const Cart t2 = *await(carts.getCart("wien-t2"));
        // The request names the source cart with its version besides the seats. That lets the back
        // end recognise the second, identical request as one it has already carried out.
        const TransferTableRequest move{"wien", t2.id, t2.updatedAt, "/seat/wien-t2", "/staff/1001", "/seat/wien-t3"};
        await(operations.transferTable(move));
        // Sent once more, as after an answer that got lost. By now the source table is free, and
        // the call still has to succeed: await() would pass a refusal on as an exception and end
        // the test.
        await(operations.transferTable(move));
        QVERIFY(!await(carts.getCart("wien-t2")));
        const Cart t3 = *await(carts.getCart("wien-t3"));
        QCOMPARE(t3.items, t2.items);
        // The source table has no open cart any more, so its log is read without the restriction
        // to active entries.
        QCOMPARE(bookingLog("wien-t2", false).front().action, BonierAction::cartTransferredOut);
        const std::vector<BonierEntry> atT3 = bookingLog("wien-t3", true);
        QCOMPARE(atT3.front().action, BonierAction::cartTransferred);
        QCOMPARE(atT3.front().metadata->fromSeatId, QStringLiteral("/seat/wien-t2"));
        QCOMPARE(atT3.front().metadata->toSeatId, QStringLiteral("/seat/wien-t3"));
        // Counts the transfers in the log of the target. Two of them would mean that the repeated
        // request had been booked again, which the equal items above might not show.
        int moves = 0;
        for (const BonierEntry& entry : atT3)
            moves += entry.action == BonierAction::cartTransferred;
        QCOMPARE(moves, 1);
        // The moved cart keeps its history at the new table.
        QVERIFY(atT3.size() > 3);

        const Cart t5 = *await(carts.getCart("wien-t5"));
        // Keeps the line as it was before the split. Its quantity is needed afterwards to check
        // that exactly one unit has left the table.
        const CartItem melange = t5.items.at(0);
        const std::optional<QString> version = await(operations.splitToSeat(
            {"wien", t5.id, t5.updatedAt, "/seat/wien-t5", {melange.copyWith(1)}, "/staff/1002", "/seat/wien-b3"}));
        QVERIFY(version);
        const Cart left = *await(carts.getCart("wien-t5"));
        // The version that the split returns belongs to the cart left behind, so the till can go
        // on saving there without loading it again.
        QCOMPARE(left.updatedAt, *version);
        QCOMPARE(left.items.at(0).quantity, melange.quantity - 1);
        // One unit arrived at the bar seat, and one is missing from the source line above: nothing
        // is lost or doubled on the way.
        QCOMPARE(await(carts.getCart("wien-b3"))->items.at(0).quantity, 1);
        // A split is logged as cartTransferredIn at the target, whereas the move of a whole table
        // above appears there as cartTransferred.
        QCOMPARE(bookingLog("wien-b3", true).front().action, BonierAction::cartTransferredIn);
    }

    // The checkout books the cart, answers the invoice the receipt reads and
    // keeps it in the form of the orders list; a split part leaves the rest.
    void checkoutBooksTheCart()
    {
        OrderService orders(m_demo->baseUrl());
        CartService carts(m_demo->baseUrl());
        // T2: two Märzen at 4.90 (20 %) and one Schweinsbraten at 16.50 (10 %).
        const json::Value invoice =
            await(orders.checkout({.checkoutStaffId = "/staff/1001", .payment = "/payment/bar", .seat = "wien-t2"}));
        // Prices include the tax: 2 x 4.90 + 16.50 = 26.30. The tax is taken out of each rate's
        // sum, 9.80 x 20/120 = 1.63 and 16.50 x 10/110 = 1.50, together 3.13, which leaves 26.30 -
        // 3.13 = 23.17 as the net amount.
        QCOMPARE(invoice["total"].toDouble(), 26.30);
        QCOMPARE(invoice["tax"].toDouble(), 3.13);  // 1.63 + 1.50
        QCOMPARE(invoice["subtotal"].toDouble(), 23.17);
        QVERIFY(!invoice["invoiceNumber"].toString().isEmpty());
        QCOMPARE(invoice["isSpecialOrder"].toBool(), false);
        QCOMPARE(invoice["items"].size(), std::size_t(2));
        QCOMPARE(invoice["staff"]["name"].toString(), QStringLiteral("Maria Gruber"));
        QCOMPARE(invoice["seat"]["name"].toString(), QStringLiteral("T2"));
        QVERIFY(invoice["branch"]["uid"].isString());
        QVERIFY(!await(carts.getCart("wien-t2")));
        // Payment closes the cart, so the entry shows up in the log since the last closing and no
        // longer among the active ones.
        QCOMPARE(bookingLog("wien-t2", false).front().action, BonierAction::cartPaid);
        QCOMPARE(m_demo->data().invoices.size(), std::size_t(1));
        // The demo keeps invoices in its own JSON type and the till reads another, so the record
        // is written out as text and parsed again. This also shows that the stored form can be
        // read as an order, not just the answer of the checkout.
        const Order order = Order::fromJson(json::parse(m_demo->data().invoices.at(0).dump()));
        QCOMPARE(order.total, 26.30);
        QCOMPARE(order.sectionName, QStringLiteral("Stube"));
        // Paid is paid.
        QVERIFY(failureOf(orders.checkout({.payment = "/payment/bar", .seat = "wien-t2"})));
        // Its A4 invoice is a one-page PDF; another number is not found.
        auto dialog = std::make_shared<platform::RecordingPdfPrintDialog>();
        // The recording dialog collects the print jobs instead of opening a window, so the PDF can
        // be inspected without anyone at the screen.
        InvoicePdfPrintService a4(std::make_shared<ApiClient>(), dialog);
        await(a4.printInvoice(invoice["invoiceNumber"].toString()));
        QCOMPARE(dialog->jobs.size(), std::size_t(1));
        const QByteArray pdf = dialog->jobs[0].pdf;
        // Checks the frame of the document: the version at the start, a page count of one and the
        // end mark, which may be followed by a line break and is therefore compared after
        // trimming.
        QVERIFY(pdf.startsWith("%PDF-1.4") && pdf.contains("/Count 1") && pdf.trimmed().endsWith("%%EOF"));
        // Text stands in parentheses in a PDF content stream. It can be found by a plain search of
        // the bytes because the demo writes the stream uncompressed.
        QVERIFY(pdf.contains("(Rechnung RE-" + invoice["invoiceNumber"].toString().toUtf8() + ")"));
        QVERIFY(failureOf(a4.printInvoice(QStringLiteral("99999"))));

        // T5: one of the two strudels with whipped cream, as a split part.
        const Cart t5 = *await(carts.getCart("wien-t5"));
        // The identifier has to name a line as it stands in the cart; one that matches no line is
        // refused with 422, as the bad requests further down show. The count of 1 takes a single
        // unit out of that line.
        const json::Value part = await(orders.checkout(
            {.cartId = t5.id, .payment = "/payment/bankomat", .seat = "wien-t5",
             .splitItems = std::vector<CheckoutSplitItem>{{"/product/apfelstrudel__/side/schlagobers__6.50__811c9dc5", 1}}}));
        QCOMPARE(part["total"].toDouble(), 7.40);
        const Cart rest = *await(carts.getCart("wien-t5"));
        QCOMPARE(rest.id, t5.id);
        // Both lines are still there and the second has gone from two units to one. Cart and id
        // stay, so the guests who have not paid yet keep their table.
        QCOMPARE(rest.items.size(), std::size_t(2));
        QCOMPARE(rest.items.at(1).quantity, 1);

        // A special booking is recorded, not billed.
        const QString special = await(carts.createCart({"/seat/special-personal-wien", "/branch/wien", "/staff/1003", "Lisa Wimmer"}));
        const CartItem meal{.productId = "/product/gulasch", .productName = "Rindsgulasch", .quantity = 1, .price = 14.9, .tax = 10};
        await(carts.updateCart({special, {meal}, std::nullopt, std::nullopt}));
        // The request looks like an ordinary checkout with a cash payment. The seat alone makes it
        // a special booking, and the type "personal" fits the seat special-personal-wien.
        const json::Value booked = await(orders.checkout({.payment = "/payment/bar", .seat = "special-personal-wien"}));
        QCOMPARE(booked["isSpecialOrder"].toBool(), true);
        QCOMPARE(booked["specialOrderType"].toString(), QStringLiteral("personal"));
    }

    // A pre-order goes into the cart of its table once; its list entry follows.
    void preOrderIntoTheCartOfItsTable()
    {
        // The same bytes are sent twice in this test, the second time to see that nothing is added
        // again.
        const QByteArray body = R"({"preOrderId":"/pre-order/5001","branchId":"wien"})";
        const json::Value first = send("POST", "/api/pos/pre-orders/load-to-cart", body).json();
        QCOMPARE(first["itemsAdded"].toInt(), 2);
        const QString seatId = first["seatId"].toString();
        const std::optional<Cart> cart = await(CartService(m_demo->baseUrl()).getCart(seatId));
        QVERIFY(cart);
        QCOMPARE(cart->items.size(), std::size_t(2));
        // The sides of a pre-ordered dish must come along into the cart; the number of lines alone
        // would not show that they had been dropped.
        QCOMPARE(cart->items.at(0).sides->at(0).name, QStringLiteral("Petersilerdäpfel"));
        // The repetition is no error: it answers normally and reports 0 added items, so a second
        // tap in the till neither doubles the order nor shows a fault.
        QCOMPARE(send("POST", "/api/pos/pre-orders/load-to-cart", body).json()["itemsAdded"].toInt(), 0);
        // Looks for a seat that carries both this pre-order and the new status. The map has to
        // change with the cart, or the pre-order would still look open to other tills.
        bool shown = false;
        for (const Seat& seat : MapData::fromJson(getJson("/api/pos/map-data?branchId=wien")).seats)
            shown |= seat.preOrderId == QStringLiteral("/pre-order/5001") && seat.preOrderStatus == QStringLiteral("in-preparation");
        QVERIFY(shown);

        // A customer's pre-order goes to the customer's seat.
        const json::Value forCustomer =
            send("POST", "/api/pos/pre-orders/load-to-cart", R"({"preOrderId":"/pre-order/5002","branchId":"/branch/wien"})").json();
        QCOMPARE(forCustomer["seatId"].toString(), QStringLiteral("/seat/customer-1002"));
        // This one is refused with 409, a conflict with its present state. An unknown pre-order,
        // or one of another branch, gets 404 instead.
        QCOMPARE(send("POST", "/api/pos/pre-orders/load-to-cart", R"({"preOrderId":"/pre-order/5004","branchId":"wien"})").statusCode,
                 409);
    }

    void customersAndTheirSeats()
    {
        const json::Value answer = getJson("/api/pos/customers");
        QCOMPARE(answer["success"].toBool(), true);
        QVERIFY(answer["customers"].size() >= 3);
        // The first name is sent with blanks around it, and the seat below must read "Anna
        // Berger", so the names are trimmed before they are put together.
        const PlainResponse created =
            send("POST", "/api/pos/customers", R"({"type":"private","firstName":" Anna ","lastName":"Berger","isActive":true})");
        QCOMPARE(created.statusCode, 200);
        const QString id = created.json()["customerId"].toString();
        QVERIFY(id.startsWith("/customer/"));
        // The customer was created without naming a branch and is looked for on the map of Graz. A
        // seat for the new customer has to appear there without any further step.
        bool seated = false;
        for (const Seat& seat : MapData::fromJson(getJson("/api/pos/map-data?branchId=graz")).seats)
            seated |= seat.id == "/seat/customer-" + idKey(id) && seat.name == QStringLiteral("Anna Berger");
        QVERIFY(seated);
    }

    void clockingInAndOut()
    {
        // The same request is used for the first clock-in and the repeated one. The second must
        // return the open entry instead of starting another, or a member's time would be counted
        // twice.
        const QByteArray in = R"({"staffId":"/staff/1001","branchId":"wien"})";
        const QString entry = send("POST", "/api/pos/time-tracking/clock-in", in).json()["timeEntryId"].toString();
        QVERIFY(!entry.isEmpty());
        // A till that forgot the open entry gets it again.
        QCOMPARE(send("POST", "/api/pos/time-tracking/clock-in", in).json()["timeEntryId"].toString(), entry);
        // The id of the entry is known only once the back end has answered, so this body is built
        // here and not written out as a literal.
        const QByteArray out = QByteArray::fromStdString(demo::Json{{"timeEntryId", entry.toStdString()}, {"breakMinutes", 15}}.dump());
        QCOMPARE(send("POST", "/api/pos/time-tracking/clock-out", out).statusCode, 200);
        const PlainResponse again = send("POST", "/api/pos/time-tracking/clock-out", out);
        // A closed entry cannot be closed again. The repetition is a conflict, unlike the repeated
        // clock-in, because another break time could otherwise overwrite the recorded one.
        QCOMPARE(again.statusCode, 409);
        QVERIFY(!errorText(again).startsWith('<'));
    }

    void seatPresenceCountsDevices()
    {
        SeatPresenceService presence(std::make_shared<ApiClient>());
        const SeatPresenceResponse alone = await(presence.registerPresence("/seat/wien-t1", "/staff/1001", "Maria Gruber"));
        QCOMPARE(alone.clients.size(), std::size_t(1));
        // A single device has nobody to watch for, so the till is told not to poll. That changes
        // below as soon as a second client is at the seat.
        QVERIFY(alone.clients.at(0).isMe && !alone.shouldPoll);
        // A second till at the same table.
        send("POST", "/api/pos/seat-presence",
             R"({"seatId":"/seat/wien-t1","clientId":"andere-kasse","staffId":"/staff/1002","staffName":"Thomas Berger"})");
        // The first till registers again under its own client id. That renews its entry and must
        // not make it a stranger to itself: the one other client is the second till.
        const SeatPresenceResponse both = await(presence.registerPresence("/seat/wien-t1", "/staff/1001", "Maria Gruber"));
        QCOMPARE(both.otherClients().size(), std::size_t(1));
        QCOMPARE(both.otherClients().at(0).staffName, QStringLiteral("Thomas Berger"));
        QVERIFY(both.shouldPoll);
        await(presence.leavePresence("/seat/wien-t1"));
    }

    // The seed's references hold: what one record names, another defines.
    void seedIsConsistent()
    {
        using demo::Json;
        // The seed is read directly in memory. init() has just made this back end and no request
        // has been sent, so it still holds the data as seeded.
        const demo::DemoData& d = m_demo->data();
        // at() throws if the key is missing and get() if the value is no string. A record without
        // the expected field therefore ends the test instead of being passed over.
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
        // A set drops duplicates, so equal sizes mean that no two seats share an id.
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
            // Products must have this key, with null standing for no deposit; at() throws where it
            // is left out. A deposit that is named has to exist and also be marked as a deposit
            // article, which the inner loop checks.
            if (!p.at("depositProductId").is_null()) {
                const std::string deposit = id(p, "depositProductId");
                QVERIFY2(products.contains(deposit), id(p).c_str());
                for (const Json& q : d.products)
                    if (id(q) == deposit)
                        QVERIFY(q.at("isDepositArticle").get<bool>());
            }
            // Sides and side groups may be absent. The empty array given as default then leaves
            // nothing to check, while a side that is named must exist.
            for (const Json& side : p.value("sides", Json::array()))
                QVERIFY(sides.contains(side.get<std::string>()));
            for (const Json& group : p.value("sideGroups", Json::array()))
                for (const Json& side : group.at("sides"))
                    QVERIFY(sides.contains(side.get<std::string>()));
        }
        // What belongs to a branch: its staff, and the seats of its sections.
        auto staffOf = [&](const std::string& branch) {
            // A branch without an entry gives an empty set instead of an exception. The loop over
            // the branches near the end turns that into a failure that names the branch.
            std::set<std::string> ids;
            if (d.staff.contains(branch))
                ids = idsOf(d.staff.at(branch));
            return ids;
        };
        // Goes from the seat to its section and from there to the branch. An unknown seat gives an
        // empty string, which equals no branch id and so fails the comparison in the caller.
        auto branchOfSeat = [&](const std::string& seatId) {
            for (const Json& seat : d.seats)
                if (id(seat) == seatId)
                    for (const Json& section : d.sections)
                        if (section.at("id") == seat.at("section"))
                            return id(section, "branch");
            return std::string();
        };
        // Points into the seed's own list instead of copying the products, so the map is valid
        // only while d.products stays unchanged.
        std::map<std::string, const Json*> productById;
        for (const Json& p : d.products)
            productById[id(p)] = &p;
        // A line names a product of the catalogue, by its name, and sides that exist.
        auto checkLine = [&](const Json& line, const std::string& where) {
            // A failed check returns from this lambda and not from the test function. It keeps the
            // end iterator from being dereferenced below, marks the test as failed, and the caller
            // goes on to the next line.
            const auto product = productById.find(id(line, "productId"));
            QVERIFY2(product != productById.end(), where.c_str());
            QCOMPARE(line.at("productName"), product->second->at("name"));
            for (const Json& side : line.value("sides", Json::array()))
                QVERIFY2(sides.contains(id(side)), where.c_str());
        };
        for (const demo::DemoCart& c : d.carts) {
            const std::string where = c.seatId.toStdString();
            QVERIFY2(seats.contains(where), where.c_str());
            QVERIFY(branches.contains(c.branchId.toStdString()));
            // A cart names its branch itself, and its seat leads to one through the section. The
            // two must agree, or the cart would be listed in one branch and stand on a table of
            // another.
            QCOMPARE(branchOfSeat(where), c.branchId.toStdString());
            const std::set<std::string> staff = staffOf(c.branchId.toStdString());
            // A cart may have no member of staff. If it names one, that person has to belong to
            // the branch of the cart, not just to some branch.
            if (!c.staffId.isEmpty())
                QVERIFY2(staff.contains(c.staffId.toStdString()), where.c_str());
            QVERIFY(!c.items.empty());
            for (const Json& line : c.items) {
                checkLine(line, where);
                if (line.contains("addedByStaffId"))
                    QVERIFY2(staff.contains(id(line, "addedByStaffId")), where.c_str());
            }
        }
        const std::set<std::string> customers = idsOf(d.customers);
        for (const Json& p : d.preOrders) {
            const std::string branch = id(p, "branchId");
            QVERIFY(branches.contains(branch));
            // A pre-order may name a table, a customer or both. Whatever it names is checked here,
            // and the check further down makes sure that it names at least one, since otherwise it
            // could not be put into any cart.
            if (p.contains("seatId"))
                QCOMPARE(branchOfSeat(id(p, "seatId")), branch);
            if (p.contains("customerId"))
                QVERIFY2(customers.contains(id(p, "customerId")), id(p).c_str());
            QVERIFY2(p.contains("seatId") || p.contains("customerId"), id(p).c_str());
            for (const Json& line : p.at("items"))
                checkLine(line, id(p));
        }
        // Each account's branches exist under the same name; each branch has
        // staff and till settings.
        for (const demo::DemoAccount& a : d.accounts)
            for (const Json& b : a.user.at("branches")) {
                // The account repeats id and name of its branches. The id has to exist, and the
                // inner loop compares the name, so a branch renamed in one place only is noticed.
                QVERIFY(branches.contains(id(b)));
                for (const Json& known : d.branches)
                    if (known.at("id") == b.at("id"))
                        QCOMPARE(b.at("name"), known.at("name"));
            }
        for (const std::string& b : branches) {
            QVERIFY2(!staffOf(b).empty(), b.c_str());
            QVERIFY2(d.posSettings.contains(b), b.c_str());
        }
        // Floor-plan lines are drawn in a room group that some section has.
        std::set<std::string> roomGroups;
        // Sections without a room group are passed over. A floor-plan line in a group that no
        // section has would never be drawn in any room.
        for (const Json& section : d.sections)
            if (section.contains("roomGroup"))
                roomGroups.insert(id(section, "roomGroup"));
        for (const Json& line : d.floorPlanLines)
            QVERIFY2(roomGroups.contains(id(line, "roomGroup")), id(line).c_str());
        const std::set<std::string> shopCategories = idsOf(d.warehouseCategories);
        for (const Json& w : d.warehouseItems)
            QVERIFY(shopCategories.contains(id(w, "posCategory")));
        // Every branch has tables in "Stube" and "Bar"; Wien also a garden.
        for (const char* name : {"Gastgarten", "Stube", "Bar"}) {
            // Counts over the sections of all branches together: at least two each for "Stube" and
            // "Bar", and one for the garden. A match adds 1, as the comparison gives a bool.
            int count = 0;
            for (const Json& section : d.sections)
                count += section.at("name") == name;
            QVERIFY(count >= (std::string(name) == "Gastgarten" ? 1 : 2));
        }
    }

    // The refusals reach the user through the till's own client and error
    // mapping with the text that fits them, not as a server fault.
    void refusalsReadAsTheTillsErrors_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("post");
        QTest::addColumn<bool>("wrongToken");
        QTest::addColumn<QString>("title");
        QTest::newRow("another installation's token") << "/api/pos/catalog" << false << true << "Nicht autorisiert";
        // An unknown branch gets 404, and the till's mapping reads that as a back end that does
        // not fit. The missing login fields are a 400, "Ungültige Anfrage", and a wrong token and
        // a wrong password are both a 401, "Nicht autorisiert".
        QTest::newRow("unknown branch") << "/api/pos/staff/linz" << false << false << "Server nicht kompatibel";
        QTest::newRow("unknown seat") << "/api/pos/cart?seatId=/seat/wien-t99" << false << false << "Server nicht kompatibel";
        QTest::newRow("login without fields") << "/api/pos/login" << true << false << "Ungültige Anfrage";
        QTest::newRow("wrong password") << "/api/pos/login" << true << false << "Nicht autorisiert";
    }
    void refusalsReadAsTheTillsErrors()
    {
        QFETCH(QString, path);
        QFETCH(bool, post);
        QFETCH(bool, wrongToken);
        QFETCH(QString, title);
        // Declared outside the branch below, because the second server has to live until the
        // request has been answered.
        std::unique_ptr<demo::DemoBackend> other;
        if (wrongToken) {
            // This server expects a token of the same length as the till's but with another value.
            // The till keeps sending its own, as it would after being pointed at somebody else's
            // back end.
            other = std::make_unique<demo::DemoBackend>(QByteArray(128, 'e'));
            QVERIFY(other->listen());
            ApiConfig::setConfiguredAddress(other->baseUrl());
        }
        ApiClient client;
        json::Object body = json::object();
        // currentDataTag() returns a C string; comparing it with a QByteArray compares the
        // characters and not the pointers. The other login row keeps the empty object, so its
        // fields are missing.
        if (QTest::currentDataTag() == QByteArrayLiteral("wrong password")) {
            body["username"] = "demo";
            body["password"] = "falsch";
        }
        const std::exception_ptr failure = post ? failureOf(client.post(path, body)) : failureOf(client.get(path));
        QVERIFY(failure);
        const ErrorInfo info = ErrorHandler::handleError(failure);
        QCOMPARE(info.title, title);
        // None of these refusals would end differently if the same request were sent again, so the
        // till must not offer to retry.
        QVERIFY(!info.isRetryable);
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
        // The length fits and the characters are valid hex digits, so it is the value that is
        // refused and not the form of the token.
        const QByteArray wrong = QByteArray(128, 'f');
        // QByteArray("") is empty but not null, which is how the token column says "none". The
        // default-constructed one called "right" is null and stands for the valid token.
        QTest::newRow("no token") << QByteArray("GET") << "/api/pos/catalog" << QByteArray() << QByteArray("") << 401;
        QTest::newRow("wrong token") << QByteArray("GET") << "/api/pos/map-data?branchId=wien" << QByteArray() << wrong << 401;
        // User name and password are correct here. They do not help an installation whose token is
        // wrong.
        QTest::newRow("wrong token, login") << QByteArray("POST") << "/api/pos/login"
                                            << QByteArray(R"({"username":"demo","password":"demo1234"})") << wrong << 401;
        // The token is checked before the path, so this gets 401. With the right token the same
        // path gets 404, as a later row shows.
        QTest::newRow("wrong token, unknown path") << QByteArray("GET") << "/api/pos/nichts" << QByteArray() << wrong << 401;
        QTest::newRow("malformed JSON") << QByteArray("POST") << "/api/pos/login" << QByteArray(R"({"username":)") << right << 400;
        QTest::newRow("JSON but no object") << QByteArray("POST") << "/api/pos/login" << QByteArray("[1,2]") << right << 400;
        QTest::newRow("empty body") << QByteArray("POST") << "/api/pos/login" << QByteArray() << right << 400;
        QTest::newRow("password missing") << QByteArray("POST") << "/api/pos/login" << QByteArray(R"({"username":"demo"})") << right << 400;
        // A value of the wrong type is treated like a missing one; 1234 is not turned into the
        // text "1234".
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
        // This row and the next show the rule that runs through the table: a parameter naming
        // something that does not exist gets 404, one that is left out gets 400.
        QTest::newRow("map of unknown branch") << QByteArray("GET") << "/api/pos/map-data?branchId=linz" << QByteArray() << right << 404;
        QTest::newRow("map without branch") << QByteArray("GET") << "/api/pos/map-data" << QByteArray() << right << 400;
        QTest::newRow("cart of unknown seat") << QByteArray("GET") << "/api/pos/cart?seatId=/seat/wien-t99" << QByteArray() << right << 404;
        QTest::newRow("cart without seat") << QByteArray("GET") << "/api/pos/cart" << QByteArray() << right << 400;
        QTest::newRow("new cart at unknown seat") << QByteArray("POST") << "/api/pos/cart"
                                                  << QByteArray(R"({"seatId":"/seat/wien-t99","branchId":"wien","staffId":null,"staffName":null})")
                                                  << right << 404;
        QTest::newRow("new cart, malformed") << QByteArray("POST") << "/api/pos/cart" << QByteArray(R"({"seatId":"/seat/wien-t1",)")
                                             << right << 400;
        QTest::newRow("save of unknown cart") << QByteArray("PUT") << "/api/pos/cart"
                                              << QByteArray(R"({"cartId":"/cart/999","items":[]})") << right << 404;
        QTest::newRow("save with a broken line") << QByteArray("PUT") << "/api/pos/cart"
                                                 << QByteArray(R"({"cartId":"/cart/1","items":[{"productId":"x","quantity":1.5}]})")
                                                 << right << 400;
        QTest::newRow("clearing an unknown seat") << QByteArray("POST") << "/api/pos/cart/clear-seat"
                                                  << QByteArray(R"({"seatId":"/seat/keiner"})") << right << 404;
        // The source cart may be null, because the source seat is enough to find it. That leaves
        // the unknown target as the reason for the 404.
        QTest::newRow("move to an unknown seat") << QByteArray("POST") << "/api/pos/cart-operations"
                                                 << QByteArray(R"({"operation":"transfer","sourceCartId":null,"sourceSeatId":"/seat/wien-t2","targetSeatId":"/seat/wien-t99","staffId":null,"branchId":"wien"})")
                                                 << right << 404;
        QTest::newRow("unknown operation") << QByteArray("POST") << "/api/pos/cart-operations"
                                           << QByteArray(R"({"operation":"merge","sourceSeatId":"/seat/wien-t2","targetSeatId":"/seat/wien-t3"})")
                                           << right << 400;
        QTest::newRow("presence at unknown seat") << QByteArray("POST") << "/api/pos/seat-presence"
                                                  << QByteArray(R"({"seatId":"/seat/x","clientId":"c","staffId":"s","staffName":"n"})")
                                                  << right << 404;
        QTest::newRow("checkout of unknown seat") << QByteArray("POST") << "/api/cart/checkout"
                                                  << QByteArray(R"({"seat":"wien-t99","payment":"/payment/bar"})") << right << 404;
        // The seat exists but has no open cart, and that gets 404 too. The row depends on wien-t1
        // being free in the seed.
        QTest::newRow("checkout of a free table") << QByteArray("POST") << "/api/cart/checkout"
                                                  << QByteArray(R"({"seat":"wien-t1","payment":"/payment/bar"})") << right << 404;
        // wien-t2 has a cart, so the request gets as far as the payment method. A method that does
        // not exist is a fault of the request, 400, and not a missing resource.
        QTest::newRow("checkout, unknown payment") << QByteArray("POST") << "/api/cart/checkout"
                                                   << QByteArray(R"({"seat":"wien-t2","payment":"/payment/muscheln"})") << right << 400;
        QTest::newRow("checkout, malformed") << QByteArray("POST") << "/api/cart/checkout" << QByteArray("seat=wien-t2") << right << 400;
        // The request is well formed, and seat, cart and payment exist. What it asks for cannot be
        // done with this cart, hence 422 and neither 400 nor 404.
        QTest::newRow("checkout, split line not in cart") << QByteArray("POST") << "/api/cart/checkout"
                                                          << QByteArray(R"({"seat":"wien-t2","payment":"/payment/bar","splitItems":[{"identifier":"x____1.00__811c9dc5","count":1}]})")
                                                          << right << 422;
        QTest::newRow("log of unknown seat") << QByteArray("GET") << "/api/pos/bonier-protokoll?seatId=/seat/x&activeOnly=true&sinceLastClosing=false&branchId="
                                             << QByteArray() << right << 404;
        QTest::newRow("unknown pre-order") << QByteArray("POST") << "/api/pos/pre-orders/load-to-cart"
                                           << QByteArray(R"({"preOrderId":"/pre-order/1","branchId":"wien"})") << right << 404;
        // The pre-order exists, but in Wien. Asked for by Graz it gets the same 404 as an unknown
        // one.
        QTest::newRow("pre-order of another branch") << QByteArray("POST") << "/api/pos/pre-orders/load-to-cart"
                                                     << QByteArray(R"({"preOrderId":"/pre-order/5001","branchId":"graz"})") << right << 404;
        QTest::newRow("clock-in of unknown staff") << QByteArray("POST") << "/api/pos/time-tracking/clock-in"
                                                   << QByteArray(R"({"staffId":"/staff/9","branchId":"wien"})") << right << 404;
        // Breaks are whole minutes. A fraction is refused and not rounded, just as a fractional
        // quantity is in a cart line.
        QTest::newRow("clock-out with a fractional break") << QByteArray("POST") << "/api/pos/time-tracking/clock-out"
                                                           << QByteArray(R"({"timeEntryId":"/time-entry/1","breakMinutes":1.5})") << right << 400;
        QTest::newRow("clock-out of unknown entry") << QByteArray("POST") << "/api/pos/time-tracking/clock-out"
                                                    << QByteArray(R"({"timeEntryId":"/time-entry/77","breakMinutes":0})") << right << 404;
        // A first name does not make up for the missing company name when the type is "business".
        QTest::newRow("company without a name") << QByteArray("POST") << "/api/pos/customers"
                                                << QByteArray(R"({"type":"business","firstName":"Max","isActive":true})") << right << 400;
        QTest::newRow("customer of unknown type") << QByteArray("POST") << "/api/pos/customers"
                                                  << QByteArray(R"({"type":"verein","lastName":"Max"})") << right << 400;
        // A number beyond a double is no JSON a back end can read.
        QTest::newRow("login, number beyond a double") << QByteArray("POST") << "/api/pos/login"
                                                       << QByteArray(R"({"username":"demo","password":2e308})") << right << 400;
        // A double ends at about 1.8e308, so -2e308 overflows on the negative side. The reader has
        // to refuse it as it does the positive one, before any split is tried.
        QTest::newRow("move, number beyond a double") << QByteArray("POST") << "/api/pos/cart-operations"
                                                      << QByteArray(R"({"operation":"split","sourceSeatId":"/seat/wien-t2","targetSeatId":"/seat/wien-t3","splitItems":[{"quantity":-2e308}]})")
                                                      << right << 400;
        QTest::newRow("save, number beyond a double") << QByteArray("PUT") << "/api/pos/cart"
                                                      << QByteArray(R"({"cartId":"/cart/1","items":[{"productId":"x","quantity":1,"price":1e999}]})")
                                                      << right << 400;
        // A known path with a method it does not serve is treated as not found: 404 rather than
        // 405.
        QTest::newRow("unknown method on a known path") << QByteArray("DELETE") << "/api/pos/catalog" << QByteArray() << right << 404;
    }
    void badRequestsAreRefusedWithAnErrorBody()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, token);
        QFETCH(int, status);

        // Turns the three states of the token column into headers: null takes the till's own,
        // empty becomes a null token and so sends no Authorization header, and other values are
        // sent as they are.
        const PlainResponse answer =
            send(method, path, body, token.isNull() ? ApiClient::authHeaders() : headersWithToken(token.isEmpty() ? QByteArray() : token));
        QCOMPARE(answer.statusCode, status);
        QVERIFY2(!errorText(answer).startsWith('<'), qPrintable(errorText(answer)));
        // The health check comes after the refusal on purpose: a bad request must not have stopped
        // the server or left it stuck.
        QCOMPARE(send("GET", "/api/health").statusCode, 200);
    }

    // A client that asks to end the connection (HTTP/1.0 without keep-alive,
    // or "Connection: close") gets its answer and then the close it waits
    // for; the others keep the connection for the next request.
    void connectionEndsWhenTheClientAsks_data()
    {
        // The requests are written out byte by byte because an HTTP client would choose version
        // and connection header by itself. HTTP/1.0 closes unless keep-alive is asked for,
        // HTTP/1.1 stays open unless close is.
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<bool>("closes");
        QTest::newRow("HTTP/1.0") << QByteArray("GET /api/health HTTP/1.0\r\n\r\n") << true;
        QTest::newRow("HTTP/1.0 with host") << QByteArray("GET /api/health HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n") << true;
        QTest::newRow("HTTP/1.1, Connection: close")
            << QByteArray("GET /api/health HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n") << true;
        QTest::newRow("HTTP/1.0, keep-alive")
            << QByteArray("GET /api/health HTTP/1.0\r\nConnection: keep-alive\r\n\r\n") << false;
        QTest::newRow("HTTP/1.1") << QByteArray("GET /api/health HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n") << false;
    }
    void connectionEndsWhenTheClientAsks()
    {
        QFETCH(QByteArray, request);
        QFETCH(bool, closes);
        QTcpSocket socket;
        QByteArray answer;
        // An answer can arrive in several pieces, so they are collected. The QTRY macros below
        // keep the event loop running while they wait, which this handler needs in order to be
        // called.
        connect(&socket, &QTcpSocket::readyRead, this, [&] { answer += socket.readAll(); });
        socket.connectToHost(QHostAddress::LocalHost, m_demo->port());
        QTRY_COMPARE(socket.state(), QAbstractSocket::ConnectedState);
        socket.write(request);
        // The body comes after the headers, so once this text is there the header lines checked
        // below have arrived too.
        QTRY_VERIFY(answer.contains("\"status\":\"ok\""));
        // The status line says HTTP/1.1 for requests made with 1.0 as well; the way the connection
        // ends is told by the Connection header.
        QVERIFY2(answer.startsWith("HTTP/1.1 200"), answer.constData());
        if (closes) {
            QVERIFY2(answer.contains("Connection: close\r\n"), answer.constData());
            // The test never closes the socket itself, so this state can only be reached by the
            // server ending the connection.
            QTRY_COMPARE(socket.state(), QAbstractSocket::UnconnectedState);
            return;
        }
        QVERIFY2(answer.contains("Connection: keep-alive\r\n"), answer.constData());
        // Without clearing, the wait below would be satisfied by the first answer and would prove
        // nothing about the second request on the same socket.
        answer.clear();
        socket.write(request);
        QTRY_VERIFY(answer.contains("\"status\":\"ok\""));
        QCOMPARE(socket.state(), QAbstractSocket::ConnectedState);
    }

    // The program as ./dev run starts it: the token from a file, the line
    // "läuft auf" once it listens, and the same answers as in-process.
    void theProgramServesWithTheTokenFromAFile()
    {
        QTemporaryDir dir;
        const QByteArray token = testAccessToken().toLatin1();
        // The line break is what an editor or echo leaves at the end of such a file. The program
        // has to drop it, or the token would be one character too long.
        writeFile(dir.filePath("access-token"), token + "\n");
        const quint16 port = freePort();
        QProcess program;
        program.setProcessEnvironment(programEnvironment());
        program.start(VASKORINE_DEMO_BACKEND_EXE, {"--port", QString::number(port), "--token-file",
                                                   dir.filePath("access-token"), "--quiet"});
        QByteArray out;
        // Each retry appends what has arrived since the last one, so the line is found even when
        // it comes in pieces. The program prints it once it listens, which makes it the signal
        // that requests can be sent.
        QTRY_VERIFY_WITH_TIMEOUT((out += program.readAllStandardOutput()).contains("läuft auf"), 20000);
        const QString base = QStringLiteral("http://127.0.0.1:%1").arg(port);
        QVERIFY(out.contains(base.toUtf8()));
        // The start message may name the address, but the token must not appear in it, as such
        // output easily ends up in logs.
        QVERIFY(!out.contains(token));

        // send() talks to the back end inside the test, so these requests need a helper of their
        // own that is aimed at the program's port.
        auto get = [&](const QString& path, const HeaderList& headers) {
            return await(PlainHttp::get(QUrl(base + path), headers, std::chrono::milliseconds(10000))).statusCode;
        };
        QCOMPARE(get("/api/health", headersWithToken({})), 200);
        QCOMPARE(get("/api/pos/catalog", headersWithToken(token)), 200);
        QCOMPARE(get("/api/pos/catalog", headersWithToken(QByteArray(128, 'e'))), 401);
        // The program is asked to end and given up to ten seconds, so a server that ignores the
        // request shows up as a failure here.
        program.terminate();
        QVERIFY(program.waitForFinished(10000));
    }

    // A program that cannot serve says why and ends with status 2; a token it
    // refuses is never echoed.
    void theProgramRefusesToStartWithoutAUsableTokenOrPort_data()
    {
        // Null and empty differ here as well: null leaves out the --token-file option, while an
        // empty array writes a file with nothing in it.
        QTest::addColumn<QByteArray>("tokenFile");  // null: no token given at all
        // The words in this column are instructions to the test. "0" is replaced by a free port,
        // so that the port cannot be the reason for the refusal, while "70000" is passed on as it
        // stands.
        QTest::addColumn<QString>("port");           // "taken": one that is in use
        QTest::addColumn<QString>("says");
        const QByteArray token = testAccessToken().toLatin1();
        QTest::newRow("no token") << QByteArray() << "0" << "Kein Zugangstoken";
        // One character short of the 128 that are needed, the closest a token can come without
        // having the right length.
        QTest::newRow("short token") << token.left(127) << "0" << "128 Hex";
        QTest::newRow("upper-case token") << token.toUpper() << "0" << "128 Hex";
        QTest::newRow("empty file") << QByteArray("") << "0" << "128 Hex";
        // 70000 is above 65535, the highest port there is. The token is valid in this row and the
        // next, so the port alone is at fault.
        QTest::newRow("port out of range") << token << "70000" << "Ungültiger Port";
        QTest::newRow("port taken") << token << "taken" << "belegt";
    }
    void theProgramRefusesToStartWithoutAUsableTokenOrPort()
    {
        QFETCH(QByteArray, tokenFile);
        QFETCH(QString, port);
        QFETCH(QString, says);
        QTemporaryDir dir;
        // Declared out here because it has to hold the port until the program has tried to listen
        // on it and given up.
        QTcpServer occupant;
        if (port == QLatin1String("taken")) {
            // No port is given, so the system picks a free one. Its number is then handed to the
            // program, which finds it in use.
            QVERIFY(occupant.listen(QHostAddress::LocalHost));
            port = QString::number(occupant.serverPort());
        } else if (port == QLatin1String("0")) {
            port = QString::number(freePort());
        }
        QStringList arguments{"--port", port, "--quiet"};
        if (!tokenFile.isNull()) {
            writeFile(dir.filePath("access-token"), tokenFile);
            arguments << "--token-file" << dir.filePath("access-token");
        }
        QProcess program;
        program.setProcessEnvironment(programEnvironment());
        program.start(VASKORINE_DEMO_BACKEND_EXE, arguments);
        QVERIFY(program.waitForFinished(20000));
        // Comes before the exit code, because that number means something only if the program
        // ended by itself and did not crash.
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 2);
        const QString error = QString::fromUtf8(program.readAllStandardError());
        QVERIFY2(error.contains(says), qPrintable(error));
        // Looks for the first 16 characters without regard to case, so an echoed token is found
        // even if it was shortened or its letters were changed. The empty file is left out, since
        // an empty text is contained in any message.
        if (tokenFile.size() > 8)
            QVERIFY(!error.contains(QString::fromLatin1(tokenFile.left(16)), Qt::CaseInsensitive));
    }

private:
    // The platform is declared first and so destroyed last. Should cleanup() not have run, the
    // members still go in the order it uses.
    std::unique_ptr<TestPlatform> m_platform;
    std::unique_ptr<demo::DemoBackend> m_demo;
};

VPOS_TEST_MAIN(DemoBackendTest)
#include "test_demo_backend.moc"
