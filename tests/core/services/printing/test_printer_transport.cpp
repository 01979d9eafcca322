// Delivery of a job to a network printer: raw TCP against a real listener,
// ePOS-Print against a real HTTPS peer with a self-signed certificate, and the
// per-address memory that skips a printer right after a failure.
#include "core/services/printer_service.h"
#include "core/services/printing/epos_certificate_pins.h"
#include "core/services/printing/printer_transport.h"
#include "core/utils/log.h"

#include "escpos_decoder.h"
#include "fake_epos_printer.h"
#include "fake_printer.h"
#include "test_platform.h"

#include <QCoroTask>
#include <QScopeGuard>
#include <QSslConfiguration>
#include <QtTest>
#include "test_main.h"

using namespace vpos;
using namespace vpos::printing;
using namespace vpos::test;
using namespace std::chrono_literals;

// Lets a data row carry the fake's mode as a column. The macro has to be used at global scope with
// the full name.
Q_DECLARE_METATYPE(vpos::test::FakeNetworkPrinter::Mode)

namespace {

// Blocks in the event loop until the delivery has ended, so the time-outs in the tests below cost
// real time.
template <class T>
T await(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

std::vector<ReceiptItem> oneItem()
{
    return {ReceiptItem{.productName = QStringLiteral("Gulasch"), .quantity = 1, .unitPrice = 12.0, .totalPrice = 12.0}};
}

QDateTime someTime()
{
    return QDateTime(QDate(2025, 3, 5), QTime(12, 0), Qt::LocalTime);
}

}  // namespace

class PrinterTransportTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestPlatform> m_platform;
    QStringList m_log;

    // Moves the availability memory's idea of time and nothing else here: the transport's own
    // time-outs run on real time, which is why those tests measure with QElapsedTimer.
    platform::FakeClock& fakeClock() { return m_platform->clock(); }
    bool logged(const QString& line) const { return m_log.contains(line); }
    // Returns the lines themselves, so a caller can ask for an exact count or just whether there
    // was one.
    QStringList loggedStartingWith(const QString& prefix) const
    {
        QStringList out;
        for (const QString& l : m_log) {
            if (l.startsWith(prefix))
                out << l;
        }
        return out;
    }

private Q_SLOTS:
    void init()
    {
        m_platform = std::make_unique<TestPlatform>();
        // The failure memory is shared by the whole process and goes by address. Most fakes here
        // listen on the same one, so a failure left over would make the next test skip its job.
        PrinterAvailability::clear();
        m_log.clear();
        setLogSink([this](const QString& line) { m_log << line; });
        // The port is global as well. Tests that need a fake ePOS printer set it to a free port,
        // and this brings back the HTTPS default for the others.
        setEposPrintPort(443);
    }
    void cleanup()
    {
        // The sink refers to this object and is taken away before the platform goes down.
        setLogSink(nullptr);
        m_platform.reset();
    }

    // ---- raw TCP ---------------------------------------------------------

    void tcpDeliversEveryByteInOneConnection()
    {
        FakeNetworkPrinter printer;
        // Fails here if the fake could not start listening, so that this is not mistaken for a
        // fault of the transport.
        QVERIFY(printer.isReady());
        QByteArray payload;
        // The values run through 0 to 255 again and again: 70000 = 273 × 256 + 112. NUL bytes
        // would cut the job short if it were handled as a C string, and a lost or swapped piece
        // would shift the pattern.
        for (int i = 0; i < 70000; ++i)
            payload.append(char(i % 256));   // NUL bytes and all
        QVERIFY(await(sendToPrinterViaTcp(printer.address(), printer.port(), payload, 2s)));
        QVERIFY(printer.waitForJobs(1));
        // Large jobs must not be split over several connections, since the printer side takes one
        // connection as one job.
        QCOMPARE(printer.connectionCount(), 1);
        QCOMPARE(printer.lastJob(), payload);
        const QString address = printer.address() + ":" + QString::number(printer.port());
        QVERIFY(logged("[PrinterService] 📱 Native: Connecting to printer at " + address));
        QVERIFY(logged("[PrinterService] ⏱️ Timeout: 2s"));
        QVERIFY(logged("[PrinterService] ✅ Connected, sending 70000 bytes"));
        QVERIFY(logged("[PrinterService] ✅ Print data sent successfully via TCP"));
    }

