#include "core/utils/image_data_url.h"

#include "core/utils/image_bytes.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

namespace vpos {

namespace {

// What a receipt may be: the kinds a camera or a scanner writes. SVG and
// icons are no photos and are refused like any other file.
bool takenKind(const QByteArray& format)
{
    return format == "jpeg" || format == "png" || format == "gif" || format == "bmp" || format == "webp";
}

QByteArray encode(const QImage& image, const char* format, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    if (!writer.write(image))
        throw ImageFileError(QStringLiteral("Das Bild konnte nicht umgewandelt werden."));
    return bytes;
}

}  // namespace

QString imageDataUrl(const QByteArray& file, ImageLimits limits)
{
    QByteArray data = file;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QByteArray format = imageFormatOf(file);
    if (format.isEmpty())
        format = QImageReader::imageFormat(&buffer);  // asks every reader
    if (!takenKind(format))
        throw ImageFileError(QStringLiteral("Die gewählte Datei ist kein Bild."));
    buffer.seek(0);
    QImageReader reader(&buffer);
    useOnlyReaderFor(reader, format);
    reader.setAutoTransform(true);
    // Decoded at the size it is sent at: a large photo is never held whole.
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > limits.maxSide || size.height() > limits.maxSide))
        reader.setScaledSize(size.scaled(limits.maxSide, limits.maxSide, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (image.isNull())
        throw ImageFileError(QStringLiteral("Das Bild konnte nicht gelesen werden."));
    // The reader may not scale every kind itself.
    if (image.width() > limits.maxSide || image.height() > limits.maxSide)
        image = image.scaled(limits.maxSide, limits.maxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);

    if (format == "png")
        return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(encode(image, "png", -1).toBase64());
    if (image.hasAlphaChannel()) {
        // A JPEG has no transparency: what was see-through becomes white paper.
        QImage flat(image.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
        painter.end();
        image = flat;
    }
    return QStringLiteral("data:image/jpeg;base64,") +
           QString::fromLatin1(encode(image, "jpeg", limits.jpegQuality).toBase64());
}

}  // namespace vpos
