/*
 * Lets the user choose images in a file dialog and reads their bytes on request. pickImages()
 * returns only paths and names; read() opens a file later, so it can fail on one that has been
 * moved or deleted since. Taking a photo is refused with an error.
 */
#include "shared/platform/system_image_picker.h"

#include "core/utils/log.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>

#include <QCoroSignal>

namespace vpos {

namespace {
constexpr LogCategory lcPicker("ImagePicker");
}  // namespace

QCoro::Task<std::optional<QByteArray>> SystemImagePicker::takePhoto(QWidget*, ImageLimits)
{
    // The co_return below is never reached, but it makes this function a coroutine, so the error
    // arrives when the task is awaited, not at the call.
    throw platform::NoCameraError();
    co_return std::nullopt;
}

QCoro::Task<std::vector<platform::PickedImage>> SystemImagePicker::pickImages(QWidget* parent, ImageLimits,
                                                                              platform::PickCount count)
{
    const bool several = count == platform::PickCount::several;
    // Window-modal and awaited: the event loop goes on while the dialog is open.
    QPointer<QFileDialog> dialog =
        new QFileDialog(parent ? parent->window() : QApplication::activeWindow(),
                        several ? QStringLiteral("Bilder auswählen") : QStringLiteral("Bild auswählen"),
                        QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
    // The dialog deletes itself after closing, which is why it is held in a QPointer and checked
    // again after the wait.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(several ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setNameFilters({QStringLiteral("Bilder (*.jpg *.jpeg *.png *.webp *.heic *.heif *.bmp *.gif *.tif *.tiff)"),
                            QStringLiteral("Alle Dateien (*)")});
    dialog->open();
    const std::optional<int> result = co_await qCoro(dialog.data(), &QDialog::finished);
    std::vector<platform::PickedImage> images;
    // Cancelling is no error: it gives an empty list, as does a dialog that vanished while open.
    if (!result || *result != QDialog::Accepted || !dialog)
        co_return images;
    for (const QString& path : dialog->selectedFiles())
        images.push_back({path, QFileInfo(path).fileName()});
    lcPicker(QStringLiteral("%1 image(s) chosen").arg(images.size()));
    co_return images;
}

QByteArray SystemImagePicker::read(const platform::PickedImage& image)
{
    QFile file(image.path);
    if (!file.open(QIODevice::ReadOnly)) {
        lcPicker(QStringLiteral("❌ Cannot read ") + image.fileName + QStringLiteral(": ") + file.errorString());
        throw platform::unreadableImage(image);
    }
    // An empty file gives an empty array, not an exception.
    return file.readAll();
}

const state::Provider<std::shared_ptr<platform::ImagePicker>> imagePickerProvider(
    [](state::Ref&) -> std::shared_ptr<platform::ImagePicker> { return std::make_shared<SystemImagePicker>(); },
    "imagePickerProvider");

}  // namespace vpos
