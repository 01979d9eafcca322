/*
 * Builds the demo back end's state and answers sign-in, staff, branch and company requests from
 * it. The State constructor makes the seed, registers the routes and then fills in carts and
 * history. Handlers read their input through the small helpers at the top and refuse it by
 * throwing HttpError; the wrapper in State::route turns that into the JSON error answer. The
 * lookups of branches, staff and customers take an id or its bare key, while accounts are found by
 * their exact id. DemoBackend itself forwards to the State it owns.
 */
#include "demo_backend.h"

#include "demo_images.h"
#include "demo_state.h"

#include <QDebug>

#include <cmath>

namespace vpos::demo {

// --- request helpers -----------------------------------------------------------

Json objectBody(const Request& request)
{
    std::optional<Json> body = request.json();
    if (!body)
        throw HttpError(400, QStringLiteral("Ungültiges JSON im Anfragekörper"));
    // Arrays and bare values are valid JSON too. Key lookups in them would find nothing and report
    // a missing field instead of the real mistake.
    if (!body->is_object())
        throw HttpError(400, QStringLiteral("Ein JSON-Objekt wird erwartet"));
    return *body;
}

namespace {
// Being noreturn, it lets the callers dereference their iterator after the check without a return
// of their own.
[[noreturn]] void badField(const char* key, const char* expected)
{
    throw HttpError(400, QStringLiteral("Feld \"%1\" fehlt oder ist kein %2")
                             .arg(QString::fromLatin1(key), QString::fromUtf8(expected)));
}
[[noreturn]] void wrongType(const char* key, const char* expected)
{
    throw HttpError(400, QStringLiteral("Feld \"%1\" muss %2 sein").arg(QString::fromLatin1(key), QString::fromUtf8(expected)));
}
}  // namespace

// An empty string passes here, while null is refused like a missing field. Callers that need
// content must check for it.
QString requiredText(const Json& body, const char* key)
{
    auto it = body.find(key);
    if (it == body.end() || !it->is_string())
        badField(key, "Text");
    return qs(it->get_ref<const std::string&>());
}

// Missing and null both mean "not given", while a value of another type is still a 400 and not
// silently dropped.
std::optional<QString> optionalText(const Json& body, const char* key)
{
    auto it = body.find(key);
    if (it == body.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string())
        wrongType(key, "ein Text");
    return qs(it->get_ref<const std::string&>());
}

double requiredNumber(const Json& body, const char* key)
{
    auto it = body.find(key);
    if (it == body.end() || !it->is_number())
        badField(key, "Zahl");
    return it->get<double>();
}

std::optional<double> optionalNumber(const Json& body, const char* key)
{
    auto it = body.find(key);
    if (it == body.end() || it->is_null())
        return std::nullopt;
    if (!it->is_number())
        wrongType(key, "eine Zahl");
    return it->get<double>();
}

// Decided by how the number was written: 3 is accepted, 3.0 is a floating-point value and gets a
// 400.
std::optional<qint64> optionalInteger(const Json& body, const char* key)
{
    auto it = body.find(key);
    if (it == body.end() || it->is_null())
        return std::nullopt;
    if (!it->is_number_integer())
        wrongType(key, "eine ganze Zahl");
    return it->get<qint64>();
}

std::optional<bool> optionalFlag(const Json& body, const char* key)
{
    auto it = body.find(key);
    if (it == body.end() || it->is_null())
        return std::nullopt;
    if (!it->is_boolean())
        wrongType(key, "true oder false");
    return it->get<bool>();
}

QString requiredQuery(const Request& request, const char* key)
{
    const QString value = request.queryValue(QString::fromLatin1(key));
    if (value.isEmpty())
        throw HttpError(400, QStringLiteral("Parameter \"%1\" fehlt").arg(QString::fromLatin1(key)));
    return value;
}

// The lenient reader: missing, null and non-text values all give an empty string, where
// requiredText would throw.
QString text(const Json& object, const char* key)
{
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? qs(it->get_ref<const std::string&>()) : QString();
}

QString qs(const std::string& utf8) { return QString::fromStdString(utf8); }
std::string s(const QString& text) { return text.toStdString(); }
// Converted to UTC first, so 14:30 at +02:00 becomes 12:30:00.000Z and times from different zones
// compare as text.
std::string isoTime(const QDateTime& time) { return s(time.toUTC().toString(Qt::ISODateWithMs)); }

// A number written as 2.0 is no JSON integer and gives 0, like a missing field.
int intOf(const Json& object, const char* key)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_number_integer() ? it->get<int>() : 0;
}

double numberOf(const Json& object, const char* key)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_number() ? it->get<double>() : 0.0;
}

