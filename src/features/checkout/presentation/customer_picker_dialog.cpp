/*
 * Lets the cashier pick a customer, take the assignment off, or enter a new customer in a second
 * dialog. The list lives in the customer provider: the search field asks its notifier to filter,
 * and a watch calls render(), which shows the loading, message or list page to match the state. A
 * click on a row or on the button for no customer ends in choose(), which emits the result and
 * closes. The form sends its fields to the customer service and closes as accepted only on
 * success, whereupon the picker reloads the list. Both waits are coroutines, so the screen stays
 * usable meanwhile.
 */
#include "features/checkout/presentation/customer_picker_dialog.h"

#include "core/error/exceptions.h"
#include "core/providers/customer_provider.h"
#include "core/services/customer_service.h"
#include "core/state/provider.h"
#include "core/utils/log.h"
#include "features/checkout/presentation/checkout_controller.h"
#include "shared/screen/reused_tiles.h"
#include "shared/theme/material_icons.h"
#include "shared/theme/theme.h"
#include "shared/widgets/loading_indicator.h"
#include "shared/widgets/material_button.h"
#include "shared/widgets/material_text_field.h"
#include "shared/widgets/snackbar_utils.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace vpos {

namespace {
constexpr LogCategory lcCustomerPicker("CustomerPicker");
}  // namespace

// One customer in the picker: avatar, name and address, a tick for the one
// assigned now.
class CustomerRowTile : public QAbstractButton {
public:
    explicit CustomerRowTile(QWidget* parent) : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setMinimumHeight(64);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    const Customer& customer() const { return m_customer; }
    void setCustomer(const Customer& customer, bool current)
    {
        // Nothing is repainted when the tile already shows this customer with the same mark, so a
        // refresh of the whole list costs little for unchanged rows.
        if (customer == m_customer && current == m_current)
            return;
        m_customer = customer;
        m_current = current;
        // The object name follows the customer and not the tile, because the same tile can be
        // handed another customer later.
        setObjectName(QStringLiteral("customer-") + customer.id);
        setAccessibleName(customer.displayName());
        update();
    }
    bool isCurrent() const { return m_current; }
    QSize sizeHint() const override { return {320, 64}; }

protected:
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        // The mark of the assigned customer goes down first and hover or press on top of it, so
        // the assigned row still answers to the pointer.
        if (m_current)
            p.fillPath(shape, theme::color(ColorRole::AccentSoft));
        if (isDown() || underMouse())
            p.fillPath(shape, theme::color(isDown() ? ColorRole::Pressed : ColorRole::Hover));

        // The avatar: "F" for a company, else the first letter of the name.
        const QString name = m_customer.displayName();
        // left(1) of an empty name is empty as well, so such a customer gets a plain circle
        // without a letter.
        const QString letter = m_customer.isBusiness() ? QStringLiteral("F") : name.left(1).toUpper();
        const QRectF avatar(12, (height() - 40) / 2.0, 40, 40);
        p.setPen(Qt::NoPen);
        p.setBrush(theme::color(ColorRole::Accent));
        p.drawEllipse(avatar);
        QFont f = font();
        f.setPixelSize(17);
        f.setBold(true);
        p.setFont(f);
        p.setPen(theme::color(ColorRole::OnAccent));
        p.drawText(avatar, Qt::AlignCenter, letter);

