#include "core/json/json.h"

#include "core/json/json_writer.h"
#include "core/json/parse_buffers.h"
#include "core/platform/heap.h"

#include <simdjson.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <mutex>
#include <tuple>
#include <vector>

namespace vpos::json {

namespace dom = simdjson::dom;

namespace detail {
struct Document {
    dom::document doc;
    std::uint64_t generation = 0;  // set anew for every parse into this document
};
}  // namespace detail

namespace {

static_assert(sizeof(dom::element) == sizeof(detail::Raw) && std::is_trivially_copyable_v<dom::element>);
// An element is its document and its place on the document's tape, in this
// order: a reader keeps only the place of each member.
static_assert(sizeof(simdjson::internal::tape_ref) == sizeof(detail::Raw) &&
              offsetof(simdjson::internal::tape_ref, doc) == 0 &&
              offsetof(simdjson::internal::tape_ref, json_index) == sizeof(std::uint64_t));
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

QString composeText(const QString& record, const QString& key, const QString& problem, const QString& path)
{
    QString text = QStringLiteral("Ungültiges Datenformat in ") + record;
    if (!key.isEmpty())
        text += QStringLiteral(", Feld \"") + key + QLatin1Char('"');
    if (!path.isEmpty())
        text += QStringLiteral(" (bei ") + path + QLatin1Char(')');
    text += QStringLiteral(": ") + problem;
    return text;
}

[[noreturn]] void wrongKind(const char* expected, Kind got)
{
    throw FormatError(QStringLiteral("JSON"), QString(),
                      QStringLiteral("%1 erwartet, %2 erhalten").arg(QString::fromUtf8(expected), kindName(got)));
}

[[gnu::always_inline]] inline Kind kindOf(const dom::element& e)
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

FormatError::FormatError(QString record, QString key, QString problem, QString path, const QString& text,
                         bool customText)
    : AppException(text), m_record(std::move(record)), m_key(std::move(key)), m_problem(std::move(problem)),
      m_path(std::move(path)), m_customText(customText)
{
}

FormatError FormatError::withMessage(QString record, QString key, const QString& message)
{
    return FormatError(std::move(record), std::move(key), message, QString(), message, true);
}

FormatError FormatError::within(const QString& segment) const
{
    const QString path = m_path.isEmpty() ? segment : segment + QLatin1Char('.') + m_path;
    const QString text = m_customText ? message() : composeText(m_record, m_key, m_problem, path);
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

namespace {

// The memory of parsing is owned here and reused: the parsers (their index of
// the answer, about four bytes per byte) and the documents (the parsed values,
// about ten bytes per byte) keep their buffers at the size the till's answers
// need, so that a refresh parses into memory that is already there instead of
// freshly mapped pages. Parsing may run on several threads at once (answers
// are read on workers): each parse takes a parser and a document from these
// pools and gives them back. A document goes back when its last Value is
// gone. Of the buffers grown by an answer larger than kKeptAnswerBytes one
// parser and one document are kept, until the till is idle.
std::size_t capacityOf(const dom::parser& parser) { return parser.capacity(); }
std::size_t capacityOf(const detail::Document& document) { return document.doc.capacity(); }

template <class T>
class Pool {
public:
    // The spare that suits an answer of `size` bytes: the smallest that holds
    // it, else the largest (it grows the least). A small answer must not take
    // the buffers a catalogue grew, or the next catalogue grows a second set.
    std::unique_ptr<T> take(std::size_t size)
    {
        const std::lock_guard lock(m_mutex);
        if (m_spare.empty())
            return std::make_unique<T>();
        auto best = m_spare.begin();
        for (auto it = std::next(best); it != m_spare.end(); ++it) {
            const std::size_t capacity = capacityOf(**it), bestCapacity = capacityOf(**best);
            const bool fits = capacity >= size, bestFits = bestCapacity >= size;
            if (fits ? (!bestFits || capacity < bestCapacity) : (!bestFits && capacity > bestCapacity))
                best = it;
        }
        auto item = std::move(*best);
        m_spare.erase(best);
        return item;
    }
    // Keeps `item` for the next parse. Of the items grown by an answer larger
    // than kKeptAnswerBytes only one is kept; a second one goes at once (here,
    // not under the lock).
    void giveBack(std::unique_ptr<T> item)
    {
        const bool large = isLarge(item);
        const std::lock_guard lock(m_mutex);
        if (m_spare.size() < kMaxSpare && !(large && std::any_of(m_spare.begin(), m_spare.end(), isLarge)))
            m_spare.push_back(std::move(item));
    }
    // Drops the items of large answers and keeps at most one other.
    void trim()
    {
        std::vector<std::unique_ptr<T>> dropped;
        const std::lock_guard lock(m_mutex);
        std::sort(m_spare.begin(), m_spare.end(),
                  [](const std::unique_ptr<T>& a, const std::unique_ptr<T>& b) { return capacityOf(*a) < capacityOf(*b); });
        while (!m_spare.empty() && (m_spare.size() > 1 || isLarge(m_spare.back()))) {
            dropped.push_back(std::move(m_spare.back()));
            m_spare.pop_back();
        }
    }
    std::size_t keptBytes()
    {
        const std::lock_guard lock(m_mutex);
        std::size_t bytes = 0;
        for (const auto& item : m_spare)
            bytes += capacityOf(*item);
        return bytes;
    }

private:
    // The UI thread and a worker may parse at the same time; a map refresh's
    // document is in use while the next one parses.
    static constexpr std::size_t kMaxSpare = 2;
    static bool isLarge(const std::unique_ptr<T>& item) { return capacityOf(*item) > kKeptAnswerBytes; }
    std::mutex m_mutex;
    std::vector<std::unique_ptr<T>> m_spare;
};

// Never destroyed: Values may outlive static destruction.
Pool<detail::Document>& documentPool()
{
    static auto* pool = new Pool<detail::Document>;
    return *pool;
}
Pool<dom::parser>& parserPool()
{
    static auto* pool = new Pool<dom::parser>;
    return *pool;
}

}  // namespace

void trimParseBuffers()
{
    parserPool().trim();
    documentPool().trim();
}

std::size_t keptParseBufferBytes() { return parserPool().keptBytes() + documentPool().keptBytes(); }

namespace {
std::atomic<std::size_t> growths{0};
}

std::size_t parseBufferGrowths() { return growths.load(); }

namespace {

// What buffers grow to for an answer of `size` bytes: a quarter more. A busy
// branch's map answer grows by a few hundred bytes with each line ordered;
// buffers grown to the exact size were mapped anew, their pages faulted in
// one by one, at nearly every refresh of a busy service. Room that is never
// written costs no memory. Buffers that an answer up to kKeptAnswerBytes grows
// stay within that size, so that they are still kept for the next answer.
std::size_t grownCapacity(std::size_t size)
{
    const std::size_t roomy = size + size / 4;
    return size <= kKeptAnswerBytes ? std::min(roomy, kKeptAnswerBytes) : roomy;
}

std::pair<std::shared_ptr<detail::Document>, detail::Raw> parseText(const char* data, std::size_t size, bool padded)
{
    // Each answer gets its own document, shared by the Values that point into it.
    std::shared_ptr<detail::Document> document(documentPool().take(size).release(), [](detail::Document* d) {
        documentPool().giveBack(std::unique_ptr<detail::Document>(d));
    });
    static std::atomic<std::uint64_t> generations{0};
    document->generation = ++generations;
    std::unique_ptr<dom::parser> parser = parserPool().take(size);
    const bool parserGrows = capacityOf(*parser) < size;
    const bool documentGrows = capacityOf(*document) < size;
    growths += std::size_t(parserGrows) + std::size_t(documentGrows);
    // Where growing with room fails, the parse below tries the exact size.
    if (parserGrows)
        std::ignore = parser->allocate(grownCapacity(size));
    if (documentGrows)
        std::ignore = document->doc.allocate(grownCapacity(size));
    dom::element root;
    const simdjson::error_code error = parser->parse_into_document(document->doc, data, size, !padded).get(root);
    parserPool().giveBack(std::move(parser));
    if (error != simdjson::SUCCESS) {
        const QString problem = error == simdjson::EMPTY
                                    ? QStringLiteral("leere Antwort statt JSON")
                                    : QStringLiteral("kein gültiges JSON (%1)").arg(QString::fromUtf8(simdjson::error_message(error)));
        throw FormatError(QStringLiteral("JSON"), QString(), problem);
    }
    return {std::move(document), toRaw(root)};
}

}  // namespace

Value parse(const char* data, std::size_t size)
{
    auto [document, root] = parseText(data, size, false);
    return Value(std::move(document), root);
}

Value parse(const QByteArray& text)
{
    static_assert(kParsePadding >= qsizetype(simdjson::SIMDJSON_PADDING));
    // The room behind the text in its own block (capacity() counts the room
    // ahead of it too; raw data the array does not own has none). Qt offers
    // the data pointer only non-const; it is only looked at here.
    const bool padded = const_cast<QByteArray&>(text).data_ptr().freeSpaceAtEnd() >= kParsePadding;
    auto [document, root] = parseText(text.constData(), std::size_t(text.size()), padded);
    return Value(std::move(document), root);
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

namespace {

// Loads of 8, 4 and 2 bytes at any address.
inline std::uint64_t load64(const char* p)
{
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}
inline std::uint32_t load32(const char* p)
{
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline std::uint16_t load16(const char* p)
{
    std::uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

// Equal bytes, for the short texts of keys and values: inline word loads
// that stay within both texts (the last word overlaps the one before).
[[gnu::always_inline]] inline bool sameBytes(const char* a, const char* b, std::size_t n)
{
    if (n >= 8) {
        for (; n > 8; a += 8, b += 8, n -= 8)
            if (load64(a) != load64(b))
                return false;
        return load64(a + n - 8) == load64(b + n - 8);
    }
    if (n >= 4)
        return load32(a) == load32(b) && load32(a + n - 4) == load32(b + n - 4);
    if (n >= 2)
        return load16(a) == load16(b) && load16(a + n - 2) == load16(b + n - 2);
    return n == 0 || *a == *b;
}

// A quick hash of a short text (at most a few dozen bytes), inline.
[[gnu::always_inline]] inline std::uint64_t shortHash(const char* p, std::size_t n)
{
    constexpr std::uint64_t k = 0x9E3779B97F4A7C15ull;
    std::uint64_t h = n * k;
    const auto mix = [&](std::uint64_t word) {
        h = (h ^ word) * k;
        h ^= h >> 29;
    };
    if (n > 16) {
        for (; n > 8; p += 8, n -= 8)
            mix(load64(p));
        mix(load64(p + n - 8));
    } else if (n >= 8) {
        // Two independent products: the usual ids and names are this long.
        const std::uint64_t a = (load64(p) ^ h) * k;
        const std::uint64_t b = (load64(p + n - 8) + h) * 0xC2B2AE3D27D4EB4Full;
        // Mixed once more: the text store takes its place in the table from
        // the high half and its tag from the low half, and both must depend
        // on every byte, or ids that differ only in their last digits
        // ("/product/1234") crowd into a few places.
        h = a ^ (b >> 31) ^ (b << 33);
        h = (h ^ (h >> 32)) * 0xD6E8FEB86659FD93ull;
    } else if (n >= 4) {
        mix((std::uint64_t(load32(p)) << 32) | load32(p + n - 4));
    } else if (n > 0) {
        mix((std::uint64_t(std::uint8_t(p[0])) << 16) | (std::uint64_t(std::uint8_t(p[n / 2])) << 8) |
            std::uint8_t(p[n - 1]));
    }
    return h ^ (h >> 32);
}

// The bit that stands for a key in a reader's set of keys.
[[gnu::always_inline]] inline std::uint64_t keyBit(const char* key, std::size_t length)
{
    const unsigned ends = length ? unsigned(std::uint8_t(key[0])) * 7u + std::uint8_t(key[length - 1]) : 0u;
    return std::uint64_t(1) << ((length * 13u + ends) & 63u);
}

// UTF-8 (as the parser checked it) to UTF-16 at `out`, which has room for
// text.size() units. The length written, or -1 for what is left to Qt: a
// malformed sequence (replaced there) and a leading byte-order mark (dropped
// there).
std::ptrdiff_t utf8ToUtf16(std::string_view text, char16_t* out)
{
    if (text.starts_with("\xEF\xBB\xBF"))
        return -1;
    const auto* const begin = reinterpret_cast<const unsigned char*>(text.data());
    const auto* p = begin;
    const auto* const end = p + text.size();
    char16_t* const start = out;
    const auto ascii8 = [](const unsigned char* at) {
        return !(load64(reinterpret_cast<const char*>(at)) & 0x8080808080808080ull);
    };
    // Eight ASCII bytes at `from` as eight units at `to`.
    const auto widen8 = [](const unsigned char* from, char16_t* to) {
#if defined(__SSE2__)
        const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(from));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_unpacklo_epi8(bytes, _mm_setzero_si128()));
#else
        for (int i = 0; i < 8; ++i)
            to[i] = from[i];
#endif
    };
    while (p != end) {
#if defined(__SSE2__)
        if (end - p >= 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            if (_mm_movemask_epi8(bytes) == 0) {
                const __m128i zero = _mm_setzero_si128();
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(bytes, zero));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpackhi_epi8(bytes, zero));
                p += 16;
                out += 16;
                continue;
            }
        }
#endif
        if (end - p >= 8 && ascii8(p)) {
            widen8(p, out);
            p += 8;
            out += 8;
            continue;
        }
        // The last few bytes of a text that was plain ASCII so far: its last
        // eight bytes at once, over the ones already written.
        if (end - begin >= 8 && end - p < 8 && out - start == p - begin && ascii8(end - 8)) {
            widen8(end - 8, start + (text.size() - 8));
            return std::ptrdiff_t(text.size());
        }
        const unsigned c = *p;
        if (c < 0x80) {
            *out++ = char16_t(c);
            ++p;
            continue;
        }
        const auto continuation = [&](std::ptrdiff_t i) { return (p[i] & 0xC0u) == 0x80u; };
        if (c < 0xC2)
            return -1;
        if (c < 0xE0) {
            if (end - p < 2 || !continuation(1))
                return -1;
            *out++ = char16_t(((c & 0x1Fu) << 6) | (p[1] & 0x3Fu));
            p += 2;
        } else if (c < 0xF0) {
            if (end - p < 3 || !continuation(1) || !continuation(2))
                return -1;
            const unsigned u = ((c & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
            if (u < 0x800 || (u >= 0xD800 && u <= 0xDFFF))
                return -1;
            *out++ = char16_t(u);
            p += 3;
        } else if (c < 0xF5) {
            if (end - p < 4 || !continuation(1) || !continuation(2) || !continuation(3))
                return -1;
            const unsigned u = ((c & 0x07u) << 18) | ((p[1] & 0x3Fu) << 12) | ((p[2] & 0x3Fu) << 6) | (p[3] & 0x3Fu);
            if (u < 0x10000 || u > 0x10FFFF)
                return -1;
            *out++ = char16_t(0xD800u + ((u - 0x10000u) >> 10));
            *out++ = char16_t(0xDC00u + ((u - 0x10000u) & 0x3FFu));
            p += 4;
        } else {
            return -1;
        }
    }
    return out - start;
}

// How many SharedTexts live on this thread.
constinit thread_local int t_sharedTexts = 0;

// Gives back `shares` of the references to a block of texts at once; the
// block goes when no text holds one any more.
void giveBackShares(QTypedArrayData<char16_t>* block, int shares)
{
    if (block->ref_.fetchAndSubOrdered(shares) == shares)
        QTypedArrayData<char16_t>::deallocate(block);
}

// The texts that records read. A record's texts are not allocated one by one:
// they are written, as UTF-16, one after the other into blocks of a few
// kilobytes, and each QString points into its block and shares the block's
// reference count (Qt's strings may start anywhere in their data). An answer
// of thousands of records then costs the heap a few hundred blocks instead of
// a small allocation per text, both when it is read and when its records go.
// A block lives while one of its texts does; a text that is changed is copied
// first, as any shared QString is.
//
// Answers also repeat the same short texts many times (ids of categories,
// sides and staff, colours, states). While a SharedTexts lives on the thread
// (json.h), a short text that comes again within one document is handed the
// place it was written to. The store remembers the texts of a document in a
// table with two places per hash; a new text pushes out the older of the
// two, so that the texts read once (a record's own id) pass through and those
// read again and again stay. Looking a text up costs more than writing it
// again, so the other reads write every text, and so are the texts a record
// marks as its own (RecordReader::Text::Own: a product's id and name), which
// would only push the repeated ones out.
//
// While a read is under way (from the outermost RecordReader to its end) the
// store holds a large number of references of each block it wrote to, and
// hands them to the strings it makes one by one: making a string costs no
// atomic operation. It gives back those it did not hand out at the end of the
// read, when it goes on to another document, and after 1 MB of texts; from
// then on a block goes with its last text. The store is per thread.
class TextStore {
public:
    ~TextStore() { endOfRead(); }

    QString get(const detail::Document* document, std::string_view text, bool lookUp)
    {
        if (text.empty() || text.size() > kMaxStored)
            return fromUtf8(text);
        if (document->generation != m_generation) {
            endOfRead();
            m_generation = document->generation;
        }
        if (!lookUp || t_sharedTexts == 0 || text.size() > kMaxShared)
            return write(text);
        makeTable();
        const std::uint64_t hash = shortHash(text.data(), text.size());
        const std::uint64_t tag = (std::uint64_t(m_epoch) << 32) | std::uint32_t(hash);
        // Two places a text may be in, side by side.
        const std::size_t home = (hash >> 32) & kMask & ~std::size_t(1);
        for (std::size_t i = home; i < home + 2; ++i) {
            if (m_tags[i] != tag)
                continue;
            const Entry& entry = m_entries[i];
            if (entry.key.size() == text.size() && sameBytes(entry.key.data(), text.data(), text.size()))
                return handOut(m_blocks[entry.block], entry.offset, entry.size);
        }
        Entry entry{text, 0, 0, 0};
        if (!place(text, entry))
            return fromUtf8(text);
        // The newer text goes first; the older one moves to second place and
        // the one there before it is forgotten (a text read once, such as a
        // record's own id, does not keep the place of a text read again and
        // again).
        if (m_tags[home] >> 32 == m_epoch) {
            m_tags[home + 1] = m_tags[home];
            m_entries[home + 1] = m_entries[home];
        }
        m_tags[home] = tag;
        m_entries[home] = entry;
        return handOut(m_blocks[entry.block], entry.offset, entry.size);
    }

    // The read is over: the references not handed out go back, and the texts
    // of this read are no longer handed out again.
    void endOfRead()
    {
        releaseBlocks();
        m_generation = 0;
    }

    bool holdsBlocks() const { return !m_blocks.empty(); }

    // Makes the table of texts, unless there is one.
    void makeTable()
    {
        if (m_tags.empty()) {
            m_tags.assign(kCapacity, 0);
            m_entries.resize(kCapacity);
        }
    }

    // Lets go of the table of texts; the next document's first text makes a
    // new one.
    void releaseTable()
    {
        endOfRead();
        std::vector<std::uint64_t>().swap(m_tags);
        std::vector<Entry>().swap(m_entries);
    }

private:
    // A block of 4 kB, header included.
    static constexpr std::size_t kBlockUnits = (4096 - 32) / sizeof(char16_t);
    // Longer texts get an allocation of their own, so that a block is not left
    // mostly empty.
    static constexpr std::size_t kMaxStored = 512;
    // Longer texts are not looked for again.
    static constexpr std::size_t kMaxShared = 64;
    // The references a block holds for the strings still to be made; topped up
    // when used up.
    static constexpr std::uint32_t kReserve = 1u << 20;
    // Blocks held at most: a reader that stays open (in a coroutine that
    // waits) must not make the store hold on to everything read meanwhile.
    static constexpr std::size_t kMaxHeldBlocks = 256;
    static constexpr std::size_t kCapacity = 4096;
    static constexpr std::size_t kMask = kCapacity - 1;

    struct Block {
        QTypedArrayData<char16_t>* header;
        char16_t* data;
        std::uint32_t used;
        std::uint32_t reserve;  // references held by the store
    };
    struct Entry {
        std::string_view key;  // points into the document being read
        std::uint32_t block;
        std::uint32_t offset;
        std::uint32_t size;
    };

    static QString handOut(Block& block, std::uint32_t offset, std::uint32_t size)
    {
        if (--block.reserve == 0) {
            // The string made below holds the block meanwhile.
            block.header->ref_.fetchAndAddRelaxed(int(kReserve));
            block.reserve = kReserve;
        }
        return QString(QStringPrivate(block.header, block.data + offset, qsizetype(size)));
    }

    QString write(std::string_view text)
    {
        Entry entry{text, 0, 0, 0};
        if (!place(text, entry))
            return fromUtf8(text);
        return handOut(m_blocks[entry.block], entry.offset, entry.size);
    }

    // Writes `text` into the current block (or a new one) and notes where.
    bool place(std::string_view text, Entry& entry)
    {
        // UTF-16 needs at most as many units as UTF-8 has bytes, and one for
        // the terminating null that Qt's strings keep.
        if (m_blocks.empty() || kBlockUnits - m_blocks.back().used < text.size() + 1) {
            if (m_blocks.size() == kMaxHeldBlocks)
                releaseBlocks();
            m_blocks.reserve(m_blocks.size() + 1);
            const auto [header, data] = QTypedArrayData<char16_t>::allocate(qsizetype(kBlockUnits));
            if (!header)
                return false;
            header->ref_.storeRelaxed(int(kReserve));
            m_blocks.push_back(Block{header, data, 0, kReserve});
        }
        Block& block = m_blocks.back();
        const std::ptrdiff_t length = utf8ToUtf16(text, block.data + block.used);
        if (length < 0)
            return false;
        entry.block = std::uint32_t(m_blocks.size() - 1);
        entry.offset = block.used;
        entry.size = std::uint32_t(length);
        block.data[block.used + std::size_t(length)] = u'\0';
        block.used += std::uint32_t(length) + 1;
        return true;
    }

    void releaseBlocks()
    {
        for (const Block& block : m_blocks)
            giveBackShares(block.header, int(block.reserve));
        m_blocks.clear();
        forgetTexts();
    }

    void forgetTexts()
    {
        if (++m_epoch == 0) {  // after 2^32 documents: no tag may look current by chance
            std::fill(m_tags.begin(), m_tags.end(), 0);
            m_epoch = 1;
        }
    }

    std::uint64_t m_generation = 0;
    std::uint32_t m_epoch = 1;
    std::vector<Block> m_blocks;  // written during this read
    // Epoch (high half) and hash (low half) of each slot, apart from the
    // entries, so that a lookup reads one small table. Both are made for the
    // first document read and kept until the till is idle (releaseTable).
    std::vector<std::uint64_t> m_tags;
    std::vector<Entry> m_entries;
};

// How many readers are open on this thread; when the last one closes, the
// read is over.
constinit thread_local int t_openReaders = 0;
constinit thread_local bool t_textsWritten = false;

TextStore& textStore()
{
    thread_local TextStore store;
    return store;
}

QString internedString(const detail::Document* document, std::string_view text, bool lookUp = true)
{
    t_textsWritten = true;
    return textStore().get(document, text, lookUp);
}

QString keyText(std::string_view key)
{
    return fromUtf8(key);
}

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

bool isNumber(dom::element_type type)
{
    return type == dom::element_type::INT64 || type == dom::element_type::UINT64 || type == dom::element_type::DOUBLE;
}

}  // namespace

RecordReader::RecordReader(const Value& value, const char* record) : m_value(&value), m_record(record)
{
    if (!value.m_doc || fromRaw<dom::element>(value.m_raw).type() != dom::element_type::OBJECT)
        throw FormatError(QString::fromUtf8(record), QString(),
                          QStringLiteral("Objekt erwartet, %1 erhalten").arg(kindName(value.kind())));
    // Index the keys once: lookups then compare lengths and bytes in a small table.
    // The members are walked on the parser's tape itself: a key's word points at
    // its text (a 32-bit length, then the bytes); a number's value takes two
    // words, an array or object jumps past its closing bracket.
    const auto* document = reinterpret_cast<const dom::document*>(value.m_raw[0]);
    const std::uint64_t* tape = document->tape.get();
    const char* texts = reinterpret_cast<const char*>(document->string_buf.get());
    const std::uint64_t head = tape[value.m_raw[1]];
    // The parser counts members only up to kMaxMembers (its count saturates
    // there); an object that large is no record of ours.
    const std::size_t count = (head >> 32) & simdjson::internal::JSON_COUNT_MASK;
    if (count >= kMaxMembers)
        throw FormatError(QString::fromUtf8(record), QString(), QStringLiteral("Objekt hat zu viele Felder"));
    // Places on the tape are 32-bit numbers (the parser's own limit); the walk
    // below steps at most three past the closing brace, and must not wrap.
    const std::uint32_t end = std::uint32_t(head) - 1;  // the closing brace
    if (end > std::numeric_limits<std::uint32_t>::max() - 3)
        throw FormatError(QString::fromUtf8(record), QString(), QStringLiteral("Objekt zu groß"));
    Field* fields = m_inline.data();
    std::size_t capacity = m_inline.size();
    if (count > kInlineFields) {
        m_heap.resize(count);
        fields = m_heap.data();
        capacity = m_heap.size();
    }
    // Never more entries than were allocated, whatever the count said.
    std::size_t n = 0;
    std::uint64_t keyBits = 0;
    for (auto at = std::uint32_t(value.m_raw[1] + 1); at < end;) {
        if (n == capacity)
            throw FormatError(QString::fromUtf8(record), QString(), QStringLiteral("Objekt hat zu viele Felder"));
        const char* text = texts + (tape[at] & simdjson::internal::JSON_VALUE_MASK);
        std::uint32_t length;
        std::memcpy(&length, text, sizeof length);
        const char* key = text + sizeof length;
        const std::uint32_t valueAt = at + 1;
        fields[n++] = Field{key, length, valueAt};
        keyBits |= keyBit(key, length);
        const std::uint64_t word = tape[valueAt];
        switch (char(word >> 56)) {
        case '{':
        case '[':
            at = std::uint32_t(word);
            break;
        case 'l':
        case 'u':
        case 'd':
            at = valueAt + 2;
            break;
        default:
            at = valueAt + 1;
        }
    }
    m_keyBits = keyBits;
    m_fields = fields;
    m_count = n;
    ++t_openReaders;  // nothing may throw after this
}

RecordReader::~RecordReader()
{
    if (--t_openReaders == 0 && t_textsWritten) {
        t_textsWritten = false;
        textStore().endOfRead();
    }
}

void TextRelease::giveBack()
{
    if (m_block)
        giveBackShares(m_block, m_shares);
    m_block = nullptr;
    m_shares = 0;
}

SharedTexts::SharedTexts() { ++t_sharedTexts; }
SharedTexts::~SharedTexts() { --t_sharedTexts; }

void releaseTextTable()
{
    if (t_openReaders == 0)
        textStore().releaseTable();
}

// Inline in every reading function: a record reads its keys one after another.
[[gnu::always_inline]] inline const RecordReader::Field* RecordReader::lookup(std::string_view key) const
{
    // A key the object does not have (the usual case of an optional one) fails
    // here, without a walk over the table. Otherwise start where the last hit
    // was and wrap around once: an answer whose keys come in the order they
    // are read is read in one pass.
    if (!(m_keyBits & keyBit(key.data(), key.size())))
        return nullptr;
    const std::size_t n = key.size();
    const char* bytes = key.data();
    std::size_t i = m_cursor;
    for (std::size_t tried = 0; tried < m_count; ++tried, i = i + 1 == m_count ? 0 : i + 1) {
        const Field& f = m_fields[i];
        if (f.length == n && sameBytes(f.key, bytes, n)) {
            m_cursor = i + 1 == m_count ? 0 : i + 1;
            return fromRaw<dom::element>(rawOf(f)).type() == dom::element_type::NULL_VALUE ? nullptr : &f;
        }
    }
    return nullptr;
}

const RecordReader::Field* RecordReader::present(std::string_view key) const
{
    const Field* f = lookup(key);
    if (!f)
        fail(key, QStringLiteral("fehlt"));
    return f;
}

Value RecordReader::valueOf(const Field& field) const
{
    return Value(m_value->m_doc, rawOf(field));
}

std::optional<Value> RecordReader::find(std::string_view key) const
{
    if (const Field* f = lookup(key))
        return valueOf(*f);
    return std::nullopt;
}

void RecordReader::fail(std::string_view key, const QString& problem) const
{
    throw FormatError(QString::fromUtf8(m_record), keyText(key), problem);
}

void RecordReader::failType(std::string_view key, const char* expected, Kind got) const
{
    fail(key, QStringLiteral("%1 erwartet, %2 erhalten").arg(QString::fromUtf8(expected), kindName(got)));
}

void RecordReader::failElement(std::string_view key, std::ptrdiff_t index, Kind got) const
{
    fail(key, QStringLiteral("Element %1: Objekt erwartet, %2 erhalten").arg(index).arg(kindName(got)));
}

void RecordReader::prepareStorage(void* data, std::size_t bytes)
{
    platform::prefaultLargeBlock(data, bytes);
}

detail::Raw RecordReader::arrayBegin(const Value& array)
{
    return toRaw(fromRaw<dom::element>(array.m_raw).get_array().value_unsafe().begin());
}

detail::Raw RecordReader::arrayEnd(const Value& array)
{
    return toRaw(fromRaw<dom::element>(array.m_raw).get_array().value_unsafe().end());
}

Kind RecordReader::arrayElement(const detail::Raw& iterator, detail::Raw& element)
{
    const dom::element e = *fromRaw<dom::array::iterator>(iterator);
    element = toRaw(e);
    return kindOf(e);
}

detail::Raw RecordReader::arrayNext(const detail::Raw& iterator)
{
    auto it = fromRaw<dom::array::iterator>(iterator);
    ++it;
    return toRaw(it);
}

void RecordReader::rethrowWithin(const FormatError& error, std::string_view key, std::ptrdiff_t index)
{
    QString segment = keyText(key);
    if (index >= 0)
        segment += QStringLiteral("[%1]").arg(index);
    throw error.within(segment);
}

#define VPOS_FIELD(f) (fromRaw<dom::element>(rawOf(*(f))))

QString RecordReader::requiredString(std::string_view key, Text text) const
{
    const Field* f = present(key);
    const dom::element e = VPOS_FIELD(f);
    if (e.type() != dom::element_type::STRING)
        failType(key, "Text", kindOf(e));
    return internedString(m_value->m_doc.get(), e.get_string().value_unsafe(), text == Text::Shared);
}

std::optional<QString> RecordReader::optionalString(std::string_view key, Text text) const
{
    const Field* f = lookup(key);
    if (!f)
        return std::nullopt;
    const dom::element e = VPOS_FIELD(f);
    if (e.type() != dom::element_type::STRING)
        failType(key, "Text", kindOf(e));
    return internedString(m_value->m_doc.get(), e.get_string().value_unsafe(), text == Text::Shared);
}

QString RecordReader::string(std::string_view key, const QString& fallback) const
{
    auto v = optionalString(key);
    return v ? std::move(*v) : fallback;
}

double RecordReader::requiredNumber(std::string_view key) const
{
    const Field* f = present(key);
    const dom::element e = VPOS_FIELD(f);
    if (!isNumber(e.type()))
        failType(key, "Zahl", kindOf(e));
    return toDoubleOf(e);
}

std::optional<double> RecordReader::optionalNumber(std::string_view key) const
{
    const Field* f = lookup(key);
    if (!f)
        return std::nullopt;
    const dom::element e = VPOS_FIELD(f);
    if (!isNumber(e.type()))
        failType(key, "Zahl", kindOf(e));
    return toDoubleOf(e);
}

double RecordReader::number(std::string_view key, double fallback) const
{
    return optionalNumber(key).value_or(fallback);
}

int RecordReader::intOf(std::string_view key, const Field& field) const
{
    const dom::element e = fromRaw<dom::element>(rawOf(field));
    const auto tape = fromRaw<simdjson::internal::tape_ref>(rawOf(field));
    if (tape.is_int64()) {
        const std::int64_t v = tape.next_tape_value<std::int64_t>();
        if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max())
            return int(v);
        fail(key, QStringLiteral("Zahl außerhalb des Bereichs"));
    }
    if (e.type() == dom::element_type::UINT64)
        fail(key, QStringLiteral("Zahl außerhalb des Bereichs"));
    failType(key, "Ganzzahl", kindOf(e));
}

int RecordReader::requiredInt(std::string_view key) const
{
    return intOf(key, *present(key));
}

std::optional<int> RecordReader::optionalInt(std::string_view key) const
{
    const Field* f = lookup(key);
    if (!f)
        return std::nullopt;
    return intOf(key, *f);
}

int RecordReader::integer(std::string_view key, int fallback) const
{
    return optionalInt(key).value_or(fallback);
}

bool RecordReader::requiredBool(std::string_view key) const
{
    const Field* f = present(key);
    const dom::element e = VPOS_FIELD(f);
    if (e.type() != dom::element_type::BOOL)
        failType(key, "Wahrheitswert", kindOf(e));
    return e.get_bool().value_unsafe();
}

std::optional<bool> RecordReader::optionalBool(std::string_view key) const
{
    const Field* f = lookup(key);
    if (!f)
        return std::nullopt;
    const dom::element e = VPOS_FIELD(f);
    if (e.type() != dom::element_type::BOOL)
        failType(key, "Wahrheitswert", kindOf(e));
    return e.get_bool().value_unsafe();
}

bool RecordReader::boolean(std::string_view key, bool fallback) const
{
    return optionalBool(key).value_or(fallback);
}

QStringList RecordReader::stringsOf(std::string_view key, const Field& field) const
{
    const dom::element e = fromRaw<dom::element>(rawOf(field));
    if (e.type() != dom::element_type::ARRAY)
        failType(key, "Liste", kindOf(e));
    const dom::array array = e.get_array().value_unsafe();
    QStringList result;
    result.reserve(qsizetype(array.size()));
    int index = 0;
    for (const dom::element item : array) {
        if (item.type() != dom::element_type::STRING)
            fail(key, QStringLiteral("Element %1: Text erwartet, %2 erhalten").arg(index).arg(kindName(kindOf(item))));
        result.append(internedString(m_value->m_doc.get(), item.get_string().value_unsafe()));
        ++index;
    }
    return result;
}

QStringList RecordReader::requiredStrings(std::string_view key) const
{
    return stringsOf(key, *present(key));
}

std::optional<QStringList> RecordReader::optionalStrings(std::string_view key) const
{
    const Field* f = lookup(key);
    if (!f)
        return std::nullopt;
    return stringsOf(key, *f);
}

Value RecordReader::requiredObject(std::string_view key) const
{
    const Field* f = present(key);
    if (VPOS_FIELD(f).type() != dom::element_type::OBJECT)
        failType(key, "Objekt", kindOf(VPOS_FIELD(f)));
    return valueOf(*f);
}

std::optional<Value> RecordReader::optionalObject(std::string_view key) const
{
    const Field* f = lookup(key);
    if (!f)
        return std::nullopt;
    if (VPOS_FIELD(f).type() != dom::element_type::OBJECT)
        failType(key, "Objekt", kindOf(VPOS_FIELD(f)));
    return valueOf(*f);
}

Value RecordReader::requiredArray(std::string_view key) const
{
    const Field* f = present(key);
    if (VPOS_FIELD(f).type() != dom::element_type::ARRAY)
        failType(key, "Liste", kindOf(VPOS_FIELD(f)));
    return valueOf(*f);
}

std::optional<Value> RecordReader::optionalArray(std::string_view key) const
{
    const Field* f = lookup(key);
    if (!f)
        return std::nullopt;
    if (VPOS_FIELD(f).type() != dom::element_type::ARRAY)
        failType(key, "Liste", kindOf(VPOS_FIELD(f)));
    return valueOf(*f);
}

namespace {
bool matches(const dom::element& e, Kind kind)
{
    // Kind::Double stands for "any number" here, as number fields accept integers too.
    return kind == Kind::Double ? isNumber(e.type()) : kindOf(e) == kind;
}
}  // namespace

void RecordReader::checkOptional(std::string_view key, Kind kind) const
{
    const Field* f = lookup(key);
    if (f && !matches(VPOS_FIELD(f), kind))
        failType(key, kindLiteral(kind), kindOf(VPOS_FIELD(f)));
}

void RecordReader::checkRequired(std::string_view key, Kind kind) const
{
    const Field* f = present(key);
    if (!matches(VPOS_FIELD(f), kind))
        failType(key, kindLiteral(kind), kindOf(VPOS_FIELD(f)));
}

#undef VPOS_FIELD

namespace {

// How much of its buffers the parse of an answer typically fills, in bytes
// per byte of the answer, somewhat below what the till's own answers fill
// (the map of a busy branch: an index entry of four bytes for every five
// bytes of JSON, a tape word of eight for every seven or eight, its texts
// about as long as the answer): a buffer made present beyond what its parse
// writes is memory held for nothing.
constexpr double kIndexFill = 0.6;
constexpr double kTapeFill = 0.75;
constexpr double kTextFill = 0.75;

void prefaultPart(void* data, std::size_t capacity, std::size_t answerBytes, double fill)
{
    if (data)
        platform::prefaultPages(data, std::min(capacity, std::size_t(double(answerBytes) * fill)));
}

}  // namespace

// Rare (a large answer on its way): kept out of the way of the parse's own code.
[[gnu::cold]] void prepareParse(std::size_t answerBytes)
{
    std::unique_ptr<dom::parser> parser = parserPool().take(answerBytes);
    std::unique_ptr<detail::Document> document = documentPool().take(answerBytes);
    const bool parserGrows = capacityOf(*parser) < answerBytes;
    const bool documentGrows = capacityOf(*document) < answerBytes;
    growths += std::size_t(parserGrows) + std::size_t(documentGrows);
    const std::size_t capacity = grownCapacity(answerBytes);
    // Buffers large enough already are those of earlier answers (a refresh's):
    // their pages are present, and only grown ones are made so.
    if (parserGrows && parser->allocate(capacity) == simdjson::SUCCESS && parser->implementation)
        prefaultPart(parser->implementation->structural_indexes.get(), 4 * parser->capacity(), answerBytes, kIndexFill);
    if (documentGrows && document->doc.allocate(capacity) == simdjson::SUCCESS) {
        const std::size_t tapeWords = document->doc.capacity();
        prefaultPart(document->doc.tape.get(), 8 * tapeWords, answerBytes, kTapeFill);
        prefaultPart(document->doc.string_buf.get(), 5 * tapeWords / 3, answerBytes, kTextFill);
    }
    parserPool().giveBack(std::move(parser));
    documentPool().giveBack(std::move(document));
}

}  // namespace vpos::json
