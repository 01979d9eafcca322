#include "virtual_printer.h"

#include "printout_render.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QNetworkProxy>
#include <QSaveFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

namespace vpos::printout {

namespace {

bool isStatusRequest(const PrintedElement& e)
{
    return e.kind == PrintedElement::Kind::statusRequest || e.kind == PrintedElement::Kind::paperStatus;
}

// Nothing but status requests: a till (or a tool) asking whether the printer is there.
bool onlyAsksForStatus(const PrintedDocument& doc)
{
    return doc.errors.isEmpty() && std::all_of(doc.elements.begin(), doc.elements.end(), isStatusRequest);
}

bool save(const QString& path, const QByteArray& content, QString* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit()) {
        *error = path + QStringLiteral(": ") + file.errorString();
        return false;
    }
    return true;
}

QString summaryOf(const PrintedDocument& doc, qsizetype bytes)
{
    QString summary = QStringLiteral("%1 Bytes, %2 Zeilen").arg(bytes).arg(doc.lines.size());
    if (!doc.rasters.empty())
        summary += QStringLiteral(", %1 Bild(er)").arg(doc.rasters.size());
    if (!doc.qrCodes.empty())
        summary += QStringLiteral(", %1 QR-Code(s)").arg(doc.qrCodes.size());
    if (const int cuts = doc.count(PrintedElement::Kind::cut))
        summary += QStringLiteral(", %1 Schnitt(e)").arg(cuts);
    if (doc.count(PrintedElement::Kind::drawerKick))
        summary += QStringLiteral(", Kassenlade");
    if (!doc.errors.isEmpty())
        summary += QStringLiteral(", %1 nicht verstanden").arg(doc.errors.size());
    return summary;
}

}  // namespace

std::optional<char> statusReply(const PrintedElement& request, bool offline)
{
    if (request.kind == PrintedElement::Kind::statusRequest && offline) {
        // Off line (bit 3) with its cause, the cover open (bit 2 of DLE EOT 2).
        if (request.value == 1)
            return char(0x1A);
        if (request.value == 2)
            return char(0x16);
    }
    if (request.kind == PrintedElement::Kind::statusRequest) {
        // DLE EOT 1 printer, 2 off-line cause, 3 error cause, 4 roll paper:
        // the two fixed bits (1 and 4) and nothing else: on-line, no cause,
        // no error, paper adequate, drawer connector low.
        if (request.value >= 1 && request.value <= 4)
            return char(0x12);
        return std::nullopt;
    }
    if (request.kind == PrintedElement::Kind::paperStatus) {
        // GS r 1 / 49 paper sensors, 2 / 50 drawer connector: all clear.
        if (request.value == 1 || request.value == 49 || request.value == 2 || request.value == 50)
            return char(0x00);
        return std::nullopt;
    }
    return std::nullopt;
}

class VirtualPrinter::Connection : public QObject {
public:
    Connection(QTcpSocket* s, QObject* parent) : QObject(parent), socket(s)
    {
        socket->setParent(this);
        idle.setSingleShot(true);
    }

    // Takes what has arrived, up to the job limit. False once the limit is hit.
    bool take(qsizetype limit)
    {
        const QByteArray chunk = socket->readAll();
        if (chunk.isEmpty())
            return !cutOff;
        if (bytes.isEmpty())
            receivedAt = QDateTime::currentDateTime();
        const qsizetype room = limit - bytes.size();
        if (chunk.size() > room) {
            bytes += chunk.left(std::max<qsizetype>(0, room));
            cutOff = true;
        } else {
            bytes += chunk;
        }
        lastChunkMayAsk = chunk.contains('\x10') || chunk.contains('\x1D');
        return !cutOff;
    }

    // Answers the status requests that have arrived since the last answer.
    // The decoder stops at an incomplete command, so requests are answered
    // once all their bytes are there and never from inside image data.
    void answer(bool offline)
    {
        if (!lastChunkMayAsk && !inCommand)
            return;
        const PrintedDocument doc = decodeEscPos(bytes);
        inCommand = doc.truncated;
        qsizetype seen = 0;
        QByteArray replies;
        for (const PrintedElement& e : doc.elements) {
            if (!isStatusRequest(e))
                continue;
            if (seen++ >= answered) {
                if (const std::optional<char> reply = statusReply(e, offline))
                    replies += *reply;
            }
        }
        answered = seen;
        if (!replies.isEmpty())
            socket->write(replies);
    }

