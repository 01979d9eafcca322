#pragma once
// A picked image as a data URL for the back end ("data:image/png;base64,..."):
// decoded, turned upright as its camera meant it, scaled down to fit a
// square of `maxSide` pixels and encoded afresh. A JPEG stays a JPEG (at the
// given quality), a PNG stays a PNG; any other image kind (GIF, BMP, WebP)
// goes as a JPEG. The type in the URL is always that of the bytes behind it.
#include "core/error/app_exception.h"

#include <QByteArray>
#include <QString>

namespace vpos {

// A file that cannot serve as an image. Its text is German, for screens that
// show it behind their own prefix.
class ImageFileError : public AppException {
public:
    explicit ImageFileError(const QString& message) : AppException(message) {}
};

struct ImageLimits {
    int maxSide = 1920;   // width and height at most this
    int jpegQuality = 85;
};

// Throws ImageFileError when `file` is no image of a kind we take.
QString imageDataUrl(const QByteArray& file, ImageLimits limits);

}  // namespace vpos
