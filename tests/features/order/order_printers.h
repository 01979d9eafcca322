#pragma once
// Kitchen and bar printers of the order tests: fake network printers on
// loopback as the back end's till settings name them, and their tickets
// read back with the ESC/POS decoder.
#include "escpos_decoder.h"
#include "fake_printer.h"
#include "fake_backend.h"

#include <QRegularExpression>
#include <QStringList>

namespace vpos::test {

// A printer record of the till settings for this fake printer.
inline backend::Json printerAt(const FakeNetworkPrinter& printer, const char* name)
{
    return backend::Json{{"id", std::string("/printer/") + name}, {"name", name}, {"ipAddress", printer.address().toStdString()},
                         {"port", printer.port()}, {"model", "tm-m30"}};
}

// The decoded ticket lines that name products ("3x Schnitzel").
inline QStringList productLines(const QByteArray& job)
{
    QStringList lines;
    for (const QString& text : decodeEscPos(job).texts())
        if (QRegularExpression(QStringLiteral("^\\d+x ")).match(text).hasMatch())
            lines << text.trimmed();
    return lines;
}

// The ticket has a line reading exactly `text`.
inline bool hasLine(const QByteArray& job, const QString& text) { return decodeEscPos(job).texts().contains(text); }

// The kitchen's and the bar's printer of branch "wien", and one that
// refuses every connection.
struct StationPrinters {
    FakeNetworkPrinter kitchen{FakeNetworkPrinter::Mode::accept, QStringLiteral("127.0.0.1")};
    FakeNetworkPrinter bar{FakeNetworkPrinter::Mode::accept, QStringLiteral("127.0.0.2")};
    FakeNetworkPrinter refusing{FakeNetworkPrinter::Mode::refuse, QStringLiteral("127.0.0.3")};

    // The branch's till settings: tickets printed on these printers, the
    // bar's on the refusing one unless `barWorks`.
    backend::Json settings(bool barWorks = true) const
    {
        return backend::Json{{"id", "/pos-settings/wien"},
                             {"branchId", "/branch/wien"},
                             {"monitorEnabled", false},
                             {"orderOutputMode", "printer-only"},
                             {"kitchenPrinter", printerAt(kitchen, "kueche")},
                             {"barPrinter", printerAt(barWorks ? bar : refusing, "theke")}};
    }
};

}  // namespace vpos::test