    void tcpRefusedConnection()
    {
        // An active refusal, unlike the silent peer of the next test. The two are told apart by
        // their log lines, because both return false.
        FakeNetworkPrinter printer(FakeNetworkPrinter::Mode::refuse);
        QVERIFY(printer.isReady());
        QVERIFY(!await(sendToPrinterViaTcp(printer.address(), printer.port(), "\x1B@", 8s)));
        QCOMPARE(loggedStartingWith("[PrinterService] ❌ Socket error: ").size(), 1);
        QVERIFY(logged("[PrinterService] 💡 Connection refused - Drucker offline oder falsche IP/Port"));
        QVERIFY(!logged("[PrinterService] ✅ Print data sent successfully via TCP"));
    }

    void tcpConnectionAttemptTimesOut()
    {
        FakeNetworkPrinter printer(FakeNetworkPrinter::Mode::unresponsive);
        QVERIFY(printer.isReady());
        QElapsedTimer elapsed;
        elapsed.start();
        QVERIFY(!await(sendToPrinterViaTcp(printer.address(), printer.port(), "\x1B@", 1s)));
        // A lower bound alone, with 100 ms of slack for the timer. It shows that the call really
        // waited for its time-out and did not fail for another reason.
        QVERIFY(elapsed.elapsed() >= 900);
        QCOMPARE(loggedStartingWith("[PrinterService] ⏱️ Timeout after 1s: ").size(), 1);
        QVERIFY(logged("[PrinterService] 💡 Drucker antwortet nicht. Prüfen Sie die Netzwerkverbindung."));
    }

    // The connection is made, then the printer takes no more bytes: the job
    // ends once nothing moved for a whole time-out, not never.
    void tcpPrinterThatStopsTakingBytesTimesOut()
    {
        FakeNetworkPrinter printer(FakeNetworkPrinter::Mode::stalled);
        QVERIFY(printer.isReady());
        const QByteArray job(32 * 1024 * 1024, 'x');   // more than the socket buffers on both sides hold
        QElapsedTimer elapsed;
        elapsed.start();
        QVERIFY(!await(sendToPrinterViaTcp(printer.address(), printer.port(), job, 1s)));
        QVERIFY(elapsed.elapsed() >= 900);
        // 32 × 1024 × 1024 = 33554432. The line proves that the connection was made, so the
        // time-out that follows belongs to the sending and not to the connecting.
        QVERIFY(logged("[PrinterService] ✅ Connected, sending 33554432 bytes"));
        QCOMPARE(loggedStartingWith("[PrinterService] ⏱️ Timeout after 1s: printer stopped taking data").size(), 1);
        QVERIFY(!logged("[PrinterService] ✅ Print data sent successfully via TCP"));
    }

    // A job counts as printed only once the printer has taken every byte: it
    // answered the status request that follows the job, or (an older printer
    // that never answers) acknowledged everything and kept the connection.
    void tcpJobCountsOnlyWhenThePrinterTookEveryByte_data()
    {
        // The rows combine how the fake reads with how it answers. The final column is the log
        // line that gives the reason, since false alone would not show which check had stopped the
        // job.
        QTest::addColumn<FakeNetworkPrinter::Mode>("mode");
        QTest::addColumn<int>("statusAnswer");   // -1: never answers
        QTest::addColumn<int>("hangUpAfter");    // -1: reads everything
        QTest::addColumn<int>("jobBytes");
        QTest::addColumn<bool>("printed");
        QTest::addColumn<QString>("logLine");
        using M = FakeNetworkPrinter::Mode;
        QTest::newRow("ready printer answers") << M::accept << 0x12 << -1 << 2000 << true
                                               << "[PrinterService] ✅ Printer status: ready";
        QTest::newRow("older printer never answers") << M::accept << -1 << -1 << 2000 << true
                                                     << "[PrinterService] ✅ Print data sent successfully via TCP";
        // This answer differs from the 0x12 of the ready printer in the bit 0x08 alone, so the row
        // fails if the status byte is received but not looked at.
        QTest::newRow("printer off line") << M::accept << 0x1A << -1 << 2000 << false
                                          << "[PrinterService] ❌ Printer reports off line (status 0x1a): Papier, Deckel oder Fehler prüfen";
        // Closes after 500 of 3000 bytes. The sender may have handed everything to its own system
        // by then, so a completed write cannot count as success.
        QTest::newRow("hangs up in the middle") << M::accept << -1 << 500 << 3000 << false
                                                << "[PrinterService] ❌ Printer closed the connection before the job was confirmed";
        // Small enough for this machine's buffers to take at once, too much
        // for a printer whose buffer is full.
        QTest::newRow("never reads") << M::stalled << -1 << -1 << 12000 << false
                                     << "[PrinterService] ⏱️ Timeout after 1s: printer did not take ";
    }
    void tcpJobCountsOnlyWhenThePrinterTookEveryByte()
    {
        QFETCH(FakeNetworkPrinter::Mode, mode);
        QFETCH(int, statusAnswer);
        QFETCH(int, hangUpAfter);
        QFETCH(int, jobBytes);
        QFETCH(bool, printed);
        QFETCH(QString, logLine);
        FakeNetworkPrinter printer(mode);
        QVERIFY(printer.isReady());
        // Turns the -1 of the table into "no answer". Other values are cut to the one byte that
        // goes over the line.
        printer.setStatusAnswer(statusAnswer < 0 ? std::nullopt : std::optional<char>(char(statusAnswer)));
        if (hangUpAfter >= 0)
            printer.setHangUpAfter(hangUpAfter);
        // Two bytes of command and the rest filler, so the length is exactly `jobBytes`: 2 + 1998
        // = 2000 in the first row.
        const QByteArray job = QByteArray("\x1B@") + QByteArray(jobBytes - 2, 'x');
        QCOMPARE(await(sendToPrinterViaTcp(printer.address(), printer.port(), job, 1s)), printed);
        QVERIFY2(!loggedStartingWith(logLine).isEmpty(), qPrintable(m_log.join('\n')));
        // The success line and the result have to go together; a failed job must not leave a line
        // that says it was sent.
        QCOMPARE(logged("[PrinterService] ✅ Print data sent successfully via TCP"), printed);
        // Limited to printers that read to the end, since the others hold no complete job to
        // compare. The off-line printer is included: it received the whole job, and the call still
        // returns false.
        if (mode == FakeNetworkPrinter::Mode::accept && hangUpAfter < 0) {
            QVERIFY(printer.waitForJobs(1));
            QCOMPARE(printer.lastJob(), job);   // the status request is no part of the job
            QCOMPARE(printer.statusRequests(), 1);
        }
    }