// Rounds instead of truncating, since 0.29 * 100.0 is slightly below 29 in binary and a plain cast
// would give 28 cents.
qint64 cents(double euros) { return std::llround(euros * 100.0); }
double euros(qint64 cents) { return double(cents) / 100.0; }

// Empty name parts are left out before joining, so "Dr." and "Muster" without a first name give
// "Dr. Muster" with one space. A person without any name part gives an empty string.
QString customerDisplayName(const Json& customer)
{
    if (text(customer, "type") == QLatin1String("business")) {
        const QString company = text(customer, "companyName");
        return company.isEmpty() ? QStringLiteral("Firma") : company;
    }
    QStringList parts;
    for (const char* key : {"title", "firstName", "lastName"})
        if (const QString part = text(customer, key); !part.isEmpty())
            parts << part;
    return parts.join(QLatin1Char(' '));
}

// --- state -----------------------------------------------------------------------

namespace {
QDateTime systemNow() { return QDateTime::currentDateTimeUtc(); }
}  // namespace

// The cart store gets a clock that calls now() on this State, so carts and booking log share one
// time source. The lambda holds this, so a State must stay at its address; DemoBackend keeps it
// behind a unique_ptr.
DemoBackend::State::State(QByteArray token, DemoOptions o)
    : options(std::move(o)), server(std::move(token)), carts([this] { return now(); })
{
    if (server.expectedToken().isEmpty())
        throw std::invalid_argument("the demo back end needs an access token");
    data = demoSeed(now(), options);
    // Runs after the seed is built and before seedCarts, so carts that the hook adds to data also
    // end up in the store.
    if (options.extendSeed)
        options.extendSeed(data);
    logoPng = demoLogoPng();
    heroPng = demoHeroPng();

    // Anything no route knows: 404 in the back end's form (after the token check).
    for (const QByteArray method : {"GET", "POST", "PUT", "DELETE", "PATCH"})
        route(method, QStringLiteral("/*"), [](const Request& r) -> Response {
            throw HttpError(404, QStringLiteral("Unbekannter Pfad: ") + r.path);
        });
    installSignIn();
    installMasterData();
    installTables();
    installCarts();
    installCheckout();
    installQrOrders();
    installVouchers();
    installInvoicePdf();
    installMonitor();
    installPreOrders();
    installOrders();
    installClosings();
    installExpenses();
    installInvoiceRecognition();
    seedCarts();
    seedBookingHistory();
    if (options.seedInvoiceHistory)
        seedInvoiceHistory();
}

QDateTime DemoBackend::State::now() const { return options.now ? options.now() : systemNow(); }

// Wraps each handler so that no std::exception leaves it: HttpError keeps its own status, JSON
// errors from unchecked at() or get() calls count as a bad request (400), the rest is a 500. The
// specific catches must stand before std::exception, from which Json::exception derives, or JSON
// errors would become a 500 too.
void DemoBackend::State::route(const QByteArray& method, const QString& pattern,
                               std::function<Response(const Request&)> handler, bool isPublic)
{
    const bool log = options.logRequests;
    server.route(
        method, pattern,
        [handler = std::move(handler), log](const Request& request) {
            Response answer;
            try {
                answer = handler(request);
            } catch (const HttpError& error) {
                answer = Response::error(error.status(), error.message());
            } catch (const Json::exception& error) {
                answer = Response::error(400, QStringLiteral("Ungültige Anfrage: ") + QString::fromUtf8(error.what()));
            } catch (const std::exception& error) {
                answer = Response::error(500, QStringLiteral("Interner Fehler: ") + QString::fromUtf8(error.what()));
            }
            if (log)
                qInfo().noquote() << "[DemoBackend]" << request.method << request.path << "->" << answer.status;
            return answer;
        },
        isPublic);
}

// Returns a pointer into data.branches, or null when no id matches, so it must not be kept across
// changes to that list.
const Json* DemoBackend::State::branch(const QString& idOrKey) const
{
    for (const Json& b : data.branches)
        if (sameId(text(b, "id"), idOrKey, QStringLiteral("/branch/")))
            return &b;
    return nullptr;
}

const Json& DemoBackend::State::requireBranch(const QString& idOrKey) const
{
    if (const Json* b = branch(idOrKey))
        return *b;
    throw HttpError(404, QStringLiteral("Unbekannter Standort: ") + idOrKey);
}

const Json* DemoBackend::State::staffMember(const QString& idOrKey) const
{
    for (const auto& [branchId, members] : data.staff.items())
        for (const Json& m : members)
            if (sameId(text(m, "id"), idOrKey, QStringLiteral("/staff/")))
                return &m;
    return nullptr;
}

const Json* DemoBackend::State::customer(const QString& idOrKey) const
{
    for (const Json& c : data.customers)
        if (sameId(text(c, "id"), idOrKey, QStringLiteral("/customer/")))
            return &c;
    return nullptr;
}