        const int textX = 64;
        // The assigned row keeps 48 px free for its tick. In a row 560 px wide the text ends at
        // 512 and the tick covers 524 to 548, which leaves 12 px on both sides of it.
        const int right = m_current ? width() - 48 : width() - 12;
        const QString address = m_customer.fullAddress();
        f.setPixelSize(15);
        f.setBold(false);
        f.setWeight(QFont::DemiBold);
        p.setFont(f);
        p.setPen(theme::color(ColorRole::Text));
        const QFontMetrics nameMetrics(f);
        // Without an address the name is centred in the row. With one it starts at 12 px, and the
        // address follows 2 px below the name's line, so its place depends on the height of the
        // name's font.
        const int nameY = address.isEmpty() ? (height() - nameMetrics.height()) / 2 : 12;
        // Both texts are cut with an ellipsis at the width that is left, so a long one cannot run
        // into the tick or over the edge.
        p.drawText(QRect(textX, nameY, right - textX, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   nameMetrics.elidedText(name, Qt::ElideRight, right - textX));
        if (!address.isEmpty()) {
            f.setPixelSize(13);
            f.setWeight(QFont::Normal);
            p.setFont(f);
            p.setPen(theme::color(ColorRole::TextMuted));
            const QFontMetrics addressMetrics(f);
            p.drawText(QRect(textX, 12 + nameMetrics.height() + 2, right - textX, addressMetrics.height()),
                       Qt::AlignLeft | Qt::AlignVCenter, addressMetrics.elidedText(address, Qt::ElideRight, right - textX));
        }
        if (m_current)
            p.drawPixmap(QRect(width() - 36, (height() - 24) / 2, 24, 24),
                         icons::pixmap("check_circle", theme::color(ColorRole::Success), 24, devicePixelRatioF()));
    }

private:
    Customer m_customer;
    bool m_current = false;
};

namespace {

// The parent owns the field. The object name is converted as Latin-1, so names passed here should
// stay plain ASCII.
MaterialTextField* field(const QString& label, const char* name, QWidget* parent)
{
    auto* f = new MaterialTextField(parent);
    f->setObjectName(QString::fromLatin1(name));
    f->setLabel(label);
    return f;
}

// Equal stretch gives both fields half of the width. The row has no parent yet; it gets its owner
// when the caller adds it to the body layout.
QHBoxLayout* pair(QWidget* left, QWidget* right)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(left, 1);
    row->addWidget(right, 1);
    return row;
}

// Title and a close button that only closes.
QHBoxLayout* titleRow(OverlayDialog* dialog, const QString& title, const char* titleName)
{
    auto* row = new QHBoxLayout;
    auto* text = new QLabel(title, dialog);
    text->setObjectName(QString::fromLatin1(titleName));
    row->addWidget(text, 1);
    auto* close = new MaterialButton(QString(), dialog);
    close->setObjectName(QStringLiteral("dialogClose"));
    close->setVariant(MaterialButton::Variant::Text);
    close->setIconName(QStringLiteral("close"));
    close->setColorRole(ColorRole::Icon);
    close->setVerticalPadding(8);
    close->setAccessibleName(QStringLiteral("Schließen"));
    // Closing this way counts as Rejected. For the form that means showCreateForm() stops after
    // exec() and does not reload the customers. The dialog is also the connection's context, so
    // the handler ends with it.
    QObject::connect(close, &QAbstractButton::clicked, dialog, [dialog] { dialog->done(Overlay::Rejected); });
    row->addWidget(close);
    return row;
}

}  // namespace

// --- the picker ---------------------------------------------------------------------