    // A printer that takes every byte and then goes away before it answered:
    // the job is not confirmed.
    void tcpPrinterThatClosesRightAfterTheJobIsNotConfirmed()
    {
        FakeNetworkPrinter printer;
        printer.setStatusAnswer(std::nullopt);
        // Counting the three bytes of the status request matters. Closing with unread data can
        // reset the connection, which would appear as a socket error instead of the orderly close
        // this test is about.
        printer.setHangUpAfter(3000 + 3);   // the job and the status request, nothing unread
        const QByteArray job(3000, 'x');
        QVERIFY(!await(sendToPrinterViaTcp(printer.address(), printer.port(), job, 1s)));
        QVERIFY(logged("[PrinterService] ❌ Printer closed the connection before the job was confirmed"));
    }

    void tcpRejectsAnImpossiblePort()
    {
        // Ports end at 65535. Cut to 16 bits, 70000 would quietly become 4464 and the job could
        // reach some other service, so the number has to be checked before it is converted.
        QVERIFY(!await(sendToPrinterViaTcp(QStringLiteral("127.0.0.1"), 70000, "x", 1s)));
        QVERIFY(!await(sendToPrinterViaTcp(QStringLiteral("127.0.0.1"), 0, "x", 1s)));
    }

    // ---- availability memory ---------------------------------------------

    void jobRightAfterAFailureIsSkippedWithoutConnecting()
    {
        // This printer would accept the job, so a failed print can only come from the memory
        // marked two lines below.
        FakeNetworkPrinter printer;
        const PrinterService service(printer.address(), printer.port());
        PrinterAvailability::markAvailability(printer.address(), false);

        fakeClock().advance(20s);   // exactly 20 s: still skipped
        QVERIFY(!await(service.printKitchenReceipt(oneItem(), "Anna", "1", someTime(), "KÜCHE")));
        QVERIFY(logged("[PrinterService] ⚠️ Skipping print - recent failure cached"));
        QCOMPARE(printer.connectionCount(), 0);
        QVERIFY(!PrinterAvailability::stamps(printer.address())->lastSuccess);   // a skip stamps nothing

        // The limit includes its last moment: at 20.000 s the job is skipped, at 20.001 s it is
        // tried.
        fakeClock().advance(1ms);
        QVERIFY(await(service.printKitchenReceipt(oneItem(), "Anna", "1", someTime(), "KÜCHE")));
        QVERIFY(printer.waitForJobs(1));
        // A successful job stamps the address with the time of the fake clock, and
        // connectionTimeoutFollowsTheLastSuccess() shows what that stamp is for.
        QCOMPARE(PrinterAvailability::stamps(printer.address())->lastSuccess, fakeClock().now());
    }

