/*
 * Turns a decoded print job into text and into a picture, each by one walk over the job's
 * elements. Both wrap lines through rowsOf and place content through startOf, so rows break and
 * align alike in the two results. The text is appended as the walk goes, while the picture first
 * collects blocks, each with a height and a paint callback: the bitmap's size is known only once
 * the blocks are in, so painting waits for finish(). Both papers track whether a piece of paper
 * has begun, and open a new one with the first printed content after a cut.
 */
#include "printout_render.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPen>

#include <qrencode.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace vpos::printout {

namespace {

// Characters per row shrink with the width factor; printers know 1 to 8.
int widthOf(const PrintedLine& line) { return std::clamp(line.width, 1, 8); }
// Clamped like the width, so a height of 0 cannot give a row without height.
int heightOf(const PrintedLine& line) { return std::clamp(line.height, 1, 8); }

// Where content of `used` columns (or dots) starts on a paper of `room`.
int startOf(PrintAlign align, int used, int room)
{
    // Content wider than the room starts at 0 instead of a negative position and runs over on the
    // right. Centring rounds down: 5 of 48 columns start at 21.
    switch (align) {
    case PrintAlign::center:
        return std::max(0, (room - used) / 2);
    case PrintAlign::right:
        return std::max(0, room - used);
    case PrintAlign::left:
        break;
    }
    return 0;
}

// One printed row of a text line after wrapping at the paper's edge.
struct Row {
    // Still one character per column here; the width factor is counted in startColumn but not
    // applied to the text.
    QString text;
    int startColumn = 0;
};

// Wraps by character count, not at words. With 48 columns and double width a row holds 24
// characters, so 30 characters give rows of 24 and 6; centred, the second uses 12 columns and
// starts at column 18.
std::vector<Row> rowsOf(const PrintedLine& line, int columns)
{
    const int width = widthOf(line);
    // At least one character per row, even where the paper is narrower than one wide character;
    // with 0 the loop below would not advance.
    const int perRow = std::max(1, columns / width);
    std::vector<Row> rows;
    qsizetype at = 0;
    // Runs once even for empty text, so an empty line still takes up a row of paper.
    do {
        const QString chunk = line.text.mid(at, perRow);
        rows.push_back({chunk, startOf(line.align, int(chunk.size()) * width, columns)});
        at += perRow;
    } while (at < line.text.size());
    return rows;
}

// Names the usual sizes in words and falls back to numbers, width first: bold at 2 × 2 gives
// "fett, doppelt", 3 × 1 gives "3×1", and plain text gives an empty note.
QString styleNote(const PrintedLine& line)
{
    QStringList parts;
    if (line.bold)
        parts << QStringLiteral("fett");
    const int w = widthOf(line);
    const int h = heightOf(line);
    if (w == 2 && h == 2)
        parts << QStringLiteral("doppelt");
    else if (w == 2 && h == 1)
        parts << QStringLiteral("breit");
    else if (w == 1 && h == 2)
        parts << QStringLiteral("hoch");
    else if (w != 1 || h != 1)
        parts << QStringLiteral("%1×%2").arg(w).arg(h);
    return parts.join(QStringLiteral(", "));
}

// Stored bytes (QR data) as readable text: Latin-1, control bytes as "·",
// at most `limit` characters.
QString readable(const QByteArray& bytes, int limit = 120)
{
    // Latin-1 maps each byte to exactly one character, so cutting the bytes also limits the
    // characters. The ellipsis for longer data comes on top of the limit.
    QString text = QString::fromLatin1(bytes.left(limit));
    for (QChar& c : text) {
        // Covers both control ranges, 0x00 to 0x1F and 0x7F to 0x9F. A line feed in the data would
        // otherwise break the row the note stands on.
        if (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() < 0xA0))
            c = QChar(0x00B7);
    }
    if (bytes.size() > limit)
        text += QChar(0x2026);
    return text;
}

// The value is the drawer command's selector, not a pin number: 0 means pin 2, and other values
// are shown as pin 5.
QString drawerNote(int pin)
{
    return QStringLiteral("Kassenlade: Impuls an Pin %1").arg(pin == 0 ? 2 : 5);
}

// 0x31 has no case of its own: it shares the default, M, with values outside the range.
QRecLevel qrLevel(int raw)
{
    switch (raw) {   // 0x30..0x33: L, M, Q, H
    case 0x30:
        return QR_ECLEVEL_L;
    case 0x32:
        return QR_ECLEVEL_Q;
    case 0x33:
        return QR_ECLEVEL_H;
    default:
        return QR_ECLEVEL_M;
    }
}

