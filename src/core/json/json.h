#pragma once
// The till's JSON module.
//
// Reading: answers of the back end are parsed once (simdjson, DOM) into an immutable
// document, and read through `Value`, a cheap handle into that document. A Value owns
// a share of its document, so it can be copied, stored (in a response, an exception, a
// record) and outlive the call that parsed it. Records read themselves with
// `RecordReader`, which is strict:
//   - a missing required key, a null in a required field or a value of the wrong JSON
//     type throws `FormatError`, naming the record and the key (and, for nested records,
//     where in the answer they sit);
//   - integer fields accept JSON integers only: 2 is fine, 2.0 and 2e0 are not;
//   - number fields accept any JSON number and widen it to double;
//   - optional keys may be absent or null; keys a record does not name are ignored.
//
// Writing: request bodies and stored JSON are nlohmann `ordered_json` objects (keys stay
// in the order they were written; a double 12.0 is written as 12.0, an int as 12). The
// writing helpers live in "core/json/json_writer.h"; this header only declares the
// conversions between the two, so including it stays cheap.
//
//   const json::Value answer = json::parse(reply->readAll());   // throws FormatError
//   const MapData map = MapData::fromJson(answer);               // throws FormatError
//   json::Object body = json::object();                          // json_writer.h
//   body["cartId"] = cartId;                                     // QString works directly
//
// parse() may run on any thread, several at once (big answers are read on workers); its
// parsers and documents come from pools that keep their buffers. Values: any thread.

#include "core/error/app_exception.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace vpos::json {

// The writing side's object type (see json_writer.h).
using Object = nlohmann::ordered_json;

// A JSON answer or stored text that does not have the shape a reader expects.
// record(): the record that was being read ("CartItem", or "JSON" for text that is not
// JSON at all); key(): the key that failed (empty when the value itself is wrong);
// path(): where the failing record sits inside the outer one ("carts[2].items[0]").
// message() and what() are a German text that screens can show behind their own prefix;
// toText() is the log's form, "FormatException: " followed by the message.
class FormatError : public AppException {
public:
    FormatError(QString record, QString key, QString problem, QString path = {});

    // A failure whose text is exactly `message` (for rules that define their own text).
    static FormatError withMessage(QString record, QString key, const QString& message);

    const QString& record() const { return m_record; }
    const QString& key() const { return m_key; }
    const QString& problem() const { return m_problem; }
    const QString& path() const { return m_path; }
    QString toText() const override { return QStringLiteral("FormatException: ") + message(); }

    // The same failure, seen from the record that holds the failing one under `segment`
    // ("items[3]" or "branch").
    FormatError within(const QString& segment) const;

private:
    FormatError(QString record, QString key, QString problem, QString path, const QString& text, bool customText);

    QString m_record;
    QString m_key;
    QString m_problem;
    QString m_path;
    bool m_customText = false;
};

enum class Kind { Null, Bool, Int, Double, String, Array, Object };

// German name of a kind for error texts ("Ganzzahl", "Text", ...).
QString kindName(Kind kind);

class Value;
struct Member;

namespace detail {
struct Document;
using Raw = std::array<std::uint64_t, 2>;  // one simdjson DOM element, kept opaque here
}  // namespace detail

// A read-only view of one JSON value inside a parsed document. Copying costs one
// reference count. A default-constructed Value is JSON null.
class Value {
public:
    Value() = default;

    Kind kind() const;
    bool isNull() const { return kind() == Kind::Null; }
    bool isBool() const { return kind() == Kind::Bool; }
    bool isInt() const { return kind() == Kind::Int; }        // a JSON integer (no fraction, no exponent)
    bool isDouble() const { return kind() == Kind::Double; }  // a JSON number written as a real
    bool isNumber() const { return isInt() || isDouble(); }
    bool isString() const { return kind() == Kind::String; }
    bool isArray() const { return kind() == Kind::Array; }
    bool isObject() const { return kind() == Kind::Object; }

    // Typed access; the wrong kind throws FormatError (record "JSON").
    bool toBool() const;
    std::int64_t toInt64() const;   // integers only; out of range throws
    int toInt() const;              // integers only, within int
    double toDouble() const;        // any number
    QString toString() const;
    std::string_view stringView() const;  // UTF-8, valid while this Value (or a copy) lives
    QStringList toStringList() const;     // an array of strings

