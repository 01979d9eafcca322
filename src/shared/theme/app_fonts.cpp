#include "shared/theme/app_fonts.h"

#include "core/utils/log.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QResource>

#include <thread>

#if defined(VASKORINE_FONTCONFIG)
#include <fontconfig/fontconfig.h>
#endif

namespace vpos {

namespace {
constexpr LogCategory lcMain("Main");

// Joined at the latest when the process ends.
struct FontConfigurationReader {
    std::thread thread;
    ~FontConfigurationReader()
    {
        if (thread.joinable())
            thread.join();
    }
};

std::thread& fontConfigurationReader()
{
    static FontConfigurationReader reader;
    return reader.thread;
}

void awaitFontConfiguration()
{
    if (fontConfigurationReader().joinable())
        fontConfigurationReader().join();
}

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

void readFontConfigurationAhead()
{
#if defined(VASKORINE_FONTCONFIG)
    // The configuration is the library's own, made once per process; the
    // font database's own first call then finds it made.
    if (!fontConfigurationReader().joinable())
        fontConfigurationReader() = std::thread([] { FcInit(); });
#endif
}

void loadAppFonts()
{
    static bool loaded = false;
    if (loaded)
        return;
    loaded = true;
    awaitFontConfiguration();
    // A shipped text font is registered only where the system lacks it: the
    // system knows its own fonts from a cache, while registering one reads
    // the whole file (every glyph, for the character map) before the first
    // frame. The icon font is registered always: a system may carry it as a
    // compressed web font (Debian's package has a WOFF2 beside its TTF, and
    // the system's choice is the WOFF2), which FreeType unpacks whole when
    // the first icon is drawn, at several times the cost of reading the
    // shipped TTF where it lies in the program. Qt takes the registered font
    // over the system's of the same family.
    struct Shipped {
        const char* path;
        const char* family;
        const char* style;
        bool always;
    };
    for (const Shipped font : {Shipped{":/fonts/DejaVuSans.ttf", "DejaVu Sans", "Book", false},
                               Shipped{":/fonts/DejaVuSans-Bold.ttf", "DejaVu Sans", "Bold", false},
                               Shipped{":/fonts/MaterialIcons-Regular.ttf", "Material Icons", "Regular", true}}) {
        if (!font.always && QFontDatabase::styles(QString::fromLatin1(font.family)).contains(QLatin1String(font.style)))
            continue;
        if (QFontDatabase::addApplicationFontFromData(resourceBytes(QString::fromLatin1(font.path))) < 0)
            lcMain(QStringLiteral("⚠️ Schrift nicht geladen: ") + QString::fromLatin1(font.path));
    }
    QFont base(QStringLiteral("DejaVu Sans"));
    base.setPixelSize(14);
    QGuiApplication::setFont(base);
}

}  // namespace vpos
