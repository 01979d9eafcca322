#pragma once
// ZVT wire format, the till being the electronic cash register (ECR):
// APDU framing, the frames the till sends, BCD packing and the few pieces of
// a terminal message the till reads (the result code of a status
// information).
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>
#include <stdexcept>

namespace vpos::zvt {

// A value cannot be written in ZVT form (a password or amount that is not
// decimal digits). The text never carries the value itself: a password must
// not reach a log line through an error message.
class ZvtFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One ZVT APDU: control field (class, instruction) and data block.
struct ZvtFrame {
    quint8 cls = 0;
    quint8 instr = 0;
    QByteArray data;

    bool is(quint8 c, quint8 i) const { return cls == c && instr == i; }
    // 80 00: positive acknowledgement.
    bool isAck() const { return is(0x80, 0x00); }
    // 84 xx: negative acknowledgement (the instruction byte holds the reason).
    bool isNack() const { return cls == 0x84; }
    // 06 0F: completion, the final answer of a successful command.
    bool isCompletion() const { return is(0x06, 0x0F); }
    // 06 1E: abort, the final answer of a command the terminal broke off.
    bool isAbort() const { return is(0x06, 0x1E); }
    // 04 0F: status information (result of an authorisation).
    bool isStatusInformation() const { return is(0x04, 0x0F); }
    // Every frame of the terminal other than an acknowledgement (positive or
    // negative) is a command that the ECR must acknowledge with 80 00 00.
    bool needsAck() const { return cls != 0x80 && cls != 0x84; }

    // "06 0f": class and instruction as two lower-case hex digits each.
    QString controlText() const;

    // Short length form up to 254 data bytes; from 255 on: FF, then the
    // length as two bytes, low byte first. More than 65535 data bytes
    // cannot be framed (ZvtFormatError).
    QByteArray encode() const;

    // Decodes one frame from the start of `buffer`; none while the buffer
    // does not yet hold a complete frame. `consumed` receives the number of
    // bytes the frame occupies (header and data).
    static std::optional<ZvtFrame> tryDecode(QByteArrayView buffer, qsizetype* consumed = nullptr);

    friend bool operator==(const ZvtFrame&, const ZvtFrame&) = default;
};

// Collects the bytes of a TCP stream and cuts them into frames.
class ZvtFrameReader {
public:
    // Appends a chunk and returns every frame it completed, in order. A
    // partial frame stays until later chunks complete it.
    QList<ZvtFrame> feed(QByteArrayView chunk);
    // Bytes of an incomplete frame waiting for the rest.
    qsizetype pendingBytes() const { return m_buffer.size(); }
    void clear() { m_buffer.clear(); }

private:
    QByteArray m_buffer;
};

// Euro as ISO 4217 numeric code 978, written as the digits 0978.
inline constexpr quint8 kCurrencyEuro[2] = {0x09, 0x78};
// Registration config byte: receipts printed by the ECR, intermediate
// status information on, no amount entry on the terminal.
inline constexpr quint8 kRegistrationConfig = 0xDE;
// Largest amount that fits the six BCD bytes of an amount field.
inline constexpr qint64 kMaxAmountCents = 999'999'999'999;

// Six BCD bytes for an amount in cents: 1234 gives 00 00 00 00 12 34.
// A negative amount, or one of more than twelve digits, raises ZvtFormatError.
QByteArray zvtAmountBcd(qint64 amountCents);
// Three BCD bytes for the terminal password: padded on the left with "0" to
// six digits, characters after the sixth ignored; a character that is not a
// decimal digit raises ZvtFormatError.
QByteArray passwordBcd(const QString& password);

// 80 00 00
ZvtFrame buildAck();
// 06 00 06 p1 p2 p3 DE 09 78: registration with the password, the config byte
// and the currency code.
ZvtFrame buildRegistration(const QString& password);
// 06 01 0C 04 a1..a6 49 09 78 19 40: authorisation of an amount in cents,
// currency euro, payment type 40.
ZvtFrame buildAuthorisationSale(qint64 amountCents);

// The result code (BMP 27) of a status information 04 0F; none when the
// frame has none or its bitmaps cannot be read up to it.
std::optional<quint8> statusResultCode(const ZvtFrame& statusInformation);

}  // namespace vpos::zvt
