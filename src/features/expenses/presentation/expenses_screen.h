#pragma once
// Expenses of a branch ("Ausgaben erfassen"), one at a time: category,
// description, amount with its VAT rate, the payment method, optionally the
// supplier, invoice number, notes and a photo of the receipt. The staff
// member signed in on the till confirms with the POS PIN first (a member
// without a PIN is let through) and again after every saved expense.
//
// The booking is a run the application owns (AppRuns): it finishes, and
// tells the cashier, also when the screen has gone. The screen keeps what was
// typed until the booking succeeded; then the form starts afresh.
#include "core/auth/user.h"
#include "features/expenses/models/expense_records.h"
#include "shared/screen/screen_task.h"

#include <QAbstractButton>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QStackedWidget;
class QToolButton;

namespace vpos {

class AppBar;
class AppRuns;
class AsyncView;
class MaterialButton;
class MaterialTextField;

// A payment method as a tile: its icon over its name; the chosen one tinted.
class ExpenseMethodTile : public QAbstractButton {
    Q_OBJECT
public:
    explicit ExpenseMethodTile(QWidget* parent = nullptr);
    void setMethod(const ExpensePaymentMethod& method);
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    const ExpensePaymentMethod& method() const { return m_method; }
    QSize sizeHint() const override { return {96, 76}; }
    QSize minimumSizeHint() const override { return {64, 76}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }

private:
    ExpensePaymentMethod m_method;
    bool m_selected = false;
};

class ExpensesScreen : public QWidget {
    Q_OBJECT
public:
    explicit ExpensesScreen(const QString& branchId, QWidget* parent = nullptr);
    const QString& branchId() const { return m_branchId; }

    // What the form holds (tests).
    bool isPinVerified() const { return m_pinVerified; }
    bool isSaving() const;
    const std::optional<QString>& receiptPhoto() const { return m_receiptPhoto; }
    const std::optional<QString>& paymentMethod() const { return m_paymentMethod; }
    const QString& category() const { return m_category; }
    double taxRate() const { return m_taxRate; }
    const std::vector<ExpenseMethodTile*>& methodTiles() const { return m_methodTiles; }

    // The booking went through: the form starts afresh, the PIN is asked again.
    void expenseSaved();

private:
    QWidget* buildInfoPanel();
    QWidget* buildPinPanel();
    QWidget* buildForm();
    QWidget* buildCategoryGrid();
    QWidget* buildPaymentMethods();
    QWidget* buildPhoto();

    void render();
    void renderPaymentMethods(const std::vector<ExpensePaymentMethod>& methods);
    void renderPhoto();
    void renderSubmit();
    void chooseCategory(const QString& category);
    void choosePaymentMethod(const QString& id);

    ScreenTask showPinDialog();
    ScreenTask chooseTaxRate();
    enum class PhotoFrom { camera, gallery };
    ScreenTask pickPhoto(PhotoFrom from);
    void removeImage();
    void submitExpense();
    QString runKey() const;
    void goBack();

    QString m_branchId;
    std::shared_ptr<AppRuns> m_runs;

    // The form's state.
    QString m_category;
    std::optional<QString> m_paymentMethod;
    double m_taxRate = expenses::kDefaultTaxRate;
    bool m_pinVerified = false;
    std::optional<StaffMember> m_verifiedMember;
    std::optional<QString> m_receiptPhoto;
    std::vector<ExpensePaymentMethod> m_paymentMethods;
    bool m_defaultChosen = false;   // the default is chosen when the first list arrives, never again
    BusyFlag m_pinStep;             // the PIN step: one at a time
    BusyFlag m_picking;             // one photo dialog at a time

    AppBar* m_appBar = nullptr;
    QWidget* m_pinPanel = nullptr;
    MaterialButton* m_pinButton = nullptr;
    QWidget* m_form = nullptr;
    QLabel* m_verifiedName = nullptr;
    std::vector<MaterialButton*> m_categoryChips;
    MaterialTextField* m_description = nullptr;
    MaterialTextField* m_amount = nullptr;
    MaterialButton* m_taxButton = nullptr;
    AsyncView* m_methodsView = nullptr;
    QWidget* m_methodsRow = nullptr;
    QLabel* m_noMethods = nullptr;
    std::vector<ExpenseMethodTile*> m_methodTiles;
    QLabel* m_methodWarning = nullptr;
    MaterialTextField* m_supplier = nullptr;
    MaterialTextField* m_invoiceNumber = nullptr;
    QPlainTextEdit* m_notes = nullptr;
    QStackedWidget* m_photoPages = nullptr;
    QWidget* m_noPhotoPage = nullptr;
    QWidget* m_photoPage = nullptr;
    class PhotoPreview;
    PhotoPreview* m_preview = nullptr;
    MaterialButton* m_submit = nullptr;
};

}  // namespace vpos
