// The expense screen against the fake back end: the PIN step of the member
// signed in on the till, the request body of a full and of a minimal form as
// the back end received it, the field checks, the receipt photo (each kind,
// a file that is no image, the desktop's missing camera), the payment
// methods' failure and retry, one request per tap, a failure that keeps the
// inputs, and a result that arrives after the screen has gone.
#include "core/platform/image_picker.h"
#include "core/providers/app_runs_provider.h"
#include "features/expenses/data/expense_providers.h"
#include "features/expenses/presentation/expenses_screen.h"
#include "shared/platform/system_image_picker.h"
#include "shared/widgets/material_button.h"
#include "shared/widgets/material_text_field.h"
#include "shared/widgets/pin_dialog.h"

#include "test_main.h"
#include "ui/closing/closing_bed.h"
#include "ui/touch_checks.h"

#include <QBuffer>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

using namespace vpos;
using namespace vpos::test;

namespace {

// Drives the expense screen through widgets found by object name and compares what it shows with
// the requests the fake back end recorded. init() gives each test slot a new bed, picker, method
// list and add answer. start() then puts the routes and the picker override in place before the
// bed starts, openScreen() waits for the payment methods, and verify() passes the PIN step that
// hides the form. The route handlers read the fixture's members when a request arrives, so a test
// can change an answer while the screen is open. sentBody() and the bed's request count then show
// what was really sent.
Json method(const char* id, const char* name, bool isDefault, bool isCash, bool isCard)
{
    return Json{{"id", id}, {"name", name}, {"isDefault", isDefault}, {"isCash", isCash}, {"isCard", isCard}};
}

// Encodes a ruled, beige picture in memory, so no image files are needed on disk.
// noCameraOnTheDesktop() compares two results of this function byte for byte, so the drawing must
// not depend on time or chance.
QByteArray photoFile(const char* format, QSize size = QSize(640, 480))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor("#F5F0E6"));
    QPainter p(&image);
    p.setPen(Qt::black);
    // The lines start at y = 40 and follow every 28 pixels; y % 90 pulls the right end in by up to
    // 89 pixels, which makes it ragged. At 640 wide, the line at y = 40 ends at x = 560 and the
    // next one, at y = 68, at x = 532.
    for (int y = 40; y < size.height() - 40; y += 28)
        p.drawLine(40, y, size.width() - 40 - (y % 90), y);
    // Ends the painting before the image is encoded; the painter would otherwise stay active on it
    // until the function returns.
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Lists the keys in the order in which the body holds them. fullForm() expects "date" before
// "category", so a sorted order would not do.
QStringList keysOf(const Json& body)
{
    QStringList keys;
    for (auto it = body.begin(); it != body.end(); ++it)
        keys << QString::fromStdString(it.key());
    return keys;
}

}  // namespace

// Qt Test calls init() before and cleanup() after each test slot, and runs a slot with a _data
// partner once per row. The object itself lives on between slots, so a member that init() does not
// set again would carry over.
class ExpensesScreenTest : public QObject {
    Q_OBJECT
    std::unique_ptr<ClosingBed> b;
    // start() hands this same object to the screen's provider. Files queued after the screen has
    // opened therefore still reach it, and the limits it was asked with can be read back here.
    std::shared_ptr<platform::ScriptedImagePicker> picker;
    Json methods;
    // Copied out by the add route for each request, so a test can change the status or the delay
    // between two taps.
    Response addAnswer = Response::json({{"success", true}, {"id", "/expense/1"}}, 201);

