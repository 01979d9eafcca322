// Supplier invoices and their recognition: the till uploads the photographed
// pages of an invoice, the demo stores them and "recognises" them over a few
// seconds. Each fetch computes the status from the time since the scan
// started: "uploaded", then "scanning", then "extracted" with the lines read,
// then "awaiting-confirmation" with the account and warehouse suggestions.
// A page that is no image ends the recognition as "rejected" with the page
// named. A rescan starts the timeline again on the stored pages.
//
// The recognised content comes from two seeded supplier invoices, used in
// turn; net totals and taxes are summed in whole cents.
#include "demo_state.h"
#include "form_data.h"

#include <array>
#include <cmath>
#include <map>

namespace vpos::demo {

namespace {

// The timeline of one recognition, from the start of its scan.
constexpr qint64 kScanningFromMs = 1500;
// Each limit belongs to the later phase: at 3499 ms the invoice is still scanning, at 3500 ms it
// is extracted. The three limits must stay in ascending order, because invoiceAt tests them one
// after the other.
constexpr qint64 kExtractedFromMs = 3500;
constexpr qint64 kSettledFromMs = 5000;

// A price change that is not sent.
constexpr double kNone = 1e9;

// One line of a seeded invoice. The tax rate is a fraction, and quantity and price may be
// fractional or negative, as for returned empties. The unit may also be nullptr and is then sent
// as null.
struct SeedLine {
    const char* description;
    double quantity;
    const char* unit;
    double unitPriceNet;
    double taxRate;
    const char* articleNumber;
    const char* warehouseId;   // nullptr: no match
    double confidence;         // < 0: none sent
    const char* reason;        // nullptr: none sent
    double priceDeltaPct;      // kNone: none sent
};

// A supplier invoice as the recognition will report it. The dates are passed on exactly as written
// here, and the two seeds use different date formats. The array size fixes five lines: a seed with
// fewer would leave zeroed entries with null descriptions.
struct SeedInvoice {
    const char* supplier;
    const char* supplierId;
    const char* invoiceNumber;
    const char* invoiceDate;
    const char* dueDate;
    const char* accountCode;
    const char* accountLabel;
    double accountConfidence;
    double scanConfidence;
    std::array<SeedLine, 5> lines;
};

// seedOf picks an entry by the invoice's running number modulo the size of this array, so
// reordering the seeds changes which content a given invoice shows.
const std::array<SeedInvoice, 2> kSeeds{{
    {"Großmarkt Donautal GmbH", "/supplier/donautal", "GD-2026-04812", "2026-03-12", "2026-03-26", "5300",
     "Wareneinsatz Küche", 0.91, 0.873,
     {{{"Tomaten rund, Klasse I", 5, "kg", 2.4, 0.1, "10442", "/warehouse/tomaten", 0.93, "Artikelname stimmt überein", 12.4},
       {"Mozzarella 125 g", 24, "Stk", 0.89, 0.1, "20117", "/warehouse/mozzarella", 0.88, "Lieferanten-Artikelnummer", -3.2},
       {"Olivenöl extra vergine 5 l", 2, "Kan", 38.5, 0.1, "30021", "/warehouse/olivenoel", -1, nullptr, kNone},
       {"Spülmittel Maschine 10 l", 1, "Kan", 45.9, 0.2, "88410", nullptr, -1, nullptr, kNone},
       {"Mineralwasser prickelnd 0,33 l", 3, "Kiste", 14.2, 0.2, "51003", "/warehouse/mineral", 0.97, nullptr, 0.4}}}},
    {"Weinkellerei Hofbauer", "/supplier/hofbauer", "WH-1187", "12.03.2026", "", "5400", "Wareneinsatz Getränke", 0.84,
     0.912,
     {{{"Grüner Veltliner Federspiel 0,75 l", 12, "Fl", 6.9, 0.2, "GV-12", "/warehouse/veltliner", 0.95, "Artikelname stimmt überein", 4.5},
       {"Blauer Zweigelt 0,75 l", 6, "Fl", 7.4, 0.2, "BZ-06", "/warehouse/zweigelt", 0.9, nullptr, 0.0},
       {"Traubensaft rot 1 l", 6, "Fl", 2.95, 0.1, "TS-01", nullptr, -1, nullptr, kNone},
       {"Sekt brut 0,75 l", 2.5, "Kart", 41.0, 0.2, "SB-75", "/warehouse/sekt", 0.71, "Ähnlicher Name", -8.0},
       {"Leergut-Rücknahme", 1, nullptr, -9.6, 0.2, "LG", nullptr, -1, nullptr, kNone}}}},
}};

// The kind of image a page's bytes are, or none.
bool isImage(const QByteArray& bytes)
{
    // Compares the leading bytes with well-known file signatures; file name and declared type play
    // no part. mid() returns less or nothing on short data, so a tiny or empty upload simply fails
    // to match. The TIFF marks contain a zero byte, which would end a C string early, hence their
    // explicit length.
    return bytes.startsWith("\x89PNG\r\n\x1a\n") || bytes.startsWith("\xff\xd8\xff") ||
           (bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP") || bytes.mid(4, 4) == "ftyp" ||
           bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a") || bytes.startsWith("BM") ||
           bytes.startsWith(QByteArray("II*\0", 4)) || bytes.startsWith(QByteArray("MM\0*", 4));
}

// The recognised content of a seed: lines, tax lines and totals; the
// suggestions only once the recognition has settled.
void fillRecognised(Json& invoice, const SeedInvoice& seed, bool withSuggestions, int scans)
{
    // Writes into the copy made by invoiceAt, on top of the fields stored at upload. Fields that
    // depend on the suggestions are sent as null before the recognition settles, so the keys exist
    // in both phases.
    invoice["supplier"] = seed.supplier;
    invoice["supplierMatchedId"] = withSuggestions ? Json(seed.supplierId) : Json(nullptr);
    invoice["invoiceNumber"] = seed.invoiceNumber;
    invoice["invoiceDate"] = seed.invoiceDate;
    invoice["dueDate"] = *seed.dueDate ? Json(seed.dueDate) : Json(nullptr);

    Json positions = Json::array();
    // Whole per mille serve as key because equal rates must meet in one entry, which rounding
    // makes certain where doubles might differ: 0.1 becomes 100, 0.2 becomes 200. The map's order
    // also sorts the tax lines by ascending rate.
    std::map<qint64, qint64> netByRate;   // rate in per mille -> net cents
    qint64 netCents = 0;
    int n = 1;
    for (const SeedLine& line : seed.lines) {
        // Each line is rounded to cents before it is added, so the printed line totals add up
        // exactly to the net total: 24 x 0.89 gives 2136 cents.
        const qint64 lineCents = cents(line.quantity * line.unitPriceNet);
        netCents += lineCents;
        netByRate[std::llround(line.taxRate * 1000)] += lineCents;
        Json position{{"n", n++},
                      {"description", line.description},
                      {"quantity", line.quantity},
                      {"unit", line.unit ? Json(line.unit) : Json(nullptr)},
                      {"unitPriceNet", line.unitPriceNet},
                      {"lineTotalNet", euros(lineCents)},
                      {"taxRate", line.taxRate},
                      {"articleNumberOnInvoice", line.articleNumber}};
        // A line without a warehouse match gets none of the four suggestion keys. For a matched
        // line, confidence, reason and price change are left out one by one when the seed has
        // none, not sent as null.
        if (withSuggestions && line.warehouseId) {
            position["suggestedWarehouseId"] = line.warehouseId;
            if (line.confidence >= 0)
                position["suggestionConfidence"] = line.confidence;
            if (line.reason)
                position["suggestionReason"] = line.reason;
            if (line.priceDeltaPct != kNone)
                position["priceDeltaPct"] = line.priceDeltaPct;
        }
        positions.push_back(std::move(position));
    }
    Json taxLines = Json::array();
    qint64 taxCents = 0;
    for (const auto& [perMille, net] : netByRate) {
        // Tax is worked out once per rate on the summed net, not per line. In the first seed the
        // 10 % lines come to 11036 cents, giving 1103.6 and so 1104; the 20 % lines come to 8850,
        // giving 1770. With 19886 net the gross is 22760 cents, or 227.60.
        const qint64 tax = std::llround(double(net) * double(perMille) / 1000.0);
        taxCents += tax;
        taxLines.push_back(Json{{"rate", double(perMille) / 1000.0}, {"net", euros(net)}, {"tax", euros(tax)}});
    }
    invoice["positions"] = std::move(positions);
    invoice["taxLines"] = std::move(taxLines);
    invoice["totalNet"] = euros(netCents);
    invoice["totalGross"] = euros(netCents + taxCents);
    invoice["rawScanConfidence"] = seed.scanConfidence;
    invoice["scanModel"] = "ravik-vision-2";
    // Rises by 400 ms with each rescan, so a repeated scan can be told from the one before.
    invoice["scanDurationMs"] = 2300 + 400 * scans;
    invoice["suggestedAccount"] = withSuggestions ? Json{{"code", seed.accountCode},
                                                         {"label", seed.accountLabel},
                                                         {"confidence", seed.accountConfidence}}
                                                  : Json(nullptr);
    invoice["createNewExpenseSuggested"] = withSuggestions ? Json(true) : Json(nullptr);
}

// The invoice as it stands `elapsedMs` after its scan started.
Json invoiceAt(const SupplierInvoice& stored, qint64 elapsedMs, const SeedInvoice& seed)
{
    // Works on a copy: the stored invoice keeps its upload state, and everything recognised is
    // derived anew on each fetch. No timer is needed, and a rescan has no old results to clear.
    Json invoice = stored.invoice;
    if (elapsedMs < kScanningFromMs) {
        invoice["status"] = "uploaded";
    } else if (elapsedMs < kExtractedFromMs) {
        invoice["status"] = "scanning";
    } else if (!stored.notAnImage.isEmpty()) {
        invoice["status"] = "rejected";
        invoice["rejectedReason"] = s(stored.notAnImage + QStringLiteral(" ist kein Bild"));
        invoice["scanModel"] = "ravik-vision-2";
    } else if (elapsedMs < kSettledFromMs) {
        invoice["status"] = "extracted";
        fillRecognised(invoice, seed, false, stored.scans);
    } else {
        invoice["status"] = "awaiting-confirmation";
        fillRecognised(invoice, seed, true, stored.scans);
    }
    return invoice;
}

}  // namespace

void DemoBackend::State::installInvoiceRecognition()
{
    // The path carries only the last part of the id, so "/invoice/" is put in front before
    // comparing. The result refers to the stored entry itself, which lets the rescan change it in
    // place; an unknown id throws and ends the request with 404.
    auto find = [this](const Request& r) -> SupplierInvoice& {
        const QString key = r.params.value(QStringLiteral("invoice"));
        for (SupplierInvoice& stored : supplierInvoices)
            if (text(stored.invoice, "id") == QStringLiteral("/invoice/") + key)
                return stored;
        throw HttpError(404, QStringLiteral("Rechnung nicht gefunden: ") + key);
    };
    // Reads the running number after the last hyphen of the id: "/invoice/ravik-3" gives 3, index
    // 2, and with two seeds the first one again. An id without a positive number falls back to the
    // first seed. This relies on the key format used by the upload, and it gives an invoice the
    // same content on every fetch.
    auto seedOf = [](const SupplierInvoice& stored) -> const SeedInvoice& {
        const int number = text(stored.invoice, "id").section(QLatin1Char('-'), -1).toInt();
        return kSeeds[size_t(number > 0 ? number - 1 : 0) % kSeeds.size()];
    };

    route("POST", QStringLiteral("/api/ravik/invoices/upload"), [this](const Request& r) {
        const std::optional<std::vector<backend::FormPart>> form = backend::formParts(r.header("content-type"), r.body);
        if (!form)
            throw HttpError(400, QStringLiteral("Erwartet wird ein Formular (multipart/form-data)"));
        QString branchId;
        QString uploadedBy;
        // Holds pointers into the parsed form, which therefore has to stay alive and unchanged
        // until the pages have been examined below.
        std::vector<const backend::FormPart*> files;
        for (const backend::FormPart& part : *form) {
            // The order of the file parts becomes the order of the pages. Parts with other names
            // are ignored, and of a text field sent twice the last one counts.
            if (part.name == "file" && part.isFile())
                files.push_back(&part);
            else if (part.name == "branchId" && !part.isFile())
                branchId = QString::fromUtf8(part.bytes);
            else if (part.name == "uploadedBy" && !part.isFile())
                uploadedBy = QString::fromUtf8(part.bytes);
        }
        if (branchId.isEmpty())
            throw HttpError(400, QStringLiteral("Feld branchId fehlt"));
        if (uploadedBy.trimmed().isEmpty())
            throw HttpError(400, QStringLiteral("Feld uploadedBy fehlt"));
        if (files.empty() || files.size() > 8)
            throw HttpError(400, QStringLiteral("Eine Rechnung hat 1 bis 8 Seiten"));
        const Json& branch = requireBranch(branchId);

        // The counter moves only after all checks and the branch lookup, so a refused upload
        // leaves no gap in the numbers and does not shift the alternation of the seeds.
        const QString key = QStringLiteral("ravik-%1").arg(nextSupplierInvoice++);
        SupplierInvoice stored;
        Json pages = Json::array();
        for (size_t i = 0; i < files.size(); ++i) {
            pages.push_back(s(QStringLiteral("/resource/") + key + QStringLiteral("-%1").arg(i + 1)));
            // Only the first page that is no image is remembered. The upload itself still
            // succeeds; the failure shows later, when the status is fetched.
            if (stored.notAnImage.isEmpty() && !isImage(files[i]->bytes))
                stored.notAnImage = QStringLiteral("Seite %1 (%2)")
                                        .arg(i + 1)
                                        .arg(QString::fromUtf8(files[i]->fileName.value_or(QByteArray())));
        }
        // One reading of the clock serves both as the start of the timeline and as the upload
        // time. A rescan later moves the first and leaves the second alone.
        stored.scanStartedAt = now();
        stored.invoice = Json{{"id", s(QStringLiteral("/invoice/") + key)},
                              {"branchId", branch.at("id")},
                              {"uploadedBy", s(uploadedBy)},
                              {"uploadedAt", isoTime(stored.scanStartedAt)},
                              {"imageResourceIds", std::move(pages)},
                              {"status", "uploaded"},
                              {"currency", "EUR"}};
        supplierInvoices.push_back(std::move(stored));
        return Response::json(Json{{"invoiceId", s(QStringLiteral("/invoice/") + key)}}, 201);
    });

    route("GET", QStringLiteral("/api/ravik/invoices/:invoice"), [this, find, seedOf](const Request& r) {
        const SupplierInvoice& stored = find(r);
        // The status follows the demo's own clock, now(), the same one that set the start; mixing
        // in another clock would shift the phases.
        const qint64 elapsed = stored.scanStartedAt.msecsTo(now());
        return Response::json(Json{{"invoice", invoiceAt(stored, elapsed, seedOf(stored))}});
    });

    route("POST", QStringLiteral("/api/ravik/invoices/:invoice/rescan"), [this, find](const Request& r) {
        SupplierInvoice& stored = find(r);
        // Moving the start is all it takes to begin again. The id and the remembered bad page
        // stay, so a rescan ends with the same seed's content or the same rejection as before.
        stored.scanStartedAt = now();
        ++stored.scans;
        return Response::json(Json{{"ok", true}, {"status", "scanning"}});
    });
}

}  // namespace vpos::demo
