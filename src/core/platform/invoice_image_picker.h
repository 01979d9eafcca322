#pragma once
// Where the pages of a supplier invoice come from: a photo from the camera,
// or image files the user picks. On the desktop there is no camera (the
// request fails with PlatformUnavailableError) and the picker is the
// system's dialog for opening image files; files chosen there arrive
// unchanged, without the size and quality limits. The till's picker lives in
// the UI library (invoiceImagePickerProvider); tests put a scripted one in,
// so no test ever opens a real dialog.
#include "core/platform/bluetooth.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <map>
#include <optional>
#include <vector>

class QWidget;

namespace vpos::platform {

// What the photo or the pick may be at most (the desktop ignores both).
struct ImageLimits {
    int maxSide = 3000;  // pixels, width and height
    int jpegQuality = 90;
};

// One chosen image: where it is and its own file name (never a path).
struct PickedImage {
    QString path;
    QString fileName;
};

class InvoiceImagePicker {
public:
    virtual ~InvoiceImagePicker() = default;
    // One photo as JPEG bytes; none when the user cancels.
    virtual QCoro::Task<std::optional<QByteArray>> takePhoto(QWidget* parent, ImageLimits limits) = 0;
    // Any number of images, in the order chosen; empty when none is chosen.
    virtual QCoro::Task<std::vector<PickedImage>> pickImages(QWidget* parent, ImageLimits limits) = 0;
    // The bytes of a chosen image, as they are; throws when it cannot be read.
    virtual QByteArray read(const PickedImage& image) = 0;
};

// Tests: answers as scripted. A photo is taken from `photos` (front first;
// none left: the user cancels), or fails with `photoError`; a pick hands out
// the next of `picks`; a read gives the bytes under the image's path, and
// fails for a path that has none.
class ScriptedInvoiceImagePicker final : public InvoiceImagePicker {
public:
    QCoro::Task<std::optional<QByteArray>> takePhoto(QWidget*, ImageLimits limits) override
    {
        photoLimits.push_back(limits);
        if (!photoError.isEmpty())
            throw PlatformUnavailableError(photoError);
        if (photos.empty())
            co_return std::nullopt;
        QByteArray photo = photos.front();
        photos.erase(photos.begin());
        co_return photo;
    }
    QCoro::Task<std::vector<PickedImage>> pickImages(QWidget*, ImageLimits limits) override
    {
        pickLimits.push_back(limits);
        if (picks.empty())
            co_return std::vector<PickedImage>{};
        std::vector<PickedImage> pick = picks.front();
        picks.erase(picks.begin());
        co_return pick;
    }
    QByteArray read(const PickedImage& image) override
    {
        const auto it = files.find(image.path);
        if (it == files.end())
            throw PlatformUnavailableError(QStringLiteral("Datei kann nicht gelesen werden: ") + image.fileName);
        return it->second;
    }

    std::vector<QByteArray> photos;
    QString photoError;
    std::vector<std::vector<PickedImage>> picks;
    std::map<QString, QByteArray> files;
    std::vector<ImageLimits> photoLimits;
    std::vector<ImageLimits> pickLimits;
};

}  // namespace vpos::platform
