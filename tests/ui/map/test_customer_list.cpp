// The customers of the table map: the searchable list with the carts of the
// customers' seats, taps and long presses, and "Neuer Kunde" with its checks,
// what it sends, its failure and a double tap that creates one customer.
#include "features/map/presentation/customer_list_view.h"
#include "features/map/presentation/create_customer_dialog.h"
#include "shared/widgets/material_button.h"
#include "shared/widgets/material_text_field.h"

#include "map_lists_fixture.h"
#include "test_main.h"

#include <QComboBox>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

using namespace vpos;
using namespace vpos::test;

// Runs the customer list and the dialog for a new customer inside a map fixture that is built anew
// for each test. The list gets hand-made data directly: customers() builds it, seatsOf() turns it
// into the pointers that the view takes, and checks read the cards, the labels and the signals.
// The dialog is driven from outside: openDialog() shows it, inDialog() finds its fields by object
// name, and the fake backend tells what was sent. Time for long presses comes from the platform's
// clock. Pictures are saved in passing and are not compared here.
class CustomerListTest : public QObject {
    Q_OBJECT
    std::unique_ptr<MapListsFixture> m;

    // Four customers with ids customer-1 to customer-4, an open cart for the second and a
    // completed one for the third. The first and fourth have no cart at all, so the three ways a
    // card can stand are covered.
    static MapData customers()
    {
        MapData map;
        map.sections = {Section{.id = "/section/wien-customers-bookings", .name = "Kunden"}};
        // The number in the id is taken before the seat is pushed, so an empty vector gives
        // customer-1. The names are UTF-8 literals and need fromUtf8() for the ö in "Schönberger".
        for (const char* name : {"Johanna Huber", "Maier & Partner GmbH", "Georg Schönberger", "Kulturverein Neubau"})
            map.seats.push_back(Seat{.id = QStringLiteral("/seat/customer-") + QString::number(map.seats.size() + 1),
                                     .name = QString::fromUtf8(name), .section = "/section/wien-customers-bookings"});
        // A side's price counts per unit of its item: (14.5 + 1.0) × 2 = 31.00. With three beers
        // at 4.2, which make 12.60, the cart comes to 43.60.
        const CartItem schnitzel{.productId = "p", .productName = "Schnitzel", .quantity = 2, .price = 14.5,
                                 .sides = std::vector<CartItemSide>{CartItemSide{.id = "s", .name = "Salat", .price = 1.0}}};
        const CartItem bier{.productId = "b", .productName = "Bier", .quantity = 3, .price = 4.2};
        // The open cart names its seat without the "/seat/" prefix, the completed one with it. The
        // view has to match the short form to "/seat/customer-2", or the card of Maier would stay
        // inactive.
        map.carts = {Cart{.id = "/cart/1", .seatId = "customer-2", .items = {schnitzel, bier}},
                     Cart{.id = "/cart/2", .seatId = "/seat/customer-3", .items = {bier}, .status = "completed"}};
        return map;
    }
    // The pointers lead into map.seats, so the map must outlive their use and its seats must not
    // be added to or moved. That is why the tests keep the map in a named local and pass no
    // temporary.
    static std::vector<const Seat*> seatsOf(const MapData& map)
    {
        std::vector<const Seat*> out;
        for (const Seat& seat : map.seats)
            out.push_back(&seat);
        return out;
    }
    QWidget* window() const { return m->f->page()->window(); }
    // Makes the dialog a child of the page, opens it and lets events run so that its fields can be
    // clicked. The pointer is a plain one: a test that closes the dialog watches it through a
    // QPointer.
    CreateCustomerDialog* openDialog()
    {
        auto* dialog = new CreateCustomerDialog(m->f->page(), QStringLiteral("wien"));
        dialog->open();
        m->f->harness().settle(30);
        return dialog;
    }
    // findChild() returns null if either the name or the type does not fit, and the callers use
    // the result unchecked. Renaming a field in the dialog or changing its class therefore means
    // changing these tests as well.
    template <class T>
    T* inDialog(CreateCustomerDialog* dialog, const char* name) const
    {
        return dialog->findChild<T*>(QString::fromLatin1(name));
    }

private Q_SLOTS:
    // QtTest calls this before each test function and also before each data row, so the request
    // counts in validation() start from zero for every row.
    void init()
    {
        m = std::make_unique<MapListsFixture>();
        m->start();
    }
    // Runs after a failed check too, so the next test does not inherit the fixture.
    void cleanup() { m.reset(); }

