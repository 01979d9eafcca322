#pragma once
// A fake Epson ePOS-Print printer: HTTPS on a loopback address with a
// self-signed certificate made at test time (openssl), answering the
// service.cgi POST as a printer does: 200 with a response element whose
// success and code attributes say whether the job was printed.
#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>

#include <memory>
#include <vector>

namespace vpos::test {

struct TlsIdentity {
    QSslCertificate certificate;
    QSslKey key;
    bool isValid() const { return !certificate.isNull() && !key.isNull(); }

    // A fresh self-signed certificate (EC P-256, one day). Each call makes a
    // different one. With `ipAddress` it names that address, so that it
    // passes the ordinary verification once it is trusted as an authority.
    static TlsIdentity generate(const QString& commonName = QStringLiteral("epos-printer"),
                                const QString& ipAddress = QString());
};

struct EposRequest {
    QByteArray method;
    QByteArray target;                        // path and query as sent
    QHash<QByteArray, QByteArray> headers;    // names in lower case
    QByteArray body;
};

struct EposAnswer {
    int status = 200;
    QByteArray body;                          // empty: successBody()
    bool never = false;                       // read the request, never answer
    QByteArray extraHeaders;                  // more header lines, each ending in "\r\n"

    static QByteArray successBody();
    static QByteArray failureBody(const QByteArray& code);
};

class FakeEposPrinter : public QObject {
    Q_OBJECT
public:
    explicit FakeEposPrinter(TlsIdentity identity = TlsIdentity::generate(),
                             const QString& address = QStringLiteral("127.0.0.1"), QObject* parent = nullptr);
    ~FakeEposPrinter() override;

    bool isReady() const { return m_port != 0; }
    quint16 port() const { return m_port; }
    const TlsIdentity& identity() const { return m_identity; }

    void setAnswer(EposAnswer answer) { m_answer = std::move(answer); }
    const std::vector<EposRequest>& requests() const { return m_requests; }
    int handshakes() const { return m_handshakes; }

private:
    class Server;
    void handle(class QSslSocket* socket, std::shared_ptr<QByteArray> buffer);

    TlsIdentity m_identity;
    std::unique_ptr<Server> m_server;
    quint16 m_port = 0;
    EposAnswer m_answer;
    std::vector<EposRequest> m_requests;
    int m_handshakes = 0;
};

}  // namespace vpos::test
