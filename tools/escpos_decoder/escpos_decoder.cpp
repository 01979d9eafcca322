/*
 * Walks once through a byte stream and builds a document from it: an ordered list of elements,
 * with lines, images and QR codes kept in lists of their own that the elements refer to by index.
 * `decodeEscPos` runs a `Decoder`, whose main loop looks at the byte at `pos` and hands each
 * command to the handler for its lead byte. Handlers check that the bytes are there, record the
 * result and move `pos` past them. Style settings stay in force between lines, while text collects
 * in one pending line until a line feed closes it. The query methods at the end only read the
 * finished document.
 */
#include "escpos_decoder.h"

#include <algorithm>

namespace vpos::printout {

namespace {

// Characters of code page 858 bytes 0x80..0xFF.
const char16_t kUpper[128] = {
    u'Ç', u'ü', u'é', u'â', u'ä', u'à', u'å', u'ç', u'ê', u'ë', u'è', u'ï', u'î', u'ì', u'Ä', u'Å',
    u'É', u'æ', u'Æ', u'ô', u'ö', u'ò', u'û', u'ù', u'ÿ', u'Ö', u'Ü', u'ø', u'£', u'Ø', u'×', u'ƒ',
    u'á', u'í', u'ó', u'ú', u'ñ', u'Ñ', u'ª', u'º', u'¿', u'®', u'¬', u'½', u'¼', u'¡', u'«', u'»',
    u'░', u'▒', u'▓', u'│', u'┤', u'Á', u'Â', u'À', u'©', u'╣', u'║', u'╗', u'╝', u'¢', u'¥', u'┐',
    u'└', u'┴', u'┬', u'├', u'─', u'┼', u'ã', u'Ã', u'╚', u'╔', u'╩', u'╦', u'╠', u'═', u'╬', u'¤',
    u'ð', u'Ð', u'Ê', u'Ë', u'È', u'€', u'Í', u'Î', u'Ï', u'┘', u'┌', u'█', u'▄', u'¦', u'Ì', u'▀',
    u'Ó', u'ß', u'Ô', u'Ò', u'õ', u'Õ', u'µ', u'þ', u'Þ', u'Ú', u'Û', u'Ù', u'ý', u'Ý', u'¯', u'´',
    u'\u00AD', u'±', u'‗', u'¾', u'¶', u'§', u'÷', u'¸', u'°', u'¨', u'·', u'¹', u'³', u'²', u'■', u'\u00A0',
};

// Commands carry the alignment either as a binary number or as an ASCII digit; other values fall
// back to left.
PrintAlign alignFrom(int n)
{
    switch (n) {
    case 1:
    case '1':
        return PrintAlign::center;
    case 2:
    case '2':
        return PrintAlign::right;
    default:
        return PrintAlign::left;
    }
}

// While a handler runs, `pos` stands on the first byte of its command. Each path through a handler
// must move it forward, or `run` would loop forever. The input is held by reference and must
// outlive the decoder.
struct Decoder {
    const QByteArray& in;
    qsizetype pos = 0;
    PrintedDocument doc;

    PrintAlign align = PrintAlign::left;
    bool bold = false;
    int width = 1;
    int height = 1;

    // `pending` means something only while `inLine` is true; `startLine` clears what the last line
    // left in it.
    bool inLine = false;
    PrintedLine pending;

    explicit Decoder(const QByteArray& bytes) : in(bytes) {}

    // Counts from `pos` and includes the current byte. `at` takes an absolute index and checks
    // nothing, so this has to be asked first.
    bool has(qsizetype n) const { return pos + n <= in.size(); }
    unsigned char at(qsizetype i) const { return static_cast<unsigned char>(in[i]); }

    // Reports the current `pos`, so call it before moving on, or the message points behind the
    // faulty bytes.
    void error(const QString& what) { doc.errors << QStringLiteral("at byte %1: %2").arg(pos).arg(what); }

    void push(PrintedElement::Kind kind, int value = 0) { doc.elements.push_back({kind, value}); }

    // A command whose bytes have not all arrived: decoding ends here.
    void truncated(const QString& what)
    {
        // The error comes before the jump to the end, so it names the start of the unfinished
        // command. The jump ends the loop in `run`.
        error(what);
        doc.truncated = true;
        pos = in.size();
    }

    void startLine()
    {
        // ESC $ and FS . open a line too, before its first character. Their flags survive because
        // later calls leave an open line alone.
        if (!inLine) {
            inLine = true;
            pending = PrintedLine{};
        }
    }