    // Cards tell the open cart's lines and total; a completed cart is no open
    // cart. The search is not trimmed and shows how many match.
    void listAndSearch()
    {
        const MapData map = customers();
        auto* list = new CustomerListView(m->f->page());
        list->setGeometry(m->f->page()->rect());
        list->setAutoFillBackground(true);  // the table map's panel lies beneath
        list->setSeats(seatsOf(map), map);
        list->show();
        m->f->harness().settle(30);
        QCOMPARE(list->cards().size(), std::size_t(4));
        // The references to card contents are read only up to the first search, because a search
        // changes which cards there are.
        const CustomerCard::Content& maier = list->cards()[1]->content();
        QVERIFY(maier.active);
        QCOMPARE(maier.detail, QStringLiteral("2 Artikel • € 43.60"));  // lines, not units: (14.5 + 1) × 2 + 4.2 × 3
        const CustomerCard::Content& georg = list->cards()[2]->content();
        QVERIFY(!georg.active);
        QCOMPARE(georg.detail, QStringLiteral("Kein offener Warenkorb"));
        // Without a search text there is no count to show, so the result label stays hidden.
        QVERIFY(!m->f->shown(QStringLiteral("customerResults")));
        m->f->harness().save(QStringLiteral("customer_list_light"));
        m->f->setDark(true);
        m->f->harness().settle(30);
        m->f->harness().save(QStringLiteral("customer_list_dark"));

        // Capitals find "Johanna Huber", so the search ignores case. One hit takes the singular
        // "Ergebnis".
        list->setSearch(QStringLiteral("HUBER"));
        m->f->harness().settle(20);
        QCOMPARE(list->cards().size(), std::size_t(1));
        QCOMPARE(m->f->find<QLabel>(QStringLiteral("customerResults"))->text(), QStringLiteral("1 Ergebnis"));
        // "er" occurs in all four names, in "Huber", "Maier", "Schönberger" and "Kulturverein", so
        // the search also matches inside words.
        list->setSearch(QStringLiteral("er"));
        m->f->harness().settle(20);
        QCOMPARE(m->f->find<QLabel>(QStringLiteral("customerResults"))->text(), QStringLiteral("4 Ergebnisse"));
        list->setSearch(QStringLiteral(" georg"));  // not trimmed: "Georg Schönberger" begins with it
        m->f->harness().settle(20);
        QVERIFY(list->cards().empty());
        // No hit shows the empty view, and the count stays visible beside it with the plural for
        // zero.
        QVERIFY(m->f->shown(QStringLiteral("customerEmpty")));
        QCOMPARE(m->f->find<QLabel>(QStringLiteral("customerResults"))->text(), QStringLiteral("0 Ergebnisse"));

        // A refresh with the same data keeps the cards.
        list->setSearch({});
        m->f->harness().settle(20);
        // A copy of the card pointers. The comparison below is by address, so new cards with equal
        // contents would fail it.
        const std::vector<CustomerCard*> before = list->cards();
        list->setSeats(seatsOf(map), map);
        QVERIFY(list->cards() == before);
    }

    // Every card opens its seat; only a customer with an open cart offers the
    // seat menu.
    void tapsAndLongPresses()
    {
        const MapData map = customers();
        auto* list = new CustomerListView(m->f->page());
        list->setGeometry(m->f->page()->rect());
        list->setAutoFillBackground(true);  // the table map's panel lies beneath
        list->setSeats(seatsOf(map), map);
        list->show();
        m->f->harness().settle(30);
        // The spies are set up once before the loop, so their counts are sums over all four cards.
        QSignalSpy taps(list, &CustomerListView::customerTapped);
        QSignalSpy holds(list, &CustomerListView::customerLongPressed);
        // Each card is first held and released, then clicked. The card with the open cart answers
        // the hold with a long press, and its release must not count as a tap, so it gives one
        // tap. The other three give two each: 1 + 3 × 2 = 7.
        for (CustomerCard* card : list->cards()) {
            QTest::mousePress(card, Qt::LeftButton, {}, card->rect().center());
            // Only the fake clock moves, so the hold takes no real time. The button is still down
            // at this point; advancing after the release would test an ordinary tap.
            m->f->platform.clock().advance(std::chrono::milliseconds(600));
            QTest::mouseRelease(card, Qt::LeftButton, {}, card->rect().center());
            QTest::mouseClick(card, Qt::LeftButton, {}, card->rect().center());
        }
        QCOMPARE(holds.size(), 1);
        // The signal carries the seat's full id, although the cart named it in the short form. The
        // customer with the completed cart is not among the long presses.
        QCOMPARE(holds.front().front().toString(), QStringLiteral("/seat/customer-2"));
        QCOMPARE(taps.size(), 4 + 3);  // every card once, and the cards without a cart also when held
    }