    // With withPicker false the provider is left alone, and the screen gets the till's own picker;
    // noCameraOnTheDesktop() needs that.
    void start(bool withPicker = true)
    {
        // The cast gives the provider the interface type while both pointers go on sharing one
        // picker.
        if (withPicker)
            b->f->overrides.push_back(imagePickerProvider.overrideWithValue(std::static_pointer_cast<platform::ImagePicker>(picker)));
        // Capturing this makes the handlers look at methods and addAnswer on each call instead of
        // freezing the values they have here.
        b->f->backend.route("GET", "/api/pos/payments", [this](const Request&) { return Response::json({{"payments", methods}}); });
        b->f->backend.route("POST", "/api/expenses/add", [this](const Request&) { return addAnswer; });
        b->start();
    }
    // Waits for the methods to stop loading, whether they arrived or failed, so it also returns
    // when the route answers with an error, as in paymentMethodsFailThenLoad().
    ExpensesScreen* openScreen()
    {
        auto* screen = b->open<ExpensesScreen>(routes::expenses(QStringLiteral("wien")));
        waitFor([&] { return !b->f->container().read(expensePaymentMethodsProvider).isLoading(); }, QStringLiteral("the payment methods"));
        b->f->harness().settle(30);
        return screen;
    }
    // Maria confirms with her PIN.
    void verify(ExpensesScreen* screen)
    {
        b->f->tap(QStringLiteral("expensesPinButton"));
        ClosingBed::typePin(b->waitForPin(), "1234");
        // The form is not shown before this point, so a test has to come through here before it
        // fills or submits anything.
        waitFor([&] { return screen->isPinVerified(); }, QStringLiteral("the PIN verified"));
        b->f->harness().settle(30);
    }
    void fill(const char* field, const QString& text) { b->f->find<MaterialTextField>(QString::fromLatin1(field))->setText(text); }
    // Empty when the field shows no error, which is what the blank expectations in
    // fieldChecks_data() are compared with.
    QString fieldError(const char* field) const { return b->f->find<MaterialTextField>(QString::fromLatin1(field))->errorText(); }
    // Searches from the top-level window, because the entries of an open menu need not be children
    // of the page. Hidden widgets of the same name are passed over; null means that none is
    // visible yet, and tapInWindow() waits on that.
    QWidget* inWindow(const QString& name) const
    {
        for (QWidget* w : b->f->page()->window()->findChildren<QWidget*>(name))
            if (w->isVisible())
                return w;
        return nullptr;
    }
    void tapInWindow(const QString& name)
    {
        waitFor([&] { return inWindow(name) != nullptr; }, QStringLiteral("\"") + name + QStringLiteral("\" shown"));
        b->f->harness().settle(300);   // the menu has faded in and takes taps
        // Looks the widget up again instead of keeping the one found by the wait, which may have
        // been replaced during the settling.
        QTest::mouseClick(inWindow(name), Qt::LeftButton);
        b->f->harness().settle(30);
    }
    // The index counts the add requests from 0 in the order they arrived: after a failed save and
    // its repetition, sentBody(1) is the repetition.
    Json sentBody(int index = 0) const
    {
        const QList<Request> posts = b->requestsTo(QStringLiteral("/api/expenses/add"));
        // Checked before the access below: with one recorded request, index 1 gives 1 <= 1 and is
        // reported by its number.
        if (posts.size() <= index)
            failWait(QStringLiteral("expense request %1").arg(index), 0);
        return *posts[index].json();
    }
    // For saves that are expected to reach the back end and run to their answer. Tests in which
    // the form refuses the save tap the button themselves, as no request follows there.
    void submitAndWait()
    {
        b->f->tap(QStringLiteral("expenseSubmit"));
        b->waitForRuns();
        b->f->harness().settle(30);
    }
    // Saves each of two window sizes in the light and the dark theme, so four pictures per name,
    // and one more of the lower end wherever the content does not fit. The form at the small size
    // gives, for example, expenses_form_800x600_dark and expenses_form_end_800x600_dark.
    void screenshots(const QString& name, ExpensesScreen* screen)
    {
        QWidget* window = screen->window();
        auto* scroll = b->f->find<QScrollArea>(QStringLiteral("expensesScroll"));
        for (const QSize size : {QSize(1280, 800), QSize(800, 600)}) {
            window->resize(size);
            for (const bool dark : {false, true}) {
                b->f->setDark(dark);
                const QString suffix = QStringLiteral("_%1x%2_%3").arg(size.width()).arg(size.height()).arg(QString::fromLatin1(dark ? "dark" : "light"));
                // The round before may have left the bar at its end, so each picture of the top
                // has to set it back first.
                scroll->verticalScrollBar()->setValue(0);
                b->f->harness().settle(60);
                b->f->harness().save(name + suffix);
                // A maximum of 0 means that everything fits, and a second picture would repeat the
                // first.
                if (scroll->verticalScrollBar()->maximum() > 0) {
                    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
                    b->f->harness().settle(60);
                    b->f->harness().save(name + QStringLiteral("_end") + suffix);
                }
            }
        }
        // The calling test goes on tapping after the pictures, so theme, size and scroll position
        // are put back to where it left them.
        b->f->setDark(false);
        window->resize(1280, 800);
        scroll->verticalScrollBar()->setValue(0);
        b->f->harness().settle(30);
    }

private Q_SLOTS:
    void init()
    {
        b = std::make_unique<ClosingBed>();
        picker = std::make_shared<platform::ScriptedImagePicker>();
        // Bar is the one default, so the screen preselects it. The tiles are addressed by
        // position, which makes expenseMethod-1 the card; reordering this list breaks fullForm().
        methods = Json::array({method("/payment/bar", "Bar", true, true, false), method("/payment/card", "Bankomat", false, false, true),
                               method("/payment/rechnung", "Auf Rechnung", false, false, false)});
        // Has to be set back, because busyOneRequestAndFailure() and resultAfterTheScreenWent()
        // change the status or the delay.
        addAnswer = Response::json({{"success", true}, {"id", "/expense/1"}}, 201);
    }
    // Without this, the assignment in init() would build the next bed while the old one is still
    // alive.
    void cleanup() { b.reset(); }

