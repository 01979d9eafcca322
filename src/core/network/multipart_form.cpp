#include "core/network/multipart_form.h"

#include <QUuid>

namespace vpos {

namespace {

// A name or file name inside the quotes of Content-Disposition: a quote or a
// line break must not end the header or start a new one (as browsers write
// form uploads).
QByteArray quoted(const QString& text)
{
    QByteArray out;
    for (const char c : text.toUtf8()) {
        if (c == '"')
            out += "%22";
        else if (c == '\r')
            out += "%0D";
        else if (c == '\n')
            out += "%0A";
        else
            out += c;
    }
    return '"' + out + '"';
}

// A file part's content type as a header value; anything that could break
// the header becomes the neutral type.
QByteArray headerContentType(const QByteArray& type)
{
    const QByteArray trimmed = type.trimmed();
    if (trimmed.isEmpty())
        return "application/octet-stream";
    for (const char c : trimmed) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F)
            return "application/octet-stream";
    }
    return trimmed;
}

}  // namespace

void MultipartForm::addField(QString name, QString value)
{
    m_parts.push_back({std::move(name), false, QString(), QByteArray(), value.toUtf8()});
}

void MultipartForm::addFile(QString name, QString fileName, QByteArray contentType, QByteArray bytes)
{
    m_parts.push_back({std::move(name), true, std::move(fileName), std::move(contentType), std::move(bytes)});
}

bool MultipartForm::contains(const QByteArray& boundary) const
{
    for (const Part& part : m_parts)
        if (part.bytes.contains(boundary) || part.name.toUtf8().contains(boundary) ||
            part.fileName.toUtf8().contains(boundary))
            return true;
    return false;
}

MultipartForm::Encoded MultipartForm::encode() const
{
    QByteArray boundary;
    do {
        boundary = "----VaskorineForm" + QUuid::createUuid().toByteArray(QUuid::Id128);
    } while (contains(boundary));
    return encode(boundary);
}

MultipartForm::Encoded MultipartForm::encode(const QByteArray& boundary) const
{
    Encoded encoded;
    encoded.contentType = "multipart/form-data; boundary=" + boundary;
    QByteArray& body = encoded.body;
    for (const Part& part : m_parts) {
        body += "--" + boundary + "\r\n";
        body += "Content-Disposition: form-data; name=" + quoted(part.name);
        if (part.isFile) {
            body += "; filename=" + quoted(part.fileName) + "\r\n";
            body += "Content-Type: " + headerContentType(part.contentType);
        }
        body += "\r\n\r\n";
        body += part.bytes;
        body += "\r\n";
    }
    body += "--" + boundary + "--\r\n";
    return encoded;
}

}  // namespace vpos