    // What "Erstellen" sends or refuses: trimmed fields, only those with text,
    // the company only for a company.
    void validation_data()
    {
        QTest::addColumn<QString>("type");
        // Read by position in validation(), without a check of the length, so a row needs all five
        // entries, the empty ones too.
        QTest::addColumn<QStringList>("fields");  // company, first, last, email, phone
        // An empty text means that the input is accepted and a request is expected.
        QTest::addColumn<QString>("refusal");
        // Compared as a list, so the keys must stand in the order in which the body is walked, not
        // only be the same set.
        QTest::addColumn<QStringList>("sent");    // keys of the body besides "type" and "isActive"
        // The blanks around the name are there for the trimming check at the end of validation().
        QTest::newRow("company with its name only") << "business" << QStringList{" Kulturverein ", "", "", "", ""} << ""
                                                    << QStringList{"companyName"};
        // A person's names do not stand in for the company's name, and blanks alone count as no
        // name.
        QTest::newRow("company without a name") << "business" << QStringList{"  ", "Eva", "Leitner", "", ""}
                                                << "Firmenname ist erforderlich" << QStringList{};
        // An e-mail address does not make up for missing names.
        QTest::newRow("person with blanks for names") << "private" << QStringList{"", " ", "  ", "a@b.at", ""}
                                                      << "Vorname oder Nachname ist erforderlich" << QStringList{};
        // One of the two names is enough, and the empty first name leaves no key in the body.
        QTest::newRow("person with a last name only") << "private" << QStringList{"", "", "Huber", "", ""} << ""
                                                      << QStringList{"lastName"};
        QTest::newRow("blank e-mail is not sent") << "private" << QStringList{"", "Eva", "", "   ", "+43 1 234"} << ""
                                                  << QStringList{"firstName", "phone"};
        // The text stays in the company field after the switch to a private customer. It must be
        // left out because of the type, not because the field is empty.
        QTest::newRow("a hidden company name is not sent") << "private" << QStringList{"Firma X", "Eva", "Leitner", "", ""}
                                                           << "" << QStringList{"firstName", "lastName"};
    }
    void validation()
    {
        QFETCH(QString, type);
        QFETCH(QStringList, fields);
        QFETCH(QString, refusal);
        QFETCH(QStringList, sent);
        CreateCustomerDialog* dialog = openDialog();
        // The entries are chosen by their data, "business" or "private", so a new order or wording
        // in the box does not disturb the test.
        auto* typeBox = inDialog<QComboBox>(dialog, "newCustomerType");
        // The company's name typed first, then the type chosen, as a waiter might.
        typeBox->setCurrentIndex(typeBox->findData(QStringLiteral("business")));
        inDialog<MaterialTextField>(dialog, "newCustomerCompany")->setText(fields[0]);
        // For a private customer this hides the company field that was just filled. For a company
        // it chooses the same entry again and changes nothing.
        typeBox->setCurrentIndex(typeBox->findData(type));
        inDialog<MaterialTextField>(dialog, "newCustomerFirstName")->setText(fields[1]);
        inDialog<MaterialTextField>(dialog, "newCustomerLastName")->setText(fields[2]);
        inDialog<MaterialTextField>(dialog, "newCustomerEmail")->setText(fields[3]);
        inDialog<MaterialTextField>(dialog, "newCustomerPhone")->setText(fields[4]);
        // isVisible() is true only if the parents are shown as well, so this check needs the
        // dialog to be open.
        QCOMPARE(inDialog<QWidget>(dialog, "newCustomerCompany")->isVisible(), type == "business");
        QTest::mouseClick(inDialog<MaterialButton>(dialog, "newCustomerCreate"), Qt::LeftButton);
        // A refused input ends here: the toast gives the reason, the dialog stays open for a
        // correction and nothing has reached the backend.
        if (!refusal.isEmpty()) {
            m->waitForToast(refusal);
            QVERIFY(dialog->isOpen());
            QCOMPARE(m->requestsTo("/api/pos/customers"), 0);
            return;
        }
        m->waitForRequests(QStringLiteral("/api/pos/customers"), 1);
        const Json body = *m->f->backend.requestsTo("/api/pos/customers").front().json();
        // "type" and "isActive" are left out of the key list and compared by value below, so the
        // rows need not repeat them.
        QStringList keys;
        for (const auto& [key, value] : body.items())
            if (key != "type" && key != "isActive")
                keys << QString::fromStdString(key);
        QCOMPARE(keys, sent);
        QCOMPARE(body.at("type"), type.toStdString());
        QCOMPARE(body.at("isActive"), true);
        // Each text must equal its own trimmed form. " Kulturverein " sent as typed would fail
        // here, "Kulturverein" passes.
        for (const auto& [key, value] : body.items())
            if (value.is_string())
                QCOMPARE(QString::fromStdString(value.get<std::string>()), QString::fromStdString(value.get<std::string>()).trimmed());
    }

