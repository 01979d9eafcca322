/*
 * Asks for a PIN on a drawn keypad or the keyboard and tells the awaiting flow whether it matched.
 * Both inputs end in addDigit() and removeDigit(), which change the entered digits and let
 * refresh() bring dots and error text up to date. The last digit starts the check by itself: a
 * match closes the dialog as accepted, a mismatch shows an error and empties the entry after half
 * a second. The staff and admin dialogs add only their texts, their backspace style and a static
 * show() that creates the dialog and awaits it.
 */
#include "shared/widgets/pin_dialog.h"

#include "core/platform/platform.h"
#include "shared/theme/theme.h"
#include "shared/theme/material_icons.h"
#include "shared/widgets/material_button.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <chrono>

namespace vpos {

namespace {

constexpr int kKeyGap = 12;
const QString kWrongPin = QStringLiteral("Falsche PIN");

// One key of the pad: a digit, or the backspace arrow.
class PinKey : public QAbstractButton {
public:
    // Digit draws the key's text. The two icon styles both draw the backspace arrow and differ in
    // fill, colour and size.
    enum class Style { Digit, FilledIcon, PlainIcon };
    PinKey(const QString& text, Style style, QWidget* parent) : QAbstractButton(parent), m_style(style)
    {
        setText(text);
        // A clicked key must not take the focus from the dialog, whose keyPressEvent() receives
        // typed digits.
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fill;
        QColor fg = theme::color(ColorRole::Primary);
        switch (m_style) {
        case Style::Digit:
            fill = theme::color(ColorRole::PinKey);
            break;
        case Style::FilledIcon:
            fill = theme::color(ColorRole::SurfaceVariant);
            fg = theme::color(ColorRole::TextMuted);
            break;
        case Style::PlainIcon:
            fill = Qt::transparent;
            fg = theme::color(ColorRole::TextSecondary);
            break;
        }
        // A key without a fill has its own pressed colour; the filled ones share another.
        if (isDown())
            fill = fill.alpha() == 0 ? theme::color(ColorRole::Pressed) : theme::color(ColorRole::PinKeyPressed);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 8, 8);
        p.fillPath(path, fill);
        p.setPen(fg);
        if (m_style == Style::Digit) {
            QFont f = font();
            f.setPixelSize(24);
            f.setWeight(QFont::DemiBold);
            p.setFont(f);
            p.drawText(rect(), Qt::AlignCenter, text());
        } else {
            p.setFont(icons::font(m_style == Style::FilledIcon ? 22 : 28));
            p.drawText(rect(), Qt::AlignCenter, icons::glyph("backspace"));
        }
    }

private:
    Style m_style;
};

// The keys in three columns and four rows, each 1.5 times as wide as high.
class Keypad : public QWidget {
public:
    explicit Keypad(QWidget* parent) : QWidget(parent)
    {
        QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Fixed);
        // The pad's height follows from its width, so a layout has to ask heightForWidth() to keep
        // the keys in proportion.
        sp.setHeightForWidth(true);
        setSizePolicy(sp);
    }
    void add(QWidget* key, int row, int column)
    {
        // Keys get their geometry in resizeEvent(), so they are added before the pad is first laid
        // out.
        key->setParent(this);
        m_keys.push_back({key, row, column});
    }
    bool hasHeightForWidth() const override { return true; }
    // For a width of 352: keys of (352 - 24) / 3 = 109 by 73, so 4 * 73 + 36 = 328.
    int heightForWidth(int w) const override { return 4 * keyHeight(w) + 3 * kKeyGap; }
    QSize sizeHint() const override { return {352, heightForWidth(352)}; }
    QSize minimumSizeHint() const override { return {240, heightForWidth(240)}; }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        // The same helpers as in heightForWidth(), so the four rows fill the reported height
        // exactly. Rounding down can leave a pixel or two free at the right.
        const int kw = keyWidth(width());
        const int kh = keyHeight(width());
        for (const Cell& c : m_keys)
            c.key->setGeometry(c.column * (kw + kKeyGap), c.row * (kh + kKeyGap), kw, kh);
    }

private:
    static int keyWidth(int w) { return (w - 2 * kKeyGap) / 3; }
    static int keyHeight(int w) { return qRound(keyWidth(w) / 1.5); }
    struct Cell {
        QWidget* key;
        int row;
        int column;
    };
    std::vector<Cell> m_keys;
};

}  // namespace

