#pragma once
// The ESC/POS forms every layout shares: the code page 858 text encoder, the
// price, date and time texts, and a byte builder that tracks the printer's
// text style so each line sends only the style commands that change.
#include "core/services/printing/printer_model.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringView>

#include <cstddef>

class QImage;

namespace vpos::escpos {

// One byte per UTF-16 code unit, for code page 858 (selected with ESC t 19):
// "€" 0xD5, "ä" 0x84, "ö" 0x94, "ü" 0x81, "ß" 0xE1, "Ä" 0x8E, "Ö" 0x99, "Ü" 0x9A,
// printable ASCII as it is, the rest of Latin-1 at its code page 858 place,
// a few typographic marks as their plain look-alikes ("…" ".", "→" ">", dashes
// "-", curly quotes straight), anything else "?". Control characters become a
// blank: text from the back end or a user can never smuggle a printer command
// (a cut, a drawer pulse) or a line break into a layout. The byte count always
// equals the character count, so the column arithmetic holds on paper.
QByteArray encodeTextWithEuro(QStringView text);
void appendEncoded(QByteArray& out, QStringView text);

// 18.9 -> "18,90", -2.5 -> "-2,50", 1234.5 -> "1234,50": two decimals from the
// exact binary value (1.005 -> "1,00"), decimal comma, no grouping.
QString formatPrice(double amount);
// "05.03.2025" and "09:07", in the time zone the value carries.
QString formatDate(const QDateTime& dateTime);
QString formatTime(const QDateTime& dateTime);

// Reads an ISO-8601 date or date-time ("2025-03-05", "2025-03-05T18:42:00",
// "2025-03-05 18:42:00.123456Z", "...+01:00"). The value keeps the offset it
// was written with, so its date is the date as written. Invalid when unreadable.
QDateTime parseIsoDateTime(const QString& text);

// Layout helpers on character counts (which equal byte counts, see above).
QString padRight(const QString& text, int width);   // never cuts
QString padLeft(const QString& text, int width);    // never cuts
// Longer than `width`: the first width - 1 characters and "…".
QString cutWithEllipsis(const QString& text, int width);

// Bytes one QR code holds at error correction H (version 40, byte mode).
inline constexpr qsizetype kMaxQrBytes = 1273;

enum class Align { left, center, right };

struct TextStyle {
    Align align = Align::left;
    bool bold = false;
    int width = 1;    // 1 or 2
    int height = 1;   // 1 or 2

    friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

namespace style {
inline constexpr TextStyle left{};
inline constexpr TextStyle leftBold{Align::left, true, 1, 1};
inline constexpr TextStyle leftBoldDouble{Align::left, true, 2, 2};
inline constexpr TextStyle center{Align::center, false, 1, 1};
inline constexpr TextStyle centerBold{Align::center, true, 1, 1};
inline constexpr TextStyle centerBoldDouble{Align::center, true, 2, 2};
}  // namespace style

// Collects one job's bytes. The tracked style starts, and is reset by
// initialize(), as left, not bold, normal size.
class Builder {
public:
    explicit Builder(qsizetype reserve = 2048) { m_bytes.reserve(reserve); }

    // ESC @
    void initialize();
    // ESC t 19: code page 858, the Latin table with the euro sign.
    void selectCodePage858();
    // ESC $ 0 0, the changed style commands, FS ., the encoded text, LF.
    void text(QStringView line, const TextStyle& style = {});
    // The rule line: charsPerLine times "-" in the default style.
    void rule(const PrinterProfile& profile);
    // ESC d n (n clamped to 0..255).
    void feed(int lines);
    // Five LF, then GS V 0.
    void cut();
    // Bytes as they are; the tracked style does not change. A string literal
    // goes in whole, NUL bytes included ("\x1B\x61\x00" is three bytes).
    void raw(const QByteArray& bytes) { m_bytes.append(bytes); }
    template <std::size_t N>
    void raw(const char (&bytes)[N])
    {
        m_bytes.append(bytes, qsizetype(N - 1));
    }
    // ESC a n as a style change: sent only when the tracked alignment differs.
    void align(Align alignment);
    // Centred GS v 0 raster of a greyscale image: a dot where grey < 128.
    // Throws std::invalid_argument for an empty or oversized image.
    void rasterImage(const QImage& image);
    // Centred QR code of `data` (module size 3, error correction H), stored and
    // printed by the printer. Throws std::invalid_argument, before writing any
    // byte, when the data has a character outside ISO-8859-1 or does not fit
    // into a QR code.
    void qrCode(const QString& data);

    const QByteArray& bytes() const { return m_bytes; }
    QByteArray take() { return std::move(m_bytes); }
    const TextStyle& trackedStyle() const { return m_style; }

private:
    void applyStyle(const TextStyle& style);

    QByteArray m_bytes;
    TextStyle m_style;
};

}  // namespace vpos::escpos
