/*
 * Asks the user about a change to an invoice and keeps the dialog open until the run that makes
 * the change has ended. The derived constructors add what they ask for, call addButtons() and then
 * wire the confirm button to confirm(); that order matters, because confirmButton() is null before
 * addButtons(). confirm() emits the value, looks in the shared AppRuns for a run under m_key, and
 * either closes or waits. While it waits, m_started is true and the runningChanged handler of the
 * base class closes the dialog.
 */
#include "features/orders/presentation/order_dialogs.h"

#include "shared/theme/material_icons.h"
#include "shared/theme/theme.h"
#include "shared/widgets/material_button.h"
#include "shared/widgets/material_text_field.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace vpos {

namespace {

// The label is returned without a parent; the layout it is added to takes it into its widget,
// which then owns it.
QLabel* bodyLabel(const QString& text, const char* name, bool bold = false)
{
    auto* label = new QLabel(text);
    label->setObjectName(QString::fromLatin1(name));
    QFont f = label->font();
    f.setPixelSize(16);
    f.setBold(bold);
    label->setFont(f);
    label->setWordWrap(true);
    theme::setTextRole(label, bold ? ColorRole::Text : ColorRole::TextSecondary);
    return label;
}

}  // namespace

OrderRunDialog::OrderRunDialog(QWidget* context, const QString& title, const QString& message,
                               std::shared_ptr<AppRuns> runs, QString key)
    : AlertDialog(context, title, message), m_runs(std::move(runs)), m_key(std::move(key))
{
    // The run ends: the dialog has done its part.
    connect(m_runs.get(), &AppRuns::runningChanged, this, [this](const QString& key, bool running) {
        // Without m_started, a run of the same key that ends before the user confirmed would close
        // the dialog under their hands. A run that ends inside the signal of confirm() is not
        // handled here either, since m_started is still false then; confirm() closes the dialog
        // itself.
        if (key == m_key && !running && m_started)
            done(Accepted);
    });
}

// Has to run once before confirm(), as setBusy() uses both buttons without a null check.
void OrderRunDialog::addButtons(const QString& confirmLabel, ColorRole confirmRole)
{
    m_cancel = actionButton(QStringLiteral("Abbrechen"));
    m_cancel->setObjectName(QStringLiteral("dialogCancel"));
    connect(m_cancel, &QAbstractButton::clicked, this, [this] {
        if (!m_started)
            done(Rejected);
    });
    m_confirm = actionButton(confirmLabel, true);
    m_confirm->setObjectName(QStringLiteral("dialogConfirm"));
    m_confirm->setColorRole(confirmRole);
    m_confirm->setForegroundRole(ColorRole::OnPrimary);
    actions()->addWidget(m_cancel);
    actions()->addWidget(m_confirm);
}

void OrderRunDialog::confirm(const QString& value)
{
    if (m_started)
        return;  // one tap, one request
    // The slot runs inside this emit (a direct connection in the same thread), so a run it starts
    // is already known to m_runs on the next line.
    Q_EMIT confirmed(value);
    if (!m_runs->isRunning(m_key)) {
        done(Accepted);  // ended at once, or another run of the key was running already
        return;
    }
    m_started = true;
    // Nothing sets busy back to false: the end of the run closes the dialog instead.
    setBusy(true);
}

void OrderRunDialog::setBusy(bool busy)
{
    setBarrierDismissible(!busy);
    m_confirm->setLoading(busy);
    m_confirm->setEnabled(!busy);
    m_cancel->setEnabled(!busy);
    // Disabling a widget in Qt disables its children too, so a choice or text inside the card
    // cannot change after it was sent.
    card()->setEnabled(!busy);
}

// --- change of payment ----------------------------------------------------------

ChangePaymentDialog::ChangePaymentDialog(QWidget* context, const Order& order,
                                         const std::vector<OrderPaymentMethod>& methods, std::shared_ptr<AppRuns> runs,
                                         QString key)
    : OrderRunDialog(context, QStringLiteral("Zahlungsart ändern"), QString(), std::move(runs), std::move(key)),
      m_current(order.paymentMethod)
{
    setObjectName(QStringLiteral("changePaymentDialog"));
    content()->addWidget(bodyLabel(QStringLiteral("Rechnung ") + order.fullInvoiceNumber(), "changePaymentInvoice", true));
    content()->addWidget(bodyLabel(QStringLiteral("Aktuelle Zahlungsart: ") + order.paymentMethod, "changePaymentCurrent"));
    content()->addSpacing(8);
    content()->addWidget(bodyLabel(QStringLiteral("Neue Zahlungsart"), "changePaymentLabel"));
    m_methods = new QComboBox;
    m_methods->setObjectName(QStringLiteral("newPaymentMethod"));
    m_methods->setMinimumHeight(48);
    // The box's own arrow is hidden by the style: the icon font's instead.
    auto* arrow = new QLabel(icons::glyph("arrow_drop_down"));
    arrow->setFont(icons::font(24));
    // The arrow lies on top of the box; without this it would swallow the clicks meant to open the
    // list.
    arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
    theme::setTextRole(arrow, ColorRole::Icon);
    // A layout set on the box itself makes the arrow its child and, with the stretch in front,
    // keeps it 8 pixels from the right edge at any width.
    auto* arrowRow = new QHBoxLayout(m_methods);
    arrowRow->setContentsMargins(0, 0, 8, 0);
    arrowRow->addStretch(1);
    arrowRow->addWidget(arrow);
    for (const OrderPaymentMethod& method : methods)
        m_methods->addItem(method.name, method.name);
    // The choice starts as the invoice's method (also one the list lacks).
    const int current = m_methods->findData(order.paymentMethod);
    // QComboBox selects the first item by itself when it is filled, so a method the list lacks
    // needs an explicit -1. Otherwise confirming without a choice would send the first method of
    // the list.
    if (current >= 0)
        m_methods->setCurrentIndex(current);
    else
        m_methods->setCurrentIndex(-1);
    content()->addWidget(m_methods);
    addButtons(QStringLiteral("Ändern"), ColorRole::Primary);
    connect(confirmButton(), &QAbstractButton::clicked, this, [this] { confirm(choice()); });
}

