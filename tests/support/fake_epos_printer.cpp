/*
 * Plays a TLS printer with a throwaway certificate. The nested server turns each incoming
 * connection into an encrypted socket with its own buffer, and handle() collects bytes there until
 * a whole HTTP request has arrived. It then records the request and answers from the answer set at
 * that moment, closing the connection afterwards. Sockets belong to the server, while their data
 * signals run in the context of the printer, which is why teardown has an order.
 */
#include "fake_epos_printer.h"

#include <QFile>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>

namespace vpos::test {

TlsIdentity TlsIdentity::generate(const QString& commonName, const QString& ipAddress)
{
    // Key and certificate files vanish with this directory on return; the identity keeps only what
    // was read into memory.
    QTemporaryDir dir;
    const QString keyPath = dir.filePath(QStringLiteral("key.pem"));
    const QString certPath = dir.filePath(QStringLiteral("cert.pem"));
    QProcess openssl;
    QStringList arguments{QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                          QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                          QStringLiteral("-keyout"), keyPath, QStringLiteral("-out"), certPath, QStringLiteral("-days"),
                          QStringLiteral("1"), QStringLiteral("-subj"), QStringLiteral("/CN=") + commonName};
    if (!ipAddress.isEmpty())
        arguments << QStringLiteral("-addext") << QStringLiteral("subjectAltName=IP:") + ipAddress;
    openssl.start(QStringLiteral("openssl"), arguments);
    // A missing openssl, a run over 20 seconds or an error exit yields an empty identity, for
    // which isValid() is false.
    if (!openssl.waitForFinished(20000) || openssl.exitCode() != 0)
        return TlsIdentity();
    QFile certFile(certPath);
    QFile keyFile(keyPath);
    if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly))
        return TlsIdentity();
    TlsIdentity identity;
    const auto certs = QSslCertificate::fromData(certFile.readAll(), QSsl::Pem);
    if (!certs.isEmpty())
        identity.certificate = certs.first();
    // The algorithm must match the "ec" key requested above, or the key comes out null.
    identity.key = QSslKey(keyFile.readAll(), QSsl::Ec, QSsl::Pem);
    return identity;
}

QByteArray EposAnswer::successBody()
{
    return R"(<?xml version="1.0" encoding="utf-8"?><s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/">)"
           R"(<s:Body><response success="true" code="" status="251658262" battery="0" )"
           R"(xmlns="http://www.epson-pos.com/schemas/2011/03/epos-print"/></s:Body></s:Envelope>)";
}

QByteArray EposAnswer::failureBody(const QByteArray& code)
{
    // The code is inserted unescaped, so it must be valid inside an XML attribute.
    return R"(<?xml version="1.0" encoding="utf-8"?><s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/">)"
           R"(<s:Body><response success="false" code=")"
           + code
           + R"(" status="252313624" battery="0" xmlns="http://www.epson-pos.com/schemas/2011/03/epos-print"/></s:Body></s:Envelope>)";
}

class FakeEposPrinter::Server : public QTcpServer {
public:
    explicit Server(FakeEposPrinter* owner) : m_owner(owner) {}

protected:
    void incomingConnection(qintptr descriptor) override
    {
        // Being a child of the server lets the destructor find the socket and the server delete
        // it.
        auto* socket = new QSslSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        socket->setLocalCertificate(m_owner->m_identity.certificate);
        socket->setPrivateKey(m_owner->m_identity.key);
        socket->setPeerVerifyMode(QSslSocket::VerifyNone);
        // Shared by the calls of one connection's readyRead handler, so a request split over
        // several reads adds up.
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QSslSocket::encrypted, m_owner, [this] { ++m_owner->m_handshakes; });
        connect(socket, &QSslSocket::readyRead, m_owner, [this, socket, buffer] { m_owner->handle(socket, buffer); });
        // The context here is the socket itself, so this connection survives the destructor's
        // disconnect from the printer.
        connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        socket->startServerEncryption();
    }

private:
    FakeEposPrinter* m_owner;
};

FakeEposPrinter::FakeEposPrinter(TlsIdentity identity, const QString& address, QObject* parent)
    : QObject(parent), m_identity(std::move(identity)), m_server(std::make_unique<Server>(this))
{
    // Port 0 lets the system choose. With an invalid identity or a failed listen m_port stays 0
    // and isReady() is false.
    if (m_identity.isValid() && m_server->listen(QHostAddress(address), 0))
        m_port = m_server->serverPort();
}

FakeEposPrinter::~FakeEposPrinter()
{
    // Closing sockets can still emit signals; cutting them off first keeps handle() from running
    // during destruction.
    for (QSslSocket* socket : m_server->findChildren<QSslSocket*>())
        socket->disconnect(this);
    m_server.reset();
}

void FakeEposPrinter::handle(QSslSocket* socket, std::shared_ptr<QByteArray> buffer)
{
    buffer->append(socket->readAll());
    // Until the blank line that ends the headers is there, the bytes stay buffered for the next
    // readyRead.
    const qsizetype headerEnd = buffer->indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return;
    EposRequest request;
    const QList<QByteArray> headerLines = buffer->left(headerEnd).split('\n');
    const QList<QByteArray> requestLine = headerLines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    request.target = requestLine.value(1);
    for (qsizetype i = 1; i < headerLines.size(); ++i) {
        const QByteArray line = headerLines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            request.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
    }
    const qsizetype length = request.headers.value("content-length").toLongLong();
    // The 4 is the blank line's "\r\n\r\n": with headerEnd 100 and length 50, 154 bytes are
    // needed. A missing Content-Length counts as 0.
    if (buffer->size() < headerEnd + 4 + length)
        return;
    request.body = buffer->mid(headerEnd + 4, length);
    buffer->clear();
    m_requests.push_back(request);

    // The request is already recorded and the socket stays open, so the client has to run into its
    // own time-out.
    if (m_answer.never)
        return;
    // Only an empty body with status 200 becomes the success answer; a 500 without a body is sent
    // with Content-Length 0.
    const QByteArray body = m_answer.body.isEmpty() && m_answer.status == 200 ? EposAnswer::successBody() : m_answer.body;
    QByteArray response = "HTTP/1.1 " + QByteArray::number(m_answer.status) + (m_answer.status == 200 ? " OK" : " Error")
                          + "\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: " + QByteArray::number(body.size())
                          + "\r\n" + m_answer.extraHeaders + "Connection: close\r\n\r\n" + body;
    socket->write(response);
    // Closes only after the pending response bytes are written.
    socket->disconnectFromHost();
}

}  // namespace vpos::test