    void endLine()
    {
        if (!inLine) {
            push(PrintedElement::Kind::bareLineFeed);
            return;
        }
        // The style is read at the line feed, not at the first character: if bold is switched off
        // in mid-line, the whole line counts as not bold.
        pending.align = align;
        pending.bold = bold;
        pending.width = width;
        pending.height = height;
        doc.lines.push_back(pending);
        push(PrintedElement::Kind::line, int(doc.lines.size() - 1));
        inLine = false;
    }

    void run()
    {
        while (pos < in.size()) {
            // A 0x10 at the very end is cut off rather than wrong, since 0x04 may still follow.
            // With another byte after it, it is reported as a control byte.
            const unsigned char b = at(pos);
            if (b == 0x1B)
                esc();
            else if (b == 0x1D)
                gs();
            else if (b == 0x1C)
                fs();
            else if (b == 0x10 && has(2) && at(pos + 1) == 0x04)
                dleEot();
            else if (b == 0x10 && !has(2))
                truncated(QStringLiteral("truncated DLE"));
            else if (b == 0x0A) {
                ++pos;
                endLine();
            } else if (b < 0x20) {
                error(QStringLiteral("control byte 0x%1").arg(b, 2, 16, QLatin1Char('0')));
                ++pos;
            } else {
                startLine();
                pending.text += b < 0x80 ? QChar(b) : QChar(kUpper[b - 0x80]);
                ++pos;
            }
        }
        // An unclosed line appears only in the errors, not in `lines`. For part of a stream this
        // error can vanish once the rest has arrived.
        if (inLine)
            error(QStringLiteral("text without a closing LF: ") + pending.text);
    }

    // DLE EOT n: the printer answers at once with one status byte. Functions
    // 7, 8 and 18 carry one more byte.
    void dleEot()
    {
        if (!has(3)) {
            truncated(QStringLiteral("truncated DLE EOT"));
            return;
        }
        const unsigned char n = at(pos + 2);
        // The length depends on n, so the check is made twice: 3 bytes to read n, then 4 if n is
        // 7, 8 or 18.
        const qsizetype size = (n == 7 || n == 8 || n == 18) ? 4 : 3;
        if (!has(size)) {
            truncated(QStringLiteral("truncated DLE EOT"));
            return;
        }
        push(PrintedElement::Kind::statusRequest, n);
        pos += size;
    }

    void esc()
    {
        if (!has(2)) {
            truncated(QStringLiteral("truncated ESC"));
            return;
        }
        const unsigned char c = at(pos + 1);
        // In this switch `break` means that parameter bytes are missing and leads to `truncated`
        // below; a finished command leaves with `return`. A new case has to keep to this.
        switch (c) {
        case '@':
            pos += 2;
            // Only the style goes back to its defaults; a line that is already open stays open.
            align = PrintAlign::left;
            bold = false;
            width = height = 1;
            push(PrintedElement::Kind::initialize);
            return;
        case 't':
            if (!has(3))
                break;
            // The page is recorded, but text is decoded with the one table above whatever n is.
            push(PrintedElement::Kind::codePage, at(pos + 2));
            pos += 3;
            return;
        case '$':
            if (!has(4))
                break;
            if (at(pos + 2) != 0 || at(pos + 3) != 0)
                error(QStringLiteral("ESC $ with a position other than 0"));
            pos += 4;
            // Since this opens a line, a line feed straight after it gives an empty text line and
            // not a `bareLineFeed`.
            startLine();
            pending.startedAtColumn0 = true;
            return;
        case 'a': {
            if (!has(3))
                break;
            const unsigned char n = at(pos + 2);
            align = alignFrom(n);
            // Both forms set the alignment, but they are recorded apart: binary 1 as `rawAlign` 1,
            // the digit '1' (0x31) as `styleAlign` 1. A digit inside an open line adds no element.
            if (n <= 2)
                push(PrintedElement::Kind::rawAlign, n);
            else if (!inLine)
                push(PrintedElement::Kind::styleAlign, n - '0');
            pos += 3;
            return;
        }
        case 'E':
            if (!has(3))
                break;
            // Only the lowest bit counts, so 1 and '1' (0x31) both switch bold on, and 0 and '0'
            // (0x30) switch it off.
            bold = (at(pos + 2) & 1) != 0;
            pos += 3;
            return;
        case 'd':
            if (!has(3))
                break;
            push(PrintedElement::Kind::feed, at(pos + 2));
            pos += 3;
            return;
        case 'p': {
            if (!has(5))
                break;
            const unsigned char m = at(pos + 2);
            push(PrintedElement::Kind::drawerKick, (m == 1 || m == '1') ? 1 : 0);
            pos += 5;
            return;
        }
        default:
            error(QStringLiteral("unknown ESC 0x%1").arg(c, 2, 16, QLatin1Char('0')));
            // The length of an unknown command is not known, so its parameters, if it has any, are
            // then read as text or commands and may add further errors.
            pos += 2;
            return;
        }
        truncated(QStringLiteral("truncated ESC command"));
    }