    // Every field filled, a PNG receipt: the back end receives each key in
    // its order, the amount in euros, the rate as a fraction, the method's
    // id and the photo as a PNG. Then the form starts afresh.
    void fullForm()
    {
        start();
        ExpensesScreen* screen = openScreen();
        QVERIFY(!b->f->shown(QStringLiteral("expenseForm")));
        // An empty list means that no control was reported as too small to tap. It is checked here
        // for the PIN panel and again below for the form with a photo, since the two states show
        // different controls.
        QCOMPARE(smallTouchTargets(screen), QStringList());
        screenshots(QStringLiteral("expenses_pin"), screen);
        verify(screen);
        QCOMPARE(b->toast(), QStringLiteral("POS-PIN verifiziert – Sie können jetzt Ausgaben erfassen."));
        QCOMPARE(b->f->find<QLabel>(QStringLiteral("expenseVerifiedName"))->text(), QStringLiteral("Maria Gruber"));
        QCOMPARE(screen->paymentMethod(), std::optional<QString>(QStringLiteral("/payment/bar")));   // the default

        // The choices made from here on differ from what the form starts with: Reinigung instead
        // of Getränke, 10% instead of 20%, the card instead of Bar. A body built from the starting
        // values would fail the checks below.
        b->f->tap(QStringLiteral("expenseCategory-3"));
        QCOMPARE(screen->category(), QStringLiteral("Reinigung"));
        fill("expenseDescription", QStringLiteral("Putzmittel für die Küche"));
        fill("expenseAmount", QStringLiteral("12,50"));
        b->f->tap(QStringLiteral("expenseTaxRate"));
        // The rates open in a menu, so the entry is looked for in the whole window; choice-0 is
        // the 10% rate.
        tapInWindow(QStringLiteral("choice-0"));
        QCOMPARE(screen->taxRate(), 0.1);
        QCOMPARE(b->f->find<MaterialButton>(QStringLiteral("expenseTaxRate"))->text(), QStringLiteral("10%"));
        b->f->tap(QStringLiteral("expenseMethod-1"));
        fill("expenseSupplier", QStringLiteral("METRO"));
        fill("expenseInvoiceNumber", QStringLiteral("RE-2026-0042"));
        b->f->find<QPlainTextEdit>(QStringLiteral("expenseNotes"))->setPlainText(QStringLiteral("Großpackung\nfür März"));
        // Queued before the tap, because a picker with nothing queued acts as if the user had
        // cancelled, as receiptPhoto() shows.
        picker->offer(QStringLiteral("beleg.png"), photoFile("png"));
        b->f->tap(QStringLiteral("expensePickImage"));
        b->f->waitForShown(QStringLiteral("expensePhotoPreview"));
        QCOMPARE(b->toast(), QStringLiteral("Bild ausgewählt"));
        QCOMPARE(smallTouchTargets(screen), QStringList());
        screenshots(QStringLiteral("expenses_form"), screen);

        submitAndWait();
        const Json body = sentBody();
        // Compared as a whole list, so an additional or a moved key fails just as a missing one
        // does.
        QCOMPARE(keysOf(body), (QStringList{"date", "description", "category", "amount", "taxRate", "paymentMethod", "supplier",
                                            "invoiceNumber", "notes", "branchId", "staffName", "receiptImageUrl"}));
        // The time comes from the bed's fixed clock and is written with three digits of
        // milliseconds and no zone. busyOneRequestAndFailure() moves that clock to see the value
        // follow.
        QCOMPARE(body["date"], Json("2026-03-14T12:00:00.000"));
        QCOMPARE(body["description"], Json("Putzmittel für die Küche"));
        QCOMPARE(body["category"], Json("Reinigung"));
        // Typed as "12,50" with a decimal comma, it has to arrive as the JSON number 12.5; a text
        // or an amount in cents, 1250, would fail.
        QVERIFY(body["amount"].is_number_float());
        QCOMPARE(body["amount"].get<double>(), 12.5);
        QCOMPARE(body["taxRate"].get<double>(), 0.1);
        QCOMPARE(body["paymentMethod"], Json("/payment/card"));
        QCOMPARE(body["supplier"], Json("METRO"));
        QCOMPARE(body["invoiceNumber"], Json("RE-2026-0042"));
        QCOMPARE(body["notes"], Json("Großpackung\nfür März"));
        QCOMPARE(body["branchId"], Json("wien"));
        QCOMPARE(body["staffName"], Json("Maria Gruber"));
        const QString photo = QString::fromStdString(body["receiptImageUrl"].get<std::string>());
        // A data URL of a whole picture is very long, so only its first 40 characters go into the
        // failure text.
        QVERIFY2(photo.startsWith(QLatin1String("data:image/png;base64,")), qPrintable(photo.left(40)));
        // What follows the comma is the base64 part. Decoding it back to a 640 by 480 image shows
        // that a complete picture was sent, not just the right prefix.
        QCOMPARE(QImage::fromData(QByteArray::fromBase64(photo.mid(photo.indexOf(QLatin1Char(',')) + 1).toLatin1())).size(), QSize(640, 480));

        // Saved: the next expense starts afresh, with the PIN and a method to choose.
        QCOMPARE(b->toast(), QStringLiteral("Ausgabe erfolgreich erfasst"));
        QVERIFY(!screen->isPinVerified());
        b->f->waitForShown(QStringLiteral("expensesPinPanel"));
        QCOMPARE(screen->category(), QStringLiteral("Getränke"));
        QCOMPARE(screen->taxRate(), 0.2);
        QCOMPARE(screen->receiptPhoto(), std::optional<QString>());
        verify(screen);
        // Bar is still the default of the list, yet it is not chosen again after a save: the
        // second form asks for a deliberate choice and shows the warning until then.
        QCOMPARE(screen->paymentMethod(), std::optional<QString>());
        QVERIFY(b->f->shown(QStringLiteral("expensePaymentWarning")));
        QCOMPARE(b->f->find<MaterialTextField>(QStringLiteral("expenseDescription"))->text(), QString());
        QCOMPARE(b->f->find<QPlainTextEdit>(QStringLiteral("expenseNotes"))->toPlainText(), QString());
        // The description is empty again, so this tap has to stop at the field check; the count
        // below stays at the one request of the first save.
        b->f->tap(QStringLiteral("expenseSubmit"));
        b->f->harness().settle(30);
        QCOMPARE(fieldError("expenseDescription"), QStringLiteral("Bitte Beschreibung eingeben"));
        QCOMPARE(b->count("/api/expenses/add"), 1);
    }

