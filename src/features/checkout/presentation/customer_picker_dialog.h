#pragma once
// The customer of a bill: a dialog over the checkout that lists the customer
// store's customers, filters them as the cashier types, and hands back the
// one tapped, or none ("Keine Kundenzuordnung"); "Neu" opens a small form on
// top that creates a customer in the back end and reloads the list.
//
//     auto* picker = new CustomerPickerDialog(this, currentCustomerId);
//     connect(picker, &CustomerPickerDialog::customerSelected, ...);
//     co_await picker->exec();
#include "core/models/customer.h"
#include "shared/screen/screen_task.h"
#include "shared/widgets/overlay_dialog.h"

#include <QString>

#include <optional>
#include <vector>

class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace vpos {

class MaterialButton;
class MaterialTextField;
class CustomerRowTile;

class CustomerPickerDialog : public OverlayDialog {
    Q_OBJECT
public:
    CustomerPickerDialog(QWidget* context, std::optional<QString> currentCustomerId);

Q_SIGNALS:
    // A customer tapped, or none for "Keine Kundenzuordnung"; the dialog closes.
    void customerSelected(const std::optional<Customer>& customer);

private:
    void render();
    void choose(const std::optional<Customer>& customer);
    ScreenTask showCreateForm();

    std::optional<QString> m_currentCustomerId;
    MaterialTextField* m_search = nullptr;
    QStackedWidget* m_listStages = nullptr;
    QWidget* m_loading = nullptr;
    QLabel* m_message = nullptr;
    QWidget* m_listPage = nullptr;
    QVBoxLayout* m_rows = nullptr;
    std::vector<CustomerRowTile*> m_tiles;
    MaterialButton* m_noCustomer = nullptr;
};

// The form "Neuer Kunde" over the picker. Accepted once the back end has
// created the customer.
class NewCustomerDialog : public OverlayDialog {
    Q_OBJECT
public:
    explicit NewCustomerDialog(QWidget* context);

private:
    void setType(const QString& type);
    ScreenTask create();

    QString m_type = QStringLiteral("private");
    MaterialButton* m_private = nullptr;
    MaterialButton* m_business = nullptr;
    MaterialTextField* m_company = nullptr;
    MaterialTextField* m_firstName = nullptr;
    MaterialTextField* m_lastName = nullptr;
    MaterialTextField* m_email = nullptr;
    MaterialTextField* m_phone = nullptr;
    MaterialTextField* m_street = nullptr;
    MaterialTextField* m_zip = nullptr;
    MaterialTextField* m_city = nullptr;
    MaterialButton* m_submit = nullptr;
    bool m_sending = false;
};

}  // namespace vpos