    void fs()
    {
        if (!has(2)) {
            truncated(QStringLiteral("truncated FS"));
            return;
        }
        if (at(pos + 1) == 0x2E) {
            startLine();
            pending.kanjiCancelled = true;
            pos += 2;
            return;
        }
        error(QStringLiteral("unknown FS command"));
        // Only the FS byte is skipped; the byte after it is decoded afresh.
        pos += 1;
    }

    void gs()
    {
        if (!has(2)) {
            truncated(QStringLiteral("truncated GS"));
            return;
        }
        const unsigned char c = at(pos + 1);
        // These commands need their third byte before they can be handled. Other second bytes are
        // reported at once instead of waiting for more input.
        const bool known = c == '!' || c == 'V' || c == 'v' || c == '(' || c == 'r';
        if (known && !has(3)) {
            truncated(QStringLiteral("truncated GS command"));
            return;
        }
        if (c == '!') {
            const unsigned char n = at(pos + 2);
            // The high half of n is the extra width and the low half the extra height: 0x11 gives
            // 2 and 2, which `isDouble` looks for.
            width = (n >> 4) + 1;
            height = (n & 0x0F) + 1;
            pos += 3;
            return;
        }
        if (c == 'V') {
            if (at(pos + 2) != 0x30 && at(pos + 2) != 0)
                error(QStringLiteral("unexpected cut mode"));
            push(PrintedElement::Kind::cut);
            pos += 3;
            return;
        }
        if (c == 'r') {
            push(PrintedElement::Kind::paperStatus, at(pos + 2));
            pos += 3;
            return;
        }
        if (c == 'v' && at(pos + 2) == 0x30) {
            if (!has(8)) {
                truncated(QStringLiteral("truncated raster image"));
                return;
            }
            PrintedRaster raster;
            // Sizes arrive low byte first: a height of 0x2C 0x01 is 44 + 256 = 300 rows. The width
            // counts bytes of eight dots.
            raster.widthBytes = at(pos + 4) | (at(pos + 5) << 8);
            raster.height = at(pos + 6) | (at(pos + 7) << 8);
            raster.align = align;
            // Widened before multiplying, because two 16-bit sizes can exceed an `int`. An image
            // of 48 bytes by 20 rows needs 960 bytes after the 8 of the header.
            const qsizetype size = qsizetype(raster.widthBytes) * raster.height;
            if (!has(8 + size)) {
                truncated(QStringLiteral("truncated raster image"));
                return;
            }
            raster.data = in.mid(pos + 8, size);
            doc.rasters.push_back(raster);
            push(PrintedElement::Kind::raster, int(doc.rasters.size() - 1));
            pos += 8 + size;
            return;
        }
        if (c == '(' && at(pos + 2) == 'k') {
            if (!has(5)) {
                truncated(QStringLiteral("truncated GS ( k"));
                return;
            }
            qrFunction();
            return;
        }
        // GS v without '0' and GS ( without 'k' end up here too.
        error(QStringLiteral("unknown GS 0x%1").arg(c, 2, 16, QLatin1Char('0')));
        pos += 2;
    }