    void connectionTimeoutFollowsTheLastSuccess()
    {
        const QString address = QStringLiteral("192.168.1.50");
        // Nothing is known about the address yet, so the long time-out applies. A recent success
        // cuts it to 2 s, because a printer that has just worked should answer quickly.
        QCOMPARE(PrinterAvailability::effectiveTimeout(address), 8000ms);
        PrinterAvailability::markAvailability(address, true);
        fakeClock().advance(599s);
        QCOMPARE(PrinterAvailability::effectiveTimeout(address), 2000ms);
        // The limit of 600 s is already outside: 599 s after the success the time-out is 2 s, at
        // 600 s it is 8 s again.
        fakeClock().advance(1s);
        QCOMPARE(PrinterAvailability::effectiveTimeout(address), 8000ms);

        // A failure keeps the success stamp; the next success shortens again.
        PrinterAvailability::markAvailability(address, false);
        QVERIFY(PrinterAvailability::stamps(address)->lastSuccess);
        PrinterAvailability::markAvailability(address, true);
        QCOMPARE(PrinterAvailability::effectiveTimeout(address), 2000ms);
        // A success does not wipe out the failure stamp. Both were set at the same moment of the
        // fake clock, and the failure still holds jobs back for its 20 s.
        QVERIFY(!PrinterAvailability::shouldAttemptPrint(address));
    }

    void clockSetBackDoesNotBlockAPrinter()
    {
        const QString address = QStringLiteral("10.0.0.7");
        PrinterAvailability::markAvailability(address, false);
        PrinterAvailability::markAvailability(address, true);
        // Both stamps now lie an hour in the future, so their age is −3600 s. A plain "younger
        // than 20 s" would hold the printer back until the clock had caught up; a negative age has
        // to count as expired.
        fakeClock().setNow(fakeClock().now().addSecs(-3600));
        QVERIFY(PrinterAvailability::shouldAttemptPrint(address));
        QCOMPARE(PrinterAvailability::effectiveTimeout(address), 8000ms);
    }

    void portsOfOneAddressShareTheMemory()
    {
        FakeNetworkPrinter refusing(FakeNetworkPrinter::Mode::refuse);
        FakeNetworkPrinter accepting;
        // The two conditions the test rests on: same address, different ports. If the memory kept
        // ports apart, the second printer would get its job.
        QCOMPARE(refusing.address(), accepting.address());
        QVERIFY(refusing.port() != accepting.port());
        QVERIFY(!await(PrinterService(refusing.address(), refusing.port()).printKitchenReceipt(oneItem(), "A", "1", someTime(), "KÜCHE")));
        // Returns false although this printer accepts connections: the refusal on the other port
        // has marked the address they share.
        QVERIFY(!await(PrinterService(accepting.address(), accepting.port()).printKitchenReceipt(oneItem(), "A", "1", someTime(), "KÜCHE")));
        QCOMPARE(accepting.connectionCount(), 0);

        // Another address is not affected.
        FakeNetworkPrinter other(FakeNetworkPrinter::Mode::accept, QStringLiteral("127.0.0.2"));
        // Not every system lets a program listen on a second loopback address without setting it
        // up first. This check names that cause instead of a failed print.
        QVERIFY(other.isReady());
        QVERIFY(await(PrinterService(other.address(), other.port()).printKitchenReceipt(oneItem(), "A", "1", someTime(), "KÜCHE")));
    }

    // ---- ePOS-Print --------------------------------------------------------

