#pragma once
// Turns the ESC/POS bytes of a job back into a document: text lines with the
// style they print in, feeds, cuts, raster images, QR codes, drawer pulses and
// status requests. Tests assert on the document ("the third line is
// 'GESAMT: ... € 18,90', bold, double size") instead of on hex dumps, and the
// virtual receipt printer of the demo renders it. Bytes the decoder does not
// know are reported in `errors`, so a stray byte in a layout fails the test
// that looks at it.
//
// Decoding reads left to right and stops at a command whose bytes are not all
// there yet ("truncated ..."), so the document of the first n bytes of a
// stream is the start of the document of the whole stream: a printer can
// decode what has arrived so far and answer its status requests.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace vpos::printout {

enum class PrintAlign { left, center, right };

struct PrintedLine {
    QString text;            // decoded from code page 858
    PrintAlign align = PrintAlign::left;
    bool bold = false;
    int width = 1;
    int height = 1;
    bool startedAtColumn0 = false;   // preceded by ESC $ 0 0
    bool kanjiCancelled = false;     // FS . before the text

    bool isDouble() const { return width == 2 && height == 2; }
};

struct PrintedRaster {
    int widthBytes = 0;
    int height = 0;
    QByteArray data;                  // rows top to bottom, MSB first
    PrintAlign align = PrintAlign::left;
    bool dot(int x, int y) const;     // bit of pixel (x, y)
};

struct PrintedQr {
    int moduleSize = 0;
    int errorCorrection = 0;          // the raw value (0x33 = H)
    QByteArray data;                  // as stored
    int storedLengthLow = 0;          // pL of the store command
    int storedLengthHigh = 0;         // pH of the store command
    bool printed = false;             // the print function followed
    PrintAlign align = PrintAlign::left;
};

struct PrintedElement {
    enum class Kind {
        initialize,      // ESC @
        codePage,        // ESC t n (value = n)
        line,            // a text line ended by LF (index into lines)
        bareLineFeed,    // LF without a text line (part of a cut)
        feed,            // ESC d n (value = n)
        rawAlign,        // ESC a with a binary 0/1/2 (value)
        styleAlign,      // ESC a with "0"/"1"/"2" outside a text line (value)
        cut,             // GS V 0
        raster,          // GS v 0 (index into rasters)
        qr,              // GS ( k store + print (index into qrCodes)
        drawerKick,      // ESC p m t1 t2 (value = m: 0 pin 2, 1 pin 5)
        statusRequest,   // DLE EOT n, real-time status (value = n)
        paperStatus,     // GS r n, transmit status (value = n)
    };
    Kind kind;
    int value = 0;
};

struct PrintedDocument {
    std::vector<PrintedElement> elements;
    std::vector<PrintedLine> lines;
    std::vector<PrintedRaster> rasters;
    std::vector<PrintedQr> qrCodes;
    QStringList errors;
    // Decoding stopped at a command whose bytes are not all there.
    bool truncated = false;

    QStringList texts() const;
    // The first line whose text starts with `prefix`; none when absent.
    std::optional<PrintedLine> lineStartingWith(const QString& prefix) const;
    int indexOfLine(const QString& text) const;   // exact text, -1 when absent
    int count(PrintedElement::Kind kind) const;
    bool endsWithCut() const;
    // One token per element, for asserting order: "INIT", "CP19", "L:<text>",
    // "LF", "FEED1", "RAW-ALIGN1", "ALIGN1", "CUT", "RASTER48x20", "QR",
    // "DRAWER0", "DLE-EOT1", "GS-r1".
    QStringList outline() const;
};

PrintedDocument decodeEscPos(const QByteArray& bytes);

// Code page 858 byte to character (the inverse of the till's encoder).
QChar cp858ToUnicode(unsigned char byte);

}  // namespace vpos::printout

// The tests know the decoder by their own namespace.
namespace vpos::test {
using namespace vpos::printout;
}
