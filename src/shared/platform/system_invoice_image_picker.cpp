/*
 * Lets the user choose image files in the system dialog and reads them afterwards, in two separate
 * steps. pickImages builds a list holding just the path and file name of the files, and read loads
 * the bytes of one entry when a caller asks for it. takePhoto offers no camera and reports that
 * through the same exception type as a failed read.
 */
#include "shared/platform/system_invoice_image_picker.h"

#include "core/utils/log.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>

#include <QCoroSignal>

namespace vpos {

namespace {
constexpr LogCategory lcPicker("InvoiceImagePicker");
}  // namespace

QCoro::Task<std::optional<QByteArray>> SystemInvoiceImagePicker::takePhoto(QWidget*, platform::ImageLimits)
{
    throw platform::PlatformUnavailableError(QStringLiteral("Auf diesem Gerät gibt es keine Kamera"));
    // The throw above comes first, but this co_return makes the function a coroutine: the
    // exception is kept in the task and reaches the caller at its co_await.
    co_return std::nullopt;
}

QCoro::Task<std::vector<platform::PickedImage>> SystemInvoiceImagePicker::pickImages(QWidget* parent, platform::ImageLimits)
{
    // Window-modal and awaited: the event loop goes on while the dialog is open.
    QPointer<QFileDialog> dialog = new QFileDialog(parent ? parent->window() : nullptr, QStringLiteral("Rechnungsseiten wählen"),
                                                   QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    // The second filter shows files of every type, so a picked path need not have an image
    // extension.
    dialog->setNameFilters({QStringLiteral("Bilder (*.jpg *.jpeg *.png *.webp *.heic *.heif *.bmp *.gif *.tif *.tiff)"),
                            QStringLiteral("Alle Dateien (*)")});
    dialog->open();
    const std::optional<int> result = co_await qCoro(dialog.data(), &QDialog::finished);
    std::vector<platform::PickedImage> images;
    if (!result || *result != QDialog::Accepted || !dialog)
        co_return images;
    // A path such as /tmp/a.png becomes {"/tmp/a.png", "a.png"}: read() opens the first and names
    // the second in its messages.
    for (const QString& path : dialog->selectedFiles())
        images.push_back({path, QFileInfo(path).fileName()});
    lcPicker(QStringLiteral("%1 image(s) chosen").arg(images.size()));
    co_return images;
}

QByteArray SystemInvoiceImagePicker::read(const platform::PickedImage& image)
{
    QFile file(image.path);
    if (!file.open(QIODevice::ReadOnly)) {
        // The system's reason goes to the log alone; the exception carries a German text with the
        // file name.
        lcPicker(QStringLiteral("❌ Cannot read ") + image.fileName + QStringLiteral(": ") + file.errorString());
        throw platform::PlatformUnavailableError(QStringLiteral("Die Datei „") + image.fileName +
                                                 QStringLiteral("“ konnte nicht gelesen werden"));
    }
    return file.readAll();
}

const state::Provider<std::shared_ptr<platform::InvoiceImagePicker>> invoiceImagePickerProvider(
    [](state::Ref&) -> std::shared_ptr<platform::InvoiceImagePicker> { return std::make_shared<SystemInvoiceImagePicker>(); },
    "invoiceImagePickerProvider");

}  // namespace vpos