    // Only what must be there: blanks count as a description and stay
    // blanks, the optional fields and the photo go as null.
    void minimalForm()
    {
        start();
        ExpensesScreen* screen = openScreen();
        verify(screen);
        fill("expenseDescription", QStringLiteral("   "));
        fill("expenseAmount", QStringLiteral("7"));
        fill("expenseSupplier", QStringLiteral("  "));
        submitAndWait();
        const Json body = sentBody();
        QCOMPARE(body["description"], Json("   "));
        QCOMPARE(body["category"], Json("Getränke"));
        QCOMPARE(body["amount"].get<double>(), 7.0);
        QVERIFY(body["taxRate"].is_number());
        QCOMPARE(body["taxRate"].get<double>(), 0.2);
        QCOMPARE(body["paymentMethod"], Json("/payment/bar"));
        QCOMPARE(body["supplier"], Json("  "));
        // A field left untouched goes as null, while the two spaces typed as the supplier go as
        // text: null stands for empty, not for blank.
        QVERIFY(body["invoiceNumber"].is_null());
        QVERIFY(body["notes"].is_null());
        QVERIFY(body["receiptImageUrl"].is_null());
        // The same 12 keys as in the full form; an optional value that is missing must not take
        // its key with it.
        QCOMPARE(keysOf(body).size(), qsizetype(12));
    }