const Json* DemoBackend::State::account(const QString& userId) const
{
    for (const DemoAccount& a : data.accounts)
        if (text(a.user, "id") == userId)
            return &a.user;
    return nullptr;
}

// --- sign-in, staff, branches, company -----------------------------------------

void DemoBackend::State::installSignIn()
{
    // The address check of the server set-up: answered without the token.
    route("GET", QStringLiteral("/api/health"),
          [](const Request&) { return Response::json(Json{{"status", "ok"}, {"service", "vaskorine-demo-backend"}}); },
          true);
    route("GET", QStringLiteral("/api"),
          [](const Request&) { return Response::json(Json{{"name", "Vaskorine Demo-Backend"}}); }, true);

    // The name is trimmed and matched without regard to case against username or email; the
    // password must match exactly, spaces included. An unknown name and a wrong password end in
    // the same 401.
    route("POST", QStringLiteral("/api/pos/login"), [this](const Request& r) {
        const Json body = objectBody(r);
        const QString username = requiredText(body, "username").trimmed();
        const QString password = requiredText(body, "password");
        for (const DemoAccount& a : data.accounts) {
            const bool nameMatches = a.username.compare(username, Qt::CaseInsensitive) == 0 ||
                                     text(a.user, "email").compare(username, Qt::CaseInsensitive) == 0;
            if (nameMatches && a.password == password) {
                // Remembered for /api/pos/me. There is one such value for the whole back end, so
                // the latest sign-in counts for all tills.
                signedInUserId = text(a.user, "id");
                return Response::json(Json{{"success", true}, {"user", a.user}});
            }
        }
        throw HttpError(401, QStringLiteral("Ungültige Anmeldedaten"));
    });

    route("GET", QStringLiteral("/api/pos/me"), [this](const Request&) {
        const Json* user = account(signedInUserId);
        if (!user)
            throw HttpError(401, QStringLiteral("Nicht angemeldet"));
        return Response::json(Json{{"success", true}, {"user", *user}});
    });

    route("GET", QStringLiteral("/api/pos/staff/:branch"), [this](const Request& r) {
        // The staff lists are keyed by the full branch id, while the path may give the bare key,
        // so the lookup uses the id of the branch found.
        const Json& b = requireBranch(r.params.value(QStringLiteral("branch")));
        return Response::json(Json{{"staff", data.staff.at(s(text(b, "id")))}});
    });

    // "/api/pos/branch/" followed by the branch id as the till holds it: the
    // bare key or the full "/branch/…" id.
    route("GET", QStringLiteral("/api/pos/branch/*"), [this](const Request& r) {
        // Taken from the path because a full id contains slashes itself:
        // "/api/pos/branch//branch/b1/" leaves "/branch/b1/", and the loop then chops the last
        // slash, so that the last segment is b1 and not empty.
        QString id = r.path.mid(QStringLiteral("/api/pos/branch/").size());
        while (id.endsWith(QLatin1Char('/')))
            id.chop(1);
        if (id.isEmpty())
            throw HttpError(400, QStringLiteral("Standort fehlt"));
        return Response::json(requireBranch(lastSegment(id)));
    });

    route("GET", QStringLiteral("/api/pos/company-settings"),
          [this](const Request&) { return Response::json(data.companySettings); });
    route("GET", QStringLiteral("/api/pos/hero-image"), [this](const Request&) { return Response::json(data.heroImage); });
    route("GET", QStringLiteral("/api/pos/hero-image/image"),
          [this](const Request&) { return Response::text(heroPng, 200, "image/png"); });
    route("GET", QStringLiteral("/api/pos/company-logo"),
          [this](const Request&) { return Response::text(logoPng, 200, "image/png"); });
}

// --- the server --------------------------------------------------------------------

DemoBackend::DemoBackend(QByteArray accessToken, DemoOptions options, QObject* parent)
    : QObject(parent), d(std::make_unique<State>(std::move(accessToken), std::move(options)))
{
    // Unless the options ask to keep them, the recorded requests are cleared at each new one;
    // otherwise the record would grow for as long as the demo runs.
    if (!d->options.keepRequestLog)
        connect(&d->server, &backend::HttpServer::requestReceived, this, [this] { d->server.clearRequests(); });
}

// Defined here and not in the header, where State is just declared: unique_ptr needs the full type
// to delete it.
DemoBackend::~DemoBackend() = default;

bool DemoBackend::listen(quint16 port) { return d->server.listen(port); }
quint16 DemoBackend::port() const { return d->server.port(); }
QString DemoBackend::baseUrl() const { return d->server.baseUrl(); }
backend::HttpServer& DemoBackend::server() { return d->server; }
const DemoData& DemoBackend::data() const { return d->data; }

}  // namespace vpos::demo