    // Arrays and objects: number of elements or members; 0 for anything else.
    std::size_t size() const;

    // Arrays: the element at `index` (linear time), or null when out of range.
    Value at(std::size_t index) const;

    // Objects: the member under `key`, or nothing when absent (or not an object).
    std::optional<Value> find(std::string_view key) const;
    bool contains(std::string_view key) const { return find(key).has_value(); }
    // The member under `key`, null when absent.
    Value operator[](std::string_view key) const;

    // Iteration. Each range keeps the document alive for the duration of the loop.
    class ArrayRange;
    class MemberRange;
    ArrayRange items() const;      // empty unless an array
    MemberRange members() const;   // empty unless an object; in document order

    // Compact JSON text of this value.
    QByteArray toJsonText() const;
    // A writable copy (keys in document order, reals stay reals).
    Object toObject() const;
    // A Value holding what `object` holds.
    static Value fromObject(const Object& object);

    // Same JSON value (numbers compared by kind and value; object members in order).
    friend bool operator==(const Value& a, const Value& b);

private:
    friend class RecordReader;
    friend Value parse(const char*, std::size_t);
    friend Value parse(const QByteArray&);
    Value(std::shared_ptr<const detail::Document> doc, detail::Raw raw) : m_doc(std::move(doc)), m_raw(raw) {}

    std::shared_ptr<const detail::Document> m_doc;
    detail::Raw m_raw{};
};

struct Member {
    std::string_view key;  // UTF-8
    Value value;
    QString name() const { return QString::fromUtf8(key.data(), qsizetype(key.size())); }
};

class Value::ArrayRange {
public:
    class iterator {
    public:
        using value_type = Value;
        using difference_type = std::ptrdiff_t;
        Value operator*() const;
        iterator& operator++();
        bool operator==(const iterator& other) const { return m_raw == other.m_raw; }

    private:
        friend class ArrayRange;
        const std::shared_ptr<const detail::Document>* m_doc = nullptr;
        detail::Raw m_raw{};
    };
    iterator begin() const;
    iterator end() const;
    std::size_t size() const { return m_size; }

private:
    friend class Value;
    std::shared_ptr<const detail::Document> m_doc;
    detail::Raw m_begin{}, m_end{};
    std::size_t m_size = 0;
};

class Value::MemberRange {
public:
    class iterator {
    public:
        using value_type = Member;
        using difference_type = std::ptrdiff_t;
        Member operator*() const;
        iterator& operator++();
        bool operator==(const iterator& other) const { return m_raw == other.m_raw; }

    private:
        friend class MemberRange;
        const std::shared_ptr<const detail::Document>* m_doc = nullptr;
        detail::Raw m_raw{};
    };
    iterator begin() const;
    iterator end() const;
    std::size_t size() const { return m_size; }

private:
    friend class Value;
    std::shared_ptr<const detail::Document> m_doc;
    detail::Raw m_begin{}, m_end{};
    std::size_t m_size = 0;
};

// Parses JSON text (UTF-8). Anything that is not one complete, valid JSON value
// (empty text included) throws FormatError with record "JSON".
//
// The parser reads a little beyond the end of the text. Text held in a
// QByteArray with at least `kParsePadding` bytes of room behind it (the HTTP
// layer reserves that for every answer of known length) is parsed where it
// is; any other text is first copied into a padded buffer of the parser.
inline constexpr qsizetype kParsePadding = 64;
Value parse(const QByteArray& text);
Value parse(std::string_view text);
Value parse(const char* data, std::size_t size);

// Strict reading of one record from a JSON object; see the rules at the top.
//
//   CartItem CartItem::fromJson(const json::Value& value) {
//       const json::RecordReader r(value, "CartItem");
//       return {.productId = r.requiredString("productId"),
//               .quantity = r.requiredInt("quantity"), ...};
//   }
//
// `record` must be a string literal (it is kept as a pointer), and `value` must outlive
// the reader (a reader of a temporary does not compile). The reader indexes the object's
// keys once; lookups are fastest when keys are read in the order the answer sends them.
// The texts that readers hand out are ordinary QStrings; those of one read share a few
// blocks of memory (see json.cpp), which go when their last text does.
class RecordReader {
public:
    // Throws FormatError when `value` is not an object.
    RecordReader(const Value& value, const char* record);
    RecordReader(Value&&, const char*) = delete;
    RecordReader(const RecordReader&) = delete;
    ~RecordReader();
    RecordReader& operator=(const RecordReader&) = delete;

