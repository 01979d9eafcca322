#pragma once
// The built-in printer of a Sunmi device, reached through the vendor's
// printer service: styled text, a separator line, line wraps, a QR code and
// the paper cut. The service takes text, not ESC/POS bytes. A desktop till
// has no such printer: its stand-in refuses every call.
#include <QString>

#include <QCoroTask>

#include <vector>

namespace vpos::platform {

enum class SunmiAlign { left, center, right };

struct SunmiTextStyle {
    int fontSize = 24;
    SunmiAlign align = SunmiAlign::left;
    bool bold = false;

    friend bool operator==(const SunmiTextStyle&, const SunmiTextStyle&) = default;
};

enum class SunmiQrErrorLevel { low, medium, quartile, high };

// One call of the printer service. A layout is a list of these.
struct SunmiCommand {
    enum class Kind { text, separator, lineWrap, qrCode, cut };
    Kind kind = Kind::text;
    QString text;               // text: the line; qrCode: the data
    SunmiTextStyle style;       // text and qrCode (alignment)
    int count = 1;              // lineWrap: number of lines; qrCode: module size
    SunmiQrErrorLevel qrLevel = SunmiQrErrorLevel::high;

    friend bool operator==(const SunmiCommand&, const SunmiCommand&) = default;
};

class SunmiPrinter {
public:
    virtual ~SunmiPrinter() = default;
    // Each call throws what the printer service reports.
    virtual QCoro::Task<> printText(QString text, SunmiTextStyle style) = 0;
    virtual QCoro::Task<> printSeparator() = 0;
    virtual QCoro::Task<> lineWrap(int lines) = 0;
    virtual QCoro::Task<> printQrCode(QString data, int moduleSize, SunmiQrErrorLevel level, SunmiAlign align) = 0;
    virtual QCoro::Task<> cutPaper() = 0;
};

// The desktop: every call throws PlatformUnavailableError (bluetooth.h).
class UnavailableSunmiPrinter final : public SunmiPrinter {
public:
    QCoro::Task<> printText(QString text, SunmiTextStyle style) override;
    QCoro::Task<> printSeparator() override;
    QCoro::Task<> lineWrap(int lines) override;
    QCoro::Task<> printQrCode(QString data, int moduleSize, SunmiQrErrorLevel level, SunmiAlign align) override;
    QCoro::Task<> cutPaper() override;
};

// Tests: records every call as a command. `failAt` >= 0 makes the call with
// that index (0-based) throw `failure`.
class RecordingSunmiPrinter final : public SunmiPrinter {
public:
    QCoro::Task<> printText(QString text, SunmiTextStyle style) override;
    QCoro::Task<> printSeparator() override;
    QCoro::Task<> lineWrap(int lines) override;
    QCoro::Task<> printQrCode(QString data, int moduleSize, SunmiQrErrorLevel level, SunmiAlign align) override;
    QCoro::Task<> cutPaper() override;

    std::vector<SunmiCommand> commands;
    int failAt = -1;
    QString failure = QStringLiteral("Druckerdienst antwortet nicht");

private:
    void record(SunmiCommand command);
};

}  // namespace vpos::platform
