#pragma once
// A multipart/form-data body (the standard form upload): text fields and file
// parts in the order they were added, sent instead of a JSON body.
#include <QByteArray>
#include <QString>

#include <vector>

namespace vpos {

class MultipartForm {
public:
    void addField(QString name, QString value);
    // Several files may share one field name; each keeps its own part.
    void addFile(QString name, QString fileName, QByteArray contentType, QByteArray bytes);
    bool isEmpty() const { return m_parts.empty(); }

    struct Encoded {
        QByteArray contentType;  // "multipart/form-data; boundary=..."
        QByteArray body;
    };
    // With a boundary of its own that occurs in none of the parts.
    Encoded encode() const;
    // With the given boundary (it must not occur in any part).
    Encoded encode(const QByteArray& boundary) const;

private:
    struct Part {
        QString name;
        bool isFile = false;
        QString fileName;
        QByteArray contentType;
        QByteArray bytes;
    };
    bool contains(const QByteArray& boundary) const;
    std::vector<Part> m_parts;
};

}  // namespace vpos
