// A picked receipt image as a data URL: the type follows the bytes, large
// images come down to the limit, and what is no image is refused in German.
// Pictures from bytes: the kind is known by the first bytes.
#include "core/error/error_handler.h"
#include "core/utils/image_bytes.h"
#include "core/utils/image_data_url.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QtTest>
#include "test_main.h"

using namespace vpos;

namespace {

// An image of `size` in `format`: a red left half, a blue right half, and
// (PNG) a transparent top row.
QByteArray imageFile(QSize size, const char* format)
{
    // The constructor leaves the pixels uninitialised, so the blue fill has to come before the red
    // half is painted over it.
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    QPainter p(&image);
    p.fillRect(QRect(0, 0, size.width() / 2, size.height()), Qt::red);
    // The painter must let go of the image before its pixels are changed directly below.
    p.end();
    if (qstrcmp(format, "png") == 0)
        for (int x = 0; x < size.width(); ++x)
            image.setPixelColor(x, 0, Qt::transparent);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    // The image is converted to a format without alpha for JPEG and BMP, while PNG keeps the alpha
    // channel that holds its transparent row. A failed write ends the test program, since no row
    // could be trusted to hold its picture.
    if (!writer.write(image.convertToFormat(qstrcmp(format, "png") == 0 ? QImage::Format_ARGB32 : QImage::Format_RGB32)))
        qFatal("cannot write %s: %s", format, qPrintable(writer.errorString()));
    return bytes;
}

// The image behind a data URL and the URL's media type.
std::pair<QString, QImage> decoded(const QString& url)
{
    // The Base64 alphabet has no comma, so the first one separates head from data. The head keeps
    // its "data:" and ";base64" parts, which is why the expected values below contain them.
    const qsizetype comma = url.indexOf(QLatin1Char(','));
    const QString head = url.left(comma);
    return {head, QImage::fromData(QByteArray::fromBase64(url.mid(comma + 1).toLatin1()))};
}

// A GIF of 20 x 10 pixels, red left half and blue right half (Qt reads GIF
// but does not write it).
const char* const kGif =
    "R0lGODlhFAAKAPYAAP8AAAAA/wAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
    "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
    "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
    "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
    "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
    "AAAAAAAAAAAAAAAAAAAAAAAAAAAAACwAAAAAFAAKAAAHy4AAAAAAAAAAAAAAAQEBAQEBAQEBAQAAAAAAAAAAAAABAQEBAQEBAQEB"
    "AAAAAAAAAAAAAAEBAQEBAQEBAQEAAAAAAAAAAAAAAQEBAQEBAQEBAQAAAAAAAAAAAAABAQEBAQEBAQEBAAAAAAAAAAAAAAEBAQEB"
    "AQEBAQEAAAAAAACAAAAAAAEBAQEBAQEBAQEAAAAAAAAAAAAAAQEBAQEBAQEBAQAAAAAAAAAAAAABAQEBAQEBAQEBAAAAAAAAAAAA"
    "AAEBAQEBAQEBAQGBADs=";

}  // namespace

class ImageDataUrlTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void kinds_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("head");
        QTest::addColumn<QSize>("size");
        QTest::newRow("small PNG stays a PNG") << imageFile({300, 200}, "png") << "data:image/png;base64" << QSize(300, 200);
        // The longer side is brought to 1920 and the other follows by the same factor: 1920 / 4000
        // = 0.48, and 1000 x 0.48 = 480.
        QTest::newRow("wide PNG down to 1920") << imageFile({4000, 1000}, "png") << "data:image/png;base64" << QSize(1920, 480);
        // The longer side is exactly the limit here, so the size must stay as it is.
        QTest::newRow("JPEG at its size") << imageFile({1920, 1080}, "jpeg") << "data:image/jpeg;base64" << QSize(1920, 1080);
        // Here the height is the longer side: 1920 / 3000 = 0.64, and 2000 x 0.64 = 1280.
        QTest::newRow("tall JPEG down to 1920") << imageFile({2000, 3000}, "jpeg") << "data:image/jpeg;base64" << QSize(1280, 1920);
        QTest::newRow("GIF goes as JPEG") << QByteArray::fromBase64(kGif) << "data:image/jpeg;base64" << QSize(20, 10);
        QTest::newRow("BMP goes as JPEG") << imageFile({2500, 2500}, "bmp") << "data:image/jpeg;base64" << QSize(1920, 1920);
    }
    void kinds()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, head);
        QFETCH(QSize, size);
        const auto [type, image] = decoded(imageDataUrl(file, ImageLimits{.maxSide = 1920, .jpegQuality = 85}));
        QCOMPARE(type, head);
        QCOMPARE(image.size(), size);
        // The picture itself came through: red on the left, blue on the right.
        const QColor left = image.pixelColor(image.width() / 4, image.height() / 2);
        const QColor right = image.pixelColor(image.width() * 3 / 4, image.height() / 2);
        // The bounds leave room for JPEG, which does not give back the pure 255 and 0 of the
        // source colours. The probes sit in the middle of each half, away from the blurred edge
        // between them.
        QVERIFY2(left.red() > 200 && left.blue() < 60, qPrintable(left.name()));
        QVERIFY2(right.blue() > 200 && right.red() < 60, qPrintable(right.name()));
        // The wide PNG explains the bound: one output row covers 4000 / 1920, about 2.08, source
        // rows, of which one is transparent. An even average gives an alpha of roughly 255 x 0.52
        // = 133, below 160.
        if (head.contains(QLatin1String("png")))
            QVERIFY(image.pixelColor(5, 0).alpha() < 160);   // transparency kept (scaling blends the top rows)
    }

    // The quality is that of the limits: a lower one makes a smaller file.
    void jpegQualityIsApplied()
    {
        // The pattern changes from pixel to pixel, so the size of the JPEG depends strongly on the
        // quality. A flat picture would come out small at either setting and prove nothing.
        QImage noise(800, 600, QImage::Format_RGB32);
        for (int y = 0; y < noise.height(); ++y)
            for (int x = 0; x < noise.width(); ++x)
                noise.setPixel(x, y, qRgb((x * 7 + y * 13) % 256, (x * y) % 256, (x ^ y) % 256));
        QByteArray file;
        QBuffer buffer(&file);
        buffer.open(QIODevice::WriteOnly);
        // The source is saved at quality 100, so that the detail is still there for both calls to
        // reduce. At 800 x 600 it lies below the size limit, and quality is the one thing that
        // differs between them.
        noise.save(&buffer, "jpeg", 100);
        const qsizetype high = imageDataUrl(file, {.maxSide = 1920, .jpegQuality = 85}).size();
        const qsizetype low = imageDataUrl(file, {.maxSide = 1920, .jpegQuality = 30}).size();
        // Both sizes count characters of the whole URL. Base64 lengthens both by the same third,
        // so the ratio is close to that of the files.
        QVERIFY2(low < high * 0.7, qPrintable(QStringLiteral("%1 vs %2").arg(low).arg(high)));
    }

    void kindByFirstBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QSize>("size");  // invalid: no picture
        QTest::newRow("PNG") << imageFile({30, 20}, "png") << QByteArray("png") << QSize(30, 20);
        QTest::newRow("JPEG") << imageFile({30, 20}, "jpeg") << QByteArray("jpeg") << QSize(30, 20);
        QTest::newRow("GIF") << QByteArray::fromBase64(kGif) << QByteArray("gif") << QSize(20, 10);
        QTest::newRow("BMP") << imageFile({30, 20}, "bmp") << QByteArray("bmp") << QSize(30, 20);
        // The length is given because the text contains zero bytes, at which the constructor would
        // otherwise stop. The 16 bytes are RIFF, a four-byte size, WEBP and the first chunk's
        // name, enough to name the format but without a picture.
        QTest::newRow("WebP's head only") << QByteArray("RIFF\x10\0\0\0WEBPVP8 ", 16) << QByteArray("webp") << QSize();
        // A PNG's signature and header chunk take 8 + 25 = 33 bytes, so 40 bytes keep the kind
        // recognisable and lose the pixel data.
        QTest::newRow("PNG cut short") << imageFile({30, 20}, "png").left(40) << QByteArray("png") << QSize();
        QTest::newRow("BM and no more") << QByteArray("BM") << QByteArray() << QSize();
        // RIFF is a container for sound as well, so its first four bytes do not settle the kind;
        // the name at byte 8 must be looked at too.
        QTest::newRow("RIFF of a sound") << QByteArray("RIFF\x10\0\0\0WAVEfmt ", 16) << QByteArray() << QSize();
        QTest::newRow("text") << QByteArray("Rechnung 12,50 EUR") << QByteArray() << QSize();
        QTest::newRow("empty") << QByteArray() << QByteArray() << QSize();
    }
    void kindByFirstBytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, format);
        QFETCH(QSize, size);
        QCOMPARE(imageFormatOf(bytes), format);
        const QImage image = decodeImage(bytes);
        // The default QSize is -1 x -1 and invalid, whereas a null image reports 0 x 0. The row is
        // therefore judged by validity first, and sizes are compared just for real pictures.
        QCOMPARE(image.isNull(), !size.isValid());
        if (size.isValid())
            QCOMPARE(image.size(), size);
        // Decoded as any reader would.
        QCOMPARE(image.size(), QImage::fromData(bytes).size());
    }

    void notAnImage_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("message");
        const QString notAnImage = QStringLiteral("Die gewählte Datei ist kein Bild.");
        QTest::newRow("empty") << QByteArray() << notAnImage;
        QTest::newRow("a PDF") << QByteArray("%PDF-1.4\n1 0 obj << /Type /Catalog >> endobj\n") << notAnImage;
        QTest::newRow("text") << QByteArray("Rechnung 12,50 EUR") << notAnImage;
        QTest::newRow("an SVG") << QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"/>") << notAnImage;
        // The first bytes are those of a PNG, so this file passes as a picture and fails later, in
        // decoding. That is why its message differs from the rows above.
        QTest::newRow("a PNG cut short") << imageFile({300, 200}, "png").left(60)
                                         << QStringLiteral("Das Bild konnte nicht gelesen werden.");
    }
    void notAnImage()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, message);
        try {
            imageDataUrl(file, {});
            // QFAIL is reached when no exception came. An exception of another type is not caught
            // here and fails the test as well.
            QFAIL("accepted");
        } catch (const ImageFileError& error) {
            // Shown as it is, behind the screen's prefix.
            QCOMPARE(ErrorHandler::userMessage(error), message);
        }
    }
};

VPOS_TEST_MAIN(ImageDataUrlTest)
#include "test_image_data_url.moc"
