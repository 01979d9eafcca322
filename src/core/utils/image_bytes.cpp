/*
 * Recognises a picture by its first bytes and decodes it with the reader for that kind, falling
 * back to Qt's own search when the kind is unknown or its reader fails.
 */
#include "core/utils/image_bytes.h"

#include <QBuffer>

namespace vpos {

QByteArray imageFormatOf(const QByteArray& bytes)
{
    if (bytes.startsWith("\x89PNG\r\n\x1a\n"))
        return QByteArrayLiteral("png");
    if (bytes.startsWith("\xff\xd8\xff"))
        return QByteArrayLiteral("jpeg");
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a"))
        return QByteArrayLiteral("gif");
    if (bytes.startsWith("BM") && bytes.size() >= 26)
        return QByteArrayLiteral("bmp");
    // RIFF is a container that WAV files use too, so the tag at byte 8 decides; the four bytes
    // between hold a size and are skipped.
    if (bytes.startsWith("RIFF") && bytes.size() >= 12 && bytes.mid(8, 4) == "WEBP")
        return QByteArrayLiteral("webp");
    return {};
}

void useOnlyReaderFor(QImageReader& reader, const QByteArray& format)
{
    if (format.isEmpty())
        return;
    reader.setFormat(format);
    // With detection left on, Qt would go on to other readers when the named one does not fit.
    reader.setAutoDetectImageFormat(false);
}

QImage decodeImage(const QByteArray& bytes)
{
    const QByteArray format = imageFormatOf(bytes);
    if (format.isEmpty())
        return QImage::fromData(bytes);
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    useOnlyReaderFor(reader, format);
    QImage image = reader.read();
    // A kind whose reader is not installed (or bytes that only look like it)
    // still gets every reader's look.
    if (image.isNull())
        image = QImage::fromData(bytes);
    return image;
}

QImage readPng(const QString& path)
{
    QImageReader reader(path);
    useOnlyReaderFor(reader, QByteArrayLiteral("png"));
    // Null when the file is missing or is no PNG.
    return reader.read();
}

}  // namespace vpos