// Four dots; the first ones filled for the digits entered.
class PinDialog::Dots : public QWidget {
public:
    // Each dot has a cell 32 px wide; paintEvent() relies on the same step.
    explicit Dots(QWidget* parent) : QWidget(parent) { setFixedSize(kPinLength * 32, 24); }
    void setFilled(int n)
    {
        m_filled = n;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor fill = theme::color(ColorRole::Primary);
        for (int i = 0; i < kPinLength; ++i) {
            // The circle is 14 px wide because its 2 px pen adds one on each side, which makes 16,
            // centred in the cell. The second dot starts at 32 + 9 = 41.
            const QRectF r(i * 32 + 8 + 1, (height() - 16) / 2.0 + 1, 14, 14);
            p.setPen(QPen(theme::color(ColorRole::Secondary), 2));
            p.setBrush(i < m_filled ? fill : QColor(Qt::transparent));
            p.drawEllipse(r);
        }
    }

private:
    int m_filled = 0;
};

// Widgets are added to the body from top to bottom, so the order here is the order on the card.
// The PIN is compared as text: leading zeros count, and a match needs one of kPinLength digits.
PinDialog::PinDialog(QWidget* context, QString pinToMatch, Look look) : OverlayDialog(context), m_expected(std::move(pinToMatch))
{
    // A tap beside the pad or Escape does not end the entry; the user leaves through the cancel
    // button.
    setBarrierDismissible(false);
    setCardWidth(400);
    setCardRadius(16);
    auto* title = new QLabel(look.title);
    title->setObjectName(QStringLiteral("pinTitle"));
    QFont tf = title->font();
    tf.setPixelSize(20);
    tf.setBold(true);
    title->setFont(tf);
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    body()->addWidget(title);

    auto* prompt = new QLabel(look.prompt);
    prompt->setObjectName(QStringLiteral("pinPrompt"));
    QFont pf = prompt->font();
    pf.setPixelSize(14);
    prompt->setFont(pf);
    prompt->setAlignment(Qt::AlignCenter);
    prompt->setWordWrap(true);
    theme::setTextRole(prompt, ColorRole::Icon);
    body()->addWidget(prompt);

    body()->addSpacing(8);
    // The dots and the error label are kept as members because refresh() updates them later.
    m_dots = new Dots(this);
    m_dots->setObjectName(QStringLiteral("pinDots"));
    body()->addWidget(m_dots, 0, Qt::AlignHCenter);

    m_errorLabel = new QLabel;
    m_errorLabel->setObjectName(QStringLiteral("pinError"));
    QFont ef = m_errorLabel->font();
    ef.setPixelSize(14);
    m_errorLabel->setFont(ef);
    m_errorLabel->setAlignment(Qt::AlignCenter);
    theme::setTextRole(m_errorLabel, ColorRole::Danger);
    QSizePolicy keep = m_errorLabel->sizePolicy();
    keep.setRetainSizeWhenHidden(true);  // the pad does not jump when the error comes and goes
    m_errorLabel->setSizePolicy(keep);
    m_errorLabel->hide();
    body()->addWidget(m_errorLabel);

    auto* keypad = new Keypad(this);
    keypad->setObjectName(QStringLiteral("pinKeypad"));
    for (int i = 1; i <= 10; ++i) {
        // The tenth key is the zero, as 10 % 10 = 0.
        const QString digit = QString::number(i % 10);
        auto* key = new PinKey(digit, PinKey::Style::Digit, keypad);
        key->setObjectName(QStringLiteral("pinKey") + digit);
        connect(key, &QAbstractButton::clicked, this, [this, digit] { addDigit(digit); });
        // The zero goes to the middle of the last row. The others fill rows of three: 5 lands in
        // row 1, column 1.
        if (i == 10)
            keypad->add(key, 3, 1);
        else
            keypad->add(key, (i - 1) / 3, (i - 1) % 3);
    }
    auto* back = new PinKey(QString(), look.filledBackspace ? PinKey::Style::FilledIcon : PinKey::Style::PlainIcon, keypad);
    back->setObjectName(QStringLiteral("pinBackspace"));
    // The key shows only a drawn glyph and has no text, so assistive tools need a name for it.
    back->setAccessibleName(QStringLiteral("Löschen"));
    connect(back, &QAbstractButton::clicked, this, [this] { removeDigit(); });
    // Right of the zero; the cell to its left stays empty.
    keypad->add(back, 3, 2);
    body()->addWidget(keypad);

    auto* cancel = actionButton(QStringLiteral("Abbrechen"));
    cancel->setObjectName(QStringLiteral("pinCancel"));
    // Like the keys, it leaves the focus with the dialog, so typing goes on working after a press
    // on it.
    cancel->setFocusPolicy(Qt::NoFocus);
    connect(cancel, &QAbstractButton::clicked, this, [this] { done(Rejected); });
    body()->addWidget(cancel, 0, Qt::AlignHCenter);
}

