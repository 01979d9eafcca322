/*
 * Turns text, prices, dates, images and QR data into the bytes of an ESC/POS print job. The free
 * functions prepare and encode strings; Builder appends commands and encoded lines to one buffer
 * until take() moves it out. Its m_style mirrors what the printer was last told, and align and
 * applyStyle compare against it to skip commands that change nothing. That holds only while style
 * changes go through the Builder and initialize() starts the job. Commands containing NUL bytes
 * are appended with an explicit length, since a plain C string would end at the first NUL.
 */
#include "core/services/printing/escpos.h"

#include <QImage>
#include <QRegularExpression>
#include <QTimeZone>

#include <algorithm>
#include <stdexcept>

namespace vpos::escpos {

namespace {

// Code page 858 bytes of U+00A0 .. U+00FF.
constexpr unsigned char kLatin1Upper[96] = {
    0xFF, 0xAD, 0xBD, 0x9C, 0xCF, 0xBE, 0xDD, 0xF5, 0xF9, 0xB8, 0xA6, 0xAE,
    0xAA, 0xF0, 0xA9, 0xEE, 0xF8, 0xF1, 0xFD, 0xFC, 0xEF, 0xE6, 0xF4, 0xFA,
    0xF7, 0xFB, 0xA7, 0xAF, 0xAC, 0xAB, 0xF3, 0xA8, 0xB7, 0xB5, 0xB6, 0xC7,
    0x8E, 0x8F, 0x92, 0x80, 0xD4, 0x90, 0xD2, 0xD3, 0xDE, 0xD6, 0xD7, 0xD8,
    0xD1, 0xA5, 0xE3, 0xE0, 0xE2, 0xE5, 0x99, 0x9E, 0x9D, 0xEB, 0xE9, 0xEA,
    0x9A, 0xED, 0xE8, 0xE1, 0x85, 0xA0, 0x83, 0xC6, 0x84, 0x86, 0x91, 0x87,
    0x8A, 0x82, 0x88, 0x89, 0x8D, 0xA1, 0x8C, 0x8B, 0xD0, 0xA4, 0x95, 0xA2,
    0x93, 0xE4, 0x94, 0xF6, 0x9B, 0x97, 0xA3, 0x96, 0x81, 0xEC, 0xE7, 0x98,
};

// The order of the tests matters: controls, including U+0080 to U+009F, are gone before the table
// lookup, so the index c - 0xA0 stays within 0 to 95. "ä" (U+00E4) gives index 68, which holds
// 0x84.
char encodeUnit(char16_t c)
{
    if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0))
        return ' ';
    if (c < 0x80)
        return char(c);
    if (c < 0x100)
        return char(kLatin1Upper[c - 0xA0]);
    switch (c) {
    case u'€':
        return char(0xD5);
    case u'…':
        return '.';
    case u'→':
        return '>';
    case u'–':
    case u'—':
    case u'‐':
    case u'−':
        return '-';
    case u'‘':
    case u'’':
    case u'‚':
        return '\'';
    case u'“':
    case u'”':
    case u'„':
        return '"';
    case u'•':
        return char(0xFA);   // middle dot
    default:
        return '?';
    }
}

}  // namespace

// Grows the buffer once and writes in place behind the existing bytes; this relies on encodeUnit
// giving exactly one byte per unit.
void appendEncoded(QByteArray& out, QStringView text)
{
    const qsizetype start = out.size();
    out.resize(start + text.size());
    char* dst = out.data() + start;
    for (const QChar c : text)
        *dst++ = encodeUnit(c.unicode());
}

QByteArray encodeTextWithEuro(QStringView text)
{
    QByteArray out;
    appendEncoded(out, text);
    return out;
}

QString formatPrice(double amount)
{
    // Qt's fixed form rounds the exact binary value of the double.
    QString text = QString::number(amount, 'f', 2);
    // QString::number ignores the locale and adds no grouping, so the one "." that can occur is
    // the decimal point.
    text.replace(QLatin1Char('.'), QLatin1Char(','));
    return text;
}

namespace {
QString twoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}
}  // namespace

QString formatDate(const QDateTime& dateTime)
{
    const QDate d = dateTime.date();
    return twoDigits(d.day()) + QLatin1Char('.') + twoDigits(d.month()) + QLatin1Char('.') + QString::number(d.year());
}

QString formatTime(const QDateTime& dateTime)
{
    const QTime t = dateTime.time();
    return twoDigits(t.hour()) + QLatin1Char(':') + twoDigits(t.minute());
}