    // Checks under the fields; nothing is sent.
    void fieldChecks_data()
    {
        // Two inputs, then the error expected under each field; an empty expectation means that
        // the field shows none.
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("descriptionError");
        QTest::addColumn<QString>("amountError");
        // Both messages are expected at once, so the checks must not stop at the first bad field.
        QTest::newRow("both empty") << "" << "" << "Bitte Beschreibung eingeben" << "Bitte Betrag eingeben";
        QTest::newRow("letters") << "Wasser" << "abc" << "" << "Ungültiger Betrag";
        // Grouped digits are refused rather than converted to 1234.56.
        QTest::newRow("thousands separator") << "Wasser" << "1.234,56" << "" << "Ungültiger Betrag";
        // A well-formed number, so this row is about the sign and not about the spelling.
        QTest::newRow("negative") << "Wasser" << "-3" << "" << "Ungültiger Betrag";
    }
    // Each row begins with a confirmed PIN and Bar preselected, which leaves the two fields as the
    // reason for the refusal.
    void fieldChecks()
    {
        QFETCH(QString, description);
        QFETCH(QString, amount);
        start();
        ExpensesScreen* screen = openScreen();
        verify(screen);
        fill("expenseDescription", description);
        fill("expenseAmount", amount);
        b->f->tap(QStringLiteral("expenseSubmit"));
        b->f->harness().settle(30);
        QTEST(fieldError("expenseDescription"), "descriptionError");
        QTEST(fieldError("expenseAmount"), "amountError");
        QCOMPARE(b->f->find<MaterialTextField>(QStringLiteral("expenseAmount"))->text(), amount);   // kept as typed
        QCOMPARE(b->count("/api/expenses/add"), 0);
        // A refused save must not cost the cashier the confirmed PIN.
        QVERIFY(screen->isPinVerified());
    }

    // No default method: the warning stays until a tile is tapped, and a
    // save without a method sends nothing.
    void methodToChoose()
    {
        // Neither method is marked as default. That one of them is cash is not enough to have it
        // preselected.
        methods = Json::array({method("/payment/a", "Bar", false, true, false), method("/payment/b", "Karte", false, false, true)});
        start();
        ExpensesScreen* screen = openScreen();
        verify(screen);
        QCOMPARE(screen->methodTiles().size(), size_t(2));
        QVERIFY(b->f->shown(QStringLiteral("expensePaymentWarning")));
        fill("expenseDescription", QStringLiteral("Wasser"));
        fill("expenseAmount", QStringLiteral("3,20"));
        b->f->tap(QStringLiteral("expenseSubmit"));
        b->f->harness().settle(30);
        // Both fields are valid, so the missing method is what stops the save, and it is reported
        // as a toast instead of under a field.
        QCOMPARE(b->toast(), QStringLiteral("Bitte Zahlungsart auswählen"));
        QCOMPARE(b->count("/api/expenses/add"), 0);
        b->f->tap(QStringLiteral("expenseMethod-0"));
        QVERIFY(!b->f->shown(QStringLiteral("expensePaymentWarning")));
        QVERIFY(screen->methodTiles()[0]->isSelected());
        submitAndWait();
        QCOMPARE(sentBody()["paymentMethod"], Json("/payment/a"));
    }

