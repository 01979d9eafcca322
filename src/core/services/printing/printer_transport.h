#pragma once
// Delivery of a job's complete ESC/POS bytes to a network printer: raw TCP
// (port 9100 as a rule), or Epson ePOS-Print (a SOAP envelope over HTTPS) for
// the TM-T88VII. Plus the process-wide memory of each printer address's last
// success and failure, which decides whether a job is tried at all and how
// long a connection attempt may take.
#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <optional>

namespace vpos::printing {

using std::chrono::milliseconds;

// Keyed by the printer address as text; port and model take no part.
// Times are wall-clock times of the platform clock at the end of a send.
class PrinterAvailability {
public:
    struct Stamps {
        std::optional<QDateTime> lastSuccess;
        std::optional<QDateTime> lastFailure;
    };

    static constexpr milliseconds kSkipAfterFailure{20'000};
    static constexpr milliseconds kRecentSuccess{600'000};
    static constexpr milliseconds kShortConnectTimeout{2'000};
    static constexpr milliseconds kLongConnectTimeout{8'000};

    // False while the address failed at most 20 s ago.
    static bool shouldAttemptPrint(const QString& address);
    // 2 s after a success less than ten minutes ago, 8 s otherwise.
    static milliseconds effectiveTimeout(const QString& address);
    // Stamps the outcome of a send; the other stamp stays.
    static void markAvailability(const QString& address, bool success);

    static std::optional<Stamps> stamps(const QString& address);
    // Forgets every address (tests start from a clean memory).
    static void clear();
};

// Raw TCP: connects (bounded by `timeout`), writes every byte, lets the
// printer take them for 500 ms and closes. True when all bytes were handed
// over. Never throws.
QCoro::Task<bool> sendToPrinterViaTcp(QString host, int port, QByteArray bytes, milliseconds timeout);

// ePOS-Print: POST of the envelope to https://<host>/cgi-bin/epos/service.cgi.
// True when the printer answers 200 with success="true". A self-signed
// certificate is accepted only from a private address, and only while it is
// the one first seen there (see EposCertificatePins). Never throws.
QCoro::Task<bool> sendToPrinterViaEposPrintHttps(QString host, QByteArray bytes, milliseconds timeout);

// The port ePOS-Print requests go to: 443, the printers' port. Tests point it
// at their fake printer.
quint16 eposPrintPort();
void setEposPrintPort(quint16 port);

// The request body that carries `escpos` (UTF-8, no whitespace between parts).
QByteArray eposPrintEnvelope(const QByteArray& escpos);
// 1B 40 -> "1B40".
QString bytesToHex(const QByteArray& bytes);
// "localhost", loopback, link-local and the IPv4 private ranges; never a host name.
bool isPrivateIp(const QString& host);

}  // namespace vpos::printing
