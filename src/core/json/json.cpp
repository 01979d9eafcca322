#include "core/json/json.h"

#include "core/json/json_writer.h"

#include <simdjson.h>

#include <bit>
#include <limits>

namespace vpos::json {

namespace dom = simdjson::dom;

namespace detail {
struct Document {
    dom::document doc;
};
}  // namespace detail

namespace {

static_assert(sizeof(dom::element) == sizeof(detail::Raw) && std::is_trivially_copyable_v<dom::element>);
static_assert(sizeof(dom::array::iterator) == sizeof(detail::Raw) &&
              std::is_trivially_copyable_v<dom::array::iterator>);
static_assert(sizeof(dom::object::iterator) == sizeof(detail::Raw) &&
              std::is_trivially_copyable_v<dom::object::iterator>);

template <class T>
detail::Raw toRaw(const T& v)
{
    return std::bit_cast<detail::Raw>(v);
}
template <class T>
T fromRaw(const detail::Raw& raw)
{
    return std::bit_cast<T>(raw);
}

QString fromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

std::string composeText(const QString& record, const QString& key, const QString& problem, const QString& path)
{
    QString text = QStringLiteral("Ungültiges Datenformat in ") + record;
    if (!key.isEmpty())
        text += QStringLiteral(", Feld \"") + key + QLatin1Char('"');
    if (!path.isEmpty())
        text += QStringLiteral(" (bei ") + path + QLatin1Char(')');
    text += QStringLiteral(": ") + problem;
    return text.toStdString();
}

[[noreturn]] void wrongKind(const char* expected, Kind got)
{
    throw FormatError(QStringLiteral("JSON"), QString(),
                      QStringLiteral("%1 erwartet, %2 erhalten").arg(QString::fromUtf8(expected), kindName(got)));
}

Kind kindOf(const dom::element& e)
{
    switch (e.type()) {
    case dom::element_type::NULL_VALUE:
        return Kind::Null;
    case dom::element_type::BOOL:
        return Kind::Bool;
    case dom::element_type::INT64:
    case dom::element_type::UINT64:
        return Kind::Int;
    case dom::element_type::DOUBLE:
        return Kind::Double;
    case dom::element_type::STRING:
        return Kind::String;
    case dom::element_type::ARRAY:
        return Kind::Array;
    case dom::element_type::OBJECT:
        return Kind::Object;
    }
    return Kind::Null;
}

std::int64_t toInt64Of(const dom::element& e)
{
    if (e.type() == dom::element_type::INT64)
        return e.get_int64().value_unsafe();
    if (e.type() == dom::element_type::UINT64) {
        const std::uint64_t v = e.get_uint64().value_unsafe();
        if (v > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
            throw FormatError(QStringLiteral("JSON"), QString(), QStringLiteral("Zahl außerhalb des Bereichs"));
        return std::int64_t(v);
    }
    wrongKind("Ganzzahl", kindOf(e));
}

double toDoubleOf(const dom::element& e)
{
    switch (e.type()) {
    case dom::element_type::INT64:
        return double(e.get_int64().value_unsafe());
    case dom::element_type::UINT64:
        return double(e.get_uint64().value_unsafe());
    case dom::element_type::DOUBLE:
        return e.get_double().value_unsafe();
    default:
        wrongKind("Zahl", kindOf(e));
    }
}

Object toObjectOf(const dom::element& e)
{
    switch (e.type()) {
    case dom::element_type::NULL_VALUE:
        return nullptr;
    case dom::element_type::BOOL:
        return e.get_bool().value_unsafe();
    case dom::element_type::INT64:
        return e.get_int64().value_unsafe();
    case dom::element_type::UINT64:
        return e.get_uint64().value_unsafe();
    case dom::element_type::DOUBLE:
        return e.get_double().value_unsafe();
    case dom::element_type::STRING:
        return std::string(e.get_string().value_unsafe());
    case dom::element_type::ARRAY: {
        Object array = Object::array();
        const dom::array elements = e.get_array().value_unsafe();
        for (const dom::element child : elements)
            array.push_back(toObjectOf(child));
        return array;
    }
    case dom::element_type::OBJECT: {
        Object object = Object::object();
        const dom::object members = e.get_object().value_unsafe();
        for (const dom::key_value_pair member : members)
            object.emplace(std::string(member.key), toObjectOf(member.value));
        return object;
    }
    }
    return nullptr;
}

bool equal(const dom::element& a, const dom::element& b)
{
    const Kind kind = kindOf(a);
    if (kind != kindOf(b))
        return false;
    switch (kind) {
    case Kind::Null:
        return true;
    case Kind::Bool:
        return a.get_bool().value_unsafe() == b.get_bool().value_unsafe();
    case Kind::Int:
        if (a.type() != b.type())
            return false;
        return a.type() == dom::element_type::INT64 ? a.get_int64().value_unsafe() == b.get_int64().value_unsafe()
                                                    : a.get_uint64().value_unsafe() == b.get_uint64().value_unsafe();
    case Kind::Double:
        return a.get_double().value_unsafe() == b.get_double().value_unsafe();
    case Kind::String:
        return a.get_string().value_unsafe() == b.get_string().value_unsafe();
    case Kind::Array: {
        const dom::array x = a.get_array().value_unsafe(), y = b.get_array().value_unsafe();
        auto i = x.begin(), j = y.begin();
        for (; i != x.end() && j != y.end(); ++i, ++j)
            if (!equal(*i, *j))
                return false;
        return !(i != x.end()) && !(j != y.end());
    }
    case Kind::Object: {
        const dom::object x = a.get_object().value_unsafe(), y = b.get_object().value_unsafe();
        auto i = x.begin(), j = y.begin();
        for (; i != x.end() && j != y.end(); ++i, ++j)
            if (i.key() != j.key() || !equal(i.value(), j.value()))
                return false;
        return !(i != x.end()) && !(j != y.end());
    }
    }
    return false;
}

}  // namespace

// ---- FormatError -----------------------------------------------------------------------

FormatError::FormatError(QString record, QString key, QString problem, QString path)
    : FormatError(record, key, problem, path, composeText(record, key, problem, path), false)
{
}

FormatError::FormatError(QString record, QString key, QString problem, QString path, const std::string& text,
                         bool customText)
    : std::runtime_error(text), m_record(std::move(record)), m_key(std::move(key)), m_problem(std::move(problem)),
      m_path(std::move(path)), m_customText(customText)
{
}

FormatError FormatError::withMessage(QString record, QString key, const QString& message)
{
    return FormatError(std::move(record), std::move(key), message, QString(), message.toStdString(), true);
}

FormatError FormatError::within(const QString& segment) const
{
    const QString path = m_path.isEmpty() ? segment : segment + QLatin1Char('.') + m_path;
    const std::string text = m_customText ? std::string(what()) : composeText(m_record, m_key, m_problem, path);
    return FormatError(m_record, m_key, m_problem, path, text, m_customText);
}

QString kindName(Kind kind)
{
    switch (kind) {
    case Kind::Null:
        return QStringLiteral("null");
    case Kind::Bool:
        return QStringLiteral("Wahrheitswert");
    case Kind::Int:
        return QStringLiteral("Ganzzahl");
    case Kind::Double:
        return QStringLiteral("Kommazahl");
    case Kind::String:
        return QStringLiteral("Text");
    case Kind::Array:
        return QStringLiteral("Liste");
    case Kind::Object:
        return QStringLiteral("Objekt");
    }
    return QString();
}

// ---- parsing ---------------------------------------------------------------------------

Value parse(const char* data, std::size_t size)
{
    // One parser per thread: its buffers grow to the largest answer and are reused. Each
    // answer gets its own document, shared by the Values that point into it.
    thread_local dom::parser parser;
    auto document = std::make_shared<detail::Document>();
    dom::element root;
    const simdjson::error_code error = parser.parse_into_document(document->doc, data, size).get(root);
    if (error != simdjson::SUCCESS) {
        const QString problem = error == simdjson::EMPTY
                                    ? QStringLiteral("leere Antwort statt JSON")
                                    : QStringLiteral("kein gültiges JSON (%1)").arg(QString::fromUtf8(simdjson::error_message(error)));
        throw FormatError(QStringLiteral("JSON"), QString(), problem);
    }
    return Value(std::move(document), toRaw(root));
}

Value parse(const QByteArray& text)
{
    return parse(text.constData(), std::size_t(text.size()));
}

Value parse(std::string_view text)
{
    return parse(text.data(), text.size());
}

// ---- Value -----------------------------------------------------------------------------

#define VPOS_ELEMENT (fromRaw<dom::element>(m_raw))

Kind Value::kind() const
{
    return m_doc ? kindOf(VPOS_ELEMENT) : Kind::Null;
}

bool Value::toBool() const
{
    if (!isBool())
        wrongKind("Wahrheitswert", kind());
    return VPOS_ELEMENT.get_bool().value_unsafe();
}

std::int64_t Value::toInt64() const
{
    if (!m_doc)
        wrongKind("Ganzzahl", Kind::Null);
    return toInt64Of(VPOS_ELEMENT);
}

int Value::toInt() const
{
    const std::int64_t v = toInt64();
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        throw FormatError(QStringLiteral("JSON"), QString(), QStringLiteral("Zahl außerhalb des Bereichs"));
    return int(v);
}

double Value::toDouble() const
{
    if (!m_doc)
        wrongKind("Zahl", Kind::Null);
    return toDoubleOf(VPOS_ELEMENT);
}

std::string_view Value::stringView() const
{
    if (!isString())
        wrongKind("Text", kind());
    return VPOS_ELEMENT.get_string().value_unsafe();
}

QString Value::toString() const
{
    return fromUtf8(stringView());
}

QStringList Value::toStringList() const
{
    if (!isArray())
        wrongKind("Liste", kind());
    QStringList result;
    result.reserve(qsizetype(size()));
    for (const Value& item : items())
        result.append(item.toString());
    return result;
}

std::size_t Value::size() const
{
    switch (kind()) {
    case Kind::Array:
        return VPOS_ELEMENT.get_array().value_unsafe().size();
    case Kind::Object:
        return VPOS_ELEMENT.get_object().value_unsafe().size();
    default:
        return 0;
    }
}

Value Value::at(std::size_t index) const
{
    if (!isArray())
        return {};
    dom::element child;
    if (VPOS_ELEMENT.get_array().value_unsafe().at(index).get(child) != simdjson::SUCCESS)
        return {};
    return Value(m_doc, toRaw(child));
}

std::optional<Value> Value::find(std::string_view key) const
{
    if (!isObject())
        return std::nullopt;
    dom::element child;
    if (VPOS_ELEMENT.get_object().value_unsafe().at_key(key).get(child) != simdjson::SUCCESS)
        return std::nullopt;
    return Value(m_doc, toRaw(child));
}

Value Value::operator[](std::string_view key) const
{
    return find(key).value_or(Value());
}

Value::ArrayRange Value::items() const
{
    ArrayRange range;
    if (isArray()) {
        const dom::array array = VPOS_ELEMENT.get_array().value_unsafe();
        range.m_doc = m_doc;
        range.m_begin = toRaw(array.begin());
        range.m_end = toRaw(array.end());
        range.m_size = array.size();
    }
    return range;
}

Value::MemberRange Value::members() const
{
    MemberRange range;
    if (isObject()) {
        const dom::object object = VPOS_ELEMENT.get_object().value_unsafe();
        range.m_doc = m_doc;
        range.m_begin = toRaw(object.begin());
        range.m_end = toRaw(object.end());
        range.m_size = object.size();
    }
    return range;
}

QByteArray Value::toJsonText() const
{
    if (!m_doc)
        return QByteArrayLiteral("null");
    const std::string text = simdjson::minify(VPOS_ELEMENT);
    return QByteArray(text.data(), qsizetype(text.size()));
}

Object Value::toObject() const
{
    return m_doc ? toObjectOf(VPOS_ELEMENT) : Object(nullptr);
}

Value Value::fromObject(const Object& object)
{
    return parse(std::string_view(dumpString(object)));
}

bool operator==(const Value& a, const Value& b)
{
    if (!a.m_doc || !b.m_doc)
        return a.kind() == b.kind() && a.isNull();
    return equal(fromRaw<dom::element>(a.m_raw), fromRaw<dom::element>(b.m_raw));
}

#undef VPOS_ELEMENT

Value Value::ArrayRange::iterator::operator*() const
{
    return Value(*m_doc, toRaw(*fromRaw<dom::array::iterator>(m_raw)));
}

Value::ArrayRange::iterator& Value::ArrayRange::iterator::operator++()
{
    auto it = fromRaw<dom::array::iterator>(m_raw);
    ++it;
    m_raw = toRaw(it);
    return *this;
}

Value::ArrayRange::iterator Value::ArrayRange::begin() const
{
    iterator it;
    it.m_doc = &m_doc;
    it.m_raw = m_begin;
    return it;
}

Value::ArrayRange::iterator Value::ArrayRange::end() const
{
    iterator it;
    it.m_doc = &m_doc;
    it.m_raw = m_end;
    return it;
}

Member Value::MemberRange::iterator::operator*() const
{
    const auto it = fromRaw<dom::object::iterator>(m_raw);
    return Member{it.key(), Value(*m_doc, toRaw(it.value()))};
}

Value::MemberRange::iterator& Value::MemberRange::iterator::operator++()
{
    auto it = fromRaw<dom::object::iterator>(m_raw);
    ++it;
    m_raw = toRaw(it);
    return *this;
}

Value::MemberRange::iterator Value::MemberRange::begin() const
{
    iterator it;
    it.m_doc = &m_doc;
    it.m_raw = m_begin;
    return it;
}

Value::MemberRange::iterator Value::MemberRange::end() const
{
    iterator it;
    it.m_doc = &m_doc;
    it.m_raw = m_end;
    return it;
}

// ---- RecordReader ----------------------------------------------------------------------

RecordReader::RecordReader(const Value& value, const char* record) : m_value(value), m_record(record)
{
    if (!value.isObject())
        throw FormatError(QString::fromUtf8(record), QString(),
                          QStringLiteral("Objekt erwartet, %1 erhalten").arg(kindName(value.kind())));
    const dom::object object = fromRaw<dom::element>(value.m_raw).get_object().value_unsafe();
    m_begin = toRaw(object.begin());
    m_end = toRaw(object.end());
    m_cursor = m_begin;
}

std::optional<Value> RecordReader::find(const char* key) const
{
    // Scan from where the last hit was, wrapping around once: an answer whose keys come
    // in the order they are read is read in one pass.
    const std::string_view wanted(key);
    const auto begin = fromRaw<dom::object::iterator>(m_begin);
    const auto end = fromRaw<dom::object::iterator>(m_end);
    const auto start = fromRaw<dom::object::iterator>(m_cursor);
    auto hit = [&](dom::object::iterator it) -> std::optional<Value> {
        auto next = it;
        ++next;
        m_cursor = toRaw(next == end ? begin : next);
        const dom::element element = it.value();
        if (element.type() == dom::element_type::NULL_VALUE)
            return std::nullopt;
        return Value(m_value.m_doc, toRaw(element));
    };
    for (auto it = start; it != end; ++it)
        if (it.key_equals(wanted))
            return hit(it);
    for (auto it = begin; it != start; ++it)
        if (it.key_equals(wanted))
            return hit(it);
    return std::nullopt;
}

void RecordReader::fail(const char* key, const QString& problem) const
{
    throw FormatError(QString::fromUtf8(m_record), QString::fromUtf8(key), problem);
}

void RecordReader::failType(const char* key, const char* expected, const Value& got) const
{
    fail(key, QStringLiteral("%1 erwartet, %2 erhalten").arg(QString::fromUtf8(expected), kindName(got.kind())));
}

void RecordReader::failElement(const char* key, std::ptrdiff_t index, const Value& element) const
{
    throw FormatError(QString::fromUtf8(m_record), QString::fromUtf8(key),
                      QStringLiteral("Element %1: Objekt erwartet, %2 erhalten").arg(index).arg(kindName(element.kind())));
}

void RecordReader::rethrowWithin(const FormatError& error, const char* key, std::ptrdiff_t index)
{
    QString segment = QString::fromUtf8(key);
    if (index >= 0)
        segment += QStringLiteral("[%1]").arg(index);
    throw error.within(segment);
}

namespace {
[[noreturn]] void missing(const RecordReader& r, const char* key)
{
    r.fail(key, QStringLiteral("fehlt"));
}
}  // namespace

QString RecordReader::requiredString(const char* key) const
{
    const auto v = find(key);
    if (!v)
        missing(*this, key);
    if (!v->isString())
        failType(key, "Text", *v);
    return fromUtf8(fromRaw<dom::element>(v->m_raw).get_string().value_unsafe());
}

std::optional<QString> RecordReader::optionalString(const char* key) const
{
    const auto v = find(key);
    if (!v)
        return std::nullopt;
    if (!v->isString())
        failType(key, "Text", *v);
    return fromUtf8(fromRaw<dom::element>(v->m_raw).get_string().value_unsafe());
}

QString RecordReader::string(const char* key, const QString& fallback) const
{
    auto v = optionalString(key);
    return v ? std::move(*v) : fallback;
}

double RecordReader::requiredNumber(const char* key) const
{
    const auto v = find(key);
    if (!v)
        missing(*this, key);
    if (!v->isNumber())
        failType(key, "Zahl", *v);
    return toDoubleOf(fromRaw<dom::element>(v->m_raw));
}

std::optional<double> RecordReader::optionalNumber(const char* key) const
{
    const auto v = find(key);
    if (!v)
        return std::nullopt;
    if (!v->isNumber())
        failType(key, "Zahl", *v);
    return toDoubleOf(fromRaw<dom::element>(v->m_raw));
}

double RecordReader::number(const char* key, double fallback) const
{
    return optionalNumber(key).value_or(fallback);
}

namespace {
int checkedInt(const RecordReader& r, const char* key, const Value& v)
{
    if (!v.isInt())
        r.failType(key, "Ganzzahl", v);
    try {
        return v.toInt();
    } catch (const FormatError&) {
        r.fail(key, QStringLiteral("Zahl außerhalb des Bereichs"));
    }
}
}  // namespace

int RecordReader::requiredInt(const char* key) const
{
    const auto v = find(key);
    if (!v)
        missing(*this, key);
    return checkedInt(*this, key, *v);
}

std::optional<int> RecordReader::optionalInt(const char* key) const
{
    const auto v = find(key);
    if (!v)
        return std::nullopt;
    return checkedInt(*this, key, *v);
}

int RecordReader::integer(const char* key, int fallback) const
{
    return optionalInt(key).value_or(fallback);
}

bool RecordReader::requiredBool(const char* key) const
{
    const auto v = find(key);
    if (!v)
        missing(*this, key);
    if (!v->isBool())
        failType(key, "Wahrheitswert", *v);
    return fromRaw<dom::element>(v->m_raw).get_bool().value_unsafe();
}

std::optional<bool> RecordReader::optionalBool(const char* key) const
{
    const auto v = find(key);
    if (!v)
        return std::nullopt;
    if (!v->isBool())
        failType(key, "Wahrheitswert", *v);
    return fromRaw<dom::element>(v->m_raw).get_bool().value_unsafe();
}

bool RecordReader::boolean(const char* key, bool fallback) const
{
    return optionalBool(key).value_or(fallback);
}

namespace {
QStringList stringsOf(const RecordReader& r, const char* key, const Value& v)
{
    if (!v.isArray())
        r.failType(key, "Liste", v);
    QStringList result;
    result.reserve(qsizetype(v.size()));
    std::ptrdiff_t index = 0;
    for (const Value& item : v.items()) {
        if (!item.isString())
            r.fail(key, QStringLiteral("Element %1: Text erwartet, %2 erhalten").arg(index).arg(kindName(item.kind())));
        result.append(item.toString());
        ++index;
    }
    return result;
}
}  // namespace

QStringList RecordReader::requiredStrings(const char* key) const
{
    const auto v = find(key);
    if (!v)
        missing(*this, key);
    return stringsOf(*this, key, *v);
}

std::optional<QStringList> RecordReader::optionalStrings(const char* key) const
{
    const auto v = find(key);
    if (!v)
        return std::nullopt;
    return stringsOf(*this, key, *v);
}

Value RecordReader::requiredObject(const char* key) const
{
    auto v = find(key);
    if (!v)
        missing(*this, key);
    if (!v->isObject())
        failType(key, "Objekt", *v);
    return std::move(*v);
}

std::optional<Value> RecordReader::optionalObject(const char* key) const
{
    auto v = find(key);
    if (v && !v->isObject())
        failType(key, "Objekt", *v);
    return v;
}

Value RecordReader::requiredArray(const char* key) const
{
    auto v = find(key);
    if (!v)
        missing(*this, key);
    if (!v->isArray())
        failType(key, "Liste", *v);
    return std::move(*v);
}

std::optional<Value> RecordReader::optionalArray(const char* key) const
{
    auto v = find(key);
    if (v && !v->isArray())
        failType(key, "Liste", *v);
    return v;
}

namespace {
const char* kindLiteral(Kind kind)
{
    switch (kind) {
    case Kind::Null:
        return "null";
    case Kind::Bool:
        return "Wahrheitswert";
    case Kind::Int:
        return "Ganzzahl";
    case Kind::Double:
        return "Zahl";
    case Kind::String:
        return "Text";
    case Kind::Array:
        return "Liste";
    case Kind::Object:
        return "Objekt";
    }
    return "";
}

bool matches(const Value& v, Kind kind)
{
    // Kind::Double stands for "any number" here, as number fields accept integers too.
    return kind == Kind::Double ? v.isNumber() : v.kind() == kind;
}
}  // namespace

void RecordReader::checkOptional(const char* key, Kind kind) const
{
    const auto v = find(key);
    if (v && !matches(*v, kind))
        failType(key, kindLiteral(kind), *v);
}

void RecordReader::checkRequired(const char* key, Kind kind) const
{
    const auto v = find(key);
    if (!v)
        missing(*this, key);
    if (!matches(*v, kind))
        failType(key, kindLiteral(kind), *v);
}

}  // namespace vpos::json