// Lets unique_ptr release the code with the library's own function, since libqrencode allocates
// it.
struct QrFree {
    void operator()(QRcode* code) const { QRcode_free(code); }
};
using QrCode = std::unique_ptr<QRcode, QrFree>;

// Null means there is nothing to draw: the data is empty or libqrencode could not encode it, for
// example because it is too long. Version 0 lets the library choose the smallest symbol that fits.
QrCode encodeQr(const PrintedQr& qr)
{
    if (qr.data.isEmpty())
        return nullptr;
    return QrCode(QRcode_encodeData(int(qr.data.size()), reinterpret_cast<const unsigned char*>(qr.data.constData()), 0,
                                    qrLevel(qr.errorCorrection)));
}

// An out-of-range size falls back to 3 and is not clamped: 20 gives 3, not 16.
int moduleSizeOf(const PrintedQr& qr) { return qr.moduleSize >= 1 && qr.moduleSize <= 16 ? qr.moduleSize : 3; }

// --- the paper as text ---------------------------------------------------------------

class TextPaper {
public:
    explicit TextPaper(int columns) : m_columns(columns) {}

    // Pads the text to the full width so that the right edge lines up and the note stands outside
    // the paper. Wide text is not stretched: five double-width characters centred on 48 columns
    // count as 10, so they start at column 19 but fill only five.
    void row(const QString& text, int startColumn, const QString& note = {})
    {
        openPaper();
        QString content = QString(startColumn, QLatin1Char(' ')) + text;
        content += QString(std::max(0, m_columns - int(content.size())), QLatin1Char(' '));
        m_out += QLatin1Char('|') + content + QLatin1Char('|');
        if (!note.isEmpty())
            m_out += QLatin1Char(' ') + note;
        m_out += QLatin1Char('\n');
    }
    void blank(int count)
    {
        for (int i = 0; i < count; ++i)
            row({}, 0);
    }
    // A bracketed label where content prints that has no text of its own.
    void label(const QString& text, PrintAlign align, const QString& note = {})
    {
        // Shortened first, as a label is not wrapped and would push the right edge out on narrow
        // paper.
        const QString shown = text.left(m_columns);
        row(shown, startOf(align, int(shown.size()), m_columns), note);
    }
    // Closes the current piece if one is open; a second cut in a row adds only another scissors
    // line. The scissors and columns + 1 dashes are as long as an edge line.
    void cut()
    {
        if (m_open)
            edge();
        m_out += QStringLiteral("✂") + QString(m_columns + 1, QLatin1Char('-')) + QStringLiteral(" Schnitt\n");
        m_open = false;
    }
    // What the printer did besides printing (drawer pulse, status answers).
    void note(const QString& text)
    {
        // On open paper the note goes beside an empty row, which keeps its place between the
        // printed rows. Otherwise it gets a line of its own without opening a piece, so a job that
        // only opens the drawer shows no paper.
        if (m_open)
            row({}, 0, text);
        else
            m_out += QStringLiteral("» ") + text + QLatin1Char('\n');
    }
    QString finish()
    {
        if (m_open)
            edge();
        m_open = false;
        return m_out;
    }

private:
    // Draws the top edge before the first row of a piece; later rows find the piece open and add
    // nothing.
    void openPaper()
    {
        if (!m_open)
            edge();
        m_open = true;
    }
    void edge() { m_out += QLatin1Char('+') + QString(m_columns, QLatin1Char('-')) + QStringLiteral("+\n"); }

    int m_columns;
    QString m_out;
    bool m_open = false;
};

// --- the paper as a picture ------------------------------------------------------------

constexpr int kMargin = 16;        // grey around the paper
constexpr int kPaperSide = 8;      // white beside the printable width
constexpr int kPaperEnd = 12;      // white above the first and below the last row of a piece
constexpr int kCutGap = 28;        // grey between two pieces of paper

const QColor kDesk(0xD9, 0xD9, 0xD9);
const QColor kInk(0x10, 0x10, 0x10);

// Sizes are in pixels, which are printer dots here, so the picture does not depend on the screen's
// resolution.
struct Fonts {
    QFont regular;
    QFont bold;
    qreal baseline = 19;   // within the 24-dot character cell
};