    QTcpSocket* socket;
    QTimer idle;
    QByteArray bytes;
    QDateTime receivedAt;
    qsizetype answered = 0;
    bool lastChunkMayAsk = false;
    bool inCommand = false;
    bool cutOff = false;
    bool done = false;
};

VirtualPrinter::VirtualPrinter(VirtualPrinterOptions options, QObject* parent)
    : QObject(parent), m_options(std::move(options)), m_server(std::make_unique<QTcpServer>())
{
    m_server->setProxy(QNetworkProxy::NoProxy);
    connect(m_server.get(), &QTcpServer::newConnection, this, &VirtualPrinter::accept);
}

VirtualPrinter::~VirtualPrinter()
{
    // Connections still open are dropped unwritten.
    for (Connection* c : m_open) {
        c->done = true;
        c->socket->disconnect(c);
    }
}

bool VirtualPrinter::listen(quint16 port)
{
    return m_server->listen(QHostAddress::LocalHost, port);
}

quint16 VirtualPrinter::port() const
{
    return m_server->serverPort();
}

void VirtualPrinter::accept()
{
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        auto* c = new Connection(socket, this);
        m_open.insert(c);
        connect(socket, &QTcpSocket::readyRead, c, [this, c] { read(c); });
        connect(socket, &QTcpSocket::disconnected, c, [this, c] { finish(c); });
        connect(socket, &QAbstractSocket::errorOccurred, c, [this, c] { finish(c); });
        connect(&c->idle, &QTimer::timeout, c, [this, c] { finish(c); });
        c->idle.start(m_options.idleTimeout);
        if (socket->bytesAvailable() > 0)
            read(c);
    }
}

void VirtualPrinter::read(Connection* c)
{
    if (c->done)
        return;
    c->idle.start(m_options.idleTimeout);
    const bool withinLimit = c->take(m_options.maxJobBytes);
    c->answer(m_options.offline);
    if (!withinLimit)
        finish(c);
}

void VirtualPrinter::finish(Connection* c)
{
    if (c->done)
        return;
    c->done = true;
    m_open.erase(c);
    c->idle.stop();
    if (!c->cutOff)
        c->take(m_options.maxJobBytes);   // whatever came with the close
    c->socket->disconnect(c);
    c->socket->abort();
    c->deleteLater();
    writeJob(c->bytes, c->receivedAt, c->cutOff);
}

void VirtualPrinter::writeJob(const QByteArray& bytes, const QDateTime& receivedAt, bool cutOff)
{
    if (bytes.isEmpty())
        return;
    const PrintedDocument doc = decodeEscPos(bytes);
    if (onlyAsksForStatus(doc))
        return;

    int number = m_lastNumber + 1;
    QDir dir(m_options.outputDir);
    if (!dir.mkpath(QStringLiteral("."))) {
        m_lastNumber = number;
        Q_EMIT jobFailed(number, QStringLiteral("Ordner nicht anlegbar: ") + dir.absolutePath());
        return;
    }
    // A name already there (the printer started again within the same
    // second) is never written over.
    const QString stamp = receivedAt.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
    QString base;
    do {
        base = dir.absoluteFilePath(stamp + QStringLiteral("_%1").arg(number, 4, 10, QLatin1Char('0')));
        if (QFileInfo::exists(base + QStringLiteral(".txt")) || QFileInfo::exists(base + QStringLiteral(".png")))
            ++number;
        else
            break;
    } while (true);
    m_lastNumber = number;

    QString text = QStringLiteral("Druckauftrag %1 · %2 · %3 Bytes\n")
                       .arg(number)
                       .arg(receivedAt.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")))
                       .arg(bytes.size());
    if (cutOff)
        text += QStringLiteral("Nach %1 Bytes abgeschnitten: der Rest wurde nicht angenommen.\n").arg(bytes.size());
    text += QLatin1Char('\n') + renderText(doc, m_options.columns);

    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    renderImage(doc, m_options.columns).save(&buffer, "PNG");

    // The picture first: once the text file is there, both are complete.
    QString error;
    if (!save(base + QStringLiteral(".png"), png, &error) || !save(base + QStringLiteral(".txt"), text.toUtf8(), &error)) {
        Q_EMIT jobFailed(number, error);
        return;
    }
    Q_EMIT jobWritten(number, base, summaryOf(doc, bytes.size()));
}

}  // namespace vpos::printout