    const Value& value() const { return *m_value; }
    const char* record() const { return m_record; }

    // The member under `key`, or nothing when absent or null.
    std::optional<Value> find(std::string_view key) const;

    // How a text of the answer is kept while a SharedTexts lives: shared with the same
    // text elsewhere in the read, or written on its own when the record's field is its
    // own in every answer (its id, its name), where looking it up would find nothing.
    enum class Text { Shared, Own };

    QString requiredString(std::string_view key, Text text = Text::Shared) const;
    std::optional<QString> optionalString(std::string_view key, Text text = Text::Shared) const;
    QString string(std::string_view key, const QString& fallback) const;

    double requiredNumber(std::string_view key) const;
    std::optional<double> optionalNumber(std::string_view key) const;
    double number(std::string_view key, double fallback) const;

    int requiredInt(std::string_view key) const;
    std::optional<int> optionalInt(std::string_view key) const;
    int integer(std::string_view key, int fallback) const;

    bool requiredBool(std::string_view key) const;
    std::optional<bool> optionalBool(std::string_view key) const;
    bool boolean(std::string_view key, bool fallback) const;

    QStringList requiredStrings(std::string_view key) const;
    std::optional<QStringList> optionalStrings(std::string_view key) const;

    Value requiredObject(std::string_view key) const;
    std::optional<Value> optionalObject(std::string_view key) const;
    Value requiredArray(std::string_view key) const;
    std::optional<Value> optionalArray(std::string_view key) const;

    // Nested records, read with T::fromJson(const Value&). A failure inside is rethrown
    // with the place it came from ("items[3]"); an array element that is not an object
    // fails as well.
    template <class T>
    T requiredRecord(std::string_view key) const
    {
        return readRecord<T>(requiredObject(key), key);
    }
    template <class T>
    std::optional<T> optionalRecord(std::string_view key) const
    {
        if (auto object = optionalObject(key))
            return readRecord<T>(*object, key);
        return std::nullopt;
    }
    template <class T>
    std::vector<T> requiredRecords(std::string_view key) const
    {
        return readRecords<T>(requiredArray(key), key);
    }
    template <class T>
    std::optional<std::vector<T>> optionalRecords(std::string_view key) const
    {
        if (auto array = optionalArray(key))
            return readRecords<T>(*array, key);
        return std::nullopt;
    }

    // Checks a key the record does not keep: absent or null, or of `kind` (optional);
    // present and of `kind` (required). Kind::Double stands for any number here.
    void checkOptional(std::string_view key, Kind kind) const;
    void checkRequired(std::string_view key, Kind kind) const;

    // Failure for this record and `key`.
    [[noreturn]] void fail(std::string_view key, const QString& problem) const;
    [[noreturn]] void failType(std::string_view key, const char* expected, Kind got) const;
    [[noreturn]] void failType(std::string_view key, const char* expected, const Value& got) const
    {
        failType(key, expected, got.kind());
    }

private:
    // A member of the object: its key and where its value sits in the
    // document (the document is the reader's own).
    struct Field {
        const char* key;
        std::uint32_t length;
        std::uint32_t index;
    };
    detail::Raw rawOf(const Field& field) const { return {m_value->m_raw[0], field.index}; }