// Loaded once, on first use, which has to come after the QGuiApplication exists.
const Fonts& fonts()
{
    static const Fonts f = [] {
        const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/virtual-printer/fonts/DejaVuSansMono.ttf"));
        // Only registers the bold face; setBold() below selects it through the family. If the
        // regular font cannot be loaded, the system's fixed-width font stands in.
        QFontDatabase::addApplicationFont(QStringLiteral(":/virtual-printer/fonts/DejaVuSansMono-Bold.ttf"));
        const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
        Fonts out;
        out.regular = families.isEmpty() ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QFont(families.front());
        out.regular.setStyleHint(QFont::Monospace);
        out.regular.setPixelSize(20);   // an advance of 12 dots
        out.bold = out.regular;
        out.bold.setBold(true);
        const QFontMetricsF metrics(out.regular);
        // Centres the font's ascent and descent in the 24-dot cell. An ascent of 18 and a descent
        // of 4 leave 2 dots, one of them above, so the baseline lies at 19.
        out.baseline = (kCharHeightDots - (metrics.ascent() + metrics.descent())) / 2 + metrics.ascent();
        return out;
    }();
    return f;
}

struct Block {
    int height = 0;
    bool paper = true;                                // white paper, or the grey gap of a cut
    // Called from finish() with the y position of the block's top. It runs after the call that
    // added the block has returned, so it must hold copies of that call's data.
    std::function<void(QPainter&, int top)> paint;    // may be empty
};

class ImagePaper {
public:
    ImagePaper(int columns, int maxHeight)
        : m_printable(columns * kCharWidthDots), m_left(kMargin + kPaperSide), m_maxHeight(maxHeight)
    {
    }

    // Every block goes through here, which keeps m_height equal to the sum of the block heights;
    // finish() sizes the bitmap by it.
    void add(Block block)
    {
        if (m_full)
            return;
        if (m_needsTop) {
            // Cleared before the nested call, which would otherwise recurse without end.
            m_needsTop = false;
            add({kPaperEnd, true, {}});
        }
        // Keeps room for the paper's end and the 40-dot note. With a limit of 20000 and 19930
        // used, a 30-dot row makes 20012, so the note takes its place and later blocks are
        // dropped.
        if (m_height + block.height + kPaperEnd + 40 > m_maxHeight) {
            m_full = true;
            m_blocks.push_back({40, true, [this](QPainter& p, int top) {
                                    p.setFont(fonts().regular);
                                    p.setPen(Qt::darkGray);
                                    p.drawText(QRect(m_left, top, m_printable, 40), Qt::AlignCenter,
                                               QStringLiteral("… gekürzt"));
                                }});
            m_height += 40;
            return;
        }
        m_height += block.height;
        m_blocks.push_back(std::move(block));
    }

    void textRow(const Row& row, const PrintedLine& line)
    {
        const int w = widthOf(line);
        const int h = heightOf(line);
        // Captures the row by value, since the caller's rows are gone when the block is painted.
        add({kLinePitchDots * h, true, [this, row, bold = line.bold, w, h](QPainter& p, int top) {
                 const Fonts& f = fonts();
                 p.setFont(bold ? f.bold : f.regular);
                 p.setPen(kInk);
                 // Half of the spare line spacing goes above the characters, scaled with the
                 // height: 3 dots for normal rows, 6 for double height.
                 const int cellTop = top + (kLinePitchDots - kCharHeightDots) * h / 2;
                 // Draws each character at its own column instead of the whole string, so the
                 // font's real advance cannot shift the text off the 12-dot grid. Scaling after
                 // the translation stretches only the glyph and its baseline, not its position.
                 for (qsizetype i = 0; i < row.text.size(); ++i) {
                     const int x = m_left + (row.startColumn + int(i) * w) * kCharWidthDots;
                     p.save();
                     p.translate(x, cellTop);
                     p.scale(w, h);
                     p.drawText(QPointF(0, f.baseline), QString(row.text[i]));
                     p.restore();
                 }
             }});
    }

    // Negative counts are treated as 0, as they would shrink the paper's total height.
    void feed(int lines) { add({kLinePitchDots * std::max(0, lines), true, {}}); }

