// The demo's virtual receipt printer, run as ./dev run starts it: the till's
// own print jobs go in over TCP, a text file and a PNG come out for each; it
// answers status requests as a printer does; and no stream of bytes stops it.
#include "core/services/printer_service.h"
#include "core/services/printing/escpos.h"
#include "core/services/printing/layouts.h"
#include "core/services/printing/logo.h"
#include "core/services/printing/printer_transport.h"
#include "core/utils/log.h"

#include "await.h"
#include "escpos_decoder.h"
#include "fake_backend.h"
#include "test_platform.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <qrencode.h>

#include <functional>

#include <sys/socket.h>
#include "test_main.h"

using namespace vpos;
using namespace vpos::test;
using namespace std::chrono_literals;

namespace {

// The program with its output folder; ended when the test ends.
class PrinterProgram {
public:
    explicit PrinterProgram(const QString& outDir, const QStringList& options = {})
        : port(freePort()), m_outDir(outDir), m_options(options)
    {
        start();
    }
    ~PrinterProgram()
    {
        process.terminate();
        process.waitForFinished(10000);
    }

    // Started and listening. Another test's program may take the free port
    // first (tests run side by side): then it starts again on another one.
    bool started()
    {
        for (int attempt = 1;; ++attempt) {
            if (waitForOutput("läuft auf"))
                return true;
            if (attempt == 3 || !errors.contains("ist belegt"))
                return false;
            process.waitForFinished(10000);
            port = freePort();
            output.clear();
            errors.clear();
            start();
        }
    }
    // The console line of job `number`.
    bool waitForJob(int number) { return waitForOutput(QStringLiteral("Auftrag %1 (").arg(number).toUtf8()); }
    bool waitForOutput(const QByteArray& text, int timeoutMs = 20000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!(output += process.readAllStandardOutput()).contains(text)) {
            if (timer.elapsed() > timeoutMs || process.state() == QProcess::NotRunning) {
                errors += process.readAllStandardError();
                qWarning("waited in vain for \"%s\"; the printer said:\n%s%s", text.constData(), output.constData(),
                         errors.constData());
                return false;
            }
            process.waitForReadyRead(100);
        }
        return true;
    }

    QProcess process;
    quint16 port;
    QByteArray output;
    QByteArray errors;

private:
    void start()
    {
        process.start(VASKORINE_VIRTUAL_PRINTER_EXE, QStringList{"--port", QString::number(port), "--out", m_outDir} + m_options);
    }

    QString m_outDir;
    QStringList m_options;
};

// Sends bytes on one connection and ends it. The sending side is shut first
// and the printer's answers read until it closes, so that answers left unread
// never turn the close into a reset that could swallow the job's last bytes.
void sendJob(quint16 port, const QByteArray& bytes)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(socket.waitForConnected(5000));
    socket.write(bytes);
    while (socket.bytesToWrite() > 0)
        QVERIFY(socket.waitForBytesWritten(5000));
    ::shutdown(int(socket.socketDescriptor()), SHUT_WR);
    QElapsedTimer timer;
    timer.start();
    while (socket.state() != QAbstractSocket::UnconnectedState && timer.elapsed() < 10000) {
        socket.waitForReadyRead(100);
        socket.readAll();
    }
}

QStringList filesIn(const QString& dir)
{
    return QDir(dir).entryList(QDir::Files, QDir::Name);
}

QString readText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// The rows of the paper in a job's text file: what stands between the edges,
// without the spaces around it, and the note right of the paper.
struct PaperRow {
    QString text;
    QString note;
};
std::vector<PaperRow> paperRows(const QString& text)
{
    std::vector<PaperRow> rows;
    static const QRegularExpression row(QStringLiteral(R"(^\|(.*)\|(?: (.*))?$)"));
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const auto m = row.match(line);
        if (m.hasMatch())
            rows.push_back({m.captured(1).trimmed(), m.captured(2)});
    }
    return rows;
}

// Every printed text line of `doc`, in order, is a row of the paper with the
// style note the line's style asks for. Returns what is missing.
QString missingLines(const printout::PrintedDocument& doc, const std::vector<PaperRow>& rows)
{
    std::size_t at = 0;
    for (const printout::PrintedLine& line : doc.lines) {
        const QString wanted = line.text.trimmed();
        if (wanted.isEmpty())
            continue;
        while (at < rows.size() && rows[at].text != wanted)
            ++at;
        if (at == rows.size())
            return wanted;
        if (line.bold != rows[at].note.contains(QLatin1String("fett")) ||
            line.isDouble() != rows[at].note.contains(QLatin1String("doppelt")))
            return wanted + QStringLiteral(" (Stil: ") + rows[at].note + QLatin1Char(')');
        ++at;
    }
    return {};
}

