/*
 * Reads settings records from JSON, checks values and defaults, writes them out again and checks
 * which field a failed read names. A text goes through read into a PrinterInfo, POSSettings or
 * CompanySettings; keysOf and json::dump then show the written form, and roundTrips covers the way
 * there and back. Texts that have to fail go through failureOf, which gives a name of the form
 * Type.field. The output mode rule starts from a record built in code instead, since it concerns
 * what POSSettings derives from its fields and not how they are read.
 */
#include "core/models/company_settings.h"
#include "core/models/pos_settings.h"

#include "core/models/record_test_helpers.h"

#include <QtTest>
#include "test_main.h"

using namespace vpos;
using test::failureOf;
using test::keysOf;
using test::read;

namespace {

// Splits at every single blank, so two blanks in a row would put an empty entry into the list and
// the comparison with keysOf would fail.
QStringList words(const char* text)
{
    return QString::fromUtf8(text).split(QLatin1Char(' '));
}

// The kitchen printer sets model and port to values other than the defaults, while the bar printer
// leaves both out, so one text shows given and defaulted fields side by side.
const QByteArray kSettings = R"({"id":"/settings/1","branchId":"/branch/wien","monitorEnabled":false,
  "orderOutputMode":"both","kitchenPrinter":{"id":"k","name":"Küche","ipAddress":"192.168.1.50","model":"tm-m20ii","port":9101},
  "barPrinter":{"id":"b","name":"Bar","ipAddress":"192.168.1.51"},"erpEnabled":true})";

// Outside the test class: moc misreads "//" and "#" inside raw strings in class bodies.
const QByteArray kCompany = R"({"id":"c","companyName":"Gasthaus Ölz","logoUrl":"/logo.png",
  "website":"https://example.at","receiptFooterText":"Danke!","posAdminPin":"1234","heroImageUrl":null,"extra":1})";

}  // namespace

