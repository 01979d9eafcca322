/*
 * Turns till commands into ZVT bytes, and terminal bytes into frames, payment results and receipt
 * lines. Outgoing, a build function puts a control field and BCD data into a ZvtFrame, and
 * encode() adds the length. Incoming, ZvtFrameReader cuts the stream into frames;
 * readStatusInformation() looks up its fields in what readBitmaps() found, while
 * ZvtReceiptCollector gathers print lines and text blocks. Values that cannot be written throw
 * ZvtFormatError, whereas unreadable terminal data yields a missing or partial result. State is
 * kept only in the reader's buffer and the collector's receipts, so both must be fed in order of
 * arrival.
 */
#include "core/services/payment/zvt/zvt_protocol.h"

namespace vpos::zvt {

namespace {

QString hexByte(quint8 b) { return QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')); }

// Packs a text of decimal digits (even length) in pairs into bytes, the
// first digit of a pair in the high nibble.
QByteArray packDigits(const QString& digits, const char* what)
{
    QByteArray out;
    out.reserve(digits.size() / 2);
    // A last digit without a partner would be left out, so both callers pad first: to twelve
    // digits for an amount, six for a password.
    for (qsizetype i = 0; i + 1 < digits.size(); i += 2) {
        const QChar hi = digits.at(i);
        const QChar lo = digits.at(i + 1);
        // Compares with ASCII 0 to 9 because the subtraction below only gives a correct nibble for
        // these; QChar::isDigit() would also accept digits of other scripts.
        if (hi < QLatin1Char('0') || hi > QLatin1Char('9') || lo < QLatin1Char('0') || lo > QLatin1Char('9'))
            throw ZvtFormatError(QString::fromUtf8(what));
        // '3' and '4' give 3 << 4 | 4, the byte 34 hex.
        out.append(char(((hi.unicode() - '0') << 4) | (lo.unicode() - '0')));
    }
    return out;
}

// Length of a bitmap's value in a terminal message: fixed, or a length
// prefix of two (LLVAR: F x F y) or three (LLLVAR) bytes, each F0 + digit.
// The TLV container (06) carries a BER length. 0 = unknown bitmap.
enum class BmpLen : quint8 { Unknown, Fixed, LL, LLL, Tlv };
// `size` counts the value bytes without the tag and matters for Fixed only; the other kinds take
// their length from the message.
struct BmpFormat {
    BmpLen kind = BmpLen::Unknown;
    int size = 0;
};

BmpFormat bmpFormat(quint8 tag)
{
    // Bitmaps carry no general length field, so this table is the only way to step from one to the
    // next. A wrong size here makes the reader take value bytes for tags and misread everything
    // behind them.
    switch (tag) {
    case 0x01: case 0x02: case 0x03: case 0x05: case 0x19: case 0x27: case 0x8A: case 0x8C: case 0xA0:
    case 0xD0: case 0xD2: case 0xD3: case 0xE0: case 0xE9: case 0xEA: case 0xF0: case 0xF9: case 0xFA:
    case 0xFB: case 0xFC: case 0xFD:
        return {BmpLen::Fixed, 1};
    case 0x0D: case 0x0E: case 0x17: case 0x3A: case 0x49: case 0x87:
        return {BmpLen::Fixed, 2};
    case 0x0B: case 0x0C: case 0x37: case 0x3D: case 0x88: case 0xAA:
        return {BmpLen::Fixed, 3};
    case 0x29:
        return {BmpLen::Fixed, 4};
    case 0xBA:
        return {BmpLen::Fixed, 5};
    case 0x04:
        return {BmpLen::Fixed, 6};
    case 0x3B: case 0xEB:
        return {BmpLen::Fixed, 8};
    case 0x2A:
        return {BmpLen::Fixed, 15};
    case 0x22: case 0x23: case 0x2D: case 0x8B: case 0xA7: case 0xD1: case 0xE1: case 0xE2: case 0xE3:
    case 0xE4: case 0xE5: case 0xE6: case 0xE7: case 0xE8: case 0xF1: case 0xF2: case 0xF3: case 0xF4:
    case 0xF5: case 0xF6: case 0xF7: case 0xF8: case 0xFE:
        return {BmpLen::LL, 0};
    case 0x24: case 0x2E: case 0x3C: case 0x60: case 0x92: case 0x9A: case 0xAF:
        return {BmpLen::LLL, 0};
    case 0x06:
        return {BmpLen::Tlv, 0};
    default:
        return {};
    }
}

// Reads an LLVAR/LLLVAR prefix of `digits` bytes at `pos`; -1 when malformed.
qsizetype readVarLength(QByteArrayView data, qsizetype pos, int digits)
{
    // Only checks that the prefix itself is there; whether the value fits is checked by
    // readBitmaps().
    if (pos + digits > data.size())
        return -1;
    qsizetype len = 0;
    for (int i = 0; i < digits; ++i) {
        const quint8 b = quint8(data[pos + i]);
        if ((b & 0xF0) != 0xF0 || (b & 0x0F) > 9)
            return -1;
        // F1 F6 gives 1 * 10 + 6 = 16. Two bytes reach at most 99, three at most 999.
        len = len * 10 + (b & 0x0F);
    }
    return len;
}

// A BER length at `pos` (one byte below 80, else 81 or 82 and one or two
// length bytes); moves `pos` behind it. -1 when malformed or cut off.
qsizetype readBerLength(QByteArrayView data, qsizetype& pos)
{
    if (pos >= data.size())
        return -1;
    const quint8 first = quint8(data[pos++]);
    if (first < 0x80)
        return first;
    const int bytes = first & 0x7F;
    // A first byte of 80 announces no length bytes and is refused, as are more than two, which
    // keeps the result at or below 65535.
    if (bytes < 1 || bytes > 2 || pos + bytes > data.size())
        return -1;
    // High byte first, unlike the length of a frame: 82 01 2C gives 1 * 256 + 44 = 300.
    qsizetype len = 0;
    for (int i = 0; i < bytes; ++i)
        len = len * 256 + quint8(data[pos++]);
    return len;
}

// BCD bytes as their digits ("000042"); none when a nibble is not a digit.
std::optional<QString> bcdDigits(QByteArrayView bytes)
{
    QString out;
    out.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const quint8 b = quint8(c);
        // One bad nibble discards the whole value, so a caller never gets a number with digits
        // missing.
        if ((b >> 4) > 9 || (b & 0x0F) > 9)
            return std::nullopt;
        out.append(QLatin1Char(char('0' + (b >> 4))));
        out.append(QLatin1Char(char('0' + (b & 0x0F))));
    }
    return out;
}

// The text lines (tag 07) of a TLV container, also inside constructed
// objects such as the print texts (tag 25), in order. Stops quietly at
// anything it cannot read.
void collectTextLines(QByteArrayView data, QStringList& lines, int depth)
{
    // The message decides how deep containers nest, so this bounds the recursion: depths 0 to 8
    // are read, anything deeper is skipped.
    if (depth > 8)
        return;
    qsizetype pos = 0;
    while (pos < data.size()) {
        const quint8 first = quint8(data[pos++]);
        quint32 tag = first;
        if ((first & 0x1F) == 0x1F) {
            // multi-byte tag: further bytes while the high bit is set
            int extra = 0;
            do {
                if (pos >= data.size() || ++extra > 3)
                    return;
                tag = (tag << 8) | quint8(data[pos]);
            } while (quint8(data[pos++]) & 0x80);
        }
        qsizetype len = readBerLength(data, pos);
        if (len < 0)
            return;
        const bool cutShort = pos + len > data.size();
        if (cutShort) {
            // Bit 20 marks a constructed object. A plain value that is cut off is dropped, so half
            // a line never passes for a whole one.
            if (!(first & 0x20))
                return;
            len = data.size() - pos;  // read what there is of a container
        }
        const QByteArrayView value = data.sliced(pos, len);
        if (first & 0x20)
            collectTextLines(value, lines, depth + 1);
        else if (tag == 0x07)
            lines.append(decodeTerminalText(value));
        if (cutShort)
            return;
        pos += len;
    }
}

// Code page 437, bytes 80 to FF.
const char16_t kCp437High[128] = {
    u'Ç', u'ü', u'é', u'â', u'ä', u'à', u'å', u'ç', u'ê', u'ë', u'è', u'ï', u'î', u'ì', u'Ä', u'Å',
    u'É', u'æ', u'Æ', u'ô', u'ö', u'ò', u'û', u'ù', u'ÿ', u'Ö', u'Ü', u'¢', u'£', u'¥', u'₧', u'ƒ',
    u'á', u'í', u'ó', u'ú', u'ñ', u'Ñ', u'ª', u'º', u'¿', u'⌐', u'¬', u'½', u'¼', u'¡', u'«', u'»',
    u'░', u'▒', u'▓', u'│', u'┤', u'╡', u'╢', u'╖', u'╕', u'╣', u'║', u'╗', u'╝', u'╜', u'╛', u'┐',
    u'└', u'┴', u'┬', u'├', u'─', u'┼', u'╞', u'╟', u'╚', u'╔', u'╩', u'╦', u'╠', u'═', u'╬', u'╧',
    u'╨', u'╤', u'╥', u'╙', u'╘', u'╒', u'╓', u'╫', u'╪', u'┘', u'┌', u'█', u'▄', u'▌', u'▐', u'▀',
    u'α', u'ß', u'Γ', u'π', u'Σ', u'σ', u'µ', u'τ', u'Φ', u'Θ', u'Ω', u'δ', u'∞', u'φ', u'ε', u'∩',
    u'≡', u'±', u'≥', u'≤', u'⌠', u'⌡', u'÷', u'≈', u'°', u'∙', u'·', u'√', u'ⁿ', u'²', u'■', u'\u00A0',
};

}  // namespace

QString ZvtFrame::controlText() const { return hexByte(cls) + QLatin1Char(' ') + hexByte(instr); }

QByteArray ZvtFrame::encode() const
{
    const qsizetype len = data.size();
    if (len > 0xFFFF)
        throw ZvtFormatError("ZVT-Datenblock ist zu lang");
    QByteArray out;
    out.reserve(len + 5);
    out.append(char(cls));
    out.append(char(instr));
    // 254 is the limit because FF in the length byte announces the long form. 300 data bytes are
    // written as FF 2C 01.
    if (len <= 254) {
        out.append(char(len));
    } else {
        out.append(char(0xFF));
        out.append(char(len & 0xFF));
        out.append(char((len >> 8) & 0xFF));
    }
    out.append(data);
    return out;
}

// None means "wait for more bytes", not an error: there is no check of the control field, and
// `consumed` is left untouched in that case.
std::optional<ZvtFrame> ZvtFrame::tryDecode(QByteArrayView buffer, qsizetype* consumed)
{
    if (buffer.size() < 3)
        return std::nullopt;
    qsizetype header = 3;
    qsizetype len = quint8(buffer[2]);
    if (len == 0xFF) {
        if (buffer.size() < 5)
            return std::nullopt;
        header = 5;
        // 2C 01 gives 44 + 256 * 1 = 300, the reverse of encode().
        len = quint8(buffer[3]) + 256 * qsizetype(quint8(buffer[4]));
    }
    if (buffer.size() < header + len)
        return std::nullopt;
    ZvtFrame frame;
    frame.cls = quint8(buffer[0]);
    frame.instr = quint8(buffer[1]);
    // A deep copy, since feed() removes these bytes from its buffer while the frame lives on.
    frame.data = buffer.sliced(header, len).toByteArray();
    if (consumed)
        *consumed = header + len;
    return frame;
}

QList<ZvtFrame> ZvtFrameReader::feed(QByteArrayView chunk)
{
    m_buffer.append(chunk);
    QList<ZvtFrame> frames;
    qsizetype offset = 0;
    qsizetype used = 0;
    // One chunk may complete several frames or none. `offset` moves past each one, and the buffer
    // is shortened once after the loop, leaving just the incomplete rest.
    while (auto frame = ZvtFrame::tryDecode(QByteArrayView(m_buffer).sliced(offset), &used)) {
        frames.append(std::move(*frame));
        offset += used;
    }
    m_buffer.remove(0, offset);
    return frames;
}

QByteArray zvtAmountBcd(qint64 amountCents)
{
    if (amountCents < 0)
        throw ZvtFormatError("Betrag darf nicht negativ sein");
    // Must come before the padding, which does not shorten: of thirteen digits packDigits() would
    // lose the last and send a tenth of the amount.
    if (amountCents > kMaxAmountCents)
        throw ZvtFormatError("Betrag ist zu groß für das Terminal");
    const QString digits = QString::number(amountCents).rightJustified(12, QLatin1Char('0'));
    return packDigits(digits, "Betrag ist keine Ziffernfolge");
}

QByteArray passwordBcd(const QString& password)
{
    // Pads before cutting: "123" becomes "000123" and then 00 01 23, while "1234567" is cut to
    // "123456".
    const QString digits = password.rightJustified(6, QLatin1Char('0')).left(6);
    return packDigits(digits, "Terminal-Passwort darf nur Ziffern enthalten");
}

ZvtFrame buildAck() { return ZvtFrame{0x80, 0x00, {}}; }

ZvtFrame buildRegistration(const QString& password, ZvtReceiptPrinting receipts)
{
    QByteArray data = passwordBcd(password);
    quint8 config = kRegistrationConfig;
    // Clears the two receipt bits: DE & F9 = D8.
    if (receipts == ZvtReceiptPrinting::byTerminal)
        config &= quint8(~kConfigEcrPrintsReceipts);
    data.append(char(config));
    data.append(char(kCurrencyEuro[0]));
    data.append(char(kCurrencyEuro[1]));
    return ZvtFrame{0x06, 0x00, data};
}

ZvtFrame buildAuthorisationSale(qint64 amountCents)
{
    // Each value follows its tag directly, with the sizes bmpFormat() lists: 04 with six bytes, 49
    // with two, 19 with one. 1234 cents give 04 00 00 00 00 12 34 49 09 78 19 40, twelve bytes.
    QByteArray data;
    data.append(char(0x04));
    data.append(zvtAmountBcd(amountCents));
    data.append(char(0x49));
    data.append(char(kCurrencyEuro[0]));
    data.append(char(kCurrencyEuro[1]));
    data.append(char(0x19));
    data.append(char(0x40));
    return ZvtFrame{0x06, 0x01, data};
}

ZvtFrame buildAbort() { return ZvtFrame{0x06, 0xB0, {}}; }

const ZvtBitmap* ZvtBitmaps::find(quint8 tag) const
{
    // With a repeated tag the first one wins. The pointer leads into this object's list and is
    // valid only while that lives unchanged.
    for (const ZvtBitmap& bitmap : bitmaps) {
        if (bitmap.tag == tag)
            return &bitmap;
    }
    return nullptr;
}

ZvtBitmaps readBitmaps(QByteArrayView data)
{
    ZvtBitmaps out;
    qsizetype pos = 0;
    while (pos < data.size()) {
        const quint8 tag = quint8(data[pos++]);
        const BmpFormat format = bmpFormat(tag);
        qsizetype len = 0;
        switch (format.kind) {
        case BmpLen::Unknown:
            out.complete = false;  // cannot step over it
            return out;
        case BmpLen::Fixed:
            len = format.size;
            break;
        case BmpLen::LL:
        case BmpLen::LLL: {
            const int digits = format.kind == BmpLen::LL ? 2 : 3;
            len = readVarLength(data, pos, digits);
            if (len < 0) {
                out.complete = false;
                return out;
            }
            // readVarLength() leaves `pos` alone, so the prefix is skipped here; readBerLength()
            // has already moved it.
            pos += digits;
            break;
        }
        case BmpLen::Tlv:
            len = readBerLength(data, pos);
            if (len < 0) {
                out.complete = false;
                return out;
            }
            break;
        }
        // A cut-off value is not stored at all, so every stored fixed bitmap has its full size.
        // Readers of single bytes rely on that.
        if (pos + len > data.size()) {
            out.complete = false;
            return out;
        }
        out.bitmaps.append(ZvtBitmap{tag, data.sliced(pos, len).toByteArray()});
        pos += len;
    }
    return out;
}

std::optional<ZvtStatusInformation> readStatusInformation(const ZvtFrame& statusInformation)
{
    // `complete` is not looked at: a result code found before reading stopped still counts, and
    // fields behind that point stay none.
    const ZvtBitmaps read = readBitmaps(statusInformation.data);
    const ZvtBitmap* result = read.find(0x27);
    if (!result)
        return std::nullopt;
    ZvtStatusInformation info;
    // Index 0 exists because 27 is a fixed bitmap of one byte.
    info.resultCode = quint8(result->value[0]);
    if (const ZvtBitmap* amount = read.find(0x04)) {
        // An unreadable amount stays none instead of becoming 0. Twelve digits always fit a
        // qint64.
        if (const auto digits = bcdDigits(amount->value))
            info.amountCents = digits->toLongLong();
    }
    // Kept as text so that leading zeros survive: 00 00 42 gives "000042".
    if (const ZvtBitmap* trace = read.find(0x0B))
        info.traceNumber = bcdDigits(trace->value);
    if (const ZvtBitmap* receipt = read.find(0x87))
        info.receiptNumber = bcdDigits(receipt->value);
    if (const ZvtBitmap* terminal = read.find(0x29))
        info.terminalId = bcdDigits(terminal->value);
    if (const ZvtBitmap* card = read.find(0x8B))
        info.cardName = decodeTerminalText(card->value);
    return info;
}

std::optional<quint8> statusResultCode(const ZvtFrame& statusInformation)
{
    if (const auto info = readStatusInformation(statusInformation))
        return info->resultCode;
    // None must not turn into 0, which would mean approved.
    return std::nullopt;
}

QString decodeTerminalText(QByteArrayView bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const quint8 b = quint8(c);
        // The table starts at 80, so byte 84 reads index 4, "ä". Below 80 the printable characters
        // equal ASCII.
        if (b >= 0x80)
            out.append(QChar(kCp437High[b - 0x80]));
        else if (b >= 0x20 && b != 0x7F)
            out.append(QLatin1Char(char(b)));
    }
    return out;
}

