#include "core/json/json.h"
#include "core/json/json_writer.h"
#include "core/json/parse_buffers.h"
#include "core/json/read_off_thread.h"

#include <QFile>
#include <QThread>

#include "await.h"

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include <QtTest>
#include "test_main.h"

using namespace vpos;
using json::Kind;
using json::Value;

namespace {

// A small record to exercise the reader the way models use it.
struct Line {
    QString name;
    int quantity = 0;
    double price = 0;
    std::optional<QString> notes;
    static Line fromJson(const Value& value)
    {
        json::RecordReader r(value, "Line");
        return {r.requiredString("name"), r.requiredInt("quantity"), r.requiredNumber("price"),
                r.optionalString("notes")};
    }
};

struct Basket {
    QString id;
    std::vector<Line> lines;
    std::optional<Line> featured;
    static Basket fromJson(const Value& value)
    {
        json::RecordReader r(value, "Basket");
        return {r.requiredString("id"), r.requiredRecords<Line>("lines"), r.optionalRecord<Line>("featured")};
    }
};

// A line whose name is its own: no other line has it.
struct OwnLine {
    QString name;
    std::optional<QString> notes;
    static OwnLine fromJson(const Value& value)
    {
        json::RecordReader r(value, "OwnLine");
        return {r.requiredString("name", json::RecordReader::Text::Own), r.optionalString("notes")};
    }
};

struct OwnLines {
    std::vector<OwnLine> lines;
    static OwnLines fromJson(const Value& value)
    {
        json::RecordReader r(value, "OwnLines");
        return {r.requiredRecords<OwnLine>("lines")};
    }
};

// The resident memory of this process in bytes (Linux; 0 elsewhere).
qint64 residentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return 0;
}

// {"name":<name>,"quantity":1,"price":1}
QByteArray lineText(const QByteArray& name)
{
    return "{\"name\":\"" + name + "\",\"quantity\":1,\"price\":1}";
}

// A record that keeps the Value it was read from.
struct Kept {
    Value raw;
    static Kept fromJson(const Value& value) { return {value}; }
};

// A key of `length` bytes, all "k" but for `mark` at `position`.
QByteArray keyOf(int length, int position, char mark)
{
    QByteArray key(length, 'k');
    if (position >= 0)
        key[position] = mark;
    return key;
}

Value holdNested()
{
    // The root Value dies at the end of this function; the nested one must keep the
    // document alive on its own.
    const Value root = json::parse(QByteArrayLiteral(R"({"a":{"b":["x","yz"]}})"));
    return root["a"]["b"];
}

}  // namespace

class JsonTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void kindsOfValues_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("kind");
        QTest::newRow("null") << QByteArray("null") << int(Kind::Null);
        QTest::newRow("true") << QByteArray("true") << int(Kind::Bool);
        QTest::newRow("integer") << QByteArray("-17") << int(Kind::Int);
        QTest::newRow("big unsigned") << QByteArray("18446744073709551615") << int(Kind::Int);
        QTest::newRow("real written whole") << QByteArray("2.0") << int(Kind::Double);
        QTest::newRow("exponent") << QByteArray("2e0") << int(Kind::Double);
        QTest::newRow("string") << QByteArray(R"("a")") << int(Kind::String);
        QTest::newRow("array") << QByteArray("[1]") << int(Kind::Array);
        QTest::newRow("object") << QByteArray(R"( {"a":1} )") << int(Kind::Object);
    }
    void kindsOfValues()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, kind);
        QCOMPARE(int(json::parse(text).kind()), kind);
    }

    void typedAccess()
    {
        const Value v = json::parse(QByteArrayLiteral(
            R"({"s":"Gr\u00fc\u00dfe \u20ac","i":3,"d":2.5,"b":false,"n":null,"l":["a","b"],"big":9999999999})"));
        QCOMPARE(v["s"].toString(), QStringLiteral("Grüße €"));
        QCOMPARE(v["i"].toInt(), 3);
        QCOMPARE(v["i"].toDouble(), 3.0);
        QCOMPARE(v["d"].toDouble(), 2.5);
        QCOMPARE(v["b"].toBool(), false);
        QVERIFY(v["n"].isNull());
        QVERIFY(v.contains("n"));
        QVERIFY(!v.contains("missing"));
        QVERIFY(v["missing"].isNull());
        QCOMPARE(v["l"].toStringList(), QStringList({QStringLiteral("a"), QStringLiteral("b")}));
        QCOMPARE(v["l"].at(1).toString(), QStringLiteral("b"));
        QVERIFY(v["l"].at(2).isNull());
        QCOMPARE(v["big"].toInt64(), Q_INT64_C(9999999999));
        QCOMPARE(v.size(), std::size_t(7));

        QVERIFY_THROWS_EXCEPTION(json::FormatError, v["d"].toInt());
        QVERIFY_THROWS_EXCEPTION(json::FormatError, v["big"].toInt());
        QVERIFY_THROWS_EXCEPTION(json::FormatError, v["s"].toDouble());
        QVERIFY_THROWS_EXCEPTION(json::FormatError, v["i"].toString());
        QVERIFY_THROWS_EXCEPTION(json::FormatError, v["n"].toBool());
        QVERIFY_THROWS_EXCEPTION(json::FormatError, json::parse(QByteArray("18446744073709551615")).toInt64());
    }

    void invalidTextIsAFormatError_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("blank") << QByteArray("  \n");
        QTest::newRow("unterminated") << QByteArray(R"({"a":1)");
        QTest::newRow("trailing comma") << QByteArray("[1,]");
        QTest::newRow("trailing text") << QByteArray(R"({"a":1} x)");
        QTest::newRow("two values") << QByteArray("1 2");
        QTest::newRow("NaN") << QByteArray("NaN");
        QTest::newRow("leading zero") << QByteArray("01");
        QTest::newRow("bad utf-8") << QByteArray("\"\xff\xfe\"");
        QTest::newRow("html error page") << QByteArray("<html><body>502 Bad Gateway</body></html>");
        QTest::newRow("single quotes") << QByteArray("{'a':1}");
        QTest::newRow("deep nesting") << QByteArray(5000, '[');
    }
    void invalidTextIsAFormatError()
    {
        QFETCH(QByteArray, text);
        try {
            json::parse(text);
            QFAIL("parsed");
        } catch (const json::FormatError& e) {
            QCOMPARE(e.record(), QStringLiteral("JSON"));
            QVERIFY(e.message().startsWith(QStringLiteral("Ungültiges Datenformat in JSON: ")));
        }
    }

    // Text with room behind it is parsed where it lies: whatever stands in
    // that room (here the rest of a longer text) is never read as part of
    // it. Text in front of which the array has room, and text without room
    // behind it, read the same.
    void textWithRoomBehindItReadsTheSame_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("behind");
        QTest::newRow("number at the end") << QByteArray("12345") << QByteArray("678e9");
        QTest::newRow("string at the end") << QByteArray("\"abc\"") << QByteArray("def\"");
        QTest::newRow("object") << QByteArray("{\"a\":[1,2,3]}") << QByteArray(",\"b\":4}");
        QTest::newRow("cut short") << QByteArray("{\"a\":[1,2") << QByteArray(",3]}");
        QTest::newRow("cut in a literal") << QByteArray("tru") << QByteArray("e");
    }
    void textWithRoomBehindItReadsTheSame()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, behind);
        const auto read = [](const QByteArray& bytes) {
            try {
                return json::parse(bytes).toObject().dump();
            } catch (const json::FormatError& e) {
                return e.message().toStdString();
            }
        };
        const std::string alone = read(QByteArray(text.constData(), text.size()));

        QByteArray roomy;
        roomy.reserve(text.size() + behind.size() + json::kParsePadding);
        roomy.append(text).append(behind);
        roomy.truncate(text.size());  // the rest stays in the room behind
        QVERIFY(roomy.data_ptr().freeSpaceAtEnd() >= json::kParsePadding);
        QCOMPARE(read(roomy), alone);

        QByteArray offset = QByteArray(100, ' ') + text;
        offset.remove(0, 100);  // the room is ahead of the text now
        QCOMPARE(read(offset), alone);
        QCOMPARE(read(QByteArray::fromRawData(text.constData(), text.size())), alone);
    }

    void valuesOutliveTheirRootAndRanges()
    {
        const Value b = holdNested();
        QCOMPARE(b.size(), std::size_t(2));
        QCOMPARE(b.at(1).toString(), QStringLiteral("yz"));

        // The range of a temporary keeps the document alive for the loop.
        QStringList seen;
        for (const Value& item : json::parse(QByteArrayLiteral(R"(["p","q","r"])")).items())
            seen << item.toString();
        QCOMPARE(seen, QStringList({QStringLiteral("p"), QStringLiteral("q"), QStringLiteral("r")}));

        // A copy stored in an exception survives the parse call.
        std::optional<Value> kept;
        try {
            throw std::runtime_error("x");
        } catch (...) {
            kept = json::parse(QByteArrayLiteral(R"({"message":"weg"})"));
        }
        QCOMPARE((*kept)["message"].toString(), QStringLiteral("weg"));
    }

    void membersInDocumentOrder()
    {
        const Value v = json::parse(QByteArrayLiteral(R"({"z":1,"a":[true],"m":{"k":null}})"));
        QStringList keys;
        QList<int> kinds;
        for (const json::Member& m : v.members()) {
            keys << m.name();
            kinds << int(m.value.kind());
        }
        QCOMPARE(keys, QStringList({QStringLiteral("z"), QStringLiteral("a"), QStringLiteral("m")}));
        QCOMPARE(kinds, QList<int>({int(Kind::Int), int(Kind::Array), int(Kind::Object)}));
        QCOMPARE(v.members().size(), std::size_t(3));
        QVERIFY(Value().members().begin() == Value().members().end());
        QVERIFY(v.items().begin() == v.items().end());
    }

    void readerFailuresNameRecordAndKey_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("problem");
        QTest::newRow("missing") << QByteArray(R"({"quantity":1,"price":1})") << "name" << "fehlt";
        QTest::newRow("null in required") << QByteArray(R"({"name":null,"quantity":1,"price":1})") << "name"
                                          << "fehlt";
        QTest::newRow("number for text") << QByteArray(R"({"name":5,"quantity":1,"price":1})") << "name"
                                         << "Text erwartet, Ganzzahl erhalten";
        QTest::newRow("real for integer") << QByteArray(R"({"name":"a","quantity":2.0,"price":1})") << "quantity"
                                          << "Ganzzahl erwartet, Kommazahl erhalten";
        QTest::newRow("exponent for integer") << QByteArray(R"({"name":"a","quantity":2e0,"price":1})")
                                              << "quantity" << "Ganzzahl erwartet, Kommazahl erhalten";
        QTest::newRow("integer too big") << QByteArray(R"({"name":"a","quantity":3000000000,"price":1})")
                                         << "quantity" << "Zahl außerhalb des Bereichs";
        QTest::newRow("text for number") << QByteArray(R"({"name":"a","quantity":1,"price":"1.5"})") << "price"
                                         << "Zahl erwartet, Text erhalten";
        QTest::newRow("wrong optional") << QByteArray(R"({"name":"a","quantity":1,"price":1,"notes":[]})")
                                        << "notes" << "Text erwartet, Liste erhalten";
    }
    void readerFailuresNameRecordAndKey()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, key);
        QFETCH(QString, problem);
        try {
            Line::fromJson(json::parse(text));
            QFAIL("read");
        } catch (const json::FormatError& e) {
            QCOMPARE(e.record(), QStringLiteral("Line"));
            QCOMPARE(e.key(), key);
            QCOMPARE(e.problem(), problem);
            QCOMPARE(e.message(),
                     QStringLiteral("Ungültiges Datenformat in Line, Feld \"%1\": %2").arg(key, problem));
        }
    }

    void readerWidensNumbersAndIgnoresUnknownKeys()
    {
        // Keys in another order than read, unknown keys between them, optional as null.
        const Line line = Line::fromJson(
            json::parse(QByteArrayLiteral(R"({"extra":{"x":1},"price":3,"notes":null,"quantity":2,"name":"Bier"})")));
        QCOMPARE(line.name, QStringLiteral("Bier"));
        QCOMPARE(line.quantity, 2);
        QCOMPARE(line.price, 3.0);
        QVERIFY(!line.notes);
        QCOMPARE(Line::fromJson(json::parse(QByteArrayLiteral(R"({"name":"a","quantity":-0,"price":1e2})"))).price,
                 100.0);
    }

    void readerRejectsNonObjects_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("array") << QByteArray("[]");
        QTest::newRow("null") << QByteArray("null");
        QTest::newRow("string") << QByteArray(R"("{}")");
    }
    void readerRejectsNonObjects()
    {
        QFETCH(QByteArray, text);
        QVERIFY_THROWS_EXCEPTION(json::FormatError, Line::fromJson(json::parse(text)));
        QVERIFY_THROWS_EXCEPTION(json::FormatError, Line::fromJson(Value()));
    }

    void nestedFailuresSayWhere()
    {
        const QByteArray text = R"({"id":"b","lines":[{"name":"a","quantity":1,"price":1},
                                                  {"name":"b","quantity":1.5,"price":1}]})";
        try {
            Basket::fromJson(json::parse(text));
            QFAIL("read");
        } catch (const json::FormatError& e) {
            QCOMPARE(e.record(), QStringLiteral("Line"));
            QCOMPARE(e.key(), QStringLiteral("quantity"));
            QCOMPARE(e.path(), QStringLiteral("lines[1]"));
            QVERIFY2(e.message().contains(QStringLiteral("(bei lines[1])")), qPrintable(e.message()));
        }
        try {
            Basket::fromJson(json::parse(QByteArrayLiteral(R"({"id":"b","lines":[{"name":"a","quantity":1,"price":1},7]})")));
            QFAIL("read");
        } catch (const json::FormatError& e) {
            QCOMPARE(e.record(), QStringLiteral("Basket"));
            QCOMPARE(e.key(), QStringLiteral("lines"));
        }
        try {
            Basket::fromJson(json::parse(QByteArrayLiteral(R"({"id":"b","lines":[],"featured":{"name":"a"}})")));
            QFAIL("read");
        } catch (const json::FormatError& e) {
            QCOMPARE(e.path(), QStringLiteral("featured"));
            QCOMPARE(e.key(), QStringLiteral("quantity"));
        }
        const Basket ok = Basket::fromJson(json::parse(QByteArrayLiteral(R"({"id":"b","lines":[],"featured":null})")));
        QVERIFY(ok.lines.empty());
        QVERIFY(!ok.featured);
    }

    void checksOfKeysNotKept()
    {
        const Value v = json::parse(QByteArrayLiteral(R"({"a":"x","n":3,"r":1.5,"o":null})"));
        json::RecordReader r(v, "Probe");
        r.checkRequired("a", Kind::String);
        r.checkRequired("n", Kind::Double);  // any number
        r.checkRequired("r", Kind::Double);
        r.checkRequired("n", Kind::Int);
        r.checkOptional("o", Kind::Int);
        r.checkOptional("absent", Kind::Bool);
        QVERIFY_THROWS_EXCEPTION(json::FormatError, r.checkRequired("r", Kind::Int));
        QVERIFY_THROWS_EXCEPTION(json::FormatError, r.checkRequired("o", Kind::String));
        QVERIFY_THROWS_EXCEPTION(json::FormatError, r.checkOptional("a", Kind::Bool));
    }

    void stringLists()
    {
        const Value v = json::parse(QByteArrayLiteral(R"({"ok":["a"],"empty":[],"bad":["a",1],"null":null})"));
        json::RecordReader r(v, "Probe");
        QCOMPARE(r.requiredStrings("ok"), QStringList{QStringLiteral("a")});
        QCOMPARE(r.optionalStrings("empty"), std::optional<QStringList>(QStringList()));
        QVERIFY(!r.optionalStrings("null"));
        QVERIFY_THROWS_EXCEPTION(json::FormatError, r.requiredStrings("bad"));
        QVERIFY_THROWS_EXCEPTION(json::FormatError, r.requiredStrings("null"));
    }

    void writerKeepsOrderAndNumberKinds()
    {
        json::Object o = json::object();
        o["zeta"] = QStringLiteral("Käse €");
        o["price"] = 12.0;
        o["quantity"] = 12;
        o["alpha"] = QStringList{QStringLiteral("a"), QStringLiteral("b")};
        json::putIfSet(o, "unset", std::optional<QString>());
        json::putIfSet(o, "set", std::optional<int>(1));
        json::putOrNull(o, "nothing", std::optional<double>());
        QCOMPARE(json::dump(o),
                 QByteArray(R"({"zeta":"Käse €","price":12.0,"quantity":12,"alpha":["a","b"],"set":1,"nothing":null})"));
        QCOMPARE(json::toQString(o["zeta"]), QStringLiteral("Käse €"));
        QCOMPARE(o["alpha"].get<QStringList>(), QStringList({QStringLiteral("a"), QStringLiteral("b")}));
        QVERIFY_THROWS_EXCEPTION(json::FormatError, json::toQString(o["price"]));
    }

    void writerNeverThrowsOnBrokenText()
    {
        json::Object o = json::object();
        o["s"] = std::string("a\xff", 2);  // not UTF-8
        QCOMPARE(json::dump(o), QByteArray("{\"s\":\"a\xef\xbf\xbd\"}"));
        o["t"] = QString(QChar(0xd800));  // lone surrogate
        QVERIFY(!json::dump(o).isEmpty());
    }

    void conversionsBothWays()
    {
        const QByteArray text = R"({"b":[1,2.0,-3.25,"x",null,true,{"k":{}}],"a":18446744073709551615,"c":1e300})";
        const Value v = json::parse(text);
        const json::Object o = v.toObject();
        QVERIFY(o["b"][0].is_number_integer());
        QVERIFY(o["b"][1].is_number_float());
        QVERIFY(o["a"].is_number_unsigned());
        QCOMPARE(json::dump(o).left(5), QByteArray(R"({"b":)"));  // order kept
        const Value back = Value::fromObject(o);
        QVERIFY(back == v);
        QVERIFY(!(back == json::parse(QByteArrayLiteral(R"({"b":[1,2,-3.25,"x",null,true,{"k":{}}],"a":18446744073709551615,"c":1e300})"))));
        QCOMPARE(json::parse(v.toJsonText()).toJsonText(), v.toJsonText());
        QCOMPARE(json::parse(QByteArrayLiteral(" [ 12.0 , 3 ] ")).toJsonText(), QByteArray("[12.0,3]"));
        QCOMPARE(Value().toJsonText(), QByteArray("null"));
        QVERIFY(Value().toObject().is_null());

        // Patching a server object before reading it.
        json::Object patched = json::parse(QByteArrayLiteral(R"({"id":"c"})")).toObject();
        patched["createdAt"] = QStringLiteral("2024-01-01T00:00:00Z");
        QCOMPARE(Value::fromObject(patched)["createdAt"].toString(), QStringLiteral("2024-01-01T00:00:00Z"));
        QCOMPARE(json::parseObject(QByteArrayLiteral(R"({"x":1.0})"))["x"].get<double>(), 1.0);
    }

    void documentsAreNotReusedWhileValuesLive()
    {
        // Parsed documents are recycled; one that still has Values must never be.
        const Value kept = json::parse(QByteArrayLiteral(R"({"name":"erste","n":[1,2,3]})"));
        for (int i = 0; i < 20; ++i) {
            const Value other = json::parse("{\"name\":\"andere " + QByteArray::number(i) + "\",\"n\":[9]}");
            const Line line = Line::fromJson(json::parse(lineText("L" + QByteArray::number(i))));
            QCOMPARE(line.name, QStringLiteral("L%1").arg(i));
            QCOMPARE(other["n"].size(), std::size_t(1));
        }
        QCOMPARE(kept["name"].toString(), QStringLiteral("erste"));
        QCOMPARE(kept["n"].size(), std::size_t(3));
    }

    // Parsers and documents are pooled across threads: answers parsed on
    // several threads at once, each read while the others parse and free
    // theirs, must each read as their own text (a parser or document handed
    // to two parses at once would mix them up).
    void answersParseOnSeveralThreadsAtOnce()
    {
        const auto basketText = [](int thread, int round) {
            QByteArray text = "{\"id\":\"b" + QByteArray::number(thread) + "-" + QByteArray::number(round) + "\",\"lines\":[";
            const int lines = 1 + (thread * 37 + round * 11) % 400;  // small and large answers mixed
            for (int i = 0; i < lines; ++i)
                text += (i ? "," : "") + lineText("T" + QByteArray::number(thread) + "." + QByteArray::number(i));
            return text + "]}";
        };
        std::atomic<int> wrong{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&, t] {
                for (int round = 0; round < 60; ++round) {
                    const Basket basket = Basket::fromJson(json::parse(basketText(t, round)));
                    const std::size_t lines = std::size_t(1 + (t * 37 + round * 11) % 400);
                    if (basket.id != QStringLiteral("b%1-%2").arg(t).arg(round) || basket.lines.size() != lines ||
                        basket.lines.back().name != QStringLiteral("T%1.%2").arg(t).arg(lines - 1))
                        ++wrong;
                }
            });
        }
        for (auto& thread : threads)
            thread.join();
        QCOMPARE(wrong.load(), 0);
    }

    // Of a large answer's buffers one parser and one document stay until the
    // till is idle, however many documents were alive at once; Values still
    // alive keep theirs, and later parses work as before. Trimming leaves one
    // parser and one document of a small answer.
    void largeAnswersKeepOneSetOfBuffers()
    {
        QByteArray large = "{\"id\":\"gross\",\"lines\":[";
        for (int i = 0; large.size() <= qsizetype(json::kKeptAnswerBytes); ++i)
            large += (i ? "," : "") + lineText("G" + QByteArray::number(i));
        large += "]}";
        const qsizetype lines = large.count("\"name\"");
        const std::size_t largeBytes = std::size_t(large.size());
        json::trimParseBuffers();
        const std::size_t keptBefore = json::keptParseBufferBytes();
        const Value kept = json::parse(large);
        {
            const Value second = json::parse(large);
            const Value third = json::parse(large);
        }
        QVERIFY(json::keptParseBufferBytes() >= 2 * largeBytes);
        QVERIFY(json::keptParseBufferBytes() < keptBefore + 3 * largeBytes);
        json::trimParseBuffers();
        QVERIFY(json::keptParseBufferBytes() <= keptBefore);
        const Basket basket = Basket::fromJson(kept);
        QCOMPARE(qsizetype(basket.lines.size()), lines);
        QCOMPARE(basket.lines.back().name, QStringLiteral("G%1").arg(lines - 1));

        QByteArray small = "{\"id\":\"klein\",\"lines\":[";
        for (int i = 0; i < 200; ++i)
            small += (i ? "," : "") + lineText("K" + QByteArray::number(i));
        small += "]}";
        {
            const Value first = json::parse(small);
            const Value second = json::parse(small);  // two documents and parsers in use at once
        }
        const std::size_t keptBoth = json::keptParseBufferBytes();
        QVERIFY(keptBoth >= 3 * std::size_t(small.size()));
        json::trimParseBuffers();
        QVERIFY(json::keptParseBufferBytes() < keptBoth);
        QCOMPARE(Basket::fromJson(json::parse(small)).lines.size(), std::size_t(200));
        QCOMPARE(Basket::fromJson(json::parse(large)).lines.size(), std::size_t(lines));
    }

    // An answer that grows a little with every refresh (a line ordered at a
    // busy branch) parses into the buffers the first one grew.
    void aGrowingAnswerKeepsItsBuffers()
    {
        const auto basket = [](int lines) {
            QByteArray text = "{\"id\":\"w\",\"lines\":[";
            for (int i = 0; i < lines; ++i)
                text += (i ? "," : "") + lineText("W" + QByteArray::number(i));
            return text + "]}";
        };
        // Larger than any kept buffers of the answers read before, yet small
        // enough to be kept for the next refresh.
        int lines = 1;
        while (basket(lines * 2).size() < qsizetype(json::kKeptAnswerBytes) * 3 / 4)
            lines *= 2;
        json::trimParseBuffers();
        { const Value first = json::parse(basket(lines)); }
        const std::size_t growths = json::parseBufferGrowths();
        for (int more = 1; more <= 5; ++more) {
            const Value next = json::parse(basket(lines + more));
            QCOMPARE(Basket::fromJson(next).lines.size(), std::size_t(lines + more));
        }
        QCOMPARE(json::parseBufferGrowths(), growths);
        json::trimParseBuffers();
        QVERIFY(json::keptParseBufferBytes() > 0);  // still kept once the till is idle
    }

    // An answer whose parse buffers were readied while it arrived parses
    // into them; the part of them such an answer fills is resident
    // beforehand, and not much more than that.
    void anAnswerParsesIntoTheBuffersReadiedForIt()
    {
        QByteArray text = "{\"id\":\"r\",\"lines\":[";
        // Larger than the buffers kept when the till is idle: readied afresh.
        for (int i = 0; text.size() < qsizetype(json::kKeptAnswerBytes) * 3 / 2; ++i)
            text += (i ? "," : "") + lineText("R" + QByteArray::number(i));
        text += "]}";
        const auto size = std::size_t(text.size());
        json::trimParseBuffers();
        const qint64 before = residentBytes();
        json::prepareParse(size);
        const qint64 readied = residentBytes() - before;
        const std::size_t growths = json::parseBufferGrowths();
        const Value value = json::parse(text);
        QCOMPARE(json::parseBufferGrowths(), growths);
        QVERIFY(Basket::fromJson(value).lines.size() > 1000);
#if defined(__linux__)
        QVERIFY2(readied >= qint64(size) && readied < 4 * qint64(size),
                 qPrintable(QStringLiteral("%1 bytes resident for an answer of %2").arg(readied).arg(size)));
#else
        Q_UNUSED(readied);
#endif
    }

    // Each parse takes the kept buffers that suit its answer: a small answer
    // read while a catalogue-sized one comes in must not take the large
    // buffers, or the large answer grows a second set beside them.
    void eachAnswerTakesTheBuffersOfItsSize()
    {
        auto basket = [](const QByteArray& prefix, auto enough) {
            QByteArray text = "{\"id\":\"" + prefix + "\",\"lines\":[";
            for (int i = 0; !enough(text, i); ++i)
                text += (i ? "," : "") + lineText(prefix + QByteArray::number(i));
            return text + "]}";
        };
        const QByteArray large = basket("G", [](const QByteArray& t, int) { return t.size() > qsizetype(json::kKeptAnswerBytes); });
        const QByteArray small = basket("K", [](const QByteArray&, int i) { return i == 200; });
        json::trimParseBuffers();
        {
            const Value l = json::parse(large);
            const Value s = json::parse(small);
        }
        const std::size_t growths = json::parseBufferGrowths();
        for (int round = 0; round < 3; ++round) {
            const Value s = json::parse(small);
            const Value l = json::parse(large);
            QCOMPARE(Basket::fromJson(s).lines.size(), std::size_t(200));
            QCOMPARE(Basket::fromJson(l).lines.back().name.left(1), QStringLiteral("G"));
        }
        QCOMPARE(json::parseBufferGrowths(), growths);
        json::trimParseBuffers();
    }

    // Reading off the UI thread: the record is read on a worker and arrives
    // in the awaiting thread; a failure keeps its record, key and place.
    void answersAreReadOnAWorker()
    {
        QThread* reader = nullptr;
        const Basket basket = test::await(json::readOffThread(
            "{\"id\":\"b\",\"lines\":[" + lineText("Suppe") + "]}", [&reader](const Value& v) {
                reader = QThread::currentThread();
                return Basket::fromJson(v);
            }));
        QCOMPARE(basket.lines.at(0).name, QStringLiteral("Suppe"));
        QVERIFY(reader && reader != QThread::currentThread());

        const auto readBasket = [](const QByteArray& text) {
            return json::readOffThread(text, [](const Value& v) { return Basket::fromJson(v); });
        };
        std::optional<json::FormatError> failure;
        QVERIFY(test::as(test::failureOf(readBasket("{\"id\":\"b\",\"lines\":[" + lineText("A") + ",{\"name\":7}]}")),
                         failure));
        QCOMPARE(failure->record(), QStringLiteral("Line"));
        QCOMPARE(failure->key(), QStringLiteral("name"));
        QCOMPARE(failure->path(), QStringLiteral("lines[1]"));
        failure.reset();
        QVERIFY(test::as(test::failureOf(readBasket(QByteArray("{kein json"))), failure));
        QCOMPARE(failure->record(), QStringLiteral("JSON"));
    }

    // A record let go with releaseOnReader() is freed on the reader thread
    // once the last other hold is gone, not where it was let go.
    void recordsAreFreedOnTheReader()
    {
        struct Probe {
            explicit Probe(std::shared_ptr<std::atomic<QThread*>> into) : freedOn(std::move(into)) {}
            Probe(const Probe&) = delete;
            ~Probe() { freedOn->store(QThread::currentThread()); }
            std::shared_ptr<std::atomic<QThread*>> freedOn;
        };
        auto freedOn = std::make_shared<std::atomic<QThread*>>(nullptr);
        json::releaseOnReader(std::make_shared<const Probe>(freedOn));
        QTRY_VERIFY(freedOn->load() != nullptr);
        QVERIFY(freedOn->load() != QThread::currentThread());

        freedOn->store(nullptr);
        auto held = std::make_shared<const Probe>(freedOn);
        json::releaseOnReader(held);
        QVERIFY(json::readerPool()->waitForDone(5000));
        QCOMPARE(freedOn->load(), nullptr);  // still held here
        held.reset();
        QCOMPARE(freedOn->load(), QThread::currentThread());
        json::releaseOnReader(std::shared_ptr<const Probe>());  // nothing to let go
    }

    void textsStayRightAcrossDocuments()
    {
        // Repeated texts are shared within a document; switching between documents (also
        // back and forth, and with recycled documents) must never hand out a text of another.
        const Value a = json::parse(QByteArrayLiteral(R"({"name":"Apfel","quantity":1,"price":1,"notes":"Apfel"})"));
        const Value b = json::parse(QByteArrayLiteral(R"({"name":"Birne","quantity":1,"price":1,"notes":"Apfel"})"));
        for (int round = 0; round < 3; ++round) {
            const Line la = Line::fromJson(a);
            const Line lb = Line::fromJson(b);
            QCOMPARE(la.name, QStringLiteral("Apfel"));
            QCOMPARE(la.notes, std::optional<QString>(QStringLiteral("Apfel")));
            QCOMPARE(lb.name, QStringLiteral("Birne"));
            QCOMPARE(lb.notes, std::optional<QString>(QStringLiteral("Apfel")));
        }
        for (int i = 0; i < 10; ++i) {
            const QByteArray name = "N" + QByteArray::number(i);
            const Line line = Line::fromJson(json::parse(lineText(name)));
            QCOMPARE(line.name, QString::fromLatin1(name));
        }
        // Many distinct texts (more than are shared) still read correctly.
        QByteArray many = "{\"id\":\"b\",\"lines\":[";
        for (int i = 0; i < 5000; ++i)
            many += (i ? "," : "") + lineText("T" + QByteArray::number(i));
        many += "]}";
        const Basket basket = Basket::fromJson(json::parse(many));
        QCOMPARE(basket.lines.size(), std::size_t(5000));
        for (int i = 0; i < 5000; i += 499)
            QCOMPARE(basket.lines[std::size_t(i)].name, QStringLiteral("T%1").arg(i));
    }

    void objectsWithManyKeys()
    {
        QByteArray text = "{";
        for (int i = 0; i < 60; ++i)
            text += (i ? "," : "") + QByteArray("\"k") + QByteArray::number(i) + "\":" + QByteArray::number(i);
        text += ",\"name\":\"viel\",\"quantity\":60,\"price\":1}";
        const Value v = json::parse(text);
        const Line line = Line::fromJson(v);
        QCOMPARE(line.quantity, 60);
        json::RecordReader r(v, "Probe");
        QCOMPARE(r.requiredInt("k0"), 0);
        QCOMPARE(r.requiredInt("k59"), 59);
        QCOMPARE(r.requiredInt("k30"), 30);
        QVERIFY(!r.find("k60"));
        static_assert(!std::is_constructible_v<json::RecordReader, Value&&, const char*>,
                      "a reader must not outlive its value");
    }

    // The parser counts an object's members only up to 2^24 - 1. A reader
    // that sized its table by that count and wrote one entry per member ran
    // past the table (a heap overflow the sanitizers catch); it refuses such
    // an object instead, as a record inside a list as well.
    void objectWithMoreMembersThanTheParserCounts()
    {
        const qsizetype members = (qsizetype(1) << 24) + 1;
        QByteArray text;
        text.reserve(members * 8 + 64);
        text += "[{\"\":null";
        for (qsizetype i = 1; i < members; ++i)
            text += ",\"\":null";
        text += "}]";
        const Value list = json::parse(text);
        text = QByteArray();
        const Value object = list.at(0);
        try {
            json::RecordReader r(object, "Line");
            QFAIL("an object with 2^24 + 1 members was read");
        } catch (const json::FormatError& e) {
            QCOMPARE(e.record(), QStringLiteral("Line"));
            QVERIFY2(e.problem().contains(QLatin1String("zu viele Felder")), qPrintable(e.problem()));
        }
        QVERIFY_THROWS_EXCEPTION(json::FormatError, Line::fromJson(object));
    }

    // Keys are matched by length, then bytes in words: keys that differ in
    // one byte only, at any place and of every length, must not be taken for
    // one another, whether present or absent, read in order or not.
    void keysDifferingInOneByte()
    {
        for (int length = 1; length <= 20; ++length) {
            QByteArray text = "{";
            for (int position = 0; position < length; ++position)
                text += (position ? "," : "") + ("\"" + keyOf(length, position, 'a') + "\":") + QByteArray::number(position);
            text += ",\"" + keyOf(length, -1, 'k') + "\":null}";
            const Value object = json::parse(text);
            json::RecordReader r(object, "Probe");
            for (int position = length - 1; position >= 0; --position) {
                const QByteArray present = keyOf(length, position, 'a');
                QCOMPARE(r.requiredInt(std::string_view(present.constData(), std::size_t(present.size()))), position);
                const QByteArray absent = keyOf(length, position, 'b');
                QVERIFY2(!r.find(std::string_view(absent.constData(), std::size_t(absent.size()))), absent.constData());
            }
            // Present but null counts as absent; one byte longer or shorter is another key.
            QVERIFY(!r.optionalInt(std::string_view(keyOf(length, -1, 'k').constData(), std::size_t(length))));
            QVERIFY(!r.find(std::string_view(keyOf(length + 1, 0, 'a').constData(), std::size_t(length + 1))));
            if (length > 1)
                QVERIFY(!r.find(std::string_view(keyOf(length - 1, 0, 'a').constData(), std::size_t(length - 1))));
        }
        const Value odd = json::parse(QByteArrayLiteral(R"({"":1,"größe":2,"grösse":3})"));
        json::RecordReader r(odd, "Probe");
        QCOMPARE(r.requiredInt("grösse"), 3);
        QCOMPARE(r.requiredInt("größe"), 2);
        QCOMPARE(r.requiredInt(""), 1);
        QVERIFY(!r.find("große"));
    }

    // Texts read again within one document are shared; sharing must never
    // hand a text to the wrong field: texts that differ in one byte or one
    // character, unicode, the empty text, and texts around the longest
    // length that is shared, each read three times.
    void repeatedTextsReadRight()
    {
        QStringList texts = {QString(), QStringLiteral("Käsespätzle"), QStringLiteral("Käsespätzlf"),
                             QStringLiteral("日本酒"), QStringLiteral("🍺 Bier"), QStringLiteral("🍺 Bies")};
        for (int length = 1; length <= 70; ++length) {
            texts << QString(length, QLatin1Char('x'));
            texts << QString(length - 1, QLatin1Char('x')) + QLatin1Char('y');
            texts << QLatin1Char('y') + QString(length - 1, QLatin1Char('x'));
        }
        json::Object lines = json::array();
        for (int round = 0; round < 3; ++round)
            for (const QString& t : texts)
                lines.push_back(json::Object{{"name", t}, {"quantity", round}, {"price", 1}, {"notes", t + QLatin1Char('.')}});
        const json::SharedTexts shared;
        const Basket basket = Basket::fromJson(json::parse(json::dump(json::Object{{"id", "b"}, {"lines", lines}})));
        QCOMPARE(basket.lines.size(), std::size_t(3 * texts.size()));
        for (std::size_t i = 0; i < basket.lines.size(); ++i) {
            const QString& expected = texts[qsizetype(i % std::size_t(texts.size()))];
            QCOMPARE(basket.lines[i].name, expected);
            QCOMPARE(basket.lines[i].notes, std::optional<QString>(expected + QLatin1Char('.')));
            QCOMPARE(basket.lines[i].quantity, int(i / std::size_t(texts.size())));
        }
    }

    // A large answer reads thousands of texts only once (its records' own ids)
    // before and between the few it repeats (staff, states). The repeated ones
    // must still be written once, not once per line, however many texts came
    // before them.
    void textsReadAgainStaySharedAfterManyReadOnce()
    {
        const QList<QByteArray> staff = {"/staff/1", "/staff/22", "/staff/333", "/staff/4444", "aktiv"};
        QByteArray text = "{\"id\":\"b\",\"lines\":[";
        for (int i = 0; i < 6000; ++i)
            text += (i ? "," : "") + lineText(QByteArray::number(i) + "/tisch");
        for (int i = 0; i < 2000; ++i)
            text += ",{\"name\":\"" + QByteArray::number(100000 + i) + "/cart\",\"quantity\":1,\"price\":1,\"notes\":\"" +
                    staff[i % staff.size()] + "\"}";
        text += "]}";
        const json::SharedTexts shared;
        const Basket basket = Basket::fromJson(json::parse(text));
        QCOMPARE(basket.lines.size(), std::size_t(8000));
        std::set<const QChar*> places;
        for (std::size_t i = 6000; i < basket.lines.size(); ++i) {
            QCOMPARE(basket.lines[i].notes, std::optional<QString>(QString::fromLatin1(staff[qsizetype(i % 5)])));
            places.insert(basket.lines[i].notes->constData());
        }
        // Once each, give or take one that met a read-once text on its place.
        QVERIFY2(places.size() <= 2 * std::size_t(staff.size()), QByteArray::number(qulonglong(places.size())).constData());
    }

    // Texts read as a record's own are written without a look into the table:
    // thousands of them between the few texts that repeat leave those shared,
    // each written once in the whole read.
    void ownTextsLeaveTheRepeatedOnesShared()
    {
        const QList<QByteArray> staff = {"/staff/1", "/staff/22", "/staff/333", "/staff/4444", "aktiv"};
        QByteArray text = "{\"lines\":[";
        for (int i = 0; i < 12000; ++i)
            text += QByteArray(i ? "," : "") + "{\"name\":\"/product/" + QByteArray::number(i) + "\",\"notes\":\"" +
                    staff[i % staff.size()] + "\"}";
        text += "]}";
        const json::SharedTexts shared;
        const std::vector<OwnLine> lines = OwnLines::fromJson(json::parse(text)).lines;
        QCOMPARE(lines.size(), std::size_t(12000));
        std::set<const QChar*> places;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            QCOMPARE(lines[i].name, QStringLiteral("/product/%1").arg(i));
            QCOMPARE(lines[i].notes, std::optional<QString>(QString::fromLatin1(staff[qsizetype(i % 5)])));
            places.insert(lines[i].notes->constData());
        }
        QCOMPARE(places.size(), std::size_t(staff.size()));
    }

    // Texts let go of in bulk, as a map's destructor does: copies kept
    // elsewhere stay whole (their shares are their own), texts of other
    // origins among them (an own allocation, a literal, null) are let go of
    // as they are, and each text given is left empty. The sanitizer build
    // reports a block freed too early (a use after free) or never (a leak).
    void textsLetGoOfInBulkLeaveTheCopiesWhole()
    {
        QByteArray text = "{\"lines\":[";
        for (int i = 0; i < 3000; ++i)
            text += QByteArray(i ? "," : "") + "{\"name\":\"Tisch " + QByteArray::number(i) + "\"" +
                    (i % 3 ? ",\"notes\":\"ohne Zwiebel\"" : "") + "}";
        text += "]}";
        std::vector<OwnLine> lines = OwnLines::fromJson(json::parse(text)).lines;
        lines[10].name = QString::number(10);
        lines[11].name = QStringLiteral("Literal");
        lines[12].name = QString();
        QStringList kept = {lines[0].name, lines[1500].name, lines[2999].name, *lines[1].notes, lines[10].name};
        {
            json::TextRelease release;
            for (OwnLine& line : lines) {
                release(line.name);
                release(line.notes);
            }
        }
        for (std::size_t i = 0; i < lines.size(); ++i) {
            QVERIFY(i == 11 || lines[i].name.isNull());
            QVERIFY(!lines[i].notes || lines[i].notes->isNull());
        }
        QCOMPARE(lines[11].name, QStringLiteral("Literal"));  // a literal holds no share: left as it is
        lines.clear();
        QCOMPARE(kept, (QStringList{"Tisch 0", "Tisch 1500", "Tisch 2999", "ohne Zwiebel", "10"}));
        kept[1] += QStringLiteral(" und 1501");
        QCOMPARE(kept[1], QStringLiteral("Tisch 1500 und 1501"));
    }

    // The texts of a read are written side by side into shared blocks. Each
    // must still be its own string: as Qt reads the same UTF-8 (one to four
    // bytes a character, a byte-order mark, long texts, texts that fill a
    // block up), unchanged when a neighbour is changed, and alive and
    // changeable after the records, the reader and the document are gone, on
    // another thread too.
    void textsReadIntoBlocksAreStringsOfTheirOwn()
    {
        const QList<QByteArray> utf8 = {
            "a", "Käse", "€ 12,50", "日本酒", "🍺 Bier 🍷", "\xEF\xBB\xBFmit Marke", QByteArray(511, 'x') + "\xC3\xA4",
            QByteArray(500, 'w') + "\xC3\xB6", QByteArray(700, 'y'), QByteArray(600, 'z') + "🍺",
            "x\xC3\xA4" + QByteArray(63, 'q'), "Schnitzel mit Pommes", "K\xC3\xA4sesp\xC3\xA4tzle mit Salat",
            "Salat mit K\xC3\xA4se",
        };
        json::Object lines = json::array();
        for (int round = 0; round < 40; ++round)
            for (const QByteArray& text : utf8)
                lines.push_back(json::Object{{"name", text.toStdString() + std::to_string(round % 3)},
                                             {"quantity", round},
                                             {"price", 1},
                                             {"notes", text.toStdString()}});
        std::vector<Line> read = Basket::fromJson(json::parse(json::dump(json::Object{{"id", "b"}, {"lines", lines}}))).lines;
        QCOMPARE(read.size(), std::size_t(40 * utf8.size()));
        for (std::size_t i = 0; i < read.size(); ++i) {
            const QByteArray& text = utf8[qsizetype(i % std::size_t(utf8.size()))];
            const int round = int(i / std::size_t(utf8.size()));
            QCOMPARE(read[i].notes, std::optional<QString>(QString::fromUtf8(text)));
            QCOMPARE(read[i].name, QString::fromUtf8(text) + QString::number(round % 3));
            QCOMPARE(read[i].name.utf16()[read[i].name.size()], u'\0');
        }

        // Changing a text in place leaves its neighbours (and its repeats) alone.
        read[0].name.append(QStringLiteral("!!"));
        read[1].name.prepend(QStringLiteral("<"));
        read[2].name[0] = QLatin1Char('#');
        read[3].name.chop(1);
        QCOMPARE(read[0].name, QStringLiteral("a0!!"));
        QCOMPARE(read[1].name, QStringLiteral("<Käse0"));
        QCOMPARE(read[2].name, QStringLiteral("#") + QString::fromUtf8("€ 12,50").mid(1) + QLatin1Char('0'));
        QCOMPARE(read[3].name, QString::fromUtf8("日本酒"));
        const std::size_t perRound = std::size_t(utf8.size());
        QCOMPARE(read[0].notes, std::optional<QString>(QStringLiteral("a")));
        QCOMPARE(read[3 * perRound].name, QStringLiteral("a0"));
        QCOMPARE(read[3 * perRound + 1].name, QStringLiteral("Käse0"));

        // A text that outlives everything else of its read, handed to another
        // thread, changed there and dropped there.
        QString kept = read[5 * perRound + 4].name;
        read.clear();
        QString before, after;
        std::thread([text = std::move(kept), &before, &after]() mutable {
            before = text;
            before.detach();
            text += QStringLiteral(" und mehr");
            text.replace(0, 2, QStringLiteral("Ein"));
            after = text;
        }).join();
        QCOMPARE(before, QString::fromUtf8("🍺 Bier 🍷2"));
        QCOMPARE(after, QString::fromUtf8("Ein Bier 🍷2 und mehr"));
    }

    // A reader may stay open while other answers are read (a coroutine that
    // waits between two fields): their texts, many of them and repeated, and
    // the open reader's own stay right.
    void textsStayRightWhileAReaderStaysOpen()
    {
        const json::SharedTexts shared;
        const Value outer = json::parse(QByteArrayLiteral(R"({"id":"außen","name":"Außen","quantity":1,"price":1})"));
        const json::RecordReader open(outer, "Outer");
        QCOMPARE(open.requiredString("id"), QStringLiteral("außen"));
        std::vector<Basket> kept;
        for (int answer = 0; answer < 60; ++answer) {
            QByteArray text = "{\"id\":\"b" + QByteArray::number(answer) + "\",\"lines\":[";
            for (int line = 0; line < 100; ++line)
                text += (line ? "," : "") + lineText(QByteArray(100, char('a' + line % 26)) + QByteArray::number(line % 7));
            text += "]}";
            Basket basket = Basket::fromJson(json::parse(text));
            if (answer % 10 == 0)
                kept.push_back(std::move(basket));
        }
        QCOMPARE(open.requiredString("name"), QStringLiteral("Außen"));
        QCOMPARE(kept.size(), std::size_t(6));
        for (std::size_t b = 0; b < kept.size(); ++b) {
            QCOMPARE(kept[b].id, QStringLiteral("b%1").arg(b * 10));
            for (int line = 0; line < 100; line += 13)
                QCOMPARE(kept[b].lines[std::size_t(line)].name,
                         QString(100, QLatin1Char(char('a' + line % 26))) + QString::number(line % 7));
        }
    }

    // The table of repeated texts goes when the till is idle and is made anew
    // by the next read; a read under way keeps it.
    void theTextTableGoesWhenIdleAndComesBack()
    {
        QByteArray text = "{\"id\":\"Schank\",\"lines\":[";
        for (int i = 0; i < 200; ++i)
            text += (i ? "," : "") + lineText(i % 2 ? "Schank" : "Küche");
        text += "]}";
        const auto places = [](const Basket& basket) {
            std::set<const QChar*> at{basket.id.constData()};
            for (const Line& line : basket.lines)
                at.insert(line.name.constData());
            return at.size();
        };
        const json::SharedTexts shared;
        for (int round = 0; round < 3; ++round) {
            json::releaseTextTable();
            const Basket basket = Basket::fromJson(json::parse(text));
            QCOMPARE(basket.lines.front().name, QStringLiteral("Küche"));
            QCOMPARE(basket.lines.back().name, QStringLiteral("Schank"));
            QCOMPARE(places(basket), std::size_t(2));
        }

        // The text read before the call is handed out again after it.
        const Value open = json::parse(text);
        const json::RecordReader reader(open, "Basket");
        const QString id = reader.requiredString("id");
        json::releaseTextTable();
        Basket basket = Basket::fromJson(open);
        basket.id = id;
        QCOMPARE(basket.lines[7].name, QStringLiteral("Schank"));
        QCOMPARE(places(basket), std::size_t(2));
    }

    // A list whose records take a megabyte and more gets storage of its own
    // from the system, made present before it is written.
    void aLargeListIsReadWhole()
    {
        const int count = int(2 * 1024 * 1024 / sizeof(Line)) + 3;
        QByteArray text = "{\"id\":\"b\",\"lines\":[";
        for (int i = 0; i < count; ++i)
            text += (i ? "," : "") + lineText("L" + QByteArray::number(i));
        text += "]}";
        const Basket basket = Basket::fromJson(json::parse(text));
        QCOMPARE(basket.lines.size(), std::size_t(count));
        for (std::size_t i = 0; i < basket.lines.size(); i += 997)
            QCOMPARE(basket.lines[i].name, QStringLiteral("L%1").arg(i));
        QCOMPARE(basket.lines.back().name, QStringLiteral("L%1").arg(count - 1));
    }

    // Records of a list that keep their Value each keep their own element,
    // also after the list has been read and the root is gone.
    void recordsOfAListKeepTheirOwnValue()
    {
        std::vector<Kept> kept;
        {
            const Value root = json::parse(QByteArrayLiteral(R"({"list":[{"n":0},{"n":1},{"n":2,"x":[1]}]})"));
            json::RecordReader r(root, "Root");
            kept = r.requiredRecords<Kept>("list");
        }
        QCOMPARE(kept.size(), std::size_t(3));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(kept[std::size_t(i)].raw["n"].toInt(), i);
        QCOMPARE(kept[2].raw["x"].size(), std::size_t(1));
    }

    void equalityComparesKindAndOrder()
    {
        QVERIFY(json::parse(QByteArray("1")) == json::parse(QByteArray("1")));
        QVERIFY(!(json::parse(QByteArray("1")) == json::parse(QByteArray("1.0"))));
        QVERIFY(!(json::parse(QByteArray(R"({"a":1,"b":2})")) == json::parse(QByteArray(R"({"b":2,"a":1})"))));
        QVERIFY(!(json::parse(QByteArray("[1]")) == json::parse(QByteArray("[1,2]"))));
        QVERIFY(Value() == json::parse(QByteArray("null")));
        QVERIFY(!(Value() == json::parse(QByteArray("0"))));
    }
};

VPOS_TEST_MAIN(JsonTest)
#include "test_json.moc"
