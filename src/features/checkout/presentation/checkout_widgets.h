#pragma once
// The checkout screen's own pieces: the payment-method chip, the switch of
// the split payment, a line of the receipt preview and a part of a split
// payment. Each is made once and told what to show; a setter that is handed
// what it shows already changes nothing.
#include "core/models/cart.h"
#include "core/services/payment/payment_method.h"
#include "features/checkout/models/checkout_money.h"

#include <QAbstractButton>
#include <QFrame>
#include <QWidget>

#include <optional>
#include <vector>

class QComboBox;
class QLabel;

namespace vpos {

class MaterialButton;
class MaterialTextField;

// A tile with the method's icon and name, selected or not, with a small
// tick for the branch's default method.
class PaymentChip : public QAbstractButton {
    Q_OBJECT
public:
    explicit PaymentChip(QWidget* parent = nullptr);

    // Icon, label and the default tick.
    void setFace(const QString& iconName, const QString& label, bool isDefault);
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }

private:
    QString m_icon;
    QString m_label;
    bool m_default = false;
    bool m_selected = false;
};

// An on/off switch with its title in front.
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit ToggleSwitch(const QString& title, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
};

// A frame that takes a tap anywhere on it (the customer row).
class TapFrame : public QFrame {
    Q_OBJECT
public:
    using QFrame::QFrame;

Q_SIGNALS:
    void tapped();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// One cart line in the preview: name and line total; the wide preview adds
// "2x à €4,50", the sides and the note.
class ReceiptLineTile : public QFrame {
    Q_OBJECT
public:
    explicit ReceiptLineTile(QWidget* parent = nullptr);
    void setLine(const CartItem& line, bool compact);

private:
    std::optional<CartItem> m_line;
    bool m_compact = false;
    QLabel* m_name;
    QLabel* m_total;
    QLabel* m_detail;
    QLabel* m_sides;
};

// One part of a split payment: method, amount, "50%", remove. The amount
// field keeps what the cashier types; it takes the part's amount only when
// that is set from outside (the "50%" button).
class SplitEntryRow : public QWidget {
    Q_OBJECT
public:
    explicit SplitEntryRow(QWidget* parent = nullptr);

    // `methods`: those the drop-down offers (no SumUp).
    void setEntry(int index, const PaymentSplitEntry& entry, const std::vector<PaymentMethod>& methods, bool removable);

Q_SIGNALS:
    void methodChosen(int index, const QString& methodId);
    void amountTyped(int index, Cents amount);
    void halfPressed(int index);
    void removePressed(int index);

private:
    int m_index = -1;
    std::vector<QString> m_methodIds;
    std::optional<Cents> m_shownAmount;
    QComboBox* m_method;
    MaterialTextField* m_amount;
    MaterialButton* m_half;
    MaterialButton* m_remove;
};

}  // namespace vpos