QCoro::Task<bool> PinDialog::ask()
{
    // Nothing of the dialog is touched after the wait: it deletes itself.
    const int result = co_await exec();
    // Cancelling and the end of the window or the opener's screen give Rejected, so they count as
    // false.
    co_return result == Accepted;
}

void PinDialog::addDigit(const QString& digit)
{
    // Digits beyond the full length are dropped, also while a wrong PIN is still on display.
    if (m_pin.size() >= kPinLength)
        return;
    platform::haptics().feedback(platform::HapticKind::Light);
    m_pin.append(digit);
    // A new digit takes back the error of the attempt before.
    m_error.reset();
    // Before the check, so that the last dot is filled while a wrong PIN is shown.
    refresh();
    if (m_pin.size() == kPinLength)
        validatePin();
}

void PinDialog::removeDigit()
{
    // removeLast() needs an entry to remove, and an empty PIN gives no haptic feedback either.
    if (m_pin.isEmpty())
        return;
    platform::haptics().feedback(platform::HapticKind::Light);
    m_pin.removeLast();
    m_error.reset();
    refresh();
}

void PinDialog::validatePin()
{
    // Reached with a full entry. After done() nothing more is to be shown, hence the return.
    if (m_pin.join(QString()) == m_expected) {
        done(Accepted);
        return;
    }
    platform::haptics().feedback(platform::HapticKind::Heavy);
    m_error = kWrongPin;
    // The digits stay for now: the full dots and the error are seen together until the timer
    // clears them.
    refresh();
    // One delayed action; it does nothing once the dialog has closed.
    const QPointer<PinDialog> self(this);
    platform::clock().singleShot(std::chrono::milliseconds(500), this, [self] {
        // Two states are covered: the dialog may be deleted already, or closed and still waiting
        // for its deletion.
        if (self && self->isOpen())
            self->clearPin();
    });
}

void PinDialog::clearPin()
{
    // With the entry empty, addDigit() accepts digits for the next attempt.
    m_pin.clear();
    m_error.reset();
    refresh();
}

// Brings the digits and the error to the widgets. Each method that changes either one calls it
// afterwards, or the card would show the old state.
void PinDialog::refresh()
{
    m_dots->setFilled(int(m_pin.size()));
    m_errorLabel->setText(m_error.value_or(QString()));
    m_errorLabel->setVisible(m_error.has_value());
}

void PinDialog::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    // The digit keys have consecutive codes, so the difference is the digit: Key_7 - Key_0 = 7.
    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        addDigit(QString::number(key - Qt::Key_0));
        return;
    }
    if (key == Qt::Key_Backspace) {
        removeDigit();
        return;
    }
    // Other keys take the usual path; Escape has no effect there, as the dialog is not
    // dismissible.
    OverlayDialog::keyPressEvent(event);
}

// The staff member's name serves as the title, and true selects the filled backspace key.
StaffPinDialog::StaffPinDialog(QWidget* context, QString posPin, QString staffName)
    : PinDialog(context, std::move(posPin), Look{std::move(staffName), QStringLiteral("Bitte PIN eingeben"), true})
{
    setObjectName(QStringLiteral("staffPinDialog"));
}

QCoro::Task<bool> StaffPinDialog::show(QWidget* context, QString posPin, QString staffName)
{
    // Nothing here deletes the dialog: it does so itself on closing, and its window owns it until
    // then.
    auto* dialog = new StaffPinDialog(context, std::move(posPin), std::move(staffName));
    co_return co_await dialog->ask();
}

// Fixed texts, and false for the backspace key without a fill.
AdminPinDialog::AdminPinDialog(QWidget* context, QString adminPin)
    : PinDialog(context, std::move(adminPin), Look{QStringLiteral("Admin-Zugang"), QStringLiteral("Bitte geben Sie die Admin-PIN ein"), false})
{
    setObjectName(QStringLiteral("adminPinDialog"));
}

QCoro::Task<bool> AdminPinDialog::show(QWidget* context, QString adminPin)
{
    // The result is awaited from ask(), so this coroutine does not touch the dialog once it has
    // closed.
    auto* dialog = new AdminPinDialog(context, std::move(adminPin));
    co_return co_await dialog->ask();
}

}  // namespace vpos
