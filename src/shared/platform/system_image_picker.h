#pragma once
// The desktop's way to images: no camera, and the system's dialog for
// opening image files. Screens take the picker from imagePickerProvider;
// tests override it with platform::ScriptedImagePicker.
#include "core/platform/image_picker.h"
#include "core/state/provider.h"

#include <memory>

namespace vpos {

class SystemImagePicker final : public platform::ImagePicker {
public:
    // Fails at once: the desktop has no camera capture.
    QCoro::Task<std::optional<QByteArray>> takePhoto(QWidget* parent, ImageLimits limits) override;
    // The file dialog, window-modal over `parent`'s window; awaited.
    QCoro::Task<std::vector<platform::PickedImage>> pickImages(QWidget* parent, ImageLimits limits,
                                                               platform::PickCount count) override;
    QByteArray read(const platform::PickedImage& image) override;
};

extern const state::Provider<std::shared_ptr<platform::ImagePicker>> imagePickerProvider;

}  // namespace vpos