    // "Erstellen" takes no second tap while its request runs: one customer.
    // The dialog then closes and the map is read again.
    void doubleTapCreatesOneCustomer()
    {
        m->f->backend.route("POST", "/api/pos/customers", [this](const Request&) {
            Response answer = Response::json(Json{{"success", true}, {"customerId", "/customer/9"}});
            // The delay keeps the first request running while the second click comes. With an
            // immediate answer the dialog might be closed before it.
            answer.delayMs = 300;
            return answer;
        });
        int mapLoads = 0;
        QObject watcher;
        // Counts finished loads only. While a reload runs, the value may still hold the old map,
        // and isLoading() keeps that from counting as a new one.
        m->f->container().watch(mapDataProvider(QStringLiteral("wien")), &watcher,
                                [&](const state::AsyncValue<MapData>& v) { mapLoads += v.hasValue() && !v.isLoading(); });
        // The first load must be over before the count is taken, or it could pass for the reload
        // that the new customer causes.
        waitFor([&] { return mapLoads > 0; }, QStringLiteral("the map"));
        const int before = mapLoads;
        CreateCustomerDialog* dialog = openDialog();
        // Turns null when the dialog is deleted, which is what the wait below looks for. The plain
        // pointers to the dialog and its button must not be used after that.
        QPointer<CreateCustomerDialog> alive(dialog);
        inDialog<MaterialTextField>(dialog, "newCustomerLastName")->setText(QStringLiteral("Huber"));
        auto* create = inDialog<MaterialButton>(dialog, "newCustomerCreate");
        QTest::mouseClick(create, Qt::LeftButton);
        // Checked right after the click, with no waiting in between, so the dialog has to lock
        // itself in the click and not only when the request is under way.
        QVERIFY(dialog->isCreating());
        QVERIFY(!create->isEnabled());
        QTest::mouseClick(create, Qt::LeftButton);
        m->f->harness().save(QStringLiteral("new_customer_creating"));
        waitFor([&] { return !alive; }, QStringLiteral("the dialog closed"));
        // Counted only once the dialog is gone, so a request from the second click would have had
        // time to arrive.
        QCOMPARE(m->requestsTo("/api/pos/customers"), 1);
        waitFor([&] { return mapLoads > before; }, QStringLiteral("the map read again"));
    }

    void failureKeepsTheInput()
    {
        m->f->backend.route("POST", "/api/pos/customers", Response::error(500, "kaputt"));
        CreateCustomerDialog* dialog = openDialog();
        // A first name is enough to pass the dialog's own check, so the request goes out and the
        // failure comes from the server.
        inDialog<MaterialTextField>(dialog, "newCustomerFirstName")->setText(QStringLiteral("Eva"));
        QTest::mouseClick(inDialog<MaterialButton>(dialog, "newCustomerCreate"), Qt::LeftButton);
        m->waitForToast(QStringLiteral("Fehler: "));
        // The server's own text "kaputt" does not appear; the user reads a general German sentence
        // instead.
        QCOMPARE(m->toast(), QStringLiteral("Fehler: Ein unerwarteter Fehler ist aufgetreten. Bitte versuchen Sie es erneut."));
        QVERIFY(dialog->isOpen());
        QCOMPARE(inDialog<MaterialTextField>(dialog, "newCustomerFirstName")->text(), QStringLiteral("Eva"));
        // The button is enabled again, so the same input can be sent once more without typing it
        // anew.
        QVERIFY(inDialog<MaterialButton>(dialog, "newCustomerCreate")->isEnabled());
    }

    // Mostly takes pictures of the dialog for both customer types and for the dark theme; what it
    // checks is that "Abbrechen" closes the dialog and sends nothing.
    void dialogLooks()
    {
        CreateCustomerDialog* dialog = openDialog();
        m->f->harness().save(QStringLiteral("new_customer_private_light"));
        auto* typeBox = inDialog<QComboBox>(dialog, "newCustomerType");
        typeBox->setCurrentIndex(typeBox->findData(QStringLiteral("business")));
        m->f->harness().settle(30);
        m->f->harness().save(QStringLiteral("new_customer_business_light"));
        m->f->setDark(true);
        m->f->harness().settle(30);
        m->f->harness().save(QStringLiteral("new_customer_business_dark"));
        QPointer<CreateCustomerDialog> alive(dialog);
        QTest::mouseClick(inDialog<MaterialButton>(dialog, "newCustomerCancel"), Qt::LeftButton);
        // Either outcome is fine: the dialog is already deleted, or it is closed and its deletion
        // still waits for the event loop.
        QVERIFY(!alive || !alive->isOpen());
        QCOMPARE(m->requestsTo("/api/pos/customers"), 0);
    }
};

// The class with Q_OBJECT is declared in a .cpp file, so the moc output has to be included after
// it. Without that include the meta-object code is missing at link time.
VPOS_TEST_MAIN(CustomerListTest)
#include "test_customer_list.moc"