    void raster(const PrintedRaster& raster)
    {
        if (raster.widthBytes <= 0 || raster.height <= 0)
            return;
        // One bit per dot with the highest bit on the left. The colour table below makes set bits
        // ink and clear bits white.
        QImage image(raster.widthBytes * 8, raster.height, QImage::Format_Mono);
        if (image.isNull())
            return;
        image.setColorCount(2);
        image.setColor(0, qRgb(255, 255, 255));
        image.setColor(1, kInk.rgb());
        // Copied row by row because QImage pads its rows to 32 bits: 9 bytes of data take 12 in
        // the image. The data must hold widthBytes × height bytes.
        for (int y = 0; y < raster.height; ++y)
            std::copy_n(raster.data.constData() + qsizetype(y) * raster.widthBytes, raster.widthBytes, image.scanLine(y));
        const int x = m_left + startOf(raster.align, image.width(), m_printable);
        add({raster.height, true, [this, image, x](QPainter& p, int top) {
                 p.save();
                 // Cuts off what is wider than the printable area: on 48 columns, or 576 dots, a
                 // 600-dot image starts at the left and loses its last 24 dots.
                 p.setClipRect(m_left, top, m_printable, image.height());
                 p.drawImage(x, top, image);
                 p.restore();
             }});
    }

    void qr(const PrintedQr& qr)
    {
        const QrCode code = encodeQr(qr);
        // A code that cannot be encoded leaves a framed placeholder in the middle of the paper,
        // whatever its alignment.
        if (!code) {
            add({60, true, [this](QPainter& p, int top) {
                     const QRect box(m_left + (m_printable - 200) / 2, top + 4, 200, 52);
                     p.setPen(QPen(kInk, 2));
                     p.drawRect(box);
                     p.setFont(fonts().regular);
                     p.drawText(box, Qt::AlignCenter, QStringLiteral("QR-Code?"));
                 }});
            return;
        }
        const int module = moduleSizeOf(qr);
        const int modules = code->width;
        // The modules are copied because the QRcode is freed when this method returns, before the
        // block is painted. In libqrencode's data only the lowest bit tells dark from light; the
        // others mark the module's role.
        std::vector<bool> dark(std::size_t(modules) * modules);
        for (std::size_t i = 0; i < dark.size(); ++i)
            dark[i] = (code->data[i] & 1) != 0;
        // One side in dots: 29 modules of 4 dots make 116.
        const int size = modules * module;
        const int x = m_left + startOf(qr.align, size, m_printable);
        add({size, true, [dark = std::move(dark), modules, module, x](QPainter& p, int top) {
                 for (int r = 0; r < modules; ++r)
                     for (int c = 0; c < modules; ++c)
                         if (dark[std::size_t(r) * modules + c])
                             p.fillRect(x + c * module, top + r * module, module, module, kInk);
             }});
    }

    // Ends the piece with white, then adds a gap that leaves the grey background visible. The next
    // piece's white top is only requested, so a job ending in a cut has no empty piece after it.
    void cut()
    {
        add({kPaperEnd, true, {}});
        add({kCutGap, false, [this](QPainter& p, int top) {
                 QPen pen(Qt::gray, 2, Qt::DashLine);
                 p.setPen(pen);
                 const int y = top + kCutGap / 2;
                 p.drawLine(kMargin, y, kMargin + width() - 2 * kMargin, y);
             }});
        m_needsTop = true;
    }

    QImage finish()
    {
        // Closes a piece still open. An empty job also gets here, and its top and bottom margins
        // make a small blank paper.
        if (!m_needsTop || m_blocks.empty())
            add({kPaperEnd, true, {}});
        // The grey margin is added only here; m_height counts just the blocks.
        QImage image(width(), m_height + 2 * kMargin, QImage::Format_RGB32);
        image.fill(kDesk);
        QPainter p(&image);
        p.setRenderHint(QPainter::TextAntialiasing);
        int top = kMargin;
        for (const Block& block : m_blocks) {
            if (block.paper)
                p.fillRect(kMargin, top, m_printable + 2 * kPaperSide, block.height, Qt::white);
            if (block.paint)
                block.paint(p, top);
            top += block.height;
        }
        return image;
    }

    // For 48 columns: 576 printable dots, 16 of white and 32 of grey make 624.
    int width() const { return m_printable + 2 * kPaperSide + 2 * kMargin; }

private:
    int m_printable;
    int m_left;
    int m_maxHeight;
    int m_height = 0;
    bool m_needsTop = true;
    bool m_full = false;
    std::vector<Block> m_blocks;
};

}  // namespace

