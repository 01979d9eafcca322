#pragma once
// Receipt-printer models, how the till's own printer is attached, and the
// line geometry every layout is laid out on.
#include <QString>

namespace vpos {

// Order matters: it is the order of the settings screen's choices.
enum class PrinterModel { tmM30, tmM20II, tmT88VII, genericEscpos };

// "tm-m30", "tm-m20ii", "tm-t88vii", "generic-escpos": the form the
// preferences and the back end's printer records carry.
QString printerModelText(PrinterModel model);
// Exact lower-case texts name the last three models; anything else (no text
// included) is the TM-M30.
PrinterModel printerModelFromText(const QString& text);
// "PrinterModel.tmM30", for log lines.
QString printerModelLogName(PrinterModel model);

enum class PrinterConnectionType { network, bluetooth, usb, sunmi };
// "PrinterConnectionType.network", for log lines.
QString printerConnectionTypeLogName(PrinterConnectionType type);

// The constant line geometry of a model: 48 columns (TM-M30) or 42.
struct PrinterProfile {
    int charsPerLine = 48;
    int priceWidth = 8;

    static PrinterProfile fromModel(PrinterModel model);

    // Article column of the customer receipt.
    int nameWidth() const;
    // Label column of the closing report.
    int totalsLabelWidth() const { return charsPerLine - priceWidth - 2; }
    // Double-width characters a line takes with one column to spare.
    int charsAt() const;

    friend bool operator==(const PrinterProfile&, const PrinterProfile&) = default;
};

}  // namespace vpos