    // A failed load says so and offers a retry; an empty list says so too.
    void paymentMethodsFailThenLoad()
    {
        start();
        // Set after start(), which installs the working route, and before the screen opens, so
        // that the screen meets the error.
        b->f->backend.route("GET", "/api/pos/payments", Response::error(500, "kaputt"));
        ExpensesScreen* screen = openScreen();
        // The PIN step does not depend on the payment methods; it has to work although their load
        // has failed.
        verify(screen);
        b->f->waitForShown(QStringLiteral("expenseMethodsError"));
        QVERIFY(b->f->find<QLabel>(QStringLiteral("errorFaceMessage"))->text().startsWith(QLatin1String("Fehler: ")));
        b->f->harness().save(QStringLiteral("expenses_methods_error_light"));
        QVERIFY(b->f->logLines().filter(QStringLiteral("[ExpensesScreen] Error loading payment methods: ")).size() >= 1);

        b->f->backend.route("GET", "/api/pos/payments", Response::json({{"payments", Json::array()}}));
        b->f->tap(QStringLiteral("expenseMethodsErrorRetry"));
        b->f->waitForShown(QStringLiteral("expenseNoMethods"));
        // Answers with the bare array, where the route in start() wraps it in "payments": both
        // shapes have to be understood.
        b->f->backend.route("GET", "/api/pos/payments", [this](const Request&) { return Response::json(methods); });
        // An empty list is a successful load and no longer the error face with its retry button,
        // so the next load is started through the provider.
        b->f->container().invalidate(expensePaymentMethodsProvider);
        waitFor([&] { return screen->methodTiles().size() == 3; }, QStringLiteral("three tiles"));
        // The default is also applied when the methods arrive long after the form was opened.
        QCOMPARE(screen->paymentMethod(), std::optional<QString>(QStringLiteral("/payment/bar")));
    }

    // The PIN step reads the staff list afresh: a wrong PIN keeps the dialog,
    // a cancel says nothing; a member without a PIN passes at once; a member
    // the list no longer has is told.
    void pinStep()
    {
        start();
        ExpensesScreen* screen = openScreen();
        // The list may have been read before, so only the difference counts: the cancelled attempt
        // and the one without a PIN add one read each, which gives reads + 2 below.
        const int reads = b->count("/api/pos/staff/wien");
        b->f->tap(QStringLiteral("expensesPinButton"));
        PinDialog* pin = b->waitForPin();
        ClosingBed::typePin(pin, "9999");
        QCOMPARE(pin->error(), std::optional<QString>(QStringLiteral("Falsche PIN")));
        // Remembered so that the comparison after the cancel holds whatever toast was already
        // showing.
        const QString before = b->toast();
        b->tapInDialog(QStringLiteral("pinCancel"));
        waitFor([&] { return !b->dialog(); }, QStringLiteral("the PIN dialog closed"));
        b->f->harness().settle(30);
        QVERIFY(!screen->isPinVerified());
        QCOMPARE(b->toast(), before);
        QVERIFY(b->f->find<MaterialButton>(QStringLiteral("expensesPinButton"))->isEnabled());

        // With no PIN in the member's record there is nothing to ask for, so the same button has
        // to verify without opening a dialog.
        b->staff[0].erase("posPin");
        b->f->tap(QStringLiteral("expensesPinButton"));
        waitFor([&] { return screen->isPinVerified(); }, QStringLiteral("verified without a PIN"));
        QVERIFY(!b->dialog());
        QCOMPARE(b->toast(), QStringLiteral("Kein POS-PIN gesetzt – Sie können Ausgaben direkt erfassen."));
        b->f->harness().settle(30);
        QCOMPARE(b->f->find<QLabel>(QStringLiteral("expenseVerifiedName"))->text(), QStringLiteral("Maria Gruber"));
        QCOMPARE(b->count("/api/pos/staff/wien"), reads + 2);

        // After a save the PIN is asked again, against the list as it is now.
        fill("expenseDescription", QStringLiteral("Wasser"));
        fill("expenseAmount", QStringLiteral("1"));
        submitAndWait();
        // Entry 0 is Maria, the member signed in. She is removed only after the save, because the
        // save is what brings the PIN button back.
        b->staff.erase(std::size_t(0));
        b->f->tap(QStringLiteral("expensesPinButton"));
        b->waitForToast(QStringLiteral("Fehler bei PIN-Verifizierung: Mitarbeiter nicht gefunden"));
        QVERIFY(!screen->isPinVerified());
    }