CustomerPickerDialog::CustomerPickerDialog(QWidget* context, std::optional<QString> currentCustomerId)
    : OverlayDialog(context), m_currentCustomerId(std::move(currentCustomerId))
{
    // The id of the assigned customer is fixed for the life of the dialog. It decides which row
    // carries the tick and whether the button for no customer is shown.
    setObjectName(QStringLiteral("customerPicker"));
    setCardWidth(600);
    QVBoxLayout* body = this->body();
    body->setContentsMargins(16, 16, 16, 16);
    body->setSpacing(16);
    body->addLayout(titleRow(this, QStringLiteral("Kunde auswählen"), "customerPickerTitle"));

    auto* searchRow = new QHBoxLayout;
    searchRow->setSpacing(8);
    m_search = field(QString(), "customerSearch", card());
    m_search->setHint(QStringLiteral("Suchen..."));
    m_search->setLeadingIcon(QStringLiteral("search"));
    // Each change filters the store's list with the text as typed.
    connect(m_search, &MaterialTextField::textChanged, this,
            [](const QString& query) { state::ProviderContainer::current().notifier(customerProvider)->searchCustomers(query); });
    auto* create = new MaterialButton(QStringLiteral("Neu"), card());
    create->setObjectName(QStringLiteral("customerNew"));
    create->setIconName(QStringLiteral("add"));
    connect(create, &QAbstractButton::clicked, this, [this] { showCreateForm(); });
    searchRow->addWidget(m_search, 1);
    searchRow->addWidget(create, 0, Qt::AlignTop);
    body->addLayout(searchRow);

    m_listStages = new QStackedWidget(card());
    m_listStages->setObjectName(QStringLiteral("customerList"));
    // The height is the same for all three pages, so the dialog does not jump when loading gives
    // way to a message or to the rows.
    m_listStages->setFixedHeight(300);
    // The pages are made without a parent; addWidget() hands them over to the stack, which then
    // owns them.
    m_loading = new QWidget;
    auto* loading = new QVBoxLayout(m_loading);
    loading->addWidget(new LoadingIndicator(m_loading), 0, Qt::AlignCenter);
    m_listStages->addWidget(m_loading);
    m_message = new QLabel;
    m_message->setObjectName(QStringLiteral("customerListMessage"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_listStages->addWidget(m_message);
    auto* rows = new QWidget;
    rows->setObjectName(QStringLiteral("customerRows"));
    m_rows = new QVBoxLayout(rows);
    m_rows->setContentsMargins(0, 0, 4, 0);
    m_rows->setSpacing(4);
    // The stretch stays the last item and pushes a short list to the top. New tiles are inserted
    // in front of it in render().
    m_rows->addStretch();
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("customerScroll"));
    scroll->setWidget(rows);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_listPage = scroll;
    m_listStages->addWidget(m_listPage);
    body->addWidget(m_listStages);

    m_noCustomer = new MaterialButton(QStringLiteral("Keine Kundenzuordnung"), card());
    m_noCustomer->setObjectName(QStringLiteral("customerNone"));
    m_noCustomer->setVariant(MaterialButton::Variant::Outlined);
    m_noCustomer->setColorRole(ColorRole::Accent);
    connect(m_noCustomer, &QAbstractButton::clicked, this, [this] { choose(std::nullopt); });
    body->addWidget(m_noCustomer);
    // Taking off an assignment makes sense only if there is one, so the button is hidden when the
    // dialog was opened without a customer id.
    m_noCustomer->setVisible(m_currentCustomerId.has_value());

    // Set up last because render() needs the stack, the message label and the row layout made
    // above. The state passed in is ignored: render() fetches it itself, which lets
    // showCreateForm() call it too.
    state::ProviderContainer::current().watch(customerProvider, this, [this](const CustomerState&) { render(); });
}

void CustomerPickerDialog::render()
{
    const CustomerState& s = state::ProviderContainer::current().notifier(customerProvider)->state();
    // Loading comes before an error, and an error before an empty result, so a failed load is not
    // reported as "no customers found". The early returns leave the tiles as they are, ready for
    // the next list.
    if (s.isLoading) {
        m_listStages->setCurrentWidget(m_loading);
        return;
    }
    if (s.error) {
        m_message->setText(QStringLiteral("Fehler: ") + checkoutErrorText(s.failure));
        theme::setTextRole(m_message, ColorRole::Danger);
        m_listStages->setCurrentWidget(m_message);
        return;
    }
    if (s.filteredCustomers.empty()) {
        m_message->setText(QStringLiteral("Keine Kunden gefunden"));
        // Error and empty result share one label, so each case has to set the colour role again;
        // otherwise this text could stay in the error colour.
        theme::setTextRole(m_message, ColorRole::TextMuted);
        m_listStages->setCurrentWidget(m_message);
        return;
    }
    syncTiles(m_tiles, s.filteredCustomers,
              [this] {
                  // The scroll area is only the first parent. Inserting the tile into m_rows makes
                  // it a child of the widget that this layout belongs to.
                  auto* tile = new CustomerRowTile(m_listPage);
                  // The customer is read from the tile at the click and not captured here, since a
                  // tile that is reused may show someone else by then.
                  connect(tile, &QAbstractButton::clicked, this, [this, tile] { choose(tile->customer()); });
                  // count() includes the stretch, so count() - 1 is the place just before it: with
                  // three tiles the count is 4 and the new one goes to position 3, below the
                  // others.
                  m_rows->insertWidget(m_rows->count() - 1, tile);
                  return tile;
              },
              [this](CustomerRowTile* tile, const Customer& customer, size_t) {
                  // With no assigned customer the first test already fails, so the empty optional
                  // is not read and no row gets the tick.
                  tile->setCustomer(customer, m_currentCustomerId && customer.id == *m_currentCustomerId);
              });
    m_listStages->setCurrentWidget(m_listPage);
}

void CustomerPickerDialog::choose(const std::optional<Customer>& customer)
{
    // The signal goes out before the dialog closes, and an empty optional stands for no customer.
    // A clicked row arrives here as a copy made for the optional parameter, so it stays valid even
    // if a listener changes the list or the tile.
    Q_EMIT customerSelected(customer);
    done(Accepted);
}

ScreenTask CustomerPickerDialog::showCreateForm()
{
    auto* form = new NewCustomerDialog(this);
    // The coroutine pauses here until the form is closed and goes on only if create() has
    // succeeded; after a cancel the list stays as it was.
    if (co_await form->exec() != Accepted)
        co_return;
    // All customers again (the search text stays); the new one is picked
    // from the list like any other.
    co_await state::ProviderContainer::current().notifier(customerProvider)->loadCustomers();
    // Draws from the state as it stands once the load has finished, whether that is a list or an
    // error.
    render();
}

// --- the form ------------------------------------------------------------------------

NewCustomerDialog::NewCustomerDialog(QWidget* context) : OverlayDialog(context)
{
    setObjectName(QStringLiteral("newCustomer"));
    setCardWidth(480);
    QVBoxLayout* body = this->body();
    body->setContentsMargins(24, 24, 24, 24);
    body->setSpacing(12);
    body->addLayout(titleRow(this, QStringLiteral("Neuer Kunde"), "newCustomerTitle"));

    auto* types = new QHBoxLayout;
    // No gap and equal stretch make the two buttons read as one switch with two halves.
    types->setSpacing(0);
    m_private = new MaterialButton(QStringLiteral("Privat"), card());
    m_private->setObjectName(QStringLiteral("customerTypePrivate"));
    m_business = new MaterialButton(QStringLiteral("Firma"), card());
    m_business->setObjectName(QStringLiteral("customerTypeBusiness"));
    for (MaterialButton* b : {m_private, m_business}) {
        b->setRadius(8);
        b->setVerticalPadding(10);
        types->addWidget(b, 1);
    }
    connect(m_private, &QAbstractButton::clicked, this, [this] { setType(QStringLiteral("private")); });
    connect(m_business, &QAbstractButton::clicked, this, [this] { setType(QStringLiteral("business")); });
    body->addSpacing(4);
    body->addLayout(types);

    m_company = field(QStringLiteral("Firmenname *"), "customerCompany", card());
    body->addWidget(m_company);
    m_firstName = field(QStringLiteral("Vorname *"), "customerFirstName", card());
    m_lastName = field(QStringLiteral("Nachname *"), "customerLastName", card());
    body->addLayout(pair(m_firstName, m_lastName));
    m_email = field(QStringLiteral("E-Mail"), "customerEmail", card());
    m_phone = field(QStringLiteral("Telefon"), "customerPhone", card());
    body->addLayout(pair(m_email, m_phone));
    m_street = field(QStringLiteral("Straße + Nr."), "customerStreet", card());
    body->addWidget(m_street);
    m_zip = field(QStringLiteral("PLZ"), "customerZip", card());
    // The postcode keeps a fixed width and the town takes what is left of the row.
    m_zip->setFixedWidth(100);
    m_city = field(QStringLiteral("Ort"), "customerCity", card());
    auto* place = new QHBoxLayout;
    place->setSpacing(12);
    place->addWidget(m_zip);
    place->addWidget(m_city, 1);
    body->addLayout(place);
    m_submit = new MaterialButton(QStringLiteral("Kunde anlegen"), card());
    m_submit->setObjectName(QStringLiteral("customerCreate"));
    connect(m_submit, &QAbstractButton::clicked, this, [this] { create(); });
    body->addSpacing(8);
    body->addWidget(m_submit);
    // Comes after the buttons and the company field because setType() uses all three. It also
    // gives m_type its first value, which create() sends, and hides the company field.
    setType(QStringLiteral("private"));
}

void NewCustomerDialog::setType(const QString& type)
{
    // create() passes on the company field's text whatever the type is, so the type has to go with
    // it. Anything other than "business" is displayed as private.
    m_type = type;
    const bool business = type == QLatin1String("business");
    // Both buttons are set on each call, so the one chosen before falls back to its outline and
    // exactly one is filled.
    for (auto [button, selected] : {std::pair{m_private, !business}, std::pair{m_business, business}}) {
        button->setVariant(selected ? MaterialButton::Variant::Filled : MaterialButton::Variant::Outlined);
        button->setColorRole(ColorRole::Accent);
        button->setForegroundRole(ColorRole::OnAccent);
    }
    // The company's name keeps its text while hidden.
    m_company->setVisible(business);
}

ScreenTask NewCustomerDialog::create()
{
    // A second click while the request is still running ends here, so one form does not create the
    // same customer twice.
    if (m_sending)
        co_return;
    // The fields are read once, before the wait below, so typing during the request does not
    // change what is sent.
    NewCustomer customer = newCustomerFrom({.type = m_type,
                                            .companyName = m_company->text(),
                                            .firstName = m_firstName->text(),
                                            .lastName = m_lastName->text(),
                                            .email = m_email->text(),
                                            .phone = m_phone->text(),
                                            .street = m_street->text(),
                                            .zip = m_zip->text(),
                                            .city = m_city->text()});
    // One of the names is needed (a company's name only for a company); names
    // of blanks count as empty. Both personal names are always sent.
    if (!customer.firstName && !customer.lastName && !customer.companyName)
        co_return;
    // This has to follow the check above: once filled in, the names would always be present and an
    // empty form would pass. A company entered without a person is thus sent with two empty
    // strings.
    customer.firstName = customer.firstName.value_or(QString());
    customer.lastName = customer.lastName.value_or(QString());
    // Set before the wait, as other events are handled during it. After a success the flag stays
    // set, because the dialog closes and is not sent again.
    m_sending = true;
    m_submit->setLoading(true);
    try {
        // A failed request surfaces as an exception at this co_await, so the handler below covers
        // the wait as well as the call.
        co_await state::ProviderContainer::current().read(customerServiceProvider)->createCustomer(std::move(customer));
    } catch (const std::exception&) {
        lcCustomerPicker(QStringLiteral("❌ Kunde anlegen: ") + errorText(std::current_exception()));
        // Frees the form for another try. The dialog stays open and the fields keep their text, so
        // nothing has to be typed again.
        m_sending = false;
        m_submit->setLoading(false);
        SnackBar bar;
        bar.text = QStringLiteral("Fehler: ") + checkoutErrorText(std::current_exception());
        // A QColor made from a plain RGB number ignores the alpha part, so the bar is opaque
        // although the top byte is 0.
        bar.background = QColor(0xF44336);
        bar.objectName = QStringLiteral("newCustomerError");
        SnackBarHost::of(this)->show(bar);
        co_return;
    }
    // Accepted is what showCreateForm() waits for before it loads the customers again. The new
    // customer is not handed back directly.
    done(Accepted);
}

}  // namespace vpos
