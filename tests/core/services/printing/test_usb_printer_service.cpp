// The till's printer as a Windows queue: discovery, connect, the RAW job with
// its port-copy fallback, the test page, the drawer kick and the queue's
// layouts, on a recording spooler and recording processes.
#include "core/platform/job_temp_file.h"
#include "core/platform/windows_command_line.h"
#include "core/services/printing/layouts.h"
#include "core/services/usb_printer_service.h"

#include "await.h"
#include "escpos_decoder.h"
#include "test_platform.h"
#include "core/utils/log.h"

#include <QtTest>
#include "test_main.h"

#include <filesystem>

using namespace vpos;
using namespace vpos::test;
using platform::ProcessResult;
using platform::RawPrintResult;
using Call = platform::RecordingProcessRunner::Call;

namespace {

// The length is passed explicitly because printer commands contain zero bytes, at which a C string
// would end.
QByteArray bytesOf(const std::vector<unsigned char>& v)
{
    return QByteArray(reinterpret_cast<const char*>(v.data()), qsizetype(v.size()));
}

// This process's job files only: other test processes print into the same
// temporary folder at the same time.
std::vector<std::filesystem::path> jobFiles()
{
    // The underscores on both sides make the match exact: process 12 looks for _12_ and does not
    // pick up the files of process 123.
    const std::string ownPid = "_" + std::to_string(QCoreApplication::applicationPid()) + "_";
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::temp_directory_path())) {
        const std::string name = entry.path().filename().string();
        // rfind with position 0 can only match at the start, so this is a prefix test.
        if (name.rfind("vaskorine_print_", 0) == 0 && name.find(ownPid) != std::string::npos)
            files.push_back(entry.path());
    }
    return files;
}

}  // namespace

class UsbPrinterServiceTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestPlatform> m_platform;
    std::shared_ptr<UsbPrinterService> m_usb;
    // Filled by the log sink set in init. The service reports failures as a plain false, so the
    // log is where the tests see the reason.
    QStringList m_log;

    // Both accessors reach into the current platform, which init replaces for every test, so their
    // references must not be kept beyond one.
    platform::RecordingProcessRunner& processes() { return m_platform->processRunner(); }
    platform::RecordingRawSpooler& spooler() { return m_platform->rawSpooler(); }
    // Compares whole lines, so the prefix, the symbols and the numbers in a message all have to
    // match.
    bool logged(const QString& line) const { return m_log.contains(line); }

    // A queue named `name` on `port` that PowerShell finds.
    void windowsHas(const QString& name, const QString& port)
    {
        // Name and port are captured by value because the handler is called long after this
        // function has returned.
        processes().handler = [name, port](const Call& call) {
            // PowerShell answers only if the name arrives in the environment variable. A service
            // that put it into the command text instead would find no printer here.
            if (call.program == "powershell" && call.environment.value("VASKORINE_PRINTER_NAME") == name)
                return ProcessResult{0, call.arguments.last().endsWith("$p.PortName") ? port + "\r\n" : "{}", {}};
            // cmd succeeds whatever it is asked to copy; the tests look at the recorded arguments
            // to see whether that was right.
            if (call.program == "cmd")
                return ProcessResult{0, "        1 Datei(en) kopiert.", {}};
            // Any other request fails, including a query for a different queue name, which is how
            // a printer that does not exist is simulated.
            return ProcessResult{1, {}, "Keine Drucker gefunden"};
        };
    }
    // Connects through the service's normal path and then forgets the processes that took, so a
    // test counts only those it causes itself. Inside this class the name hides QObject::connect.
    void connect(const QString& name, const QString& port = "USB001")
    {
        windowsHas(name, port);
        QVERIFY(await(m_usb->connectToPrinter({.name = name, .driverName = "EPSON TM-T20III Receipt", .portName = port})));
        processes().calls.clear();
    }

