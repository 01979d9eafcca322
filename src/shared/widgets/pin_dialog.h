#pragma once
// A four-digit PIN pad in a dialog that reports whether the PIN matched.
// The fourth digit checks at once; a miss shows "Falsche PIN" and empties the
// pad after 500 ms. The number keys and Backspace of a keyboard work too.
// The PIN to compare with is the caller's; the dialog keeps nothing.
#include "shared/widgets/overlay_dialog.h"

#include <QString>
#include <QStringList>

#include <optional>

class QLabel;

namespace vpos {

class PinDialog : public OverlayDialog {
    Q_OBJECT
public:
    static constexpr int kPinLength = 4;

    struct Look {
        QString title;
        QString prompt;
        bool filledBackspace = false;  // a filled key with a small icon, or a plain large icon
    };

    PinDialog(QWidget* context, QString pinToMatch, Look look);

    // Opens the dialog and completes with true only when the PIN matched.
    QCoro::Task<bool> ask();

    // What the pad holds and shows (tests).
    int enteredDigits() const { return int(m_pin.size()); }
    std::optional<QString> error() const { return m_error; }

    void addDigit(const QString& digit);
    void removeDigit();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    class Dots;
    void validatePin();
    void clearPin();
    void refresh();

    QString m_expected;
    QStringList m_pin;
    std::optional<QString> m_error;
    Dots* m_dots = nullptr;
    QLabel* m_errorLabel = nullptr;
};

// Confirms that the person at the till is the staff member about to be chosen
// or about to act.
class StaffPinDialog : public PinDialog {
    Q_OBJECT
public:
    StaffPinDialog(QWidget* context, QString posPin, QString staffName);
    using QWidget::show;
    // True only when `posPin` was entered; false on "Abbrechen".
    static QCoro::Task<bool> show(QWidget* context, QString posPin, QString staffName);
};

// Guards the administration.
class AdminPinDialog : public PinDialog {
    Q_OBJECT
public:
    AdminPinDialog(QWidget* context, QString adminPin);
    using QWidget::show;
    static QCoro::Task<bool> show(QWidget* context, QString adminPin);
};

}  // namespace vpos
