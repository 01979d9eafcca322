#pragma once
// The dialogs that change an invoice: change of payment, cancel with a
// reason, restore. Each asks, and on confirmation hands what was chosen to
// the screen (confirmed()), which starts the change as an app-owned run
// under the dialog's key. While that run runs, the confirm button is busy,
// the dialog's buttons take no tap and the dialog cannot be dismissed; it
// closes when the run ends (the run itself tells how it went). A run that
// could not start (one with the key runs already) closes it at once.
#include "core/models/order.h"
#include "core/utils/app_runs.h"
#include "features/orders/models/order_payment_method.h"
#include "shared/widgets/alert_dialog.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QComboBox;

namespace vpos {

class MaterialButton;
class MaterialTextField;

class OrderRunDialog : public AlertDialog {
    Q_OBJECT
public:
    OrderRunDialog(QWidget* context, const QString& title, const QString& message, std::shared_ptr<AppRuns> runs, QString key);

    const QString& key() const { return m_key; }
    MaterialButton* confirmButton() const { return m_confirm; }
    MaterialButton* cancelButton() const { return m_cancel; }
    bool isRunning() const { return m_started; }

Q_SIGNALS:
    // What the user confirmed: the payment method's name, the reason, or "" for a restore.
    void confirmed(const QString& value);

protected:
    // The buttons at the bottom: "Abbrechen" and the confirm button.
    void addButtons(const QString& confirmLabel, ColorRole confirmRole);
    // Hands `value` over and, when its run started, waits for it.
    void confirm(const QString& value);

private:
    void setBusy(bool busy);

    std::shared_ptr<AppRuns> m_runs;
    QString m_key;
    MaterialButton* m_confirm = nullptr;
    MaterialButton* m_cancel = nullptr;
    bool m_started = false;
};

// "Zahlungsart ändern": the current method and a drop-down of the branch's
// methods, starting with the current one; "Ändern" sends the choice of that
// moment, also when it was not changed.
class ChangePaymentDialog : public OrderRunDialog {
    Q_OBJECT
public:
    ChangePaymentDialog(QWidget* context, const Order& order, const std::vector<OrderPaymentMethod>& methods,
                        std::shared_ptr<AppRuns> runs, QString key);
    QComboBox* methods() const { return m_methods; }
    QString choice() const;

private:
    QComboBox* m_methods;
    QString m_current;
};

// "Rechnung stornieren": four preset reasons and a field for one's own. A
// preset replaces the field's text; typing a text of one's own clears the
// chosen preset. "Stornieren" with an empty field sends nothing; any other
// text is sent as it is (not trimmed).
class CancelOrderDialog : public OrderRunDialog {
    Q_OBJECT
public:
    static const QStringList& presets();

    CancelOrderDialog(QWidget* context, const Order& order, std::shared_ptr<AppRuns> runs, QString key);
    MaterialTextField* reasonField() const { return m_reason; }
    std::optional<int> chosenPreset() const { return m_chosen; }
    MaterialButton* presetButton(int index) const { return m_presets.at(size_t(index)); }

private:
    void choosePreset(int index);
    void render();

    std::vector<MaterialButton*> m_presets;
    MaterialTextField* m_reason;
    std::optional<int> m_chosen;
};

// "Rechnung wiederherstellen": restoring cancels the invoice and opens its table again.
class RestoreOrderDialog : public OrderRunDialog {
    Q_OBJECT
public:
    RestoreOrderDialog(QWidget* context, const Order& order, std::shared_ptr<AppRuns> runs, QString key);
};

}  // namespace vpos