    template <class T>
    T readRecord(const Value& object, std::string_view key) const
    {
        try {
            return T::fromJson(object);
        } catch (const FormatError& error) {
            rethrowWithin(error, key, -1);
        }
    }
    // Converts to the record read from `value`; emplaced, it is read in place.
    template <class T>
    struct Reading {
        const Value& value;
        operator T() const { return T::fromJson(value); }
    };
    template <class T>
    std::vector<T> readRecords(const Value& array, std::string_view key) const
    {
        std::vector<T> result;
        result.reserve(array.size());
        prepareStorage(result.data(), result.capacity() * sizeof(T));
        // One Value walks the elements: it shares the document once for the
        // whole list instead of once per element (a record that keeps its
        // Value copies it, which takes a share of its own).
        Value element = array;
        detail::Raw it = arrayBegin(array);
        const detail::Raw end = arrayEnd(array);
        for (std::ptrdiff_t index = 0; it != end; ++index) {
            if (const Kind kind = arrayElement(it, element.m_raw); kind != Kind::Object)
                failElement(key, index, kind);
            try {
                // Read straight into the list's own storage: a record is not
                // built aside and then moved in.
                result.emplace_back(Reading<T>{element});
            } catch (const FormatError& error) {
                rethrowWithin(error, key, index);
            }
            it = arrayNext(it);
        }
        return result;
    }
    // Makes the pages of a large list's storage present before its records
    // are written into it (platform::prefaultLargeBlock).
    static void prepareStorage(void* data, std::size_t bytes);
    // The raw walk over an array's elements that readRecords uses.
    static detail::Raw arrayBegin(const Value& array);
    static detail::Raw arrayEnd(const Value& array);
    static Kind arrayElement(const detail::Raw& iterator, detail::Raw& element);
    static detail::Raw arrayNext(const detail::Raw& iterator);
    [[noreturn]] static void rethrowWithin(const FormatError& error, std::string_view key, std::ptrdiff_t index);
    [[noreturn]] void failElement(std::string_view key, std::ptrdiff_t index, Kind got) const;

    // The field under `key` unless absent or null.
    const Field* lookup(std::string_view key) const;
    const Field* present(std::string_view key) const;  // lookup(), "fehlt" when absent
    Value valueOf(const Field& field) const;
    QStringList stringsOf(std::string_view key, const Field& field) const;
    int intOf(std::string_view key, const Field& field) const;

    static constexpr std::size_t kInlineFields = 24;
    // Where the parser's member count saturates (2^24 - 1).
    static constexpr std::size_t kMaxMembers = 0xFFFFFF;
    const Value* m_value;
    const char* m_record;
    const Field* m_fields = nullptr;
    std::size_t m_count = 0;
    mutable std::size_t m_cursor = 0;  // where the next lookup starts
    std::uint64_t m_keyBits = 0;       // one bit per key (by length and ends): absent keys fail fast
    std::array<Field, kInlineFields> m_inline;
    std::vector<Field> m_heap;  // objects with more keys than fit inline
};

// While one lives on a thread, the short texts that come again in a read on
// that thread (ids of categories and sides, colours, states) are written once
// and shared by the records that hold them. For answers whose records the
// till keeps for long and that repeat many texts: the catalogue. Looking the
// texts up takes time, so the other reads (the table map's, every few
// seconds) write each text on its own. Scoped, on the stack:
//
//   const json::SharedTexts shared;
//   const json::RecordReader r(value, "CatalogData");
class SharedTexts {
public:
    SharedTexts();
    ~SharedTexts();
    SharedTexts(const SharedTexts&) = delete;
    SharedTexts& operator=(const SharedTexts&) = delete;
};

// Lets go of the texts of records that are being destroyed, many at once.
// Each text holds a share of the block it lies in, and letting go of a share
// is an atomic operation; the texts of one read lie in a few blocks, so the
// shares of a run of texts in the same block are counted and given back
// together. Each text it is given is left empty (its record's destructor
// then has nothing left to do for it); the rest goes back when it ends.
//
//   MapData::~MapData()
//   {
//       json::TextRelease release;
//       release(branch.id);
//       ...
//   }
class TextRelease {
public:
    TextRelease() = default;
    TextRelease(const TextRelease&) = delete;
    TextRelease& operator=(const TextRelease&) = delete;
    ~TextRelease() { giveBack(); }

    void operator()(QString& text)
    {
        QString::DataPointer& data = text.data_ptr();
        if (!data.d)
            return;  // null or static: holds no share
        if (data.d != m_block) {
            giveBack();
            m_block = data.d;
        }
        ++m_shares;
        data.d = nullptr;
        data.ptr = nullptr;
        data.size = 0;
    }
    void operator()(std::optional<QString>& text)
    {
        if (text)
            (*this)(*text);
    }

private:
    void giveBack();

    QTypedArrayData<char16_t>* m_block = nullptr;
    int m_shares = 0;
};

}  // namespace vpos::json
