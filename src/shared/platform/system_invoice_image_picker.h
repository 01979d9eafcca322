#pragma once
// The desktop's way to invoice pages: no camera, and the system's dialog for
// opening image files. Screens take the picker from invoiceImagePickerProvider;
// tests override it with platform::ScriptedInvoiceImagePicker.
#include "core/platform/invoice_image_picker.h"
#include "core/state/provider.h"

#include <memory>

namespace vpos {

class SystemInvoiceImagePicker final : public platform::InvoiceImagePicker {
public:
    // Fails at once: the desktop has no camera capture.
    QCoro::Task<std::optional<QByteArray>> takePhoto(QWidget* parent, platform::ImageLimits limits) override;
    // The file dialog, window-modal over `parent`'s window; awaited.
    QCoro::Task<std::vector<platform::PickedImage>> pickImages(QWidget* parent, platform::ImageLimits limits) override;
    QByteArray read(const platform::PickedImage& image) override;
};

extern const state::Provider<std::shared_ptr<platform::InvoiceImagePicker>> invoiceImagePickerProvider;

}  // namespace vpos
