#pragma once
// "Neuer Kunde": a private person or a company, created at the back end; the
// table map then reloads so that the customer's seat appears. Names are
// checked before anything is sent; "Erstellen" takes no second tap while its
// request runs, so a double tap never creates the customer twice.
#include "core/services/customer_service.h"
#include "shared/screen/screen_task.h"
#include "shared/widgets/overlay_dialog.h"

#include <QString>

#include <optional>
#include <variant>

class QComboBox;
class QLabel;
class QScrollArea;

namespace vpos {

class MaterialButton;
class MaterialTextField;

// The customer to create (as `newCustomerFrom` makes it), or the German text
// that says what is missing.
std::variant<NewCustomer, QString> validateNewCustomer(const NewCustomerForm& form);

class CreateCustomerDialog : public OverlayDialog {
    Q_OBJECT
public:
    // `branchId`: the map whose data is reloaded after a creation.
    CreateCustomerDialog(QWidget* context, QString branchId);

    NewCustomerForm form() const;
    bool isCreating() const { return m_busy.isBusy(); }

protected:
    void place() override;

private:
    ScreenTask create();
    void render();

    QString m_branchId;
    BusyFlag m_busy;
    QComboBox* m_type = nullptr;
    QWidget* m_companyBlock = nullptr;
    MaterialTextField* m_company = nullptr;
    MaterialTextField* m_firstName = nullptr;
    MaterialTextField* m_lastName = nullptr;
    MaterialTextField* m_email = nullptr;
    MaterialTextField* m_phone = nullptr;
    MaterialButton* m_create = nullptr;
    MaterialButton* m_cancel = nullptr;
    QScrollArea* m_scroll = nullptr;
};

}  // namespace vpos
