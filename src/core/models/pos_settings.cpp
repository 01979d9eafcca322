/*
 * Converts a branch's till settings and its printers between JSON and plain values, and works out
 * the output mode from them. The settings read each printer as a nested optional record through
 * PrinterInfo. The mode is not stored: resolvedOutputMode() derives it on each call from
 * orderOutputMode and monitorEnabled, and the two static tests classify the text it returns.
 */
#include "core/models/pos_settings.h"

#include "core/json/json_writer.h"

#include <cmath>
#include <limits>

namespace vpos {

PrinterInfo PrinterInfo::fromJson(const json::Value& value)
{
    const json::RecordReader r(value, "PrinterInfo");
    PrinterInfo printer{
        .id = r.requiredString("id"),
        .name = r.requiredString("name"),
        .ipAddress = r.requiredString("ipAddress"),
        .model = r.string("model", QStringLiteral("tm-m30")),
    };
    // Without a number here the member default 9100 stays, since the initializer above does not
    // name port.
    if (const auto port = r.optionalNumber("port")) {
        const double whole = std::trunc(*port);
        // Tested before the cast, because converting a double outside the int range is undefined
        // behaviour in C++.
        if (whole < double(std::numeric_limits<int>::min()) || whole > double(std::numeric_limits<int>::max()))
            r.fail("port", QStringLiteral("Zahl außerhalb des Bereichs"));
        printer.port = int(whole);
    }
    return printer;
}

json::Object PrinterInfo::toJson() const
{
    json::Object o = json::object();
    o["id"] = id;
    o["name"] = name;
    o["ipAddress"] = ipAddress;
    o["model"] = model;
    o["port"] = port;
    return o;
}

POSSettings POSSettings::fromJson(const json::Value& value)
{
    const json::RecordReader r(value, "POSSettings");
    return {
        .id = r.optionalString("id"),
        .branchId = r.requiredString("branchId"),
        .monitorEnabled = r.requiredBool("monitorEnabled"),
        .orderOutputMode = r.optionalString("orderOutputMode"),
        .kitchenPrinter = r.optionalRecord<PrinterInfo>("kitchenPrinter"),
        .barPrinter = r.optionalRecord<PrinterInfo>("barPrinter"),
        .erpEnabled = r.boolean("erpEnabled", false),
    };
}

json::Object POSSettings::toJson() const
{
    json::Object o = json::object();
    json::putOrNull(o, "id", id);
    o["branchId"] = branchId;
    o["monitorEnabled"] = monitorEnabled;
    json::putOrNull(o, "orderOutputMode", orderOutputMode);
    // The explicit json::Object(nullptr) gives both branches of the conditional one type and keeps
    // the key present as null.
    o["kitchenPrinter"] = kitchenPrinter ? kitchenPrinter->toJson() : json::Object(nullptr);
    o["barPrinter"] = barPrinter ? barPrinter->toJson() : json::Object(nullptr);
    o["erpEnabled"] = erpEnabled;
    return o;
}

QString POSSettings::resolvedOutputMode() const
{
    // Unset and blank text end up the same: "  " trims to nothing and falls through to
    // monitorEnabled, while " Both " becomes "both".
    const QString mode = orderOutputMode.value_or(QString()).trimmed().toLower();
    if (mode.isEmpty())
        return monitorEnabled ? QStringLiteral("monitor-only") : QStringLiteral("printer-only");
    return mode;
}

bool POSSettings::outputModeIsMonitorOnly(const QString& mode)
{
    // The comparison is exact, so callers pass text already normalised by resolvedOutputMode().
    return mode == QStringLiteral("monitor") || mode == QStringLiteral("monitor-only");
}

bool POSSettings::outputModeUsesMonitor(const QString& mode)
{
    // Builds on the test above, so each monitor-only mode also uses the monitor; "both" passes
    // here but not there, which leaves tickets on.
    return outputModeIsMonitorOnly(mode) || mode == QStringLiteral("both");
}

}  // namespace vpos