// QtTest runs a slot once for each row of the slot with the same name plus _data, and QFETCH picks
// the row's columns by name.
class SettingsRecordsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void printerPorts_data()
    {
        // A piece of JSON with its own leading comma, put in after the last field; empty leaves
        // the key out altogether.
        QTest::addColumn<QByteArray>("port");
        QTest::addColumn<int>("expected");
        QTest::newRow("absent") << QByteArray() << 9100;
        QTest::newRow("null") << QByteArray(R"(,"port":null)") << 9100;
        QTest::newRow("integer") << QByteArray(R"(,"port":9101)") << 9101;
        QTest::newRow("real cut toward zero") << QByteArray(R"(,"port":9100.9)") << 9100;
        // Cutting drops the fraction: -3.7 becomes -3, where rounding down would give -4. The row
        // also shows that a negative port is read and not refused.
        QTest::newRow("negative cut toward zero") << QByteArray(R"(,"port":-3.7)") << -3;
    }
    void printerPorts()
    {
        QFETCH(QByteArray, port);
        QFETCH(int, expected);
        const PrinterInfo printer = read<PrinterInfo>(R"({"id":"p","name":"Küche","ipAddress":"10.0.0.5")" + port + "}");
        QCOMPARE(printer.port, expected);
        QCOMPARE(printer.model, QStringLiteral("tm-m30"));
        QVERIFY(test::roundTrips(printer));
    }

    void brokenPrintersFail_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("failure");
        QTest::newRow("port a text") << QByteArray(R"({"id":"p","name":"n","ipAddress":"a","port":"9100"})") << "PrinterInfo.port";
        // 1e20 is a valid JSON number but does not fit an int, so it has to fail, unlike 9100.9,
        // which is cut.
        QTest::newRow("port far too big") << QByteArray(R"({"id":"p","name":"n","ipAddress":"a","port":1e20})")
                                          << "PrinterInfo.port";
        QTest::newRow("no address") << QByteArray(R"({"id":"p","name":"n"})") << "PrinterInfo.ipAddress";
        QTest::newRow("model a number") << QByteArray(R"({"id":"p","name":"n","ipAddress":"a","model":3})")
                                        << "PrinterInfo.model";
    }
    void brokenPrintersFail()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, failure);
        QCOMPARE(failureOf<PrinterInfo>(text), failure);
    }

    void readsAndWritesSettings()
    {
        const POSSettings s = read<POSSettings>(kSettings);
        QCOMPARE(s.kitchenPrinter->model, QStringLiteral("tm-m20ii"));
        QCOMPARE(s.kitchenPrinter->port, 9101);
        QCOMPARE(s.barPrinter->port, 9100);
        QVERIFY(s.erpEnabled);
        const json::Object o = s.toJson();
        // The lists are compared in order, so this fixes the order of the written keys as well as
        // their names.
        QCOMPARE(keysOf(o), words("id branchId monitorEnabled orderOutputMode kitchenPrinter barPrinter erpEnabled"));
        QCOMPARE(keysOf(o["barPrinter"]), words("id name ipAddress model port"));
        // Defaults are written out as real values: the text read had no model or port, the text
        // written has both.
        QCOMPARE(json::dump(o["barPrinter"]),
                 QByteArray(R"({"id":"b","name":"Bar","ipAddress":"192.168.1.51","model":"tm-m30","port":9100})"));
        QVERIFY(test::roundTrips(s));

        // An absent id is accepted and written as null. erpEnabled differs from the other absent
        // fields: it becomes false, not null.
        const POSSettings bare = read<POSSettings>(R"({"branchId":"/branch/wien","monitorEnabled":true})");
        QVERIFY(!bare.erpEnabled);
        QCOMPARE(json::dump(bare.toJson()),
                 QByteArray(R"({"id":null,"branchId":"/branch/wien","monitorEnabled":true,"orderOutputMode":null,)"
                            R"("kitchenPrinter":null,"barPrinter":null,"erpEnabled":false})"));
        QVERIFY(test::roundTrips(bare));
    }

    void brokenSettingsFail_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("failure");
        QTest::newRow("no monitorEnabled") << QByteArray(R"({"branchId":"b"})") << "POSSettings.monitorEnabled";
        QTest::newRow("monitorEnabled null") << QByteArray(R"({"branchId":"b","monitorEnabled":null})")
                                             << "POSSettings.monitorEnabled";
        QTest::newRow("no branchId") << QByteArray(R"({"monitorEnabled":true})") << "POSSettings.branchId";
        QTest::newRow("printer a text") << QByteArray(R"({"branchId":"b","monitorEnabled":true,"kitchenPrinter":"10.0.0.1"})")
                                        << "POSSettings.kitchenPrinter";
        // A fault inside a nested printer is reported under the inner type, whereas a printer of
        // the wrong kind, as in the row before, is reported under the settings field.
        QTest::newRow("printer without name")
            << QByteArray(R"({"branchId":"b","monitorEnabled":true,"barPrinter":{"id":"p","ipAddress":"a"}})")
            << "PrinterInfo.name";
        // A number does not stand in for a bool, not even 1 for true.
        QTest::newRow("erpEnabled a number") << QByteArray(R"({"branchId":"b","monitorEnabled":true,"erpEnabled":1})")
                                             << "POSSettings.erpEnabled";
    }
    void brokenSettingsFail()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, failure);
        QCOMPARE(failureOf<POSSettings>(text), failure);
    }

    void outputModeRule_data()
    {
        QTest::addColumn<QVariant>("mode");  // invalid: unset
        QTest::addColumn<bool>("monitorEnabled");
        QTest::addColumn<QString>("resolved");
        QTest::addColumn<bool>("usesMonitor");
        QTest::addColumn<bool>("printsTickets");
        // Without a mode monitorEnabled decides; a text of blanks counts as no mode. In the rows
        // with a real text the mode wins over the flag.
        QTest::newRow("unset, monitor on") << QVariant() << true << "monitor-only" << true << false;
        QTest::newRow("unset, monitor off") << QVariant() << false << "printer-only" << false << true;
        QTest::newRow("blank, monitor on") << QVariant(QStringLiteral("  ")) << true << "monitor-only" << true << false;
        QTest::newRow("monitor") << QVariant(QStringLiteral("monitor")) << false << "monitor" << true << false;
        // Blanks around the text and capitals do not matter, and the resolved mode comes back
        // trimmed and in lower case.
        QTest::newRow("Monitor-Only with blanks") << QVariant(QStringLiteral(" Monitor-Only ")) << false << "monitor-only"
                                                  << true << false;
        QTest::newRow("both") << QVariant(QStringLiteral("BOTH")) << false << "both" << true << true;
        QTest::newRow("printer-only, monitor on") << QVariant(QStringLiteral("printer-only")) << true << "printer-only"
                                                  << false << true;
        // A mode the rule does not know is passed on as it is and prints tickets, even with the
        // monitor on, so such orders still come out on paper.
        QTest::newRow("unknown text") << QVariant(QStringLiteral("kitchen display")) << true << "kitchen display" << false
                                      << true;
    }
    void outputModeRule()
    {
        QFETCH(QVariant, mode);
        QFETCH(bool, monitorEnabled);
        QFETCH(QString, resolved);
        QFETCH(bool, usesMonitor);
        QFETCH(bool, printsTickets);
        // An invalid QVariant becomes an empty optional. A blank text stays a set value, so the
        // rule itself has to treat it as unset.
        const POSSettings s{
            .branchId = QStringLiteral("b"),
            .monitorEnabled = monitorEnabled,
            .orderOutputMode = mode.isValid() ? std::optional<QString>(mode.toString()) : std::nullopt,
        };
        QCOMPARE(s.resolvedOutputMode(), resolved);
        QCOMPARE(s.usesMonitor(), usesMonitor);
        QCOMPARE(s.printsTickets(), printsTickets);
        // Monitor-only is the exact opposite of printing: "both" uses the monitor but is not
        // monitor-only.
        QCOMPARE(s.isMonitorOnly(), !printsTickets);
    }

    void companySettings()
    {
        const CompanySettings full = read<CompanySettings>(kCompany);
        QCOMPARE(full.companyName, std::optional<QString>(QStringLiteral("Gasthaus Ölz")));
        QVERIFY(!full.heroImageUrl);
        // The unknown key "extra" is accepted on reading and is gone on writing.
        QCOMPARE(keysOf(full.toJson()),
                 words("id companyName logoUrl website receiptFooterText posAdminPin heroImageUrl"));
        QVERIFY(test::roundTrips(full));
        const CompanySettings bare = read<CompanySettings>(R"({"id":"c"})");
        QCOMPARE(json::dump(bare.toJson()),
                 QByteArray(R"({"id":"c","companyName":null,"logoUrl":null,"website":null,"receiptFooterText":null,)"
                            R"("posAdminPin":null,"heroImageUrl":null})"));
        // id is required, while the bare record above shows that the other fields may be absent. A
        // PIN given as a number is refused and not turned into text, which would lose leading
        // zeros.
        QCOMPARE(failureOf<CompanySettings>(R"({"companyName":"x"})"), QStringLiteral("CompanySettings.id"));
        QCOMPARE(failureOf<CompanySettings>(R"({"id":"c","posAdminPin":1234})"), QStringLiteral("CompanySettings.posAdminPin"));
    }
};

VPOS_TEST_MAIN(SettingsRecordsTest)
#include "test_settings_records.moc"