private Q_SLOTS:
    // Runs before every test and every data row, so no connection, recorded job or log line
    // carries over.
    void init()
    {
        m_platform = std::make_unique<TestPlatform>();
        m_platform->useRealClock();   // the job waits 100 ms before it removes its file
        m_usb = std::make_shared<UsbPrinterService>();
        m_log.clear();
        // The sink refers to this object, so cleanup has to take it away again.
        setLogSink([this](const QString& line) { m_log << line; });
    }
    // The order matters: first the sink, so that nothing logged during teardown reaches the test,
    // then the service, and last the platform whose processes and spooler the service uses.
    void cleanup()
    {
        setLogSink(nullptr);
        m_usb.reset();
        m_platform.reset();
    }

    void powerShellDiscoveryIsParsed_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QStringList>("names");
        // ConvertTo-Json writes a single result as a bare object instead of a list with one entry,
        // so both shapes have to be read.
        QTest::newRow("one queue as an object")
            << R"({"Name":"EPSON TM-T20III","PortName":"USB001","DriverName":"EPSON","PrinterStatus":0})"
            << QStringList{"EPSON TM-T20III"};
        // Virtual printers are recognised by port as well as by name: "Bar" is an ordinary name
        // and goes because of its FILE: port. "Küche" stays, since a network port is acceptable
        // and a null driver name is no reason to drop a queue.
        QTest::newRow("a list, virtual ones left out")
            << R"([{"Name":"Kasse","PortName":"USB002"},{"Name":"Microsoft Print to PDF","PortName":"PORTPROMPT:"},
                  {"Name":"Fax","PortName":"SHRFAX:"},{"Name":"Send To OneNote 2016","PortName":"nul:"},
                  {"Name":"Microsoft XPS Document Writer","PortName":"XPSPort:"},{"Name":"Bar","PortName":"FILE:"},
                  {"Name":"Küche","PortName":"IP_192.168.1.20","DriverName":null}])"
            << QStringList{"Kasse", "Küche"};
        // Output without printers comes in several forms. Null, blanks and text that is not JSON
        // all give an empty list and no exception.
        QTest::newRow("null") << "null\r\n" << QStringList{};
        QTest::newRow("nothing") << "  " << QStringList{};
        QTest::newRow("a warning text") << "WARNUNG: Spooler nicht gestartet" << QStringList{};
    }
    void powerShellDiscoveryIsParsed()
    {
        QFETCH(QString, output);
        QFETCH(QStringList, names);
        QStringList found;
        // The list is compared with its order, so the parser has to keep the sequence PowerShell
        // reported.
        for (const UsbPrinterDevice& d : parsePowerShellPrinters(output))
            found << d.name;
        QCOMPARE(found, names);
    }

    void wmicDiscoveryIsParsed()
    {
        // The sample has wmic's doubled carriage returns and a blank first line. Columns follow
        // the header, with the driver before the name. The row "Kurz" lacks a field and is
        // skipped, and the PDF printer is left out as virtual.
        const auto devices = parseWmicPrinters(
            "\r\r\nNode,DriverName,Name,PortName\r\r\nKASSE-1,EPSON TM-T20III,Kasse,USB001\r\r\n"
            "KASSE-1,Generic,Kurz\r\r\nKASSE-1,Microsoft,Microsoft Print to PDF,PORTPROMPT:\r\r\n");
        // Checked before the access by index below, which needs at least one entry.
        QCOMPARE(devices.size(), size_t(1));
        QCOMPARE(devices[0], (UsbPrinterDevice{.name = "Kasse", .driverName = "EPSON TM-T20III", .portName = "USB001"}));
        QCOMPARE(devices[0].toString(), QStringLiteral("Kasse (USB001)"));
    }

    void scanningFallsBackToWmicOnlyWhenPowerShellFails()
    {
        // The nonzero exit code is what triggers the second attempt; wmic then delivers one usable
        // row.
        processes().handler = [](const Call& call) {
            if (call.program == "powershell")
                return ProcessResult{1, {}, "Get-Printer nicht gefunden"};
            return ProcessResult{0, "Node,DriverName,Name,PortName\r\nPC,EPSON,Kasse,USB001\r\n", {}};
        };
        auto devices = await(m_usb->scanForPrinters());
        QCOMPARE(devices.size(), size_t(1));
        // Exactly two processes, in this order: PowerShell first, then wmic.
        QCOMPARE(processes().calls.size(), size_t(2));
        QCOMPARE(processes().calls[0].arguments.mid(0, 2), (QStringList{"-NoProfile", "-Command"}));
        // Only the end of the command is fixed here, which leaves room for a preamble before the
        // query.
        QVERIFY(processes().calls[0].arguments[2].endsWith(
            "Get-Printer | Select-Object -Property Name,PortName,DriverName,PrinterStatus | ConvertTo-Json -Compress"));
        QCOMPARE(processes().calls[1].program, QStringLiteral("wmic"));
        QCOMPARE(processes().calls[1].arguments, (QStringList{"printer", "get", "Name,PortName,DriverName", "/format:csv"}));
        QVERIFY(logged("[UsbPrinter] PowerShell error: Get-Printer nicht gefunden"));

        // PowerShell that cannot start, or answers garbage: none, and no wmic.
        processes().calls.clear();
        // The return type has to be written out, because a lambda that only throws would otherwise
        // return void and not fit the handler.
        processes().handler = [](const Call&) -> ProcessResult { throw std::runtime_error("powershell fehlt"); };
        QVERIFY(await(m_usb->scanForPrinters()).empty());
        QCOMPARE(processes().calls.size(), size_t(1));
        QVERIFY(logged("[UsbPrinter] Windows scan error: powershell fehlt"));

        processes().calls.clear();
        // Valid JSON whose name is a number instead of text. PowerShell ended with code 0, so this
        // counts as an answer without printers and wmic is not asked.
        processes().handler = [](const Call&) { return ProcessResult{0, "[{\"Name\": 7}]", {}}; };
        QVERIFY(await(m_usb->scanForPrinters()).empty());
        QCOMPARE(processes().calls.size(), size_t(1));
    }

    // The queue name never becomes command text: names with quotes, dollars,
    // parentheses, ampersands, semicolons, backticks and blanks are found,
    // connected and printed to under exactly that name.
    void queueNamesNeverReachACommandLine_data()
    {
        // Each name contains characters with a meaning in PowerShell or cmd, and each is a name
        // that has to be used literally.
        QTest::addColumn<QString>("name");
        QTest::newRow("quote") << "Kasse 'Theke'";
        // In a double-quoted PowerShell string $( ) is evaluated, so this text would run as a
        // command if it were pasted in.
        QTest::newRow("dollar and parentheses") << "Drucker $(Remove-Item C:\\*)";
        QTest::newRow("ampersand and semicolon") << "A & B; exit 0";
        // A backtick followed by n means a line break in PowerShell's double-quoted strings; here
        // it is simply part of the name.
        QTest::newRow("backtick") << "Bar`nKüche";
        // PowerShell accepts typographic quotes as string delimiters too, so doubling only the
        // plain ones would not be enough.
        QTest::newRow("typographic quote") << "Kasse ’1’";
    }
    void queueNamesNeverReachACommandLine()
    {
        QFETCH(QString, name);
        connect(name);
        QCOMPARE(m_usb->printerName(), name);
        QVERIFY(await(m_usb->printData(QByteArray("\x1B\x40", 2))));
        // The spooler receives the name as UTF-16, character for character.
        QCOMPARE(spooler().jobs.back().printerName, name.toStdU16String());

        // Every command the service runs is one of its own fixed texts.
        const QStringList fixed{powerShellDiscoveryCommand(), powerShellConnectCommand(), powerShellPortCommand()};
        // The list holds the complete set of allowed PowerShell texts. A command with anything
        // inserted would no longer equal one of them.
        windowsHas(name, "USB001");
        // With the spooler refusing to open the queue, the job moves on to the port copy. That
        // brings the fallback's processes into the recording; a normal print would start none.
        spooler().fail = RawPrintResult::Failure::openPrinter;
        // The helper cleared the calls of the first connection, so connecting once more puts the
        // connect command among those checked below.
        QVERIFY(await(m_usb->connectToPrinter({.name = name})));
        QVERIFY(await(m_usb->printData(QByteArray("\x1B\x40", 2))));
        for (const Call& call : processes().calls) {
            if (call.program == "powershell") {
                // The script is the last argument. The text stays constant and the name travels
                // beside it in the environment.
                QVERIFY(fixed.contains(call.arguments.last()));
                QCOMPARE(call.environment.value("VASKORINE_PRINTER_NAME"), name);
            } else {
                QCOMPARE(call.program, QStringLiteral("cmd"));
                // cmd does not get the name at all, since copying needs just the file and the
                // port.
                QVERIFY(!call.arguments.join(' ').contains(name));
            }
        }
    }

    void aConnectThatFindsNothingLeavesNoQueue()
    {
        connect("Kasse");
        // The failed attempt also ends the earlier connection to "Kasse". Otherwise a later
        // receipt would come out of a printer the user had meant to leave.
        QVERIFY(!await(m_usb->connectToPrinter({.name = "Weg"})));
        QVERIFY(!m_usb->isConnected());
        QVERIFY(logged("[UsbPrinter] ❌ Printer \"Weg\" not found"));
        // A process that cannot even start is handled inside the service: the caller gets false
        // and the log the reason, but no exception.
        processes().handler = [](const Call&) -> ProcessResult { throw std::runtime_error("kein PowerShell"); };
        QVERIFY(!await(m_usb->connectToPrinter({.name = "Kasse"})));
        QVERIFY(logged("[UsbPrinter] ❌ Windows connect error: kein PowerShell"));
    }

    void aJobGoesToTheSpoolerAndLeavesNoFile()
    {
        // The number of files is compared before and after instead of with zero, so files already
        // present do not disturb the test.
        const auto before = jobFiles().size();
        // Without a connection the job is refused before the spooler sees anything.
        QVERIFY(!await(m_usb->printData("x")));
        QVERIFY(logged("[UsbPrinter] ❌ No printer connected"));
        QVERIFY(spooler().jobs.empty());

        connect("Kasse");
        // Two command bytes and 60 letters give 62 bytes, more than the 50 the log shows.
        const QByteArray job = QByteArray("\x1B\x40", 2) + QByteArray(60, 'A');
        QVERIFY(await(m_usb->printData(job)));
        QCOMPARE(spooler().jobs.size(), size_t(1));
        QCOMPARE(bytesOf(spooler().jobs[0].bytes), job);
        QCOMPARE(spooler().jobs[0].documentName, std::u16string(u"Vaskorine ESC/POS Receipt"));
        QVERIFY(logged("[UsbPrinter] Sending 62 bytes..."));
        // The preview stops after 50 bytes: the two command bytes and 48 of the 60 letters, each
        // 41 in hex.
        QVERIFY(logged("[UsbPrinter] First 50 bytes: 1b 40" + QString(" 41").repeated(48)));
        QVERIFY(logged("[UsbPrinter] Native RAW written bytes: 62/62"));
        QVERIFY(logged("[UsbPrinter] ✅ Windows native RAW print successful"));
        // On the normal path the spooler does the whole job and no process is started.
        QVERIFY(processes().calls.empty());
        QCOMPARE(jobFiles().size(), before);
    }

    // Each refused step of the spooler is logged; the job then tries the
    // queue's USB port, and only a plain USB port.
    void aRefusedJobIsCopiedToAUsbPortOnly_data()
    {
        // Written is the byte count the recording spooler is told to report. Copied says both
        // whether the port copy runs and whether the print succeeds in the end.
        QTest::addColumn<int>("failure");
        QTest::addColumn<long long>("written");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("spoolerLine");
        QTest::addColumn<bool>("copied");
        QTest::addColumn<QString>("portLine");
        using F = RawPrintResult::Failure;
        // The port is in lower case on purpose: it still counts as a USB port and is passed on in
        // upper case.
        QTest::newRow("open refused, usb port") << int(F::openPrinter) << -1LL << "usb003" << "[UsbPrinter] ❌ OpenPrinterW failed: 1801"
                                                << true << "[UsbPrinter] ✅ Direct copy to port successful";
        // A network port cannot be reached by the copy, so the fallback is skipped and the job
        // fails.
        QTest::newRow("start refused, network port") << int(F::startDoc) << -1LL << "IP_10.0.0.7" << "[UsbPrinter] ❌ StartDocPrinterW failed: 1801"
                                                     << false << "[UsbPrinter] Not a USB port, skipping direct write";
        QTest::newRow("write refused") << int(F::writePrinter) << -1LL << "USB001" << "[UsbPrinter] ❌ WritePrinter failed: 1801" << true
                                       << "[UsbPrinter] ✅ Direct copy to port successful";
        // No spooler step fails here, yet only 3 of 5 bytes were taken, and that counts as a
        // failed print. The port starts like a USB port but has more text after the number, so it
        // is refused instead of being passed to cmd.
        QTest::newRow("short write, odd port") << int(F::none) << 3LL << "USB001 & calc" << "[UsbPrinter] Native RAW written bytes: 3/5"
                                               << false << "[UsbPrinter] ❌ Direct port write refused: unexpected port name USB001 & calc";
        // Without a spooler there is no error number to report; the log shows the exception's
        // message instead.
        QTest::newRow("no spooler") << int(F::unavailable) << -1LL << "USB001"
                                    << "[UsbPrinter] ❌ Native RAW print error: Windows-Druckspooler ist auf diesem System nicht verfügbar"
                                    << true << "[UsbPrinter] ✅ Direct port fallback successful";
    }
    void aRefusedJobIsCopiedToAUsbPortOnly()
    {
        QFETCH(int, failure);
        QFETCH(long long, written);
        QFETCH(QString, port);
        QFETCH(QString, spoolerLine);
        QFETCH(bool, copied);
        QFETCH(QString, portLine);
        // The port is given both in the device and in the simulated PowerShell answer, so it is
        // the same whichever the service reads.
        connect("Kasse", port);
        spooler().fail = RawPrintResult::Failure(failure);
        // This number has to reappear at the end of the logged line for a refused step. The
        // message two lines below is used only by the row without a spooler.
        spooler().lastError = 1801;
        spooler().writtenOverride = written;
        spooler().error = "Windows-Druckspooler ist auf diesem System nicht verfügbar";
        const auto before = jobFiles().size();
        // The result is true when the copy worked even though the spooler had refused: the caller
        // learns whether the job got through, not by which path. The job has five bytes with a
        // zero among them, hence the explicit length.
        QCOMPARE(await(m_usb->printData(QByteArray("\x1B\x70\x00\x19\xFA", 5))), copied);
        QVERIFY2(logged(spoolerLine), qPrintable(m_log.join('\n')));
        QVERIFY2(logged(portLine), qPrintable(m_log.join('\n')));
        QVERIFY(logged("[UsbPrinter] Native RAW print failed, trying direct USB port fallback..."));
        QVERIFY(logged(copied ? "[UsbPrinter] ✅ Direct port fallback successful" : "[UsbPrinter] ❌ Windows print failed"));
        // Counts cmd alone, because PowerShell may also have run during the fallback. A refused
        // port must not start cmd at all.
        const auto copies = std::count_if(processes().calls.begin(), processes().calls.end(),
                                          [](const Call& c) { return c.program == "cmd"; });
        QCOMPARE(int(copies), copied ? 1 : 0);
        if (copied) {
            const Call& copy = processes().calls.back();
            // The path and the port never enter cmd's command text: they
            // come as variables, quoted, expanded after cmd read its line.
            QCOMPARE(copy.arguments, (QStringList{"/d", "/v:on", "/c", "copy", "/b", "!VASKORINE_COPY_FROM!",
                                                  "!VASKORINE_COPY_TO!"}));
            // The quotes are part of the variable's value, so a temporary folder with blanks in
            // its path still reaches copy as one argument.
            const QString from = copy.environment.value("VASKORINE_COPY_FROM");
            QVERIFY(from.startsWith('"') && from.endsWith('"') && from.contains("vaskorine_print_"));
            // For the first row usb003 becomes "USB003", quotes included.
            QCOMPARE(copy.environment.value("VASKORINE_COPY_TO"), '"' + port.toUpper() + '"');
        }
        // The temporary file has to be gone after a failure as well, with or without the copy.
        QCOMPARE(jobFiles().size(), before);
        QVERIFY(m_usb->isConnected());   // a failed job leaves the queue connected
    }

    void testPageAndDrawer()
    {
        // Without a printer the test print fails, but the page itself can still be built; it then
        // simply has no printer line.
        QVERIFY(!await(m_usb->printTest()));
        QVERIFY(!m_usb->testPage().contains("Drucker:"));
        QVERIFY(!await(m_usb->openCashDrawer(0)));
        QVERIFY(logged("[UsbPrinterService] Kassenlade: kein Drucker verbunden."));

        connect("Kasse", "USB001");
        QVERIFY(await(m_usb->printTest()));
        const QByteArray page = bytesOf(spooler().jobs.back().bytes);
        // Reset, code page, centring, double size and bold come before the heading. The 23 bytes
        // are 14 for commands and 9 for the text with its line feed; the count is needed because
        // the code page byte is zero.
        QVERIFY(page.startsWith(QByteArray("\x1B\x40\x1B\x74\x00\x1B\x61\x01\x1D\x21\x11\x1B\x45\x01USB TEST\n", 23)));
        // The comparison stops before the time, which comes from the real clock.
        QVERIFY(page.contains("Verbindung: OK\nDrucker: Kasse\nPort: USB001\nPlattform: windows\nZeit: "));
        // Six line feeds push the last text past the blade before the cut. The cut ends in a zero
        // byte, so its length of 28 is given here as well.
        QVERIFY(page.endsWith(QByteArray("Buchstaben: ABCDEFG\n\n\n\n\n\n\x1D\x56\x00", 28)));
        QVERIFY(logged(QStringLiteral("[UsbPrinter] Sending %1 RAW test bytes (EPSON optimized)").arg(page.size())));

        QVERIFY(await(m_usb->openCashDrawer(0)));
        // The third byte selects the drawer output and is 0 for pin 0. The two bytes after it are
        // the same for both pins.
        QCOMPARE(bytesOf(spooler().jobs.back().bytes), QByteArray("\x1B\x70\x00\x19\xFA", 5));
        // Pin 7 is not sent as a 7: the command byte becomes 1, while the log keeps the number the
        // caller used.
        QVERIFY(await(m_usb->openCashDrawer(7)));
        QCOMPARE(bytesOf(spooler().jobs.back().bytes), QByteArray("\x1B\x70\x01\x19\xFA", 5));
        QVERIFY(logged("[UsbPrinterService] Kassenlade: ✅ geöffnet (Pin 7)"));
    }

    void theQueueLayouts()
    {
        const QDateTime noon(QDate(2025, 3, 5), QTime(12, 0), Qt::LocalTime);
        // One item is enough here: its price equals the total, it has a tax rate with a fraction,
        // and its modifier is negative.
        const std::vector<ReceiptItem> items{{.productName = "Tafelspitz", .quantity = 1, .unitPrice = 1234.5,
                                              .totalPrice = 1234.5, .modifiers = std::vector<ReceiptSide>{{"Kren", -0.5}},
                                              .taxRate = 13.5}};
        // No queue: nothing is built or sent.
        QVERIFY(!await(m_usb->printReceipt("Hauptplatz 3", "8010 Graz", "Café Mohr", std::nullopt, std::nullopt, 1234.5,
                                           146.79, 1234.5, "B-1", items, "Bar", PrinterModel::tmM30, "sig", "Lena", "12", noon)));
        QVERIFY(!await(m_usb->printKitchenReceipt(items, PrinterModel::tmM30, "Lena", "12", noon, "KÜCHE")));
        QVERIFY(!await(m_usb->printClosingReceipt("Graz", {}, "2025-03-05", std::nullopt, {}, PrinterModel::tmM30, {}, {},
                                                  "TAGESABSCHLUSS", std::nullopt, {})));
        QVERIFY(spooler().jobs.empty());

        connect("Kasse");
        // Two options are set that must have no effect: the logo address "dev" yields no image,
        // and the QR text gives way to the signature "sig".
        QVERIFY(await(m_usb->printReceipt("Hauptplatz 3", "8010 Graz", "Café Mohr", std::nullopt, std::nullopt, 1234.5,
                                          146.79, 1234.5, "B-1", items, "Bar", PrinterModel::tmM30, "sig", "Lena", "12", noon,
                                          {.logoUrl = "dev", .qrCodeData = "not this"})));
        const PrintedDocument receipt = decodeEscPos(bytesOf(spooler().jobs.back().bytes));
        QVERIFY(receipt.errors.isEmpty());
        QVERIFY(receipt.rasters.empty());
        QCOMPARE(receipt.qrCodes.at(0).data, QByteArray("sig"));
        QVERIFY(receipt.lineStartingWith("Café Mohr")->isDouble());
        const PrintedLine total = *receipt.lineStartingWith("GESAMT:");
        // The queue form writes amounts with a decimal point and a blank after the euro sign,
        // unlike the decimal comma of the other layout.
        QCOMPARE(total.text, QStringLiteral("GESAMT:       € 1234.50"));
        QVERIFY(total.isDouble());
        // The tax is worked out from the item and not copied from the 146.79 passed in: 1234.50 x
        // 13.5 / 113.5 = 146.83. The rate keeps its decimal comma even though the amounts have a
        // point.
        QVERIFY2(receipt.texts().contains("MwSt 13,50%:                            € 146.83"), qPrintable(receipt.texts().join('\n')));
        QVERIFY(receipt.texts().contains("Bezahlt: € 1234.50"));
        // The negative surcharge has its minus before the euro sign.
        QVERIFY(receipt.texts().contains("  - Kren (-€ 0.50)"));
        // The same bytes as the layout in its queue form: one layout code.
        QCOMPARE(bytesOf(spooler().jobs.back().bytes),
                 layout::buildReceipt({.address = "Hauptplatz 3", .cityLine = "8010 Graz", .companyName = "Café Mohr",
                                       .subtotal = 1234.5, .taxAmount = 146.79, .total = 1234.5, .receiptNumber = "B-1",
                                       .items = items, .paymentMethod = "Bar", .staffName = "Lena", .tableName = "12",
                                       .dateTime = noon, .options = {.qrCodeData = "sig"}},
                                      PrinterProfile::fromModel(PrinterModel::tmM30), nullptr, layout::LayoutForm::windowsQueue));

        // Another printer model, given per call, changes the width to 42 columns although the
        // queue is still the same one. The ticket has two rules, above and below the items.
        QVERIFY(await(m_usb->printKitchenReceipt(items, PrinterModel::tmM20II, "Lena", "12", noon, "KÜCHE")));
        const PrintedDocument ticket = decodeEscPos(bytesOf(spooler().jobs.back().bytes));
        QCOMPARE(ticket.texts().count(QString(42, '-')), 2);

        QVERIFY(await(m_usb->printClosingReceipt("Graz", {}, "2025-03-05", std::nullopt, {{"Bar", 2, -3.2}},
                                                 PrinterModel::tmM20II, {}, {}, "TAGESABSCHLUSS", std::nullopt,
                                                 {.revenue = 1234.5})));
        const PrintedDocument closing = decodeEscPos(bytesOf(spooler().jobs.back().bytes));
        QVERIFY(closing.lineStartingWith("Umsatz:")->text.endsWith("€1234.50"));
        // In the queue form the minus of a payment follows the euro sign, €-3.20, where the other
        // layout has -€3,20.
        QVERIFY(closing.lineStartingWith("Bar (2)")->text.endsWith(" €-3.20"));
        // Here only the rules begin with a dash, so each such line has to be exactly as wide as
        // the paper.
        for (const QString& line : closing.texts())
            if (line.startsWith('-'))
                QCOMPARE(line, QString(42, '-'));
    }

    void commandLinesQuoteEachArgumentForTheChild_data()
    {
        // The expected texts follow the way Windows programs split their command line: a backslash
        // is special only in front of a quote.
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("quoted");
        QTest::newRow("plain") << "-NoProfile" << "-NoProfile";
        QTest::newRow("blank") << "C:\\Temp Dir\\x.bin" << "\"C:\\Temp Dir\\x.bin\"";
        // An empty argument needs its pair of quotes, or the child would not receive it at all.
        QTest::newRow("empty") << "" << "\"\"";
        QTest::newRow("quote") << "say \"hi\"" << "\"say \\\"hi\\\"\"";
        // The two backslashes are doubled to four and a fifth escapes the quote, so the child
        // reads back two backslashes and a quote.
        QTest::newRow("backslashes before quote") << "a\\\\\"b" << "\"a\\\\\\\\\\\"b\"";
        // The final backslash is doubled because a single one would turn the closing quote into
        // part of the argument.
        QTest::newRow("trailing backslash with blank") << "C:\\a b\\" << "\"C:\\a b\\\\\"";
        // Without a blank or a quote nothing needs quoting, and the trailing backslash stays
        // single.
        QTest::newRow("backslashes alone") << "C:\\a\\b\\" << "C:\\a\\b\\";
    }
    void commandLinesQuoteEachArgumentForTheChild()
    {
        QFETCH(QString, argument);
        QFETCH(QString, quoted);
        QCOMPARE(QString::fromStdU16String(platform::win::quoteArgument(argument.toStdU16String())), quoted);
        // A zero character would end the command line early, so such an argument is refused
        // instead of being shortened. The length of 3 is what gets it into the string.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, platform::win::quoteArgument(std::u16string(u"a\0b", 3)));
        // A program name containing a quote is refused, while a quote in an argument is escaped.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, platform::win::buildCommandLine(u"po\"wer", {}));
        // The program is put in quotes even without a blank in it; arguments get them only when
        // needed.
        QCOMPARE(QString::fromStdU16String(platform::win::buildCommandLine(u"cmd", {u"/c", u"a b"})),
                 QStringLiteral("\"cmd\" /c \"a b\""));
    }

    void tempFilesAreUniqueAndAlwaysRemoved()
    {
        std::filesystem::path first;
        std::filesystem::path second;
        {
            // The inner block ends the lifetime of both objects, so the destructor's part can be
            // checked after it.
            auto a = platform::JobTempFile::write("abc", 3);
            auto b = platform::JobTempFile::write("defg", 4);
            // The paths are copied out because they are needed once the objects no longer exist.
            first = a.path();
            second = b.path();
            QVERIFY(first != second);
            QCOMPARE(std::filesystem::file_size(first), std::uintmax_t(3));
            QCOMPARE(b.size(), std::uintmax_t(4));
            // Removes the file early. The destructor then runs on an object whose file is already
            // gone and must cope with that.
            QVERIFY(a.remove());
            QVERIFY(!std::filesystem::exists(first));
        }
        // Nobody removed this one explicitly; leaving the block was enough.
        QVERIFY(!std::filesystem::exists(second));
        // A folder that cannot be written to is reported by an exception, so a caller never holds
        // an object without a file.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, platform::JobTempFile::write("x", 1, "/nonexistent/folder"));
    }
};

// As the class is defined in this .cpp file, the .moc include has to follow it, or the meta-object
// code for its slots would be missing.
VPOS_TEST_MAIN(UsbPrinterServiceTest)
#include "test_usb_printer_service.moc"
