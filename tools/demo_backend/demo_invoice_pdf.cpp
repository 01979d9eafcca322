// The A4 invoice as a PDF, for invoices made by the demo's checkout: one
// page of plain text in Helvetica, written by hand (no drawing library), so
// that the till's A4 print has a real document to show.
#include "demo_state.h"

#include <QString>

#include <cstdio>
#include <string>
#include <vector>

namespace vpos::demo {

namespace {

// A text in the PDF's WinAnsi encoding, as a literal string: Latin-1 as it
// is, the euro sign 0x80, anything else "?"; ( ) and \ escaped.
std::string pdfText(const QString& text)
{
    std::string out = "(";
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        char byte = '?';
        // The euro sign needs its own case because its code point lies far above 0xFF. Code points
        // 0x7F to 0x9F are left out of the next range, since WinAnsi gives those bytes other
        // meanings than Latin-1 does.
        if (u == 0x20AC)
            byte = char(0x80);
        else if (u >= 0x20 && u <= 0xFF && (u < 0x7F || u >= 0xA0))
            byte = char(u);
        // Unescaped, a bracket or backslash in a name could end or alter the PDF string: "Wein
        // (rot)" is written as (Wein \(rot\)).
        if (byte == '(' || byte == ')' || byte == '\\')
            out.push_back('\\');
        out.push_back(byte);
    }
    out.push_back(')');
    return out;
}

// Formats with two decimals and a decimal comma: 12.5 becomes "12,50 €". The result is UTF-8 and
// has to pass through q() and then pdfText() before it fits the page's encoding.
std::string euro(double amount)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", amount);
    std::string text = buffer;
    for (char& c : text)
        if (c == '.')
            c = ',';
    return text + " \xE2\x82\xAC";   // UTF-8 euro sign; pdfText makes it 0x80
}

QString q(const std::string& utf8) { return QString::fromStdString(utf8); }
// Anything but a string, null included, becomes an empty text, so an optional invoice field that
// is null leaves a gap on the page and does not throw.
QString q(const Json& value) { return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString(); }

// One text on the page: font size and start of the baseline in points, measured from the bottom
// left corner as PDF does, so a smaller y is further down.
struct Line {
    double size;
    double x;
    double y;
    QString text;
};

// Builds the file in one pass: first the page's content stream, then the objects with their byte
// offsets noted, then the cross-reference table made from those offsets. Anything inserted before
// an object has to go in before its offset is taken, or readers will look in the wrong place.
QByteArray pdfDocument(const std::vector<Line>& lines)
{
    std::string content;
    for (const Line& line : lines) {
        char position[96];
        // Tm sets an absolute position, so each text stands on its own and the order of the lines
        // does not affect the layout.
        std::snprintf(position, sizeof position, "BT /F1 %.1f Tf 1 0 0 1 %.2f %.2f Tm ", line.size, line.x, line.y);
        content += position + pdfText(line.text) + " Tj ET\n";
    }
    // An object's number is its index plus one, and the references inside the texts ("2 0 R", "5 0
    // R") are written out by hand. Reordering or inserting objects means changing those as well.
    // The stream's length counts bytes of the finished content, so the content must be complete by
    // now.
    const std::vector<std::string> objects{
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595.28 841.89] /Resources << /Font << /F1 4 0 R >> >> "
        "/Contents 5 0 R >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream",
    };
    // The comment with bytes above 0x7F is the customary sign to other programs that the file is
    // binary and must not be converted as text.
    std::string pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    // The table also counts entry 0, the head of the free list, so five objects give a size of 6
    // here and in the trailer.
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const std::size_t offset : offsets) {
        char entry[24];
        // A cross-reference entry must be exactly 20 bytes long, which is why a space stands
        // before the line break: 10 digits, space, 5 digits, space, "n", space, newline.
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        pdf += entry;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return QByteArray(pdf.data(), qsizetype(pdf.size()));
}

}  // namespace