    // One tap, one request: the button is busy while it runs. A failure keeps
    // every input and the verification; the next tap sends it again.
    void busyOneRequestAndFailure()
    {
        start();
        ExpensesScreen* screen = openScreen();
        verify(screen);
        fill("expenseDescription", QStringLiteral("Eis"));
        fill("expenseAmount", QStringLiteral("4,20"));
        picker->offer(QStringLiteral("eis.jpg"), photoFile("jpeg"));
        b->f->tap(QStringLiteral("expensePickImage"));
        b->f->waitForShown(QStringLiteral("expensePhotoPreview"));

        addAnswer = Response::error(500, "kaputt");
        // Keeps the request open for 600 ms, so that the checks of the busy state and the further
        // taps below happen before the answer.
        addAnswer.delayMs = 600;
        auto* submit = b->f->find<MaterialButton>(QStringLiteral("expenseSubmit"));
        QTest::mouseClick(submit, Qt::LeftButton);
        b->f->harness().settle(30);
        QVERIFY(screen->isSaving());
        QVERIFY(submit->isLoading());
        QVERIFY(!submit->isEnabled());
        // Two more attempts while the first request is open; the count after the run has to be 1
        // still.
        QTest::mouseClick(submit, Qt::LeftButton);
        submit->click();   // even a click that reaches it
        b->f->harness().save(QStringLiteral("expenses_saving_light"));
        b->waitForRuns();
        b->f->harness().settle(30);
        QCOMPARE(b->count("/api/expenses/add"), 1);
        // The cashier reads a general sentence about the server; the back end's own word "kaputt"
        // does not appear.
        QCOMPARE(b->toast(), QStringLiteral("Fehler beim Speichern: Der Server hat einen Fehler. Bitte versuchen Sie es später erneut."));
        QVERIFY(!submit->isLoading());
        QVERIFY(screen->isPinVerified());
        QCOMPARE(b->f->find<MaterialTextField>(QStringLiteral("expenseDescription"))->text(), QStringLiteral("Eis"));
        QCOMPARE(b->f->find<MaterialTextField>(QStringLiteral("expenseAmount"))->text(), QStringLiteral("4,20"));
        QVERIFY(screen->receiptPhoto());

        // A new response object, so the delay goes along with the error. It carries no id, and the
        // save has to count as done without one.
        addAnswer = Response::json({{"success", true}}, 201);
        // Moves the clock 5.25 seconds past noon. The repeated request must carry this time, so
        // the date is taken at each attempt and not kept from the failed one.
        b->f->platform.clock().setNow(QDateTime(QDate(2026, 3, 14), QTime(12, 0, 5, 250)));
        submitAndWait();
        QCOMPARE(b->count("/api/expenses/add"), 2);
        QCOMPARE(sentBody(1)["description"], Json("Eis"));
        QCOMPARE(sentBody(1)["date"], Json("2026-03-14T12:00:05.250"));
        QVERIFY(QString::fromStdString(sentBody(1)["receiptImageUrl"].get<std::string>()).startsWith(QLatin1String("data:image/jpeg;base64,")));
        QVERIFY(!screen->isPinVerified());
    }

    // The booking finishes after the screen has gone; the cashier learns it
    // at window level.
    void resultAfterTheScreenWent()
    {
        start();
        ExpensesScreen* screen = openScreen();
        verify(screen);
        fill("expenseDescription", QStringLiteral("Brot"));
        fill("expenseAmount", QStringLiteral("2,80"));
        // Only the delay changes; the answer stays the success from init(), and the 400 ms leave
        // time for the page to go first.
        addAnswer.delayMs = 400;
        b->f->tap(QStringLiteral("expenseSubmit"));
        // Called straight after the tap, with no wait for the answer, so that the page goes while
        // the booking is still open.
        QCOMPARE(b->failuresAfterThePageGoes(), QStringList());
        QCOMPARE(b->count("/api/expenses/add"), 1);
        b->waitForToast(QStringLiteral("Ausgabe erfolgreich erfasst"));
    }