QString renderText(const PrintedDocument& doc, int columns)
{
    TextPaper paper(std::max(1, columns));
    for (const PrintedElement& e : doc.elements) {
        // What e.value means depends on the kind: an index into lines, rasters or qrCodes, a
        // number of lines for a feed, and the command's parameter for the drawer and the status
        // requests.
        switch (e.kind) {
        case PrintedElement::Kind::line: {
            const PrintedLine& line = doc.lines[std::size_t(e.value)];
            const QString note = styleNote(line);
            for (const Row& row : rowsOf(line, columns)) {
                QString text = row.text;
                // 0x7F is a control character without a glyph, so it shows as the same dot that
                // readable() uses.
                for (QChar& c : text) {
                    if (c.unicode() == 0x7F)
                        c = QChar(0x00B7);
                }
                paper.row(text, row.startColumn, note);
                // A double-height row takes two rows of paper.
                for (int extra = 1; extra < heightOf(line); ++extra)
                    paper.row({}, 0);
            }
            break;
        }
        case PrintedElement::Kind::bareLineFeed:
            paper.blank(1);
            break;
        case PrintedElement::Kind::feed:
            paper.blank(e.value);
            break;
        case PrintedElement::Kind::raster: {
            const PrintedRaster& r = doc.rasters[std::size_t(e.value)];
            paper.label(QStringLiteral("[Bild %1 × %2 Punkte]").arg(r.widthBytes * 8).arg(r.height), r.align);
            break;
        }
        case PrintedElement::Kind::qr: {
            const PrintedQr& qr = doc.qrCodes[std::size_t(e.value)];
            paper.label(QStringLiteral("[QR-Code]"), qr.align, QStringLiteral("QR: ") + readable(qr.data));
            break;
        }
        case PrintedElement::Kind::cut:
            paper.cut();
            break;
        case PrintedElement::Kind::drawerKick:
            paper.note(drawerNote(e.value));
            break;
        case PrintedElement::Kind::statusRequest:
            paper.note(QStringLiteral("Statusabfrage DLE EOT %1").arg(e.value));
            break;
        case PrintedElement::Kind::paperStatus:
            paper.note(QStringLiteral("Statusabfrage GS r %1").arg(e.value));
            break;
        // These print nothing themselves; the alignment used above comes from the line, image or
        // code itself.
        case PrintedElement::Kind::initialize:
        case PrintedElement::Kind::codePage:
        case PrintedElement::Kind::rawAlign:
        case PrintedElement::Kind::styleAlign:
            break;
        }
    }
    QString out = paper.finish();
    // Appended after finish(), so the list stands below the paper. At most 50 entries are written
    // out: 53 errors give 50 lines and "… und 3 weitere".
    if (!doc.errors.isEmpty()) {
        constexpr int kShown = 50;
        out += QStringLiteral("\nNicht verstanden (%1):\n").arg(doc.errors.size());
        for (qsizetype i = 0; i < std::min<qsizetype>(kShown, doc.errors.size()); ++i)
            out += QStringLiteral("  ") + doc.errors[i] + QLatin1Char('\n');
        if (doc.errors.size() > kShown)
            out += QStringLiteral("  … und %1 weitere\n").arg(doc.errors.size() - kShown);
    }
    return out;
}

QImage renderImage(const PrintedDocument& doc, int columns, int maxHeight)
{
    // The minimum of 200 leaves room for the shortening note and the margins, however small the
    // given limit.
    ImagePaper paper(std::max(1, columns), std::max(200, maxHeight));
    for (const PrintedElement& e : doc.elements) {
        switch (e.kind) {
        case PrintedElement::Kind::line: {
            const PrintedLine& line = doc.lines[std::size_t(e.value)];
            // No extra rows for tall text as in renderText: textRow() makes the block itself as
            // many line pitches high as the height factor says.
            for (const Row& row : rowsOf(line, columns))
                paper.textRow(row, line);
            break;
        }
        case PrintedElement::Kind::bareLineFeed:
            paper.feed(1);
            break;
        case PrintedElement::Kind::feed:
            paper.feed(e.value);
            break;
        case PrintedElement::Kind::raster:
            paper.raster(doc.rasters[std::size_t(e.value)]);
            break;
        case PrintedElement::Kind::qr:
            paper.qr(doc.qrCodes[std::size_t(e.value)]);
            break;
        case PrintedElement::Kind::cut:
            paper.cut();
            break;
        case PrintedElement::Kind::initialize:
        case PrintedElement::Kind::codePage:
        case PrintedElement::Kind::rawAlign:
        case PrintedElement::Kind::styleAlign:
        // Drawer pulses and status requests put nothing on paper, so only the text version
        // mentions them.
        case PrintedElement::Kind::drawerKick:
        case PrintedElement::Kind::statusRequest:
        case PrintedElement::Kind::paperStatus:
            break;
        }
    }
    return paper.finish();
}

}  // namespace vpos::printout