// Where a grid of `cols` × `rows` cells of `cell` pixels each, dark where
// `isDark(c, r)`, stands in the picture (the middle pixel of each cell
// decides). Each dark pixel of the picture, in reading order, is tried as the
// top left pixel of the grid's first dark cell.
std::optional<QPoint> findGrid(const QImage& picture, int cols, int rows, int cell,
                               const std::function<bool(int, int)>& isDark)
{
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    auto dark = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < grey.width() && y < grey.height() && grey.constScanLine(y)[x] < 128;
    };
    int anchor = 0;
    while (anchor < cols * rows && !isDark(anchor % cols, anchor / cols))
        ++anchor;
    if (anchor == cols * rows)
        return std::nullopt;
    const int anchorX = (anchor % cols) * cell;
    const int anchorY = (anchor / cols) * cell;
    for (int y = 0; y < grey.height(); ++y) {
        for (int x = 0; x < grey.width(); ++x) {
            if (!dark(x, y))
                continue;
            const QPoint origin(x - anchorX, y - anchorY);
            bool same = true;
            for (int r = 0; same && r < rows; ++r)
                for (int c = 0; same && c < cols; ++c)
                    same = dark(origin.x() + c * cell + cell / 2, origin.y() + r * cell + cell / 2) == isDark(c, r);
            if (same)
                return origin;
        }
    }
    return std::nullopt;
}

// Equal white paper on both sides of [x, x + width) in row y.
bool centredOnPaper(const QImage& image, int x, int width, int y)
{
    auto isPaper = [&](int px) { return image.pixel(px, y) == qRgb(255, 255, 255); };
    int left = x;
    while (left > 0 && isPaper(left - 1))
        --left;
    int right = x + width - 1;
    while (right + 1 < image.width() && isPaper(right + 1))
        ++right;
    return std::abs((x - left) - (right - (x + width - 1))) <= 1;
}

const QDateTime kEvening(QDate(2026, 3, 14), QTime(19, 30), Qt::LocalTime);

std::vector<ReceiptItem> ticketItems()
{
    return {ReceiptItem{.productName = QStringLiteral("Tafelspitz"), .quantity = 2, .unitPrice = 24.5, .totalPrice = 49,
                        .notes = QStringLiteral("ohne Kren"),
                        .modifiers = std::vector<ReceiptSide>{{QStringLiteral("Rösti"), 0}}, .taxRate = 10},
            ReceiptItem{.productName = QStringLiteral("Grüner Veltliner"), .quantity = 1, .unitPrice = 3.8,
                        .totalPrice = 3.8, .taxRate = 20}};
}

ReceiptData sampleReceipt()
{
    return ReceiptData{.address = QStringLiteral("Hauptplatz 3"), .cityLine = QStringLiteral("8010 Graz"),
                       .companyName = QStringLiteral("Gasthaus Goldener Hirsch"), .subtotal = 52.8, .taxAmount = 5.09,
                       .total = 52.8, .receiptNumber = QStringLiteral("R-1001"), .items = ticketItems(),
                       .paymentMethod = QStringLiteral("Bar"), .staffName = QStringLiteral("Jürgen"),
                       .tableName = QStringLiteral("12"), .dateTime = kEvening,
                       .options = {.logoUrl = QStringLiteral("dev"),
                                   .qrCodeData = QStringLiteral("_R1-AT1_Kasse1_R-1001_2026-03-14T19:30:00_52,80")}};
}

}  // namespace

class VirtualPrinterTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestPlatform> m_platform;
    QStringList m_log;

