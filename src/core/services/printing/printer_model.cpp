/*
 * Translates printer models and connection types to fixed texts and derives the column widths of a
 * model. printerModelText and printerModelFromText are inverses for the models named here, so a
 * new model needs an entry in both, or its text reads back as tmM30.
 */
#include "core/services/printing/printer_model.h"

#include <algorithm>

namespace vpos {

QString printerModelText(PrinterModel model)
{
    // There is no default branch, so a compiler can warn about a model left out. tmM30 shares the
    // final return with values outside the enumeration.
    switch (model) {
    case PrinterModel::tmM20II:
        return QStringLiteral("tm-m20ii");
    case PrinterModel::tmT88VII:
        return QStringLiteral("tm-t88vii");
    case PrinterModel::genericEscpos:
        return QStringLiteral("generic-escpos");
    case PrinterModel::tmM30:
        break;
    }
    return QStringLiteral("tm-m30");
}

PrinterModel printerModelFromText(const QString& text)
{
    // The comparison is exact and case-sensitive: "TM-M20II" falls through to tmM30, as does an
    // empty text.
    if (text == QLatin1String("tm-m20ii"))
        return PrinterModel::tmM20II;
    if (text == QLatin1String("tm-t88vii"))
        return PrinterModel::tmT88VII;
    if (text == QLatin1String("generic-escpos"))
        return PrinterModel::genericEscpos;
    return PrinterModel::tmM30;
}

QString printerModelLogName(PrinterModel model)
{
    switch (model) {
    case PrinterModel::tmM20II:
        return QStringLiteral("PrinterModel.tmM20II");
    case PrinterModel::tmT88VII:
        return QStringLiteral("PrinterModel.tmT88VII");
    case PrinterModel::genericEscpos:
        return QStringLiteral("PrinterModel.genericEscpos");
    case PrinterModel::tmM30:
        break;
    }
    return QStringLiteral("PrinterModel.tmM30");
}

QString printerConnectionTypeLogName(PrinterConnectionType type)
{
    switch (type) {
    case PrinterConnectionType::bluetooth:
        return QStringLiteral("PrinterConnectionType.bluetooth");
    case PrinterConnectionType::usb:
        return QStringLiteral("PrinterConnectionType.usb");
    case PrinterConnectionType::sunmi:
        return QStringLiteral("PrinterConnectionType.sunmi");
    case PrinterConnectionType::network:
        break;
    }
    return QStringLiteral("PrinterConnectionType.network");
}

PrinterProfile PrinterProfile::fromModel(PrinterModel model)
{
    if (model == PrinterModel::tmM30)
        return {48, 8};
    return {42, 7};
}

int PrinterProfile::nameWidth() const
{
    // 48 characters with prices 8 wide give 26, and 42 with 7 give 22. The floor of 8 takes hold
    // on narrower lines, where name and prices together may no longer fit.
    return std::max(8, charsPerLine - 2 * priceWidth - 6);
}

int PrinterProfile::charsAt() const
{
    // Half the line less one: 48 gives 23 and 42 gives 20. A half of 1 is kept, as subtracting
    // would leave no characters.
    const int half = charsPerLine / 2;
    return half > 1 ? half - 1 : half;
}

}  // namespace vpos
