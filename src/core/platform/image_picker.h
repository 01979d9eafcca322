#pragma once
// The platform's way to images: a photo from the camera, or image files the
// user picks (one or several). On the desktop there is no camera (asking for
// a photo fails with NoCameraError) and the picker is the system's dialog
// for opening image files; files chosen there arrive unchanged, without the
// size and quality limits. The till's picker lives in the UI library
// (imagePickerProvider); tests put ScriptedImagePicker in, so no test ever
// opens a real dialog.
#include "core/platform/bluetooth.h"
#include "core/utils/image_data_url.h"

#include <QByteArray>
#include <QString>

#include <QCoroTask>

#include <map>
#include <optional>
#include <vector>

class QWidget;

namespace vpos::platform {

// The answer of a machine without a camera, the same text wherever it comes from.
class NoCameraError : public PlatformUnavailableError {
public:
    NoCameraError() : PlatformUnavailableError(QStringLiteral("Dieses Gerät hat keine Kamera.")) {}
};

enum class PickCount { one, several };

// One chosen image: where it is and its own file name (never a path).
struct PickedImage {
    QString path;
    QString fileName;
};

class ImagePicker {
public:
    virtual ~ImagePicker() = default;
    // One photo as JPEG bytes; none when the user cancels. Throws
    // NoCameraError where there is no camera.
    virtual QCoro::Task<std::optional<QByteArray>> takePhoto(QWidget* parent, ImageLimits limits) = 0;
    // One image (PickCount::one) or any number, in the order chosen; empty
    // when none is chosen.
    virtual QCoro::Task<std::vector<PickedImage>> pickImages(QWidget* parent, ImageLimits limits, PickCount count) = 0;
    // The bytes of a chosen image, as they are; throws ImageFileError (German)
    // when it cannot be read.
    virtual QByteArray read(const PickedImage& image) = 0;
};

// The German text for a chosen file that cannot be read.
inline ImageFileError unreadableImage(const PickedImage& image)
{
    return ImageFileError(QStringLiteral("Die Datei „") + image.fileName + QStringLiteral("“ konnte nicht gelesen werden."));
}

// Tests: answers as scripted. A photo is taken from `photos` (front first;
// none left: the user cancels), or fails with NoCameraError without
// `hasCamera`; a pick hands out the next of `picks` (none left: cancelled);
// a read gives the bytes under the image's path, and fails for a path that
// has none. Records the limits and counts asked for.
class ScriptedImagePicker final : public ImagePicker {
public:
    QCoro::Task<std::optional<QByteArray>> takePhoto(QWidget*, ImageLimits limits) override
    {
        photoLimits.push_back(limits);
        if (!hasCamera)
            throw NoCameraError();
        if (photos.empty())
            co_return std::nullopt;
        QByteArray photo = photos.front();
        photos.erase(photos.begin());
        co_return photo;
    }
    QCoro::Task<std::vector<PickedImage>> pickImages(QWidget*, ImageLimits limits, PickCount count) override
    {
        pickLimits.push_back(limits);
        pickCounts.push_back(count);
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
            throw unreadableImage(image);
        return it->second;
    }
    // Scripts the next pick as this one file.
    void offer(const QString& fileName, const QByteArray& bytes)
    {
        const QString path = QStringLiteral("/scripted/") + fileName;
        files[path] = bytes;
        picks.push_back({PickedImage{path, fileName}});
    }

    bool hasCamera = true;
    std::vector<QByteArray> photos;
    std::vector<std::vector<PickedImage>> picks;
    std::map<QString, QByteArray> files;
    std::vector<ImageLimits> photoLimits;
    std::vector<ImageLimits> pickLimits;
    std::vector<PickCount> pickCounts;
};

}  // namespace vpos::platform
