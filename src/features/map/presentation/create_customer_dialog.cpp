/*
 * Shows a form for a new private or business customer, checks the entries and sends them to the
 * customer service. render() matches the company field and the create button to the chosen type
 * and the busy state, and both of these call it back. create() takes the busy hold, validates,
 * awaits the service and, on success, invalidates the branch's map data before it closes the
 * dialog. A failed check or request shows a red message and leaves the dialog open with its
 * entries.
 */
#include "features/map/presentation/create_customer_dialog.h"

#include "core/error/exceptions.h"
#include "core/providers/customer_provider.h"
#include "core/providers/map_provider.h"
#include "core/state/provider.h"
#include "core/utils/log.h"
#include "features/map/presentation/list_cards.h"
#include "shared/theme/material_colors.h"
#include "shared/theme/material_icons.h"
#include "shared/theme/theme.h"
#include "shared/widgets/error_widget.h"
#include "shared/widgets/material_button.h"
#include "shared/widgets/material_text_field.h"
#include "shared/widgets/snackbar_utils.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace vpos {

namespace {

constexpr LogCategory lcMap("TableMapScreen");

void showRedSnackBar(QWidget* context, const QString& text)
{
    SnackBar bar;
    bar.text = text;
    bar.background = material::red();
    bar.duration = std::chrono::milliseconds(4000);
    bar.objectName = QStringLiteral("newCustomerMessage");
    SnackBarHost::of(context)->show(std::move(bar));
}

QLabel* fieldLabel(const QString& text)
{
    auto* l = new QLabel(text);
    QFont f = l->font();
    f.setPixelSize(14);
    f.setWeight(QFont::DemiBold);
    l->setFont(f);
    theme::setTextRole(l, ColorRole::TextSecondary);
    return l;
}

// A label above its field.
QWidget* labelled(const QString& label, MaterialTextField* field)
{
    auto* box = new QWidget;
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);
    v->addWidget(fieldLabel(label));
    v->addWidget(field);
    return box;
}

MaterialTextField* textField(const char* name, const QString& hint)
{
    auto* field = new MaterialTextField;
    field->setObjectName(QString::fromLatin1(name));
    field->setHint(hint);
    return field;
}

}  // namespace

// Returns the customer when the check passes, else the message to show. It tests the converted
// customer, not the raw texts, so newCustomerFrom() decides what counts as missing.
std::variant<NewCustomer, QString> validateNewCustomer(const NewCustomerForm& form)
{
    NewCustomer customer = newCustomerFrom(form);
    const bool business = customer.type == QLatin1String("business");
    if (business && !customer.companyName)
        return QStringLiteral("Firmenname ist erforderlich");
    // One name is enough for a private person: a first name without a last name passes. A business
    // is not asked for either.
    if (!business && !customer.firstName && !customer.lastName)
        return QStringLiteral("Vorname oder Nachname ist erforderlich");
    return customer;
}

CreateCustomerDialog::CreateCustomerDialog(QWidget* context, QString branchId)
    : OverlayDialog(context), m_branchId(std::move(branchId)), m_busy([this](bool) { render(); })
{
    setObjectName(QStringLiteral("newCustomerDialog"));
    setCardWidth(500);
    setCardRadius(16);
    body()->setSpacing(16);

    auto* titleRow = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("Neuer Kunde"));
    title->setObjectName(QStringLiteral("newCustomerTitle"));
    QFont tf = title->font();
    tf.setPixelSize(22);
    tf.setBold(true);
    title->setFont(tf);
    theme::setTextRole(title, ColorRole::Text);
    titleRow->addWidget(title, 1);
    titleRow->addWidget(makeDialogCloseButton(this, "newCustomerClose"));
    body()->addLayout(titleRow);

    auto* form = new QWidget;
    form->setObjectName(QStringLiteral("newCustomerForm"));
    auto* v = new QVBoxLayout(form);
    v->setContentsMargins(0, 0, 4, 0);
    v->setSpacing(14);
    m_type = new QComboBox;
    m_type->setObjectName(QStringLiteral("newCustomerType"));
    // form() and render() read the item data, not the label, so "business" here must stay equal to
    // the text they and validateNewCustomer() compare with.
    m_type->addItem(QStringLiteral("Privatperson"), QStringLiteral("private"));
    m_type->addItem(QStringLiteral("Unternehmen"), QStringLiteral("business"));
    m_type->setMinimumHeight(56);
    // Connected only after both items are in: the first addItem() already changes the index, and
    // render() would then use m_companyBlock, which is created further down.
    connect(m_type, &QComboBox::currentIndexChanged, this, [this] { render(); });
    auto* typeBox = new QWidget;
    auto* tv = new QVBoxLayout(typeBox);
    tv->setContentsMargins(0, 0, 0, 0);
    tv->setSpacing(6);
    tv->addWidget(fieldLabel(QStringLiteral("Kundentyp")));
    tv->addWidget(m_type);
    v->addWidget(typeBox);

    m_company = textField("newCustomerCompany", QStringLiteral("Firmenname"));
    m_companyBlock = labelled(QStringLiteral("Firmenname *"), m_company);
    v->addWidget(m_companyBlock);

    auto* names = new QHBoxLayout;
    names->setSpacing(12);
    m_firstName = textField("newCustomerFirstName", QStringLiteral("Vorname"));
    m_lastName = textField("newCustomerLastName", QStringLiteral("Nachname"));
    names->addWidget(labelled(QStringLiteral("Vorname *"), m_firstName));
    names->addWidget(labelled(QStringLiteral("Nachname *"), m_lastName));
    v->addLayout(names);

    auto* contact = new QHBoxLayout;
    contact->setSpacing(12);
    m_email = textField("newCustomerEmail", QStringLiteral("kunde@beispiel.at"));
    m_phone = textField("newCustomerPhone", QStringLiteral("+43 123 456789"));
    contact->addWidget(labelled(QStringLiteral("E-Mail"), m_email));
    contact->addWidget(labelled(QStringLiteral("Telefon"), m_phone));
    v->addLayout(contact);

    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("newCustomerScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidget(form);
    makeTransparent(m_scroll);
    body()->addWidget(m_scroll, 1);

    // Not made with addAction(), which ties a button to a dialog result: this one has to leave the
    // dialog open until create() has succeeded.
    m_create = actionButton(QStringLiteral("Erstellen"), true);
    m_create->setObjectName(QStringLiteral("newCustomerCreate"));
    connect(m_create, &QAbstractButton::clicked, this, [this] { create(); });
    actions()->addWidget(m_create);
    m_cancel = addAction(QStringLiteral("Abbrechen"), Rejected);
    m_cancel->setObjectName(QStringLiteral("newCustomerCancel"));
    // Sets the first state. The combo box starts on the private type, so the company block gets
    // hidden.
    render();
}