bool ZvtReceiptCollector::feed(const ZvtFrame& frame)
{
    if (frame.is(0x06, 0xD1)) {
        if (frame.data.isEmpty())
            return true;
        const quint8 attribute = quint8(frame.data[0]);
        const QString text = decodeTerminalText(QByteArrayView(frame.data).sliced(1));
        // An empty line is kept as a blank line of the receipt, except with attribute FF, where it
        // merely ends the receipt.
        if (attribute != 0xFF || !text.isEmpty())
            m_open.append(text);
        if (attribute == 0xFF) {
            m_done.append(m_open);
            m_open.clear();
        }
        return true;
    }
    if (frame.is(0x06, 0xD3)) {
        // The block is the TLV container of bitmap 06.
        const QByteArrayView data(frame.data);
        QStringList lines;
        if (!data.isEmpty() && quint8(data[0]) == 0x06) {
            qsizetype pos = 1;
            const qsizetype len = readBerLength(data, pos);
            // A block shorter than its announced length is read as far as it goes; the minimum
            // keeps the slice inside the data.
            if (len >= 0)
                collectTextLines(data.sliced(pos, std::min(len, data.size() - pos)), lines, 0);
        }
        // A text block is a receipt of its own, so print lines still open are closed off first.
        // This keeps the order and stops later lines from joining them, even if the block held no
        // text.
        if (!m_open.isEmpty()) {
            m_done.append(m_open);
            m_open.clear();
        }
        if (!lines.isEmpty())
            m_done.append(lines);
        return true;
    }
    return false;
}

QList<QStringList> ZvtReceiptCollector::receipts() const
{
    // Works on a copy, so asking for the receipts does not end the open one and further lines can
    // still be added to it.
    QList<QStringList> out = m_done;
    if (!m_open.isEmpty())
        out.append(m_open);
    return out;
}

}  // namespace vpos::zvt
