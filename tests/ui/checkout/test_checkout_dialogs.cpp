// The checkout's customer picker (search, choice, none, the new-customer
// form) and the QR receipt screen (payload, copy, share, "Fertig").
#include "core/config/api_config.h"
#include "core/config/build_config.h"
#include "core/providers/customer_provider.h"
#include "core/providers/pos_settings_provider.h"
#include "core/routing/routes.h"
#include "features/checkout/presentation/checkout_qr_screen.h"
#include "features/checkout/presentation/checkout_screen.h"
#include "features/checkout/services/share_sheet.h"
#include "shared/routing/app_router.h"
#include "shared/widgets/material_text_field.h"
#include "shared/widgets/overlay_dialog.h"
#include "shared/widgets/snackbar_utils.h"

#include "checkout_ui_fixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QUrlQuery>
#include <QtTest>
#include "test_main.h"

using namespace vpos;
using namespace vpos::test;

namespace {

// Builds a customer as the back end lists it. A name, company or e-mail that is not given leaves
// its key out altogether instead of sending an empty string, so the picker has to cope with the
// missing field.
Json customer(const char* id, const char* type, std::optional<const char*> first, std::optional<const char*> last,
              std::optional<const char*> company = std::nullopt, const char* email = nullptr)
{
    Json c{{"id", id}, {"type", type}, {"street", "Hauptplatz"}, {"houseNumber", "3"}, {"zip", "8010"}, {"city", "Graz"}};
    if (first)
        c["firstName"] = *first;
    if (last)
        c["lastName"] = *last;
    if (company)
        c["companyName"] = *company;
    if (email)
        c["email"] = email;
    return c;
}

}  // namespace

// The dialog tests open the checkout of T1 and work through whichever dialog lies on top, first
// the picker and then perhaps the new-customer form over it. They check the result at the
// checkout's controller and at the requests the back end received. The QR tests need no cart: they
// go to the screen by its route.
class CheckoutDialogsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<UiFixture> f;

    CheckoutScreen* screen() const { return checkoutScreen(*f); }
    // Asked afresh on each call, because the topmost dialog changes as the form opens over the
    // picker and closes again. Null when none is open.
    OverlayDialog* dialog() const { return OverlayDialog::topmost(f->harness().widget()); }
    // Searches the topmost dialog only, so a field of the picker is not found while the form
    // covers it. Gives null without a dialog or a match, which lets a wait poll it; hidden widgets
    // are found too.
    template <class T = QWidget>
    T* inDialog(const QString& name) const
    {
        OverlayDialog* d = dialog();
        return d ? d->findChild<T*>(name) : nullptr;
    }
    void tapInDialog(const QString& name)
    {
        // Being found is not enough, since a hidden button is found as well and could not be
        // clicked.
        waitFor([&] { return inDialog<QAbstractButton>(name) && inDialog<QAbstractButton>(name)->isVisible(); },
                QStringLiteral("\"") + name + QStringLiteral("\" in a dialog"));
        QTest::mouseClick(inDialog<QAbstractButton>(name), Qt::LeftButton);
    }
    // The shown names of the rows now visible. A customer without a name adds an empty string, so
    // the size still tells the number of rows, and {""} is one nameless row, not an empty list.
    QStringList customerRows() const
    {
        QStringList names;
        if (OverlayDialog* d = dialog()) {
            for (QAbstractButton* row : d->findChildren<QAbstractButton*>()) {
                // The hyphen matters: "customer-/customer/2" is a row, while "customerNew" and
                // "customerNone" are buttons of the picker and must not be counted.
                if (row->objectName().startsWith(QLatin1String("customer-")) && row->isVisible())
                    names << row->accessibleName();
            }
        }
        return names;
    }
    void openCheckout()
    {
        // The namespace is needed, because this method hides the function of the same name from
        // the fixture header.
        test::openCheckout(*f, QStringLiteral("wien-t1"));
        waitFor([this] { return f->shown(QStringLiteral("customerRow")); }, QStringLiteral("the checkout's choices"));
    }
    // The checkout, its picker with the four customers, and the form "Neuer Kunde" over it.
    void openNewCustomerForm()
    {
        openCheckout();
        QTest::mouseClick(f->find(QStringLiteral("customerRow")), Qt::LeftButton);
        // The form is opened only after the list has loaded, so the request for it is already
        // counted and a fifth row later can only be the new customer.
        waitFor([this] { return customerRows().size() == 4; }, QStringLiteral("the customers"));
        tapInDialog(QStringLiteral("customerNew"));
        // The picker is a dialog too, so the object name has to tell that the form is now the one
        // on top.
        waitFor([this] { return dialog() && dialog()->objectName() == QLatin1String("newCustomer"); },
                QStringLiteral("the new-customer form"));
    }
    std::vector<Request> customerPosts() const
    {
        std::vector<Request> posts;
        // The list is loaded from the same path, so the posts have to be told apart by their
        // method.
        for (const Request& r : f->backend.requestsTo("/api/pos/customers"))
            if (r.method == "POST")
                posts.push_back(r);
        return posts;
    }