void CreateCustomerDialog::place()
{
    // At most 700 high; the form scrolls when the window is lower.
    if (QWidget* window = host()) {
        // The cap of 700 applies from a window height of 732; below that, 32 pixels stay free in
        // total.
        const int available = std::min(700, window->height() - 32);
        const QMargins m = body()->contentsMargins();
        // The height the card needs besides the form. In a window 600 high, available is 568; if
        // the body's margins came to 48, chrome would be 48 + 40 + 48 + 32 = 168, and the form
        // could take up to 400.
        const int chrome = m.top() + m.bottom() + 40 + 48 + 2 * body()->spacing();
        // A form lower than the limit keeps its own height. In a very low window the form still
        // gets 120, even if the card then exceeds the available height.
        m_scroll->setFixedHeight(std::max(120, std::min(m_scroll->widget()->sizeHint().height(), available - chrome)));
    }
    // Runs last, so that the base class places the card with the new form height.
    OverlayDialog::place();
}

NewCustomerForm CreateCustomerDialog::form() const
{
    return {.type = m_type->currentData().toString(),
            .companyName = m_company->text(),
            .firstName = m_firstName->text(),
            .lastName = m_lastName->text(),
            .email = m_email->text(),
            .phone = m_phone->text()};
}

void CreateCustomerDialog::render()
{
    const bool business = m_type->currentData().toString() == QLatin1String("business");
    // Equal values mean the block is in the wrong state: hidden for a business or shown for a
    // private person. isVisible() would not do here, as it is also false while the dialog itself
    // is not on screen.
    if (m_companyBlock->isHidden() == business) {
        m_companyBlock->setVisible(business);
        // The company block changes the form's height, so an open dialog must be measured again.
        // Before opening there is nothing to place.
        if (isOpen())
            place();
    }
    m_create->setLoading(m_busy.isBusy());
    m_create->setEnabled(!m_busy.isBusy());
}

ScreenTask CreateCustomerDialog::create()
{
    // A local of the coroutine, so the hold lasts across the await and ends on each way out.
    const BusyHold busy = m_busy.hold();
    if (!busy)
        co_return;  // the request of the first tap is on its way
    auto checked = validateNewCustomer(form());
    if (const QString* problem = std::get_if<QString>(&checked)) {
        showRedSnackBar(this, *problem);
        co_return;
    }
    auto& container = state::container();
    try {
        // The message case has returned above, so the variant holds a customer here and std::get
        // cannot throw.
        co_await container.read(customerServiceProvider)->createCustomer(std::get<NewCustomer>(std::move(checked)));
    } catch (const std::exception&) {
        // Keeps the exception with its real type, from which the log text and the user's message
        // are both made.
        const std::exception_ptr error = std::current_exception();
        lcMap(QStringLiteral("❌ Kunde anlegen: ") + errorText(error));
        showRedSnackBar(this, QStringLiteral("Fehler: ") + userMessage(error));
        co_return;
    }
    // Comes before done(), as m_branchId belongs to the dialog, which is closing after that.
    // Readers of the map data then get a fresh map that can include the new customer.
    container.invalidate(mapDataProvider(m_branchId));
    done(Accepted);
}

}  // namespace vpos
