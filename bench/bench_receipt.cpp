// Building the bytes of a customer receipt: 30 article lines with notes and
// sides, the logo raster and the signature QR code. Goal: well under 1 ms,
// so a receipt never holds up checkout on a modest till.
#include "core/services/printing/layouts.h"
#include "core/services/printing/logo.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

using namespace vpos;

namespace {

// Times the building of receipt bytes, with and without logo and QR code, and the preparation of
// the logo by itself. A fixed receipt and a drawn logo are made before the timed loops, so their
// cost stays out of the figures. The receipt depends only on constants and the loop index, so each
// run measures the same content.
ReceiptData thirtyLineReceipt()
{
    // Designated initialisers have to follow the order in which the struct declares its members.
    // The three amounts start at zero because the loop below adds up the subtotal.
    ReceiptData data{
        .address = QStringLiteral("Hauptstraße 1"),
        .cityLine = QStringLiteral("1010 Wien"),
        .companyName = QStringLiteral("Gasthaus Zur Linde"),
        .phone = QStringLiteral("+43 1 234567"),
        .vatNumber = QStringLiteral("ATU12345678"),
        .subtotal = 0,
        .taxAmount = 0,
        .total = 0,
        .receiptNumber = QStringLiteral("R-2025-000123"),
        .items = {},
        .paymentMethod = QStringLiteral("Bankomat"),
        .staffName = QStringLiteral("Anna Berger"),
        .tableName = QStringLiteral("Terrasse 4"),
        .dateTime = QDateTime(QDate(2025, 3, 5), QTime(18, 42), Qt::LocalTime),
        .options = {.companyWebsite = QStringLiteral("www.zur-linde.at"),
                    .logoUrl = QStringLiteral("dev"),
                    .qrCodeData = QStringLiteral("_R1-AT1_KASSE-01_R-2025-000123_2025-03-05T18:42:00_0,00_412,30_0,00_0,00_0,00_")
                                  + QString(180, QLatin1Char('Q'))},
    };
    const char* names[] = {"Wiener Schnitzel vom Kalb", "Almdudler", "Grüner Veltliner ¼", "Käsespätzle", "Tafelspitz",
                           "Apfelstrudel mit Schlagobers"};
    for (int i = 0; i < 30; ++i) {
        // For i = 4 the price is 6.5 and the quantity 2, so the line total is 13.0 at 10 percent
        // tax.
        const double price = 3.5 + i * 0.75;
        ReceiptItem item{.productName = QString::fromUtf8(names[i % 6]), .quantity = 1 + i % 3, .unitPrice = price,
                         .totalPrice = price * (1 + i % 3), .taxRate = i % 2 ? 20.0 : 10.0};
        if (i % 5 == 0)
            item.notes = QStringLiteral("ohne Zwiebel");
        if (i % 4 == 0)
            item.modifiers = std::vector<ReceiptSide>{{QStringLiteral("Pommes"), 0.0}, {QStringLiteral("Extra Soße"), 1.2}};
        data.subtotal += item.totalPrice;
        data.items.push_back(std::move(item));
    }
    data.total = data.subtotal;
    data.taxAmount = data.subtotal * 0.15;
    return data;
}

QImage logo()
{
    QImage image(600, 180, QImage::Format_ARGB32);
    // A new QImage holds uninitialised pixels, so it must be filled before drawing.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setPen(QPen(Qt::black, 12));
    painter.drawEllipse(20, 20, 140, 140);
    painter.fillRect(200, 60, 360, 60, Qt::black);
    // Painting has to end before the image is handed on, as the painter would otherwise still be
    // active on it.
    painter.end();
    return printing::prepareLogo(image);
}

void BM_ReceiptBytes(benchmark::State& state)
{
    const ReceiptData data = thirtyLineReceipt();
    const QImage prepared = logo();
    const PrinterProfile profile = PrinterProfile::fromModel(PrinterModel::tmM30);
    qsizetype size = 0;
    for (auto _ : state) {
        QByteArray bytes = layout::buildReceipt(data, profile, &prepared);
        size = bytes.size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes"] = double(size);
}
BENCHMARK(BM_ReceiptBytes)->Unit(benchmark::kMicrosecond);

// Set against BM_ReceiptBytes, the difference is what logo and QR code add together. The logo is
// left out by the null pointer; logoUrl stays set.
void BM_ReceiptBytesWithoutLogoAndQr(benchmark::State& state)
{
    ReceiptData data = thirtyLineReceipt();
    data.options.qrCodeData.reset();
    const PrinterProfile profile = PrinterProfile::fromModel(PrinterModel::tmM30);
    for (auto _ : state)
        benchmark::DoNotOptimize(layout::buildReceipt(data, profile, nullptr));
}
BENCHMARK(BM_ReceiptBytesWithoutLogoAndQr)->Unit(benchmark::kMicrosecond);

void BM_PrepareLogo(benchmark::State& state)
{
    QImage source(600, 180, QImage::Format_ARGB32);
    source.fill(Qt::black);
    for (auto _ : state)
        benchmark::DoNotOptimize(printing::prepareLogo(source));
}
BENCHMARK(BM_PrepareLogo)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
