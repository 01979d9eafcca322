/*
 * Prints each slip as left-aligned lines closed by a rule and a cut, so the slips of one job come
 * out as separate pieces of paper.
 */
#include "core/services/printing/layouts.h"

namespace vpos::layout {

using namespace escpos;

QByteArray buildCardSlips(const QList<QStringList>& slips, const PrinterProfile& profile)
{
    Builder out;
    out.initialize();
    out.selectCodePage858();
    for (const QStringList& slip : slips) {
        for (const QString& line : slip)
            out.text(line, style::left);
        out.rule(profile);
        out.cut();
    }
    return out.take();
}

}  // namespace vpos::layout
