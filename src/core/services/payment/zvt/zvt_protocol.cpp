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
    for (qsizetype i = 0; i + 1 < digits.size(); i += 2) {
        const QChar hi = digits.at(i);
        const QChar lo = digits.at(i + 1);
        if (hi < QLatin1Char('0') || hi > QLatin1Char('9') || lo < QLatin1Char('0') || lo > QLatin1Char('9'))
            throw ZvtFormatError(what);
        out.append(char(((hi.unicode() - '0') << 4) | (lo.unicode() - '0')));
    }
    return out;
}

// Length of a bitmap's value in a terminal message: fixed, or a length
// prefix of two (LLVAR: F x F y) or three (LLLVAR) bytes, each F0 + digit.
// The TLV container (06) carries a BER length. 0 = unknown bitmap.
enum class BmpLen : quint8 { Unknown, Fixed, LL, LLL, Tlv };
struct BmpFormat {
    BmpLen kind = BmpLen::Unknown;
    int size = 0;
};

BmpFormat bmpFormat(quint8 tag)
{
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
    case 0x24: case 0x2E: case 0x3C: case 0x60: case 0x9A: case 0xAF:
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
    if (pos + digits > data.size())
        return -1;
    qsizetype len = 0;
    for (int i = 0; i < digits; ++i) {
        const quint8 b = quint8(data[pos + i]);
        if ((b & 0xF0) != 0xF0 || (b & 0x0F) > 9)
            return -1;
        len = len * 10 + (b & 0x0F);
    }
    return len;
}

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
        len = quint8(buffer[3]) + 256 * qsizetype(quint8(buffer[4]));
    }
    if (buffer.size() < header + len)
        return std::nullopt;
    ZvtFrame frame;
    frame.cls = quint8(buffer[0]);
    frame.instr = quint8(buffer[1]);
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
    if (amountCents > kMaxAmountCents)
        throw ZvtFormatError("Betrag ist zu groß für das Terminal");
    const QString digits = QString::number(amountCents).rightJustified(12, QLatin1Char('0'));
    return packDigits(digits, "Betrag ist keine Ziffernfolge");
}

QByteArray passwordBcd(const QString& password)
{
    const QString digits = password.rightJustified(6, QLatin1Char('0')).left(6);
    return packDigits(digits, "Terminal-Passwort darf nur Ziffern enthalten");
}

ZvtFrame buildAck() { return ZvtFrame{0x80, 0x00, {}}; }

ZvtFrame buildRegistration(const QString& password)
{
    QByteArray data = passwordBcd(password);
    data.append(char(kRegistrationConfig));
    data.append(char(kCurrencyEuro[0]));
    data.append(char(kCurrencyEuro[1]));
    return ZvtFrame{0x06, 0x00, data};
}

ZvtFrame buildAuthorisationSale(qint64 amountCents)
{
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

std::optional<quint8> statusResultCode(const ZvtFrame& statusInformation)
{
    const QByteArrayView data(statusInformation.data);
    qsizetype pos = 0;
    while (pos < data.size()) {
        const quint8 tag = quint8(data[pos++]);
        const BmpFormat format = bmpFormat(tag);
        qsizetype len = 0;
        switch (format.kind) {
        case BmpLen::Unknown:
            return std::nullopt;  // cannot step over it
        case BmpLen::Fixed:
            len = format.size;
            break;
        case BmpLen::LL:
        case BmpLen::LLL: {
            const int digits = format.kind == BmpLen::LL ? 2 : 3;
            len = readVarLength(data, pos, digits);
            if (len < 0)
                return std::nullopt;
            pos += digits;
            break;
        }
        case BmpLen::Tlv: {
            if (pos >= data.size())
                return std::nullopt;
            const quint8 first = quint8(data[pos++]);
            if (first < 0x80) {
                len = first;
            } else {
                const int bytes = first & 0x7F;
                if (bytes < 1 || bytes > 2 || pos + bytes > data.size())
                    return std::nullopt;
                for (int i = 0; i < bytes; ++i)
                    len = len * 256 + quint8(data[pos++]);
            }
            break;
        }
        }
        if (pos + len > data.size())
            return std::nullopt;
        if (tag == 0x27)
            return quint8(data[pos]);
        pos += len;
    }
    return std::nullopt;
}

}  // namespace vpos::zvt
