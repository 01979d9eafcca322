#include "shared/theme/app_fonts.h"

#include "core/utils/log.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QResource>

namespace vpos {

namespace {
constexpr LogCategory lcMain("Main");

// The bytes of a resource file. The fonts are stored uncompressed, so the
// font database reads them where they lie in the program instead of a copy
// on the heap (about 2.6 MB), and only the parts it uses become resident.
QByteArray resourceBytes(const QString& path)
{
    const QResource resource(path);
    if (!resource.isValid())
        return {};
    if (resource.compressionAlgorithm() == QResource::NoCompression)
        return QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()), qsizetype(resource.size()));
    return resource.uncompressedData();
}
}  // namespace

void loadAppFonts()
{
    static bool loaded = false;
    if (loaded)
        return;
    loaded = true;
    // A shipped font is registered only where the system lacks it: the system
    // knows its own fonts from a cache, while registering one reads the whole
    // file (every glyph, for the character map) before the first frame.
    struct Shipped {
        const char* path;
        const char* family;
        const char* style;
    };
    for (const Shipped font : {Shipped{":/fonts/DejaVuSans.ttf", "DejaVu Sans", "Book"},
                               Shipped{":/fonts/DejaVuSans-Bold.ttf", "DejaVu Sans", "Bold"},
                               Shipped{":/fonts/MaterialIcons-Regular.ttf", "Material Icons", "Regular"}}) {
        if (QFontDatabase::styles(QString::fromLatin1(font.family)).contains(QLatin1String(font.style)))
            continue;
        if (QFontDatabase::addApplicationFontFromData(resourceBytes(QString::fromLatin1(font.path))) < 0)
            lcMain(QStringLiteral("⚠️ Schrift nicht geladen: ") + QString::fromLatin1(font.path));
    }
    QFont base(QStringLiteral("DejaVu Sans"));
    base.setPixelSize(14);
    QGuiApplication::setFont(base);
}

}  // namespace vpos