private Q_SLOTS:
    void init()
    {
        f = std::make_unique<UiFixture>();
        setUpCheckout(*f, Json::array({checkoutLine("/product/bier", "Bier", 1, 4.5, 20, 1)}));
        // Four different cases for the shown name: a person with names and e-mail, a company with
        // its name, a company without one, and a private customer who has only a company name.
        f->data.customers = Json::array({customer("/customer/1", "private", "Anna", "Huber", std::nullopt, "anna@huber.at"),
                                         customer("/customer/2", "business", std::nullopt, std::nullopt, "Bäckerei Mayr"),
                                         customer("/customer/3", "business", std::nullopt, std::nullopt),
                                         customer("/customer/4", "private", std::nullopt, std::nullopt, "Weinhandel Gross")});
    }
    void cleanup() { f.reset(); }

    // --- the customer picker --------------------------------------------------------

    void pickingAndSearchingCustomers()
    {
        openCheckout();
        QCOMPARE(f->find<QLabel>(QStringLiteral("customerName"))->text(), QStringLiteral("Kunde auswählen"));
        QTest::mouseClick(f->find(QStringLiteral("customerRow")), Qt::LeftButton);
        waitFor([this] { return customerRows().size() == 4; }, QStringLiteral("the customers in the picker"));
        // A company without its name is "Firma"; a person without names has none.
        QCOMPARE(customerRows(), (QStringList{"Anna Huber", "Bäckerei Mayr", "Firma", ""}));
        QVERIFY(!inDialog(QStringLiteral("customerNone"))->isVisible());  // nobody assigned yet
        f->harness().save(QStringLiteral("checkout_customer_picker_light"));

        // Found by company name and e-mail, not trimmed.
        QLineEdit* search = inDialog<MaterialTextField>(QStringLiteral("customerSearch"))->lineEdit();
        // Only customer 4 matches, by "Weinhandel Gross", and its row shows no name, hence the
        // single empty string. The lower-case "wein" also shows that case does not count.
        QTest::keyClicks(search, QStringLiteral("wein"));
        waitFor([this] { return customerRows() == QStringList{""}; }, QStringLiteral("the company found"));
        search->clear();
        QTest::keyClicks(search, QStringLiteral("HUBER.at"));
        waitFor([this] { return customerRows() == QStringList{"Anna Huber"}; }, QStringLiteral("the e-mail found"));
        search->clear();
        // The blank is taken as a search text of its own. It stands in "Anna Huber", "Bäckerei
        // Mayr" and "Weinhandel Gross", so only customer 3 drops out; trimmed, it would leave all
        // four rows.
        QTest::keyClicks(search, QStringLiteral(" "));
        // (the last by its company "Weinhandel Gross")
        waitFor([this] { return customerRows() == QStringList{"Anna Huber", "Bäckerei Mayr", ""}; },
                QStringLiteral("the names with a blank"));

        tapInDialog(QStringLiteral("customer-/customer/2"));
        waitFor([this] { return !dialog(); }, QStringLiteral("the picker to close"));
        QCOMPARE(screen()->controller()->state().assignedCustomerId, QStringLiteral("/customer/2"));
        QCOMPARE(f->find<QLabel>(QStringLiteral("customerName"))->text(), QStringLiteral("Bäckerei Mayr"));

        // Next time the assigned one shows ticked, and the assignment can go.
        QTest::mouseClick(f->find(QStringLiteral("customerRow")), Qt::LeftButton);
        // The button was hidden while nobody was assigned. The helper waits until it is visible,
        // so the tap also proves that it has appeared.
        tapInDialog(QStringLiteral("customerNone"));
        waitFor([this] { return !dialog(); }, QStringLiteral("the picker to close"));
        // Choosing nobody empties the optional id.
        QVERIFY(!screen()->controller()->state().assignedCustomerId);
        QCOMPARE(f->backend.requestsTo("/api/pos/customers").size(), size_t(1));  // the store kept its list
    }

    void aFailedCustomerLoadIsSaidInGerman()
    {
        openCheckout();
        // The customers are fetched when the picker opens, so the route can still be changed after
        // the checkout is on screen.
        f->backend.route("GET", "/api/pos/customers", Response::error(503, "Wartung"));
        QTest::mouseClick(f->find(QStringLiteral("customerRow")), Qt::LeftButton);
        waitFor([this] { return inDialog<QLabel>(QStringLiteral("customerListMessage")) &&
                                inDialog<QLabel>(QStringLiteral("customerListMessage"))->isVisible(); },
                QStringLiteral("the picker's message"));
        // The cashier reads the status code in a German sentence; the server's own text "Wartung"
        // is not shown.
        QCOMPARE(inDialog<QLabel>(QStringLiteral("customerListMessage"))->text(),
                 QStringLiteral("Fehler: Der Server hat die Anfrage abgelehnt (Code 503)."));
        f->harness().save(QStringLiteral("checkout_customer_picker_failure_light"));
    }

    void theCloseButtonKeepsTheAssignment()
    {
        openCheckout();
        // Assigned through the controller, so the picker opens with a choice already made and
        // closing it is all that is tested.
        screen()->controller()->setAssignedCustomer(QStringLiteral("/customer/1"));
        QTest::mouseClick(f->find(QStringLiteral("customerRow")), Qt::LeftButton);
        waitFor([this] { return customerRows().size() == 4; }, QStringLiteral("the customers"));
        // Closing is not the same as choosing nobody: "customerNone" would empty the assignment,
        // this button must leave it as it was.
        tapInDialog(QStringLiteral("dialogClose"));
        waitFor([this] { return !dialog(); }, QStringLiteral("the picker to close"));
        QCOMPARE(screen()->controller()->state().assignedCustomerId, QStringLiteral("/customer/1"));
        QCOMPARE(f->find<QLabel>(QStringLiteral("customerName"))->text(), QStringLiteral("Anna Huber"));
    }

    void aNewCustomer()
    {
        openNewCustomerForm();
        // Names of blanks count as empty: nothing is sent.
        QTest::keyClicks(inDialog<MaterialTextField>(QStringLiteral("customerLastName"))->lineEdit(), QStringLiteral("   "));
        tapInDialog(QStringLiteral("customerCreate"));
        // There is no event to wait for when nothing should happen, so a wrong request gets a
        // moment to turn up before the count is checked.
        QTest::qWait(50);
        // The one request is the load that filled the picker; a post would make it two.
        QVERIFY(f->backend.requestsTo("/api/pos/customers").size() == 1);
        f->harness().save(QStringLiteral("checkout_new_customer_light"));

        // One name is enough to create the customer. The blanks around it are cut off, so " Eva "
        // arrives as "Eva" and the three blanks of the last name as "".
        QTest::keyClicks(inDialog<MaterialTextField>(QStringLiteral("customerFirstName"))->lineEdit(), QStringLiteral(" Eva "));
        tapInDialog(QStringLiteral("customerCreate"));
        waitFor([this] { return dialog() && dialog()->objectName() == QLatin1String("customerPicker"); },
                QStringLiteral("the picker again"));
        waitFor([this] { return customerRows().size() == 5; }, QStringLiteral("the list with the new customer"));
        const std::vector<Request> posts = customerPosts();
        QCOMPARE(posts.size(), size_t(1));
        // The whole body is compared, so a field too many fails as well as a missing one.
        QCOMPARE(*posts.front().json(), (Json{{"type", "private"}, {"firstName", "Eva"}, {"lastName", ""}, {"isActive", true}}));
        QVERIFY(!screen()->controller()->state().assignedCustomerId);  // picked like any other
    }

    // A company name typed, then "Privat" chosen: the hidden field keeps its
    // text on screen, but a private customer is created without it, and the
    // stale name alone counts for nothing.
    void aHiddenCompanyNameIsNotSent()
    {
        openNewCustomerForm();
        tapInDialog(QStringLiteral("customerTypeBusiness"));
        QTest::keyClicks(inDialog<MaterialTextField>(QStringLiteral("customerCompany"))->lineEdit(), QStringLiteral("Mayr GmbH"));
        tapInDialog(QStringLiteral("customerTypePrivate"));
        // The field is only hidden, not removed, so it is still found here and still holds its
        // text.
        QVERIFY(!inDialog(QStringLiteral("customerCompany"))->isVisible());
        tapInDialog(QStringLiteral("customerCreate"));
        QTest::qWait(50);
        QVERIFY(customerPosts().empty());
        // The form stays open, so the last name can be added below.
        QCOMPARE(dialog()->objectName(), QStringLiteral("newCustomer"));

        QTest::keyClicks(inDialog<MaterialTextField>(QStringLiteral("customerLastName"))->lineEdit(), QStringLiteral("Mayr"));
        tapInDialog(QStringLiteral("customerCreate"));
        waitFor([this] { return dialog() && dialog()->objectName() == QLatin1String("customerPicker"); },
                QStringLiteral("the picker again"));
        const std::vector<Request> posts = customerPosts();
        QCOMPARE(posts.size(), size_t(1));  // the stale name alone sent nothing
        // The body has no company key at all, although the hidden field still holds "Mayr GmbH".
        QCOMPARE(*posts.front().json(), (Json{{"type", "private"}, {"firstName", ""}, {"lastName", "Mayr"}, {"isActive", true}}));
    }

    void aRefusedNewCustomerKeepsTheForm()
    {
        // Only the post is refused; the list still loads, which openNewCustomerForm() needs to see
        // its four rows.
        f->backend.route("POST", "/api/pos/customers", Response::error(500, "kaputt"));
        openNewCustomerForm();
        tapInDialog(QStringLiteral("customerTypeBusiness"));
        // For a business the company name alone is enough to send the form, unlike for a private
        // customer.
        QTest::keyClicks(inDialog<MaterialTextField>(QStringLiteral("customerCompany"))->lineEdit(), QStringLiteral("Mayr GmbH"));
        tapInDialog(QStringLiteral("customerCreate"));
        waitFor([this] { return SnackBarHost::of(f->harness().widget())->current() != nullptr; }, QStringLiteral("the error bar"));
        QCOMPARE(SnackBarHost::of(f->harness().widget())->current()->text(),
                 QStringLiteral("Fehler: Der Server hat die Anfrage abgelehnt (Code 500)."));
        // The log keeps the technical error with its code, while the bar shows the cashier a
        // German sentence.
        QVERIFY(f->logLines().contains(QStringLiteral("[CustomerPicker] ❌ Kunde anlegen: Exception: Failed to create customer: 500")));
        // The form stays on top with its text, so the cashier can try again without typing it
        // anew.
        QCOMPARE(dialog()->objectName(), QStringLiteral("newCustomer"));
        QCOMPARE(inDialog<MaterialTextField>(QStringLiteral("customerCompany"))->text(), QStringLiteral("Mayr GmbH"));
    }

    // --- the QR receipt screen ------------------------------------------------------------

    void theQrReceiptScreen()
    {
        f->start();
        f->signInTo(QStringLiteral("/branch/wien"), QStringLiteral("/staff/1"));
        // The screen gets all it shows from the route, so no sale has to be made first: branch,
        // invoice number, hash and amount.
        f->router()->go(routes::checkoutQr(QStringLiteral("wien"), QStringLiteral("RE-7"), QStringLiteral("h4sh"), 21.3));
        waitFor([this] { return qobject_cast<CheckoutQrScreen*>(f->page()) != nullptr; }, QStringLiteral("the QR screen"));
        auto* qr = qobject_cast<CheckoutQrScreen*>(f->page());
        QCOMPARE(qr->amount(), 21.3);
        const QString link = qr->link();
        const QString site = QString::fromUtf8(build::kReceiptSiteUrl) + QStringLiteral("/receipt?p=");
        QVERIFY(link.startsWith(site));
        // What follows "?p=" is JSON in the URL-safe form of Base64, so it has to be decoded with
        // the same alphabet before its fields can be read.
        const QByteArray payload = QByteArray::fromBase64(link.mid(site.size()).toLatin1(), QByteArray::Base64UrlEncoding);
        const QJsonObject json = QJsonDocument::fromJson(payload).object();
        QCOMPARE(json.value("posBaseUrl").toString(), ApiConfig::baseUrl());
        QCOMPARE(json.value("invoice").toString(), QStringLiteral("RE-7"));
        QCOMPARE(json.value("hash").toString(), QStringLiteral("h4sh"));
        QCOMPARE(json.value("amount").toDouble(), 21.3);
        // The key has to be there with the value null: a missing key would read as undefined, for
        // which isNull() is false.
        QVERIFY(json.value("posTenantId").isNull());  // the fake back end is no tenant host
        QVERIFY(f->find<QLabel>(QStringLiteral("qrReceiptInvoice"))->text() == QStringLiteral("Rechnung RE-7"));
        f->harness().save(QStringLiteral("checkout_qr_light"));
        f->setDark(true);
        f->harness().save(QStringLiteral("checkout_qr_dark"));
        f->setDark(false);

        f->tap(QStringLiteral("qrCopyLink"));
        // The clipboard must hold exactly the link whose payload was checked above.
        QCOMPARE(QGuiApplication::clipboard()->text(), link);
        f->tap(QStringLiteral("qrDone"));
        f->waitForLocation(QStringLiteral("/map/wien"));
    }

    void fertigWithoutABranchGoesToTheBranchInUse()
    {
        f->start();
        f->signInTo(QStringLiteral("/branch/wien"), QStringLiteral("/staff/1"));
        // Written out by hand to leave out the branch and the amount. The amount then reads as
        // 0.0, and "Fertig" falls back on the branch the till is signed in to, here "wien".
        f->router()->go(QStringLiteral("/checkout/qr?invoice=RE-7&hash=h"));
        waitFor([this] { return qobject_cast<CheckoutQrScreen*>(f->page()) != nullptr; }, QStringLiteral("the QR screen"));
        QCOMPARE(qobject_cast<CheckoutQrScreen*>(f->page())->amount(), 0.0);
        f->tap(QStringLiteral("qrDone"));
        f->waitForLocation(QStringLiteral("/map/wien"));
    }
};

// The class with Q_OBJECT is declared in this source file and not in a header, so the moc output
// has to be included after it.
VPOS_TEST_MAIN(CheckoutDialogsTest)
#include "test_checkout_dialogs.moc"