QDateTime parseIsoDateTime(const QString& text)
{
    // Groups 1 to 3 are the date, 4 to 7 hour, minute, second and fraction, 8 the zone. Time,
    // seconds, fraction and zone are each optional, and a zone may also follow a bare date.
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})(?:[Tt ](\d{2}):(\d{2})(?::(\d{2})(?:[.,](\d{1,9}))?)?)?\s*(Z|z|[+-]\d{2}(?::?\d{2})?)?$)"));
    const auto m = pattern.match(text.trimmed());
    if (!m.hasMatch())
        return {};
    // The pattern checks digits only; QDate rejects days that do not exist, such as 2025-02-30.
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid())
        return {};
    QTime time(0, 0);
    if (m.hasCaptured(4)) {
        int ms = 0;
        // The fraction is cut or filled to three digits: "123456" gives 123 ms, "5" becomes "500"
        // and gives 500 ms.
        if (m.hasCaptured(7))
            ms = m.captured(7).left(3).leftJustified(3, QLatin1Char('0')).toInt();
        time = QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.hasCaptured(6) ? m.captured(6).toInt() : 0, ms);
        if (!time.isValid())
            return {};
    }
    // Without a zone the text is taken as local time of this device.
    if (!m.hasCaptured(8))
        return QDateTime(date, time, Qt::LocalTime);
    const QString zone = m.captured(8);
    if (zone.compare(QLatin1String("Z"), Qt::CaseInsensitive) == 0)
        return QDateTime(date, time, Qt::UTC);
    // The sign applies to hours and minutes together: "-05:30" becomes "0530", then -(5 * 3600 +
    // 30 * 60) = -19800 seconds. A zone of hours alone, such as "+01", has 0 minutes.
    const int sign = zone.startsWith(QLatin1Char('-')) ? -1 : 1;
    const QString digits = zone.mid(1).remove(QLatin1Char(':'));
    const int hours = digits.left(2).toInt();
    const int minutes = digits.size() > 2 ? digits.mid(2, 2).toInt() : 0;
    if (hours > 23 || minutes > 59)
        return {};
    return QDateTime(date, time, QTimeZone(sign * (hours * 3600 + minutes * 60)));
}

QString padRight(const QString& text, int width)
{
    return text.size() >= width ? text : text + QString(width - text.size(), QLatin1Char(' '));
}

QString padLeft(const QString& text, int width)
{
    return text.size() >= width ? text : QString(width - text.size(), QLatin1Char(' ')) + text;
}

QString cutWithEllipsis(const QString& text, int width)
{
    if (text.size() <= width)
        return text;
    // The ellipsis counts towards the width: "Espresso" at 5 becomes "Espr…". The max is needed
    // because left() with a negative count returns the whole string.
    return text.left(std::max(0, width - 1)) + QStringLiteral("…");
}

void Builder::initialize()
{
    m_bytes.append("\x1B\x40", 2);
    // ESC @ puts the printer back to its defaults, so the tracked style must follow; otherwise
    // later lines would skip style commands the printer needs. It also resets the code table, so
    // selectCodePage858 belongs after this call.
    m_style = TextStyle{};
}

void Builder::selectCodePage858()
{
    m_bytes.append("\x1B\x74\x13", 3);
}

void Builder::align(Align alignment)
{
    if (alignment == m_style.align)
        return;
    const char n = alignment == Align::left ? '0' : alignment == Align::center ? '1' : '2';
    m_bytes.append("\x1B\x61", 2);
    m_bytes.append(n);
    m_style.align = alignment;
}

void Builder::applyStyle(const TextStyle& style)
{
    align(style.align);
    if (style.bold != m_style.bold) {
        m_bytes.append("\x1B\x45", 2);
        m_bytes.append(style.bold ? '\x01' : '\x00');
        m_style.bold = style.bold;
    }
    if (style.width != m_style.width || style.height != m_style.height) {
        // The high four bits hold the width, the low four the height, each less one: double width
        // and height give 16 + 1 = 0x11.
        const int n = 16 * (std::clamp(style.width, 1, 8) - 1) + (std::clamp(style.height, 1, 8) - 1);
        m_bytes.append("\x1D\x21", 2);
        m_bytes.append(char(n));
        m_style.width = style.width;
        m_style.height = style.height;
    }
}