private Q_SLOTS:
    void init()
    {
        m_platform = std::make_unique<TestPlatform>();
        printing::PrinterAvailability::clear();
        m_log.clear();
        setLogSink([this](const QString& line) { m_log << line; });
    }
    void cleanup()
    {
        setLogSink(nullptr);
        m_platform.reset();
    }

    // The till prints a kitchen ticket and a receipt with logo and QR code:
    // two jobs, two pairs of files, each line where and how it prints, the
    // logo dot for dot and centred, the QR code module for module.
    void theTillsJobsBecomeTextAndPictureFiles()
    {
        QTemporaryDir out;
        PrinterProgram program(out.path());
        QVERIFY(program.started());
        const PrinterService printer(QStringLiteral("127.0.0.1"), program.port);

        QVERIFY(await(printer.printKitchenReceipt(ticketItems(), QStringLiteral("Jürgen"), QStringLiteral("12"), kEvening,
                                                  QStringLiteral("KÜCHE"))));
        QVERIFY(program.waitForJob(1));
        const ReceiptData receipt = sampleReceipt();
        QVERIFY(await(printer.printReceipt(receipt.address, receipt.cityLine, receipt.companyName, receipt.phone,
                                           receipt.vatNumber, receipt.subtotal, receipt.taxAmount, receipt.total,
                                           receipt.receiptNumber, receipt.items, receipt.paymentMethod, receipt.staffName,
                                           receipt.tableName, receipt.dateTime, receipt.options)));
        QVERIFY(program.waitForJob(2));
        // Each job was confirmed by the printer's answer to the status request
        // that follows it, which prints nothing.
        QCOMPARE(m_log.count(QStringLiteral("[PrinterService] ✅ Printer status: ready")), 2);

        const QStringList files = filesIn(out.path());
        QCOMPARE(files.size(), 4);
        static const QRegularExpression name(QStringLiteral(R"(^\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d_000([12])\.(png|txt)$)"));
        for (const QString& file : files)
            QVERIFY2(name.match(file).hasMatch(), qPrintable(file));
        QCOMPARE(files[0].chopped(4), files[1].chopped(4));
        QCOMPARE(files[2].chopped(4), files[3].chopped(4));
        QVERIFY(files[0].chopped(4) != files[2].chopped(4));
        QVERIFY(files[1].endsWith(QLatin1String("_0001.txt")));

        // The ticket: every line in order with its style, umlauts intact, the cut.
        const QString ticketText = readText(out.filePath(files[1]));
        const auto ticket = printout::decodeEscPos(layout::buildKitchenTicket(
            ticketItems(), QStringLiteral("Jürgen"), QStringLiteral("12"), kEvening, QStringLiteral("KÜCHE"), {},
            printer.profile()));
        QVERIFY2(missingLines(ticket, paperRows(ticketText)).isEmpty(),
                 qPrintable(missingLines(ticket, paperRows(ticketText)) + "\n" + ticketText));
        QVERIFY2(ticketText.contains(QStringLiteral("|Tisch: 12 ")), qPrintable(ticketText));
        QVERIFY(ticketText.contains(QStringLiteral("Mitarbeiter: Jürgen")));
        QVERIFY(ticketText.contains(QStringLiteral(" Schnitt\n")));
        QVERIFY(!ticketText.contains(QStringLiteral("Nicht verstanden")));

        // The receipt as the till laid it out, logo included.
        const std::optional<QImage> logo = await(printing::loadAndPrepareLogoImage(QStringLiteral("dev")));
        QVERIFY(logo);
        const auto expected = printout::decodeEscPos(layout::buildReceipt(receipt, printer.profile(), &*logo));
        QCOMPARE(expected.rasters.size(), std::size_t(1));
        QCOMPARE(expected.qrCodes.size(), std::size_t(1));
        const QString receiptText = readText(out.filePath(files[3]));
        QVERIFY2(missingLines(expected, paperRows(receiptText)).isEmpty(),
                 qPrintable(missingLines(expected, paperRows(receiptText)) + "\n" + receiptText));
        QVERIFY(receiptText.contains(QStringLiteral("[Bild %1 × %2 Punkte]")
                                         .arg(expected.rasters[0].widthBytes * 8)
                                         .arg(expected.rasters[0].height)));
        QVERIFY(receiptText.contains(QStringLiteral("[QR-Code]")));
        QVERIFY(receiptText.contains(QString::fromLatin1(expected.qrCodes[0].data)));

        const QImage picture(out.filePath(files[2]));
        QVERIFY(!picture.isNull());
        const printout::PrintedRaster& raster = expected.rasters[0];
        const auto logoAt = findGrid(picture, raster.widthBytes * 8, raster.height, 1,
                                     [&](int x, int y) { return raster.dot(x, y); });
        QVERIFY2(logoAt, "the logo is not in the picture dot for dot");
        QVERIFY(centredOnPaper(picture, logoAt->x(), raster.widthBytes * 8, logoAt->y()));

        const printout::PrintedQr& qr = expected.qrCodes[0];
        const std::unique_ptr<QRcode, void (*)(QRcode*)> code(
            QRcode_encodeData(int(qr.data.size()), reinterpret_cast<const unsigned char*>(qr.data.constData()), 0,
                              QR_ECLEVEL_H),
            QRcode_free);
        QVERIFY(code);
        const auto qrAt = findGrid(picture, code->width, code->width, qr.moduleSize,
                                   [&](int c, int r) { return (code->data[r * code->width + c] & 1) != 0; });
        QVERIFY2(qrAt, "the QR code is not in the picture module for module");
        QVERIFY(qrAt->y() > logoAt->y());
        QVERIFY(centredOnPaper(picture, qrAt->x(), code->width * qr.moduleSize, qrAt->y() + qr.moduleSize / 2));
    }

    // What a ready printer with paper answers, at once and while the job is
    // still open; a request whose bytes come in two parts is answered once;
    // the same bytes inside image data are no request.
    void statusRequestsAreAnsweredLikeAPrinter_data()
    {
        QTest::addColumn<QList<QByteArray>>("writes");
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("DLE EOT 1, printer") << QList<QByteArray>{"\x10\x04\x01"} << QByteArray("\x12");
        QTest::newRow("DLE EOT 2, 3, 4") << QList<QByteArray>{QByteArray("\x10\x04\x02\x10\x04\x03\x10\x04\x04", 9)}
                                         << QByteArray("\x12\x12\x12");
        QTest::newRow("GS r 1 and 49, paper") << QList<QByteArray>{"\x1Dr\x01\x1Dr1"} << QByteArray("\x00\x00", 2);
        QTest::newRow("GS r 2, drawer") << QList<QByteArray>{"\x1Dr\x02"} << QByteArray("\x00", 1);
        QTest::newRow("split over two writes") << QList<QByteArray>{"\x10", "\x04\x01"} << QByteArray("\x12");
        QTest::newRow("between lines of a job")
            << QList<QByteArray>{"\x1B@Zeile 1\n\x10\x04\x04", QByteArrayLiteral("Zeile 2\n\x1DV\x00")} << QByteArray("\x12");
        QTest::newRow("inside image data") << QList<QByteArray>{QByteArray("\x1Dv0\x00\x03\x00\x01\x00", 8) +
                                                                QByteArray("\x10\x04\x01", 3) + QByteArray("\x10\x04\x01", 3)}
                                           << QByteArray("\x12");
    }
    void statusRequestsAreAnsweredLikeAPrinter()
    {
        QFETCH(QList<QByteArray>, writes);
        QFETCH(QByteArray, answer);
        QTemporaryDir out;
        PrinterProgram program(out.path());
        QVERIFY(program.started());

        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, program.port);
        QVERIFY(socket.waitForConnected(5000));
        for (const QByteArray& bytes : writes) {
            socket.write(bytes);
            QVERIFY(socket.waitForBytesWritten(5000));
            QTest::qWait(50);
        }
        QByteArray got;
        QElapsedTimer timer;
        timer.start();
        while (got.size() < answer.size() && timer.elapsed() < 10000) {
            socket.waitForReadyRead(100);
            got += socket.readAll();
        }
        QCOMPARE(got.toHex(' '), answer.toHex(' '));
        // Nothing more comes: each request is answered once.
        socket.waitForReadyRead(300);
        QCOMPARE(socket.readAll().toHex(' '), QByteArray());
        socket.disconnectFromHost();
    }

    // Started with --offline the printer answers the status request as one
    // whose cover is open: the till counts the job as not printed (and so
    // keeps a kitchen ticket's units new), while the paper is still written.
    void anOfflinePrinterConfirmsNoJob()
    {
        QTemporaryDir out;
        PrinterProgram program(out.path(), {"--offline"});
        QVERIFY(program.started());
        QVERIFY(program.waitForOutput("Meldet sich offline"));
        const PrinterService printer(QStringLiteral("127.0.0.1"), program.port);
        QVERIFY(!await(printer.printKitchenReceipt(ticketItems(), QStringLiteral("Jürgen"), QStringLiteral("12"), kEvening,
                                                   QStringLiteral("KÜCHE"))));
        QVERIFY(m_log.contains(
            QStringLiteral("[PrinterService] ❌ Printer reports off line (status 0x1a): Papier, Deckel oder Fehler prüfen")));
        QVERIFY(program.waitForJob(1));
    }

    // A connection that only asks for the status leaves no files; the next
    // job is number 1.
    void aStatusQueryIsNoJob()
    {
        QTemporaryDir out;
        PrinterProgram program(out.path());
        QVERIFY(program.started());
        sendJob(program.port, QByteArrayLiteral("\x10\x04\x01\x1Dr\x01"));
        sendJob(program.port, QByteArrayLiteral("\x1B@Hallo\n\x1DV\x00"));
        QVERIFY(program.waitForJob(1));
        QCOMPARE(filesIn(out.path()).size(), 2);
        QVERIFY(!program.output.contains("Auftrag 2"));
    }

    // Garbage, commands cut off in the middle, lengths that promise more
    // than comes, a connection dropped half-way: each is written as far as it
    // goes (what was not understood listed), and the printer prints on.
    void noStreamOfBytesStopsThePrinter()
    {
        QTemporaryDir out;
        PrinterProgram program(out.path());
        QVERIFY(program.started());

        QRandomGenerator random(4711);
        QByteArray noise(200 * 1024, Qt::Uninitialized);
        for (char& b : noise)
            b = char(random.bounded(256));
        const QList<QByteArray> jobs{
            noise,
            QByteArray("\x1Dv0\x00\xFF\xFF\xFF\xFF", 8) + "nur ein paar Punkte",   // an image of 4 GB promised
            QByteArray("\x1D(k\xFF\xFF" "1P0", 8) + "abc",                          // a QR store of 64 KB promised
            QByteArray("Text ohne Zeilenende\x1B", 21),
            QByteArray("\x1B!\x00\x1C\x43\x1D\x99\x10\x05\x1B\x40\xC3\xA4\x7F\n", 15),
        };
        for (const QByteArray& job : jobs)
            sendJob(program.port, job);
        QVERIFY(program.waitForJob(int(jobs.size())));
        {
            // Dropped with a reset half-way through an image: written as far
            // as it arrived, or not at all when the reset came first.
            QTcpSocket dropped;
            dropped.connectToHost(QHostAddress::LocalHost, program.port);
            QVERIFY(dropped.waitForConnected(5000));
            dropped.write(QByteArrayLiteral("\x1B@Tisch 4\n\x1Dv0\x00\x10\x00\x10\x00") + QByteArray(100, '\xAA'));
            QVERIFY(dropped.waitForBytesWritten(5000));
            dropped.abort();
        }

        sendJob(program.port, QByteArrayLiteral("\x1B@Danach\n\x1DV\x00"));
        auto lastText = [&] {
            const QStringList files = filesIn(out.path());
            return files.isEmpty() ? QString() : readText(out.filePath(files.last()));
        };
        QTRY_VERIFY_WITH_TIMEOUT(lastText().contains(QStringLiteral("|Danach ")), 20000);
        QCOMPARE(program.process.state(), QProcess::Running);
        const QStringList files = filesIn(out.path());
        QVERIFY(files.size() == 12 || files.size() == 14);
        QVERIFY(readText(out.filePath(files[1])).contains(QStringLiteral("Nicht verstanden")));
        for (const QString& file : files) {
            if (file.endsWith(QLatin1String(".png")))
                QVERIFY2(!QImage(out.filePath(file)).isNull(), qPrintable(file));
        }
    }

    // ./dev run stops when the printer cannot start, and says why.
    void theProgramSaysWhyItCannotStart_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("says");
        QTest::newRow("port taken") << "taken" << "belegt";
        QTest::newRow("no port") << "0" << "Ungültiger Port";
        QTest::newRow("not a port") << "neun" << "Ungültiger Port";
    }
    void theProgramSaysWhyItCannotStart()
    {
        QFETCH(QString, port);
        QFETCH(QString, says);
        QTcpServer occupant;
        if (port == QLatin1String("taken")) {
            QVERIFY(occupant.listen(QHostAddress::LocalHost));
            port = QString::number(occupant.serverPort());
        }
        QTemporaryDir out;
        QProcess program;
        program.start(VASKORINE_VIRTUAL_PRINTER_EXE, {"--port", port, "--out", out.path()});
        QVERIFY(program.waitForFinished(20000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 2);
        const QString error = QString::fromUtf8(program.readAllStandardError());
        QVERIFY2(error.contains(says), qPrintable(error));
    }
};

VPOS_TEST_MAIN(VirtualPrinterTest)
#include "test_virtual_printer.moc"
