#pragma once
// ZVT wire format, the till being the electronic cash register (ECR):
// APDU framing, the frames the till sends, BCD packing and the few pieces of
// a terminal message the till reads (the status information of a payment and
// the receipt lines the terminal sends for printing).
#include "core/error/app_exception.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>

namespace vpos::zvt {

// A value cannot be written in ZVT form (a password or amount that is not
// decimal digits). The text never carries the value itself: a password must
// not reach a log line through an error message.
class ZvtFormatError : public AppException {
public:
    explicit ZvtFormatError(const QString& message) : AppException(message) {}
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
// The two bits of the config byte by which the ECR takes over printing the
// payment and the administration receipts.
inline constexpr quint8 kConfigEcrPrintsReceipts = 0x06;

// Who prints the receipts (card slips) of the terminal's transactions.
enum class ZvtReceiptPrinting { byTill, byTerminal };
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
// and the currency code. When the terminal prints its receipts itself, the
// config byte lacks the two receipt bits (D8); everything else stays.
ZvtFrame buildRegistration(const QString& password, ZvtReceiptPrinting receipts = ZvtReceiptPrinting::byTill);
// 06 01 0C 04 a1..a6 49 09 78 19 40: authorisation of an amount in cents,
// currency euro, payment type 40.
ZvtFrame buildAuthorisationSale(qint64 amountCents);

// 06 B0 00: abort, asks the terminal to break off the running transaction.
ZvtFrame buildAbort();

// One bitmap of a terminal message: its tag and its value (without the
// length prefix of a variable bitmap).
struct ZvtBitmap {
    quint8 tag = 0;
    QByteArray value;
};

// The bitmaps of a message's data block, in order. `complete` is false when
// reading stopped early: at a bitmap this reader does not know, or one whose
// length cannot be read or runs past the end (nothing after it can be found).
struct ZvtBitmaps {
    QList<ZvtBitmap> bitmaps;
    bool complete = true;

    const ZvtBitmap* find(quint8 tag) const;
};
ZvtBitmaps readBitmaps(QByteArrayView data);

// What a status information 04 0F says about a payment.
struct ZvtStatusInformation {
    quint8 resultCode = 0;                  // BMP 27: 00 approved, anything else refused
    std::optional<qint64> amountCents;      // BMP 04
    std::optional<QString> traceNumber;     // BMP 0B, six digits
    std::optional<QString> receiptNumber;   // BMP 87, four digits
    std::optional<QString> terminalId;      // BMP 29, eight digits
    std::optional<QString> cardName;        // BMP 8B

    bool approved() const { return resultCode == 0x00; }
};
// None when the frame holds no result code or its bitmaps cannot be read up
// to it: such a message never counts as an approval.
std::optional<ZvtStatusInformation> readStatusInformation(const ZvtFrame& statusInformation);
// The result code (BMP 27) alone.
std::optional<quint8> statusResultCode(const ZvtFrame& statusInformation);

// The terminal's text (code page 437) as Unicode; control characters are
// left out.
QString decodeTerminalText(QByteArrayView bytes);

// Collects the receipts a terminal sends for the ECR to print: print lines
// 06 D1 (attribute byte, then the text of one line; attribute FF ends a
// receipt) and text blocks 06 D3 (a TLV container whose text lines, tag 07,
// make one whole receipt).
class ZvtReceiptCollector {
public:
    // Takes a receipt frame; false for any other frame. A text block that
    // cannot be read gives what could be read of it.
    bool feed(const ZvtFrame& frame);
    // The receipts so far, each a list of lines; an unfinished one last.
    QList<QStringList> receipts() const;
    bool isEmpty() const { return m_done.isEmpty() && m_open.isEmpty(); }

private:
    QList<QStringList> m_done;
    QStringList m_open;
};

}  // namespace vpos::zvt
