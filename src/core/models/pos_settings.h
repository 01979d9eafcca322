#pragma once
// The till settings of one branch: where orders go (kitchen monitor and/or printed
// tickets), the back end's kitchen and bar printers and the warehouse switch.

#include "core/json/json.h"

#include <QString>

#include <optional>

namespace vpos {

// A network printer named by the back end.
struct PrinterInfo {
    QString id;
    QString name;
    QString ipAddress;
    QString model = QStringLiteral("tm-m30");
    int port = 9100;  // any number is accepted and cut toward zero

    static PrinterInfo fromJson(const json::Value& value);
    json::Object toJson() const;  // every key
    bool operator==(const PrinterInfo&) const = default;
};

struct POSSettings {
    std::optional<QString> id;
    QString branchId;
    bool monitorEnabled = false;
    std::optional<QString> orderOutputMode;  // "monitor", "monitor-only", "both", "printer-only"
    std::optional<PrinterInfo> kitchenPrinter;
    std::optional<PrinterInfo> barPrinter;
    bool erpEnabled = false;  // warehouse functions of order entry and direct sale

    static POSSettings fromJson(const json::Value& value);
    json::Object toJson() const;  // every key, null for unset ones

    // The output mode in force: orderOutputMode trimmed and in lower case; when unset or
    // empty, "monitor-only" with the monitor enabled and "printer-only" without. Any
    // other text is returned as it is and counts as "printer-only" below.
    QString resolvedOutputMode() const;

    // "monitor" or "monitor-only": no tickets are printed.
    static bool outputModeIsMonitorOnly(const QString& mode);
    // "monitor", "monitor-only" or "both": the kitchen monitor is used.
    static bool outputModeUsesMonitor(const QString& mode);

    bool isMonitorOnly() const { return outputModeIsMonitorOnly(resolvedOutputMode()); }
    bool usesMonitor() const { return outputModeUsesMonitor(resolvedOutputMode()); }
    bool printsTickets() const { return !isMonitorOnly(); }

    bool operator==(const POSSettings&) const = default;
};

}  // namespace vpos