// The invoice's page: company, invoice number, date, lines and totals.
QByteArray invoicePdf(const Json& invoice, const Json& companySettings)
{
    constexpr double left = 56.69;   // 2 cm
    constexpr double right = 538.59;
    std::vector<Line> lines;
    // A cursor that moves down the page: y is lowered before each new row, and texts pushed with
    // the same y share a row.
    double y = 785;
    lines.push_back({18, left, y, q(companySettings.value("companyName", std::string("Vaskorine Demo")))});
    y -= 40;
    // The fallback is a Json value, not a std::string, so that a field holding null comes back as
    // null for q() to blank out, where a string fallback would throw.
    lines.push_back({14, left, y, QStringLiteral("Rechnung ") + q(invoice.value("invoicePrefix", Json(""))) +
                                      q(invoice.value("invoiceNumber", Json("")))});
    y -= 18;
    // The first ten characters of an ISO time are its date: "2026-03-12T18:30:00Z" prints as
    // "2026-03-12".
    lines.push_back({10, left, y, QStringLiteral("Datum: ") + q(invoice.value("createdAt", Json(""))).left(10)});
    y -= 14;
    lines.push_back({10, left, y, QStringLiteral("Tisch: ") + q(invoice.value("seatName", Json(""))) +
                                      QStringLiteral("   Bedienung: ") + q(invoice.value("staffName", Json("")))});
    y -= 30;
    lines.push_back({10, left, y, QStringLiteral("Menge  Artikel")});
    lines.push_back({10, right - 60, y, QStringLiteral("Betrag")});
    y -= 16;
    for (const Json& item : invoice.value("items", Json::array())) {
        const int quantity = item.value("quantity", 0);
        lines.push_back({10, left, y, QString::number(quantity) + QStringLiteral(" x    ") + q(item.value("productName", Json("")))});
        lines.push_back({10, right - 60, y, q(euro(item.value("total", 0.0)))});
        // The first item stands at 667 and each takes 14 points, so the fortieth brings y to 107
        // and ends the list. The totals below are read from the invoice, not added up here, and
        // therefore still include items that were cut.
        y -= 14;
        if (y < 120)
            break;   // one page: a long order is cut here
    }
    y -= 16;
    lines.push_back({10, left, y, QStringLiteral("Netto")});
    lines.push_back({10, right - 60, y, q(euro(invoice.value("subtotal", 0.0)))});
    y -= 14;
    lines.push_back({10, left, y, QStringLiteral("MwSt.")});
    lines.push_back({10, right - 60, y, q(euro(invoice.value("tax", 0.0)))});
    y -= 18;
    lines.push_back({12, left, y, QStringLiteral("Gesamt")});
    lines.push_back({12, right - 60, y, q(euro(invoice.value("total", 0.0)))});
    y -= 30;
    lines.push_back({10, left, y, QStringLiteral("Bezahlt: ") + q(invoice.value("paymentMethod", Json("")))});
    lines.push_back({8, left, 60, QStringLiteral("Demo-Rechnung von Vaskorine POS - keine gültige Rechnung.")});
    return pdfDocument(lines);
}

void DemoBackend::State::installInvoicePdf()
{
    route("GET", QStringLiteral("/api/invoice/:number/pdf"), [this](const Request& r) {
        const std::string number = r.params.value(QStringLiteral("number")).toStdString();
        for (const Json& invoice : data.invoices) {
            const std::string plain = invoice.value("invoiceNumber", std::string());
            // Accepts the number with or without its prefix: prefix "R-" and number "17" are found
            // as "17" and as "R-17". The first match in stored order wins.
            if (number == plain || number == invoice.value("invoicePrefix", std::string()) + plain) {
                Response answer;
                answer.body = invoicePdf(invoice, data.companySettings);
                answer.contentType = "application/pdf";
                return answer;
            }
        }
        return Response::error(404, QStringLiteral("Rechnung nicht gefunden"));
    });
}

}  // namespace vpos::demo
