#pragma once
// A multipart/form-data body read back as a server reads it: the parts in
// their order, each with its headers, its field name, its file name (file
// parts only), its content type and its bytes.
#include <QByteArray>
#include <QList>
#include <QPair>

#include <optional>
#include <vector>

namespace vpos::backend {

struct FormPart {
    QList<QPair<QByteArray, QByteArray>> headers;  // names in lower case, values trimmed
    QByteArray name;                               // Content-Disposition's name
    std::optional<QByteArray> fileName;            // Content-Disposition's filename
    QByteArray contentType;                        // empty when the part names none
    QByteArray bytes;

    bool isFile() const { return fileName.has_value(); }
};

// The parts of `body` under the boundary of `contentType`
// ("multipart/form-data; boundary=..."); none when the body is not a
// well-formed form.
std::optional<std::vector<FormPart>> formParts(const QByteArray& contentType, const QByteArray& body);

}  // namespace vpos::backend