    void eposEnvelopeAndHex()
    {
        // The length is given because the data contains a NUL, at which a plain literal would end.
        // Two upper-case digits stand for one byte, with the leading zero kept: 0x0A becomes "0A".
        QCOMPARE(bytesToHex(QByteArray("\x1B\x40\x00\xFF\x0A", 5)), QStringLiteral("1B4000FF0A"));
        // Compared as a whole, so a changed namespace, attribute or blank shows up here and not
        // first at a printer.
        QCOMPARE(eposPrintEnvelope(QByteArray("\x1B\x40", 2)),
                 QByteArray(R"(<?xml version="1.0" encoding="utf-8"?><s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/">)"
                            R"(<s:Body><epos-print xmlns="http://www.epson-pos.com/schemas/2011/03/epos-print">)"
                            R"(<command>1B40</command></epos-print></s:Body></s:Envelope>)"));
    }

    void privateAddresses_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("isPrivate");
        // The rows sit on the edges of the ranges. In the range that starts with 172, second
        // numbers 16 and 31 belong to it, while 15 and 32 in the next list do not.
        for (const char* host : {"192.168.1.50", "10.0.0.7", "172.16.0.1", "172.31.0.2", "169.254.3.4", "localhost", "127.0.0.1",
                                 "127.8.9.10", "::1", "fe80::1"})
            QTest::newRow(host) << QString::fromLatin1(host) << true;
        // Names are not looked up, and "localhost" counts in lower case alone. Shortened, mapped
        // or out-of-range notations are refused instead of being interpreted, so in doubt a host
        // is public.
        for (const char* host : {"172.32.0.2", "172.15.255.255", "8.8.8.8", "192.169.0.1", "11.0.0.1", "printer.local",
                                 "LOCALHOST", "2001:db8::1", "::ffff:192.168.1.1", "10.1", "192.168.1.300"})
            QTest::newRow(host) << QString::fromLatin1(host) << false;
        // Added on its own because the loops use the host as the name of the row.
        QTest::newRow("empty") << QString() << false;
    }
    void privateAddresses()
    {
        QFETCH(QString, host);
        QFETCH(bool, isPrivate);
        QCOMPARE(isPrivateIp(host), isPrivate);
    }

    void eposJobIsAcceptedAndItsCertificatePinned()
    {
        FakeEposPrinter printer;
        QVERIFY(printer.isReady());
        // Must come before the send, which takes the port from this global setting and not from
        // its arguments.
        setEposPrintPort(printer.port());
        // 5 command bytes and the 6 of "Hallo" with its line feed make 11. The log line below also
        // says 11 and so counts the raw job, not the 22 hex digits in the envelope.
        const QByteArray escpos("\x1B\x40\x1B\x74\x13Hallo\n", 11);
        QVERIFY(await(sendToPrinterViaEposPrintHttps(QStringLiteral("127.0.0.1"), escpos, 2s)));
        QCOMPARE(printer.requests().size(), std::size_t(1));
        const EposRequest& request = printer.requests().front();
        QCOMPARE(request.method, QByteArray("POST"));
        // The time-out in the address is the printer's own and stays at 10000, whatever limit the
        // caller gives; here that is 2 s.
        QCOMPARE(request.target, QByteArray("/cgi-bin/epos/service.cgi?devid=local_printer&timeout=10000"));
        QCOMPARE(request.headers.value("content-type"), QByteArray("text/xml; charset=utf-8"));
        QCOMPARE(request.headers.value("soapaction"), QByteArray("\"\""));
        QCOMPARE(request.headers.value("if-modified-since"), QByteArray("Thu, 01 Jan 1970 00:00:00 GMT"));
        QCOMPARE(request.headers.value("content-length").toInt(), request.body.size());
        QCOMPARE(request.body, eposPrintEnvelope(escpos));
        QVERIFY(logged(QStringLiteral("[PrinterService] ePOS-Print HTTPS -> https://127.0.0.1:%1/cgi-bin/epos/service.cgi?devid=local_printer&timeout=10000 (11 bytes)")
                           .arg(printer.port())));
        QVERIFY(logged("[PrinterService] ePOS-Print accepted by printer"));

        const QString fingerprint = EposCertificatePins::fingerprint(printer.identity().certificate);
        // The pin is filed under the host without the port. That is what lets the following tests
        // put another printer at the "same" address.
        QCOMPARE(EposCertificatePins::pinned(QStringLiteral("127.0.0.1")), fingerprint);
        // Looks into the preferences themselves, so a pin that was merely held in memory would not
        // be enough.
        QVERIFY(m_platform->preferences().getString(EposCertificatePins::kPreferenceKey)->contains(fingerprint));

        // The same certificate again: accepted without a new pin.
        QVERIFY(await(sendToPrinterViaEposPrintHttps(QStringLiteral("127.0.0.1"), escpos, 2s)));
        QCOMPARE(printer.requests().size(), std::size_t(2));
    }

    void anotherCertificateAtAPinnedAddressIsRefused()
    {
        const QString host = QStringLiteral("127.0.0.1");
        {
            // Leaves its pin behind and then goes away at the end of the block. The next printer
            // has a certificate of its own but answers at the same host.
            FakeEposPrinter first;
            setEposPrintPort(first.port());
            QVERIFY(await(sendToPrinterViaEposPrintHttps(host, "x", 2s)));
        }
        FakeEposPrinter impostor;
        setEposPrintPort(impostor.port());
        QVERIFY(!await(sendToPrinterViaEposPrintHttps(host, "x", 2s)));
        // The certificate has to be judged during the handshake. A check made after sending would
        // return false too, but the job would already have been delivered.
        QVERIFY(impostor.requests().empty());   // not a byte of the job reached it
        const QStringList refusal = loggedStartingWith("[PrinterService] ❌ Der ePOS-Drucker 127.0.0.1 zeigt ein anderes Zertifikat");
        QCOMPARE(refusal.size(), 1);
        QCOMPARE(loggedStartingWith("[PrinterService] ePOS-Print error: ").size(), 1);

        // A replaced printer is trusted anew once its old pin is forgotten.
        EposCertificatePins::forget(host);
        // The first contact after forget() pins again, this time the certificate of the new
        // printer.
        QVERIFY(await(sendToPrinterViaEposPrintHttps(host, "x", 2s)));
        QCOMPARE(EposCertificatePins::pinned(host), EposCertificatePins::fingerprint(impostor.identity().certificate));
    }

    // A pin, once made, is what counts: a certificate that chains to an
    // authority the till trusts is refused all the same at an address pinned
    // to another certificate.
    void aTrustedCertificateCannotReplaceAPin()
    {
        const QString host = QStringLiteral("127.0.0.1");
        {
            FakeEposPrinter first;
            setEposPrintPort(first.port());
            QVERIFY(await(sendToPrinterViaEposPrintHttps(host, "x", 2s)));
        }
        const TlsIdentity trusted = TlsIdentity::generate(QStringLiteral("trusted-printer"), host);
        QVERIFY(trusted.isValid());
        const QSslConfiguration before = QSslConfiguration::defaultConfiguration();
        QSslConfiguration withAuthority = before;
        // As a known authority, the certificate passes Qt's own verification without an error. The
        // pin must therefore be compared on successful handshakes too; a check made just where TLS
        // reports errors would miss this case.
        withAuthority.addCaCertificate(trusted.certificate);
        QSslConfiguration::setDefaultConfiguration(withAuthority);
        // The default configuration applies to the whole process, and a failing QVERIFY leaves the
        // function at once. The guard restores it on that path as well, so later tests do not
        // inherit the extra authority.
        const auto restore = qScopeGuard([&] { QSslConfiguration::setDefaultConfiguration(before); });

        FakeEposPrinter impostor(trusted);
        setEposPrintPort(impostor.port());
        QVERIFY(!await(sendToPrinterViaEposPrintHttps(host, "x", 2s)));
        QVERIFY(impostor.requests().empty());   // not a byte of the job reached it
        QCOMPARE(loggedStartingWith("[PrinterService] ❌ Der ePOS-Drucker 127.0.0.1 zeigt ein anderes Zertifikat").size(), 1);
        // The refusal gives two lines, one with the reason and one for the failed job; each is
        // expected once.
        QCOMPARE(loggedStartingWith("[PrinterService] ePOS-Print error: Zertifikat des Druckers abgelehnt").size(), 1);

        // Without a pin the trusted certificate passes as it is.
        EposCertificatePins::forget(host);
        // After forget() there is nothing to compare with, and the certificate that failed above
        // is accepted for the same host.
        QVERIFY(await(sendToPrinterViaEposPrintHttps(host, "x", 2s)));
        QCOMPARE(impostor.requests().size(), std::size_t(1));
    }

    void certificatesAreNeverTrustedForPublicHosts()
    {
        const TlsIdentity identity = TlsIdentity::generate();
        using Verdict = EposCertificatePins::Verdict;
        // A public host is turned away before a pin is looked up or written, which the check on
        // the preference key below confirms. A name counts as public even if it would lead to a
        // local printer.
        QCOMPARE(EposCertificatePins::check(QStringLiteral("8.8.8.8"), identity.certificate), Verdict::notPrivate);
        QCOMPARE(EposCertificatePins::check(QStringLiteral("printer.local"), identity.certificate), Verdict::notPrivate);
        QCOMPARE(EposCertificatePins::check(QStringLiteral("172.32.0.2"), identity.certificate), Verdict::notPrivate);
        QVERIFY(!m_platform->preferences().contains(EposCertificatePins::kPreferenceKey));
        // First contact stores the fingerprint, the second one finds it: the same call gives
        // `pinnedNow` and then `matches`.
        QCOMPARE(EposCertificatePins::check(QStringLiteral("192.168.1.50"), identity.certificate), Verdict::pinnedNow);
        QCOMPARE(EposCertificatePins::check(QStringLiteral("192.168.1.50"), identity.certificate), Verdict::matches);

        // Valid JSON, but a list in which no host can be looked up. The result is `storeFailed`
        // and not a new pin, because what was pinned before can no longer be known.
        m_platform->preferences().setString(EposCertificatePins::kPreferenceKey, QStringLiteral("[1,2]"));
        QCOMPARE(EposCertificatePins::check(QStringLiteral("192.168.1.50"), identity.certificate), Verdict::storeFailed);

        // Reset, even from a store that cannot be read: every printer is trusted anew.
        EposCertificatePins::forgetAll();
        QCOMPARE(EposCertificatePins::check(QStringLiteral("192.168.1.50"), identity.certificate), Verdict::pinnedNow);
    }

    void eposAnswersThatAreNotASuccess_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("logLine");
        QTest::newRow("printer says false")
            << 200 << EposAnswer::failureBody("EPTR_COVER_OPEN")
            << "[PrinterService] ePOS-Print rejected: code=EPTR_COVER_OPEN body=" + QString::fromUtf8(EposAnswer::failureBody("EPTR_COVER_OPEN"));
        // A missing code is logged as "null", while the next row, with an empty code, logs nothing
        // after "code=". The two cases stay distinguishable in the log.
        QTest::newRow("no success attribute, no code") << 200 << QByteArray("<response status=\"1\"/>")
                                                       << "[PrinterService] ePOS-Print rejected: code=null body=<response status=\"1\"/>";
        // HTTP 200 says just that the request was handled. The job counts when `success` is
        // exactly "true", so "yes" is a refusal.
        QTest::newRow("success with another value") << 200 << QByteArray(R"(<response success="yes" code=""/>)")
                                                    << R"([PrinterService] ePOS-Print rejected: code= body=<response success="yes" code=""/>)";
        // 5000 characters, of which the log keeps the first 200. As logged() compares whole lines,
        // a single "b" in the line would fail the row.
        const QByteArray longBody = QByteArray(200, 'a') + QByteArray(4800, 'b');
        QTest::newRow("500 with a long body") << 500 << longBody << "[PrinterService] ePOS-Print HTTP 500: " + QString(200, 'a');
        // 0xC3 announces a second byte that 0x28 cannot be. The answer does contain
        // success="true", but text that cannot be decoded is not accepted as a confirmation.
        QTest::newRow("malformed UTF-8") << 200 << QByteArray("<response success=\"true\" \xC3\x28/>")
                                         << "[PrinterService] ePOS-Print error: the printer's answer is not valid UTF-8";
    }
    void eposAnswersThatAreNotASuccess()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, logLine);
        FakeEposPrinter printer;
        printer.setAnswer({.status = status, .body = body});
        setEposPrintPort(printer.port());
        QVERIFY(!await(sendToPrinterViaEposPrintHttps(QStringLiteral("127.0.0.1"), "x", 2s)));
        QVERIFY2(logged(logLine), qPrintable(m_log.join(u'\n')));
    }

    void eposPrinterThatNeverAnswersTimesOut()
    {
        FakeEposPrinter printer;
        printer.setAnswer({.never = true});
        setEposPrintPort(printer.port());
        QVERIFY(!await(sendToPrinterViaEposPrintHttps(QStringLiteral("127.0.0.1"), "x", 1s)));
        // One request, so a missing answer does not lead to another attempt. The printer may have
        // printed already, and a repeat could give the ticket twice.
        QCOMPARE(printer.requests().size(), std::size_t(1));
        QCOMPARE(loggedStartingWith("[PrinterService] ePOS-Print timeout: ").size(), 1);
    }

    void eposPrinterThatCannotBeReachedTimesOut()
    {
        // Here not even the TCP connection comes about, whereas the printer above received the
        // request. Both end in the same kind of log line and within the caller's 1 s.
        FakeNetworkPrinter dead(FakeNetworkPrinter::Mode::unresponsive);
        QVERIFY(dead.isReady());
        setEposPrintPort(dead.port());
        QVERIFY(!await(sendToPrinterViaEposPrintHttps(QStringLiteral("127.0.0.1"), "x", 1s)));
        QCOMPARE(loggedStartingWith("[PrinterService] ePOS-Print timeout: ").size(), 1);
    }

    // A peer that takes the connection and never completes the handshake
    // gets 6 s, however long the job's own time-out is.
    void eposConnectionHasItsOwnLimit()
    {
        FakeNetworkPrinter silent(FakeNetworkPrinter::Mode::stalled);
        QVERIFY(silent.isReady());
        setEposPrintPort(silent.port());
        QElapsedTimer elapsed;
        elapsed.start();
        // 20 s for the job is far above the 6 s for the connection, so whichever limit ends the
        // call can be told from the time and from the text of the log line.
        QVERIFY(!await(sendToPrinterViaEposPrintHttps(QStringLiteral("127.0.0.1"), "x", 20s)));
        QVERIFY2(elapsed.elapsed() >= 5500, qPrintable(QString::number(elapsed.elapsed())));
        QVERIFY2(logged("[PrinterService] ePOS-Print timeout: no connection to 127.0.0.1 within 6s"), qPrintable(m_log.join(u'\n')));
    }

    // A redirect is an answer like any other failure: the job goes nowhere
    // else, not even to a printer with the pinned certificate.
    void eposRedirectIsNotFollowed_data()
    {
        QTest::addColumn<int>("status");
        // Clients that follow a 307 repeat the POST with its body, while for 301 and 302 many
        // switch to GET. The rows cover both habits.
        QTest::newRow("307") << 307;
        QTest::newRow("302") << 302;
        QTest::newRow("301") << 301;
    }
    void eposRedirectIsNotFollowed()
    {
        QFETCH(int, status);
        FakeEposPrinter printer;
        // Shares the first printer's identity, so its certificate would match the pin. That leaves
        // not following the redirect as the one thing that keeps the job away from it.
        FakeEposPrinter target(printer.identity());
        const QByteArray location = "https://127.0.0.1:" + QByteArray::number(target.port()) + "/cgi-bin/epos/service.cgi";
        printer.setAnswer({.status = status, .body = "moved", .extraHeaders = "Location: " + location + "\r\n"});
        setEposPrintPort(printer.port());
        QVERIFY(!await(sendToPrinterViaEposPrintHttps(QStringLiteral("127.0.0.1"), "x", 2s)));
        QCOMPARE(printer.requests().size(), std::size_t(1));
        // Time for a followed redirect to arrive, without which the empty list would prove little.
        QTest::qWait(100);
        QVERIFY(target.requests().empty());
        QVERIFY2(logged("[PrinterService] ePOS-Print HTTP " + QString::number(status) + ": moved"), qPrintable(m_log.join(u'\n')));
    }

    // The printer was reached and answered, yet the address is marked like an unreachable one. The
    // memory goes by the result of the job, so the following jobs are skipped for a while.
    void eposRefusedJobCountsAsAFailureOfTheAddress()
    {
        FakeEposPrinter printer;
        printer.setAnswer({.body = EposAnswer::failureBody("EPTR_REC_EMPTY")});
        setEposPrintPort(printer.port());
        const PrinterService service(QStringLiteral("127.0.0.1"), 9100, PrinterModel::tmT88VII);
        QVERIFY(!await(service.printKitchenReceipt(oneItem(), "Anna", "1", someTime(), "KÜCHE")));
        QVERIFY(!PrinterAvailability::shouldAttemptPrint(QStringLiteral("127.0.0.1")));
    }

    void tmT88viiGoesOverHttpsWhateverItsPort()
    {
        // Both ways are open, and the service is given the address and port of the raw TCP
        // printer. The model alone has to send the job over HTTPS.
        FakeNetworkPrinter tcp;
        FakeEposPrinter epos;
        setEposPrintPort(epos.port());
        const PrinterService service(tcp.address(), tcp.port(), PrinterModel::tmT88VII);
        QCOMPARE(service.profile().charsPerLine, 42);
        QVERIFY(await(service.printKitchenReceipt(oneItem(), "Anna", "Tisch 3", someTime(), "*** STORNO KÜCHE ***")));
        QVERIFY(logged("[PrinterService] 🖨️ TM-T88VII detected → using ePOS-Print (HTTP)"));
        QCOMPARE(tcp.connectionCount(), 0);
        QCOMPARE(epos.requests().size(), std::size_t(1));

        // The envelope carries the ticket itself.
        const QByteArray body = epos.requests().front().body;
        // 9 is the length of "<command>", so `start` points at the first hex digit and the next
        // line takes everything up to the closing tag.
        const qsizetype start = body.indexOf("<command>") + 9;
        const QByteArray hex = body.mid(start, body.indexOf("</command>") - start);
        // Turning the hex back gives the original job, which is then read by the same decoder as a
        // raw TCP job.
        const PrintedDocument doc = decodeEscPos(QByteArray::fromHex(hex));
        QVERIFY(doc.errors.isEmpty());
        // The title with STORNO comes out as a headline of its own before the table. An ordinary
        // kitchen ticket starts with the table line.
        QCOMPARE(doc.texts().mid(0, 3), (QStringList{"STORNO", "Tisch: Tisch 3", "Mitarbeiter: Anna"}));
        QVERIFY(doc.endsWithCut());
    }
};

VPOS_TEST_MAIN(PrinterTransportTest)
#include "test_printer_transport.moc"