    // The receipt photo: a file that is no image, a cancelled dialog, a
    // removed photo.
    void receiptPhoto()
    {
        start();
        ExpensesScreen* screen = openScreen();
        verify(screen);
        picker->offer(QStringLiteral("rechnung.pdf"), QByteArray("%PDF-1.4 Rechnung"));
        b->f->tap(QStringLiteral("expensePickImage"));
        b->waitForToast(QStringLiteral("Fehler beim Auswählen: Die gewählte Datei ist kein Bild."));
        QCOMPARE(screen->receiptPhoto(), std::optional<QString>());

        b->f->tap(QStringLiteral("expensePickImage"));   // nothing scripted: cancelled
        b->f->harness().settle(30);
        QCOMPARE(screen->receiptPhoto(), std::optional<QString>());
        // One file at a time, asked within the receipt's limits.
        QCOMPARE(picker->pickCounts, (std::vector<platform::PickCount>{platform::PickCount::one, platform::PickCount::one}));
        // The picker records what it was asked with, which pins the two values the screen passes;
        // changing them there means changing them here.
        QCOMPARE(picker->pickLimits.back().maxSide, 1920);
        QCOMPARE(picker->pickLimits.back().jpegQuality, 85);

        // Photos are queued apart from the offered files. At 2400 by 3200, both sides are larger
        // than the 1920 asked for above.
        picker->photos.push_back(photoFile("jpeg", QSize(2400, 3200)));
        b->f->tap(QStringLiteral("expenseTakePhoto"));
        b->waitForToast(QStringLiteral("Foto aufgenommen"));
        QCOMPARE(picker->photoLimits.size(), size_t(1));
        QVERIFY(screen->receiptPhoto()->startsWith(QLatin1String("data:image/jpeg;base64,")));
        // A photo turns the take button into one for a retake; removing it has to bring the first
        // button back.
        QVERIFY(b->f->shown(QStringLiteral("expenseRetakePhoto")));
        b->f->tap(QStringLiteral("expenseRemovePhoto"));
        b->f->harness().settle(30);
        QCOMPARE(screen->receiptPhoto(), std::optional<QString>());
        QVERIFY(b->f->shown(QStringLiteral("expenseTakePhoto")));
    }

    // The till's own picker: this desktop has no camera, and says so.
    void noCameraOnTheDesktop()
    {
        start(/*withPicker*/ false);
        ExpensesScreen* screen = openScreen();
        verify(screen);
        b->f->tap(QStringLiteral("expenseTakePhoto"));
        b->waitForToast(QStringLiteral("Fehler beim Aufnehmen: Dieses Gerät hat keine Kamera."));
        QCOMPARE(screen->receiptPhoto(), std::optional<QString>());

        // A chosen file is read as it is; one that has gone meanwhile says so in German.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("beleg.png"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(photoFile("png"));
        // Closing writes out what is still buffered, so that the read below finds the complete
        // file.
        file.close();
        SystemImagePicker system;
        // read() is called directly, without a file dialog. Equal bytes show that it neither
        // scales nor encodes the picture again.
        QCOMPARE(system.read({path, QStringLiteral("beleg.png")}), photoFile("png"));
        QVERIFY(file.remove());
        // QFAIL is reached only if read() returns normally.
        try {
            system.read({path, QStringLiteral("beleg.png")});
            QFAIL("a missing file was read");
        } catch (const ImageFileError& error) {
            // The message names the file by the name passed in, not by its full path.
            QCOMPARE(error.message(), QStringLiteral("Die Datei „beleg.png“ konnte nicht gelesen werden."));
        }
    }

    // No PIN is entered here: the scan button has to work while the form is still hidden, and the
    // branch "wien" has to carry over into the new location.
    void scanInvoiceOpensTheCapture()
    {
        start();
        openScreen();
        b->f->tap(QStringLiteral("expensesScanInvoice"));
        b->f->waitForLocation(QStringLiteral("/invoices/wien/capture"));
    }
};

VPOS_TEST_MAIN(ExpensesScreenTest)
#include "test_expenses_screen.moc"