QString ChangePaymentDialog::choice() const
{
    // With index -1 the invoice's own method is returned: for a list of "A" and "B" and an invoice
    // paid with "C", findData() gives -1 and the choice stays "C" until the user picks another.
    return m_methods->currentIndex() >= 0 ? m_methods->currentData().toString() : m_current;
}

// --- cancel -----------------------------------------------------------------------

const QStringList& CancelOrderDialog::presets()
{
    // Built on the first call and kept, so the returned reference stays valid. A position in this
    // list is also the position in m_presets, the value of m_chosen and the number in the button's
    // object name.
    static const QStringList reasons{QStringLiteral("Gast hat storniert"), QStringLiteral("Falsche Bestellung"),
                                     QStringLiteral("Küchenfehler"), QStringLiteral("Andere Gründe")};
    return reasons;
}

CancelOrderDialog::CancelOrderDialog(QWidget* context, const Order& order, std::shared_ptr<AppRuns> runs, QString key)
    : OrderRunDialog(context, QStringLiteral("Rechnung stornieren"),
                     QStringLiteral("Rechnung ") + order.fullInvoiceNumber() + QStringLiteral(" stornieren?"), std::move(runs),
                     std::move(key))
{
    setObjectName(QStringLiteral("cancelOrderDialog"));
    content()->addWidget(bodyLabel(QStringLiteral("Grund wählen:"), "cancelReasonHeading", true));
    for (int i = 0; i < presets().size(); ++i) {
        auto* preset = new MaterialButton(presets()[i]);
        preset->setObjectName(QStringLiteral("cancelPreset-%1").arg(i));
        preset->setVerticalPadding(12);
        preset->setFontPixelSize(15);
        connect(preset, &QAbstractButton::clicked, this, [this, i] { choosePreset(i); });
        m_presets.push_back(preset);
        content()->addWidget(preset);
    }
    content()->addSpacing(8);
    m_reason = new MaterialTextField;
    m_reason->setObjectName(QStringLiteral("cancelReason"));
    m_reason->setLabel(QStringLiteral("Oder eigenen Grund eingeben"));
    // Typing a reason of one's own clears the preset; emptying the field keeps it.
    connect(m_reason->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& text) {
        // QLineEdit emits textEdited for the user's typing but not for setText(), so the text that
        // choosePreset() puts in does not clear the preset it belongs to.
        if (!text.isEmpty() && m_chosen) {
            m_chosen.reset();
            render();
        }
    });
    content()->addWidget(m_reason);
    addButtons(QStringLiteral("Stornieren"), ColorRole::Danger);
    connect(confirmButton(), &QAbstractButton::clicked, this, [this] {
        // The field alone decides what is sent. If the user picks a preset and then empties the
        // field, the preset stays highlighted, yet confirming closes the dialog as rejected. A
        // text of spaces is not empty and is sent.
        const QString reason = m_reason->text();
        if (reason.isEmpty()) {
            done(Rejected);  // nothing to send, nothing to say
            return;
        }
        confirm(reason);
    });
    render();
}

void CancelOrderDialog::choosePreset(int index)
{
    m_chosen = index;
    m_reason->setText(presets()[index]);
    render();
}

void CancelOrderDialog::render()
{
    for (int i = 0; i < int(m_presets.size()); ++i) {
        MaterialButton* preset = m_presets[size_t(i)];
        // An empty m_chosen compares unequal to any index, so with no preset chosen all buttons
        // are drawn outlined.
        const bool chosen = m_chosen == i;
        preset->setVariant(chosen ? MaterialButton::Variant::Filled : MaterialButton::Variant::Outlined);
        preset->setColorRole(ColorRole::Primary);
        preset->setForegroundRole(ColorRole::OnPrimary);
    }
}

// --- restore ------------------------------------------------------------------------

RestoreOrderDialog::RestoreOrderDialog(QWidget* context, const Order& order, std::shared_ptr<AppRuns> runs, QString key)
    : OrderRunDialog(context, QStringLiteral("Rechnung wiederherstellen"),
                     QStringLiteral("Rechnung ") + order.fullInvoiceNumber() +
                         QStringLiteral(" stornieren und den Tisch wieder öffnen?"),
                     std::move(runs), std::move(key))
{
    setObjectName(QStringLiteral("restoreOrderDialog"));
    addButtons(QStringLiteral("Wiederherstellen"), ColorRole::Warning);
    // A restore has nothing to choose, so the value is empty and the signal itself is the answer.
    connect(confirmButton(), &QAbstractButton::clicked, this, [this] { confirm(QString()); });
}

}  // namespace vpos
