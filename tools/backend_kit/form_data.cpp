/*
 * Splits a multipart body by searching for its delimiter, without decoding the content. The
 * closing delimiter is checked up front; then each pass of one loop cuts out a part, separates
 * headers from bytes at the first blank line and reads the field and file name from
 * Content-Disposition. The first malformed piece discards the whole result, so a caller gets no
 * partial form.
 */
#include "form_data.h"

namespace vpos::backend {

namespace {

// The value of `key` among the parameters of a header value
// (`form-data; name="file"; filename="a.png"`), without its quotes.
std::optional<QByteArray> parameter(const QByteArray& value, const QByteArray& key)
{
    // The text before the first semicolon is the bare value (form-data) and is skipped.
    qsizetype at = value.indexOf(';');
    while (at >= 0 && at < value.size()) {
        ++at;
        while (at < value.size() && value[at] == ' ')
            ++at;
        const qsizetype equals = value.indexOf('=', at);
        if (equals < 0)
            return std::nullopt;
        const QByteArray name = value.mid(at, equals - at).trimmed().toLower();
        qsizetype end;
        QByteArray found;
        if (equals + 1 < value.size() && value[equals + 1] == '"') {
            // Searching for the closing quote first keeps a semicolon inside the quotes, as in
            // "a;b.png", part of the value.
            end = value.indexOf('"', equals + 2);
            if (end < 0)
                return std::nullopt;
            found = value.mid(equals + 2, end - equals - 2);
            end = value.indexOf(';', end);
        } else {
            end = value.indexOf(';', equals);
            found = value.mid(equals + 1, end < 0 ? -1 : end - equals - 1).trimmed();
        }
        if (name == key)
            return found;
        at = end;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::vector<FormPart>> formParts(const QByteArray& contentType, const QByteArray& body)
{
    const QByteArray prefix = "multipart/form-data; boundary=";
    if (!contentType.startsWith(prefix) || contentType.size() == prefix.size())
        return std::nullopt;
    const QByteArray delimiter = "--" + contentType.mid(prefix.size());
    if (!body.startsWith(delimiter + "\r\n") || !body.endsWith("\r\n" + delimiter + "--\r\n"))
        return std::nullopt;
    std::vector<FormPart> parts;
    // Skips the first delimiter and its line break: with boundary X the delimiter is --X, so
    // reading starts at 5.
    qsizetype at = delimiter.size() + 2;
    // The line break before a delimiter belongs to the separator and so does not end up in the
    // part's bytes.
    const QByteArray separator = "\r\n" + delimiter;
    while (true) {
        const qsizetype end = body.indexOf(separator, at);
        if (end < 0)
            return std::nullopt;
        const QByteArray raw = body.mid(at, end - at);
        // Only the first blank line counts; later ones are content.
        const qsizetype blank = raw.indexOf("\r\n\r\n");
        if (blank < 0)
            return std::nullopt;
        FormPart part;
        for (const QByteArray& line : raw.left(blank).split('\n')) {
            const QByteArray header = line.endsWith('\r') ? line.chopped(1) : line;
            const qsizetype colon = header.indexOf(':');
            if (colon < 0)
                return std::nullopt;
            part.headers.append({header.left(colon).toLower(), header.mid(colon + 1).trimmed()});
        }
        for (const auto& [name, value] : part.headers) {
            if (name == "content-disposition") {
                if (!value.startsWith("form-data"))
                    return std::nullopt;
                part.name = parameter(value, "name").value_or(QByteArray());
                part.fileName = parameter(value, "filename");
            } else if (name == "content-type") {
                part.contentType = value;
            }
        }
        part.bytes = raw.mid(blank + 4);
        parts.push_back(std::move(part));
        at = end + separator.size();
        // Two dashes right after a delimiter mark the closing one.
        if (body.mid(at, 2) == "--")
            return parts;
        if (body.mid(at, 2) != "\r\n")
            return std::nullopt;
        at += 2;
    }
}

}  // namespace vpos::backend