// FS . leaves the two-byte Kanji mode, in which a printer could read bytes such as those for
// umlauts as halves of a double-byte character. The style is applied before the text and stays in
// force after the line feed; the next call sends the difference.
void Builder::text(QStringView line, const TextStyle& style)
{
    m_bytes.append("\x1B\x24\x00\x00", 4);
    applyStyle(style);
    m_bytes.append("\x1C\x2E", 2);
    appendEncoded(m_bytes, line);
    m_bytes.append('\n');
}

void Builder::rule(const PrinterProfile& profile)
{
    // The default style matters: in double width, charsPerLine dashes would not fit on one line.
    text(QString(profile.charsPerLine, QLatin1Char('-')), style::left);
}

void Builder::feed(int lines)
{
    m_bytes.append("\x1B\x64", 2);
    // The count is a single byte; unclamped, 300 would wrap to 44.
    m_bytes.append(char(std::clamp(lines, 0, 255)));
}

void Builder::cut()
{
    // The five line feeds carry the last printed line past the cutter, which sits beyond the print
    // head.
    m_bytes.append("\n\n\n\n\n\x1D\x56\x30", 8);
}

void Builder::rasterImage(const QImage& image)
{
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        throw std::invalid_argument("empty logo image");
    const QImage grey = image.format() == QImage::Format_Grayscale8 ? image : image.convertToFormat(QImage::Format_Grayscale8);
    const int width = grey.width();
    const int height = grey.height();
    // Rows are padded to whole bytes: 100 dots take 13 bytes, the last four bits staying blank.
    const int rowBytes = (width + 7) / 8;
    // Both sizes travel as two bytes, low byte first. The checks come before the first append, so
    // an exception leaves the buffer unchanged.
    if (rowBytes > 0xFFFF || height > 0xFFFF)
        throw std::invalid_argument("logo image too large for a raster command");

    align(Align::center);
    m_bytes.append("\x1D\x76\x30\x00", 4);
    m_bytes.append(char(rowBytes & 0xFF));
    m_bytes.append(char(rowBytes >> 8));
    m_bytes.append(char(height & 0xFF));
    m_bytes.append(char(height >> 8));
    const qsizetype start = m_bytes.size();
    // The zero fill makes each dot blank, so the loop sets only the dark ones. The pointer is
    // taken after the resize because growing may move the buffer.
    m_bytes.resize(start + qsizetype(rowBytes) * height, '\0');
    auto* out = reinterpret_cast<unsigned char*>(m_bytes.data() + start);
    for (int y = 0; y < height; ++y) {
        const uchar* row = grey.constScanLine(y);
        unsigned char* dst = out + qsizetype(y) * rowBytes;
        for (int x = 0; x < width; ++x) {
            // The leftmost dot is the highest bit: x = 10 falls in byte 1 with mask 0x80 >> 2 =
            // 0x20.
            if (row[x] < 128)
                dst[x >> 3] |= static_cast<unsigned char>(0x80u >> (x & 7));
        }
    }
}

void Builder::qrCode(const QString& data)
{
    // Checked before toLatin1, which would replace such characters and so produce a code with
    // different content.
    for (const QChar c : data) {
        if (c.unicode() > 0xFF)
            throw std::invalid_argument("QR data contains a character outside ISO-8859-1");
    }
    const QByteArray bytes = data.toLatin1();
    // What the printer cannot store as one symbol it leaves out silently, and
    // a length beyond the 16-bit parameter would turn the rest of the data
    // into commands.
    if (bytes.size() > kMaxQrBytes)
        throw std::invalid_argument("QR data does not fit into a QR code");

    align(Align::center);
    m_bytes.append("\x1D\x28\x6B\x03\x00\x31\x43\x03", 8);   // module size 3
    m_bytes.append("\x1D\x28\x6B\x03\x00\x31\x45\x33", 8);   // error correction H
    // The length also counts the three bytes 31 50 30 ahead of the data. At the limit of 1273 that
    // is 1276 = 0x04FC, sent as FC 04.
    const qsizetype storeLength = bytes.size() + 3;
    m_bytes.append("\x1D\x28\x6B", 3);
    m_bytes.append(char(storeLength & 0xFF));
    m_bytes.append(char((storeLength >> 8) & 0xFF));
    m_bytes.append("\x31\x50\x30", 3);
    m_bytes.append(bytes);
    // Printing comes last because it uses the symbol data stored just before, with the module size
    // and error correction already set.
    m_bytes.append("\x1D\x28\x6B\x03\x00\x31\x51\x30", 8);   // print
}

}  // namespace vpos::escpos
