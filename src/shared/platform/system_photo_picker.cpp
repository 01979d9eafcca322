/*
 * Offers one image file through the system dialog and hands back its bytes together with its name.
 * A camera request is refused before a dialog exists. File problems are thrown as ImageFileError,
 * while a missing choice is an empty optional.
 */
#include "shared/platform/system_photo_picker.h"

#include "core/utils/image_data_url.h"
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
constexpr LogCategory lcPhotoPicker("PhotoPicker");
}  // namespace

QCoro::Task<std::optional<platform::PickedPhoto>> SystemPhotoPicker::pick(platform::PhotoSource source)
{
    // Thrown inside a coroutine, so the caller meets the exception at its co_await.
    if (source == platform::PhotoSource::camera)
        throw platform::PlatformUnavailableError(QStringLiteral("Dieses Gerät hat keine Kamera."));

    // Window-modal and awaited: the event loop goes on while the dialog is open.
    QPointer<QFileDialog> dialog = new QFileDialog(QApplication::activeWindow(), QStringLiteral("Bild auswählen"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    // The second filter admits files of every type, so the bytes returned below need not be an
    // image.
    dialog->setNameFilters({QStringLiteral("Bilder (*.jpg *.jpeg *.png *.gif *.bmp *.webp)"), QStringLiteral("Alle Dateien (*)")});
    dialog->setDirectory(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
    dialog->open();
    const std::optional<int> result = co_await qCoro(dialog.data(), &QDialog::finished);
    if (!result || *result != QDialog::Accepted || !dialog || dialog->selectedFiles().isEmpty())
        co_return std::nullopt;

    // ExistingFile mode allows a single choice, so the first path is the whole selection.
    // constFirst needs a non-empty list, which the check above ensures.
    const QString path = dialog->selectedFiles().constFirst();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // The full path and the system's reason stay in the log; the exception's text has neither.
        lcPhotoPicker(QStringLiteral("❌ ") + path + QStringLiteral(" cannot be opened: ") + file.errorString());
        throw ImageFileError(QStringLiteral("Die Datei konnte nicht geöffnet werden."));
    }
    co_return platform::PickedPhoto{.bytes = file.readAll(), .fileName = QFileInfo(path).fileName()};
}

const state::Provider<std::shared_ptr<platform::PhotoPicker>> photoPickerProvider(
    [](state::Ref&) -> std::shared_ptr<platform::PhotoPicker> { return std::make_shared<SystemPhotoPicker>(); },
    "photoPickerProvider");

}  // namespace vpos