    void qrFunction()
    {
        const int pL = at(pos + 3);
        const int pH = at(pos + 4);
        // Counts the bytes after pH, including cn and fn. Storing 300 characters gives 303, sent
        // as pL 47 and pH 1.
        const qsizetype length = pL + 256 * pH;
        if (!has(5 + length)) {
            truncated(QStringLiteral("truncated GS ( k"));
            return;
        }
        // Makes sure that the byte at `pos + 7`, read below, belongs to this command.
        if (length < 3) {
            error(QStringLiteral("GS ( k shorter than its function"));
            pos += 5 + length;
            return;
        }
        const unsigned char cn = at(pos + 5);
        const unsigned char fn = at(pos + 6);
        if (cn != 0x31)
            error(QStringLiteral("GS ( k for a symbol other than QR"));
        // Several commands build one symbol, so they all work on the last entry until it is
        // printed. The next command then opens a new entry with default settings and the alignment
        // in force at that moment.
        if (doc.qrCodes.empty() || doc.qrCodes.back().printed)
            doc.qrCodes.push_back(PrintedQr{.align = align});
        PrintedQr& qr = doc.qrCodes.back();
        switch (fn) {
        case 0x43:
            qr.moduleSize = at(pos + 7);
            break;
        case 0x45:
            qr.errorCorrection = at(pos + 7);
            break;
        case 0x50:
            // The 3 bytes taken off are cn, fn and the one parameter before the data.
            qr.data = in.mid(pos + 8, length - 3);
            qr.storedLengthLow = pL;
            qr.storedLengthHigh = pH;
            break;
        case 0x51:
            qr.printed = true;
            push(PrintedElement::Kind::qr, int(doc.qrCodes.size() - 1));
            break;
        default:
            error(QStringLiteral("unknown QR function 0x%1").arg(fn, 2, 16, QLatin1Char('0')));
        }
        // The length is known even for an unknown function, so the whole command can be skipped
        // without its data being read as text.
        pos += 5 + length;
    }
};

}  // namespace

QChar cp858ToUnicode(unsigned char byte)
{
    return byte < 0x80 ? QChar(byte) : QChar(kUpper[byte - 0x80]);
}

bool PrintedRaster::dot(int x, int y) const
{
    // There is no range check: x must be below `widthBytes * 8` and y below `height`. For x = 10
    // this reads the second byte of the row and tests 0x80 >> 2 = 0x20.
    const auto byte = static_cast<unsigned char>(data[qsizetype(y) * widthBytes + x / 8]);
    return (byte & (0x80 >> (x % 8))) != 0;
}

QStringList PrintedDocument::texts() const
{
    QStringList out;
    for (const PrintedLine& line : lines)
        out << line.text;
    return out;
}

std::optional<PrintedLine> PrintedDocument::lineStartingWith(const QString& prefix) const
{
    for (const PrintedLine& line : lines) {
        // Returns a copy, so the result stays usable after the document is gone.
        if (line.text.startsWith(prefix))
            return line;
    }
    return std::nullopt;
}

int PrintedDocument::indexOfLine(const QString& text) const
{
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].text == text)
            return int(i);
    }
    return -1;
}

int PrintedDocument::count(PrintedElement::Kind kind) const
{
    return int(std::count_if(elements.begin(), elements.end(), [kind](const PrintedElement& e) { return e.kind == kind; }));
}

bool PrintedDocument::endsWithCut() const
{
    // Anything recorded after the cut, even a status request, makes this false.
    return !elements.empty() && elements.back().kind == PrintedElement::Kind::cut;
}

QStringList PrintedDocument::outline() const
{
    QStringList out;
    for (const PrintedElement& e : elements) {
        // There is no default branch, so a new kind adds no token until it gets a case here. For
        // lines and rasters `value` is an index into their list, for most others the number to
        // show.
        switch (e.kind) {
        case PrintedElement::Kind::initialize:
            out << QStringLiteral("INIT");
            break;
        case PrintedElement::Kind::codePage:
            out << QStringLiteral("CP%1").arg(e.value);
            break;
        case PrintedElement::Kind::line:
            out << QStringLiteral("L:") + lines[std::size_t(e.value)].text;
            break;
        case PrintedElement::Kind::bareLineFeed:
            out << QStringLiteral("LF");
            break;
        case PrintedElement::Kind::feed:
            out << QStringLiteral("FEED%1").arg(e.value);
            break;
        case PrintedElement::Kind::rawAlign:
            out << QStringLiteral("RAW-ALIGN%1").arg(e.value);
            break;
        case PrintedElement::Kind::styleAlign:
            out << QStringLiteral("ALIGN%1").arg(e.value);
            break;
        case PrintedElement::Kind::cut:
            out << QStringLiteral("CUT");
            break;
        case PrintedElement::Kind::raster: {
            const PrintedRaster& r = rasters[std::size_t(e.value)];
            out << QStringLiteral("RASTER%1x%2").arg(r.widthBytes).arg(r.height);
            break;
        }
        case PrintedElement::Kind::qr:
            out << QStringLiteral("QR");
            break;
        case PrintedElement::Kind::drawerKick:
            out << QStringLiteral("DRAWER%1").arg(e.value);
            break;
        case PrintedElement::Kind::statusRequest:
            out << QStringLiteral("DLE-EOT%1").arg(e.value);
            break;
        case PrintedElement::Kind::paperStatus:
            out << QStringLiteral("GS-r%1").arg(e.value);
            break;
        }
    }
    return out;
}

PrintedDocument decodeEscPos(const QByteArray& bytes)
{
    Decoder decoder(bytes);
    decoder.run();
    // A member of a local object is not moved on return by itself; without `std::move` the whole
    // document would be copied.
    return std::move(decoder.doc);
}

}  // namespace vpos::printout
