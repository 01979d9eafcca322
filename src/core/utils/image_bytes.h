#pragma once
// Pictures from bytes (a logo or an avatar from the back end, a picked file).
//
// Qt's reader, left to find the reader itself, first loads every image plugin
// there is (SVG with its library, JPEG, GIF, ICO, ...) to ask each of them,
// even for a PNG named as one, which Qt reads itself. The kinds the till
// meets are known from their first bytes, so only that kind's reader is
// asked (readerFor).
#include <QByteArray>
#include <QImage>
#include <QImageReader>

namespace vpos {

// "png", "jpeg", "gif", "bmp" or "webp" by the first bytes of `bytes`; empty
// for anything else.
QByteArray imageFormatOf(const QByteArray& bytes);

// The picture in `bytes` (null when it is none): of a kind known by its first
// bytes, read by that kind's reader; else by whichever reader takes it.
QImage decodeImage(const QByteArray& bytes);

// Sets `reader` to read `format` with that kind's reader alone (an empty
// format leaves it to find one).
void useOnlyReaderFor(QImageReader& reader, const QByteArray& format);

// One of the program's own PNG pictures (a resource).
QImage readPng(const QString& path);

}  // namespace vpos
