// "Rechnung prüfen": what the screen shows of a recognised, a sparse and a
// rejected invoice, the failure face and its retry, the rescan with its
// wait, and an invoice opened again.
#include "features/invoices/presentation/invoice_review_screen.h"

#include "features/invoices/data/invoice_providers.h"
#include "shared/screen/async_view.h"
#include "shared/widgets/material_button.h"

#include "invoice_bed.h"

#include "test_main.h"

#include <QLabel>
#include <QToolButton>
#include <QtTest>

using namespace vpos;
using namespace vpos::test;
using namespace std::chrono_literals;

namespace {

// The last part of the route is the short id; the invoices served here carry it in full as
// "/invoice/abc".
const QString kReview = QStringLiteral("/invoices/wien/abc");
const QString eur = QStringLiteral("EUR") + QChar(0x00A0);

}  // namespace

// Each test prepares the bed's answers, starts it and opens the review through openLoaded(), then
// reads the labels by object name. Tests that go on to a second state swap the answers first and
// trigger a new fetch afterwards, so the fetch meets the new ones.
class InvoiceReviewScreenTest : public QObject {
    Q_OBJECT

    std::unique_ptr<InvoiceBed> b;

    // A missing label gives a marker with its name instead of a null pointer, so the comparison
    // fails with a readable text and the test does not crash.
    QString text(const QString& name) const
    {
        auto* label = b->f->find<QLabel>(name);
        return label ? label->text() : QStringLiteral("<none: %1>").arg(name);
    }
    // The texts of every shown label under the named widget, in order.
    QStringList textsIn(const QString& name) const
    {
        QStringList out;
        // Looked up as a plain QWidget, since the names passed in belong to chips, cards and rows
        // that hold labels, not to the labels themselves.
        QWidget* parent = b->f->find(name);
        if (!parent)
            return {QStringLiteral("<none: %1>").arg(name)};
        // The search goes through nested children as well. Visibility is judged relative to the
        // parent, so a label hidden inside it is left out even though the parent shows. Labels in
        // the icon font are skipped because their text is a glyph, not wording.
        for (QLabel* label : parent->findChildren<QLabel*>())
            if (label->isVisibleTo(parent) && !label->text().isEmpty() && label->font().family() != QStringLiteral("Material Icons"))
                out << label->text();
        return out;
    }
    InvoiceReviewScreen* openLoaded()
    {
        auto* screen = b->open<InvoiceReviewScreen>(kReview);
        // Waits for the end of loading, not for content, so the test of a failed fetch can use
        // this too. Callers that need the invoice check the face themselves.
        waitFor([&] { return screen->view()->face() != AsyncView::Face::Loading; }, QStringLiteral("the invoice"));
        b->f->harness().settle(30);
        return screen;
    }

private Q_SLOTS:
    // Qt Test calls this before every test function and cleanup() after it, also when a check
    // failed. Requests, toasts and answers of one test therefore do not reach the next.
    void init() { b = std::make_unique<InvoiceBed>(); }
    void cleanup() { b.reset(); }

    void aRecognisedInvoice()
    {
        b->start();
        auto* screen = openLoaded();
        QCOMPARE(screen->view()->face(), AsyncView::Face::Content);
        QCOMPARE(text(QStringLiteral("invoiceStatusLabel")), QStringLiteral("Bereit zur Prüfung"));
        QCOMPARE(text(QStringLiteral("invoiceStatusConfidence")), QStringLiteral("RAVIK-Konfidenz: 87 %"));
        QCOMPARE(text(QStringLiteral("invoiceSupplier")), QStringLiteral("Großmarkt Donautal GmbH"));
        QCOMPARE(textsIn(QStringLiteral("invoiceNumberChip")), QStringList{QStringLiteral("Rechnungs-Nr.: GD-2026-04812")});
        // The dates show as year, month and day with hyphens, not in the German order.
        QCOMPARE(textsIn(QStringLiteral("invoiceDateChip")), QStringList{QStringLiteral("Datum: 2026-03-12")});
        QCOMPARE(textsIn(QStringLiteral("invoiceDueChip")), QStringList{QStringLiteral("Fällig: 2026-03-26")});
        // The totals agree with the lines below: 12.60 + 3086.25 + 45.90 = 3144.75 net. With 10 %
        // on the first and 20 % on the other two, that gives 3772.44 gross.
        QCOMPARE(text(QStringLiteral("invoiceNet")), eur + QStringLiteral("3") + QChar(0x00A0) + QStringLiteral("144,75"));
        QCOMPARE(text(QStringLiteral("invoiceGross")), eur + QStringLiteral("3") + QChar(0x00A0) + QStringLiteral("772,44"));
        QVERIFY(b->f->shown(QStringLiteral("invoiceAccountCard")));
        QCOMPARE(text(QStringLiteral("invoiceAccountLabel")), QStringLiteral("Wareneinsatz Küche"));
        QCOMPARE(text(QStringLiteral("invoiceAccountConfidence")), QStringLiteral("91 %"));

        QCOMPARE(text(QStringLiteral("invoicePositionCount")), QStringLiteral("3"));
        QVERIFY(!b->f->shown(QStringLiteral("invoiceNoPositions")));
        // Object names count from 0 while the row shows "1.". The texts come as number,
        // description, subtitle, line total, match reason, confidence and price change; 3 kg at
        // 4.20 make 12.60.
        QCOMPARE(textsIn(QStringLiteral("invoicePosition-0")),
                 (QStringList{"1.", "Tomaten rund", "3 kg · à " + eur + "4,20 · 10 % USt", eur + "12,60",
                              "Artikelname stimmt überein", "87 %", "+12 %"}));
        // No reason: "Lager-Match"; no confidence: 0 %; a change below one percent: +0 %.
        QCOMPARE(textsIn(QStringLiteral("invoicePosition-1")),
                 (QStringList{"2.", "Mineralwasser", "2.50 · à " + eur + "1" + QChar(0x00A0) + "234,50 · 20 % USt",
                              eur + "3" + QChar(0x00A0) + "086,25", "Lager-Match", "0 %", "+0 %"}));
        // No warehouse match: no badge.
        QCOMPARE(textsIn(QStringLiteral("invoicePosition-2")),
                 (QStringList{"3.", "Spülmittel", "1 Kan · à " + eur + "45,90 · 20 % USt", eur + "45,90"}));

        // The tax fits its net amount: 10 % of 12.60 is 1.26.
        QCOMPARE(textsIn(QStringLiteral("invoiceTax-0")), (QStringList{"10 %", "Netto " + eur + "12,60", "USt " + eur + "1,26"}));
        QCOMPARE(textsIn(QStringLiteral("invoiceTax-1")).first(), QStringLiteral("20 %"));

        // Captions and values alternate after the card's title, and a row that is hidden would
        // drop out of the list, so this also fixes which rows show.
        QCOMPARE(textsIn(QStringLiteral("invoiceDiagnosticsCard")),
                 (QStringList{"Diagnose", "Status", "Bereit zur Prüfung", "Hochgeladen von", "Anna Berger", "Seiten", "2", "Modell",
                              "ravik-vision-2", "Scan-Dauer", "2.5 s"}));
        QVERIFY(!screen->confirmButton()->isEnabled());
        QCOMPARE(screen->confirmButton()->text(), QStringLiteral("Bestätigen & verbuchen (folgt)"));

        // The pictures come last because the loop leaves the window dark and at 800x600.
        for (const bool dark : {false, true}) {
            b->f->setDark(dark);
            for (const QSize size : {QSize(1280, 800), QSize(800, 600)}) {
                b->f->app().resize(size);
                // The new size and theme need a moment to reach the layout before the picture is
                // taken.
                b->f->harness().settle(60);
                b->f->harness().save(QStringLiteral("invoice_review_%1x%2_%3")
                                         .arg(size.width())
                                         .arg(size.height())
                                         .arg(dark ? QStringLiteral("dark") : QStringLiteral("light")));
            }
        }
    }

    void aSparseAndARejectedInvoice()
    {
        // Holds just the members an invoice cannot be read without, plus a status. "extracted" is
        // still pending, and the screen must show such an invoice rather than wait for it to
        // finish.
        b->invoices = {Json{{"id", "/invoice/abc"}, {"branchId", "/branch/wien"}, {"uploadedBy", "Anna Berger"},
                            {"uploadedAt", "2026-03-14T11:00:00.000Z"}, {"status", "extracted"}}};
        b->start();
        openLoaded();
        QCOMPARE(text(QStringLiteral("invoiceStatusLabel")), QStringLiteral("Vorschläge werden vorbereitet…"));
        QVERIFY(!b->f->shown(QStringLiteral("invoiceStatusConfidence")));
        QCOMPARE(text(QStringLiteral("invoiceSupplier")), QStringLiteral("Lieferant unbekannt"));
        // A missing total shows as a dash; EUR 0,00 would claim an amount that was never read.
        QCOMPARE(text(QStringLiteral("invoiceNet")), QStringLiteral("—"));
        QCOMPARE(text(QStringLiteral("invoiceGross")), QStringLiteral("—"));
        // The names are plain C strings because QVERIFY2 takes its message as one; a failure then
        // says which widget was visible.
        for (const char* hidden : {"invoiceAccountCard", "invoiceTaxCard", "invoiceNumberChip", "invoiceDiagModel",
                                   "invoiceDiagDuration", "invoiceDiagRejected", "invoicePositionCount"})
            QVERIFY2(!b->f->shown(QString::fromLatin1(hidden)), hidden);
        QVERIFY(b->f->shown(QStringLiteral("invoiceNoPositions")));
        QCOMPARE(text(QStringLiteral("invoiceNoPositions")), QStringLiteral("Keine Positionen erkannt."));
        // The answer has no "imageResourceIds"; the list reads as empty and so counts 0 pages.
        QCOMPARE(textsIn(QStringLiteral("invoiceDiagPages")), (QStringList{"Seiten", "0"}));
        b->f->harness().save(QStringLiteral("invoice_review_sparse_light"));

        // Rejected: the error banner and the reason in the diagnostics.
        Json rejected = recognisedInvoice("rejected");
        rejected["rejectedReason"] = "Seite 2 (lieferschein.pdf) ist kein Bild";
        // The new answer has to be in place before the provider is invalidated, or the fetch that
        // follows could still get the sparse invoice.
        b->invoices = {rejected};
        // The provider keeps an invoice once it is loaded, so without this the screen would go on
        // showing the old one. Its key is the short id, as in the route.
        b->f->container().invalidate(invoiceDetailProvider(QStringLiteral("abc")));
        waitFor([&] { return text(QStringLiteral("invoiceStatusLabel")) == QStringLiteral("Abgelehnt"); },
                QStringLiteral("the rejected invoice"));
        QCOMPARE(textsIn(QStringLiteral("invoiceDiagRejected")),
                 (QStringList{"Abgelehnt", "Seite 2 (lieferschein.pdf) ist kein Bild"}));
        b->f->harness().save(QStringLiteral("invoice_review_rejected_light"));
    }

    // A failed fetch shows the failure in German; "Erneut versuchen" fetches again.
    void aFailedFetchAndItsRetry()
    {
        // The status is 200, so the request itself succeeds and it is the reading of the body that
        // fails. That is why the text below speaks of an unreadable answer and not of a server
        // error.
        b->fetchAnswer = Response::text("<html>Bad Gateway</html>", 200, "text/html");
        b->start();
        auto* screen = openLoaded();
        QCOMPARE(screen->view()->face(), AsyncView::Face::Error);
        QCOMPARE(text(QStringLiteral("invoiceReviewErrorTitle")), QStringLiteral("Konnte Rechnung nicht laden"));
        QCOMPARE(text(QStringLiteral("invoiceReviewErrorText")), QStringLiteral("Die Antwort des Servers konnte nicht gelesen werden."));
        b->f->harness().save(QStringLiteral("invoice_review_error_light"));

        // Lifted before the tap; otherwise the retry would get the HTML page again.
        b->fetchAnswer.reset();
        b->f->tap(QStringLiteral("invoiceReviewRetry"));
        waitFor([&] { return screen->view()->face() == AsyncView::Face::Content; }, QStringLiteral("the invoice after the retry"));
        QCOMPARE(text(QStringLiteral("invoiceSupplier")), QStringLiteral("Großmarkt Donautal GmbH"));
    }

    // The rescan: a spinner in place of the action until the new recognition
    // has settled, then the invoice fetched again; a second rescan meanwhile
    // is refused.
    void aRescanWaitsAndReloads()
    {
        b->start();
        auto* screen = openLoaded();
        // The starting point for the counts below: opening the screen cost one fetch.
        QCOMPARE(b->count(QStringLiteral("/api/ravik/invoices/abc")), 1);

        Json rescanned = recognisedInvoice();
        rescanned["supplier"] = "Großmarkt Donautal GmbH & Co KG";
        // The first fetch of the wait meets "scanning" and keeps it going; the second meets the
        // finished invoice with the changed supplier name, which later proves that the screen
        // reloaded.
        b->invoices = {recognisedInvoice("scanning"), rescanned};
        // Set back together with the new answers, so that they are served from the first one on;
        // the fetch at opening has counted already.
        b->fetched = 0;
        b->tap(screen->rescanButton());
        // Two means the one from opening plus the first of the wait. At this point the recognition
        // is still under way, which the checks below depend on.
        waitFor([&] { return b->count(QStringLiteral("/api/ravik/invoices/abc")) == 2; }, QStringLiteral("the first fetch"));
        QVERIFY(screen->isRescanning());
        QVERIFY(!screen->rescanButton()->isEnabled());
        QVERIFY(b->f->shown(QStringLiteral("invoiceRescanSpinner")));
        // Clicks straight at the disabled button; the count of rescan requests must stay at one.
        QTest::mouseClick(screen->rescanButton(), Qt::LeftButton);
        QCOMPARE(b->count(QStringLiteral("/api/ravik/invoices/abc/rescan")), 1);
        // The old content stays meanwhile.
        QCOMPARE(text(QStringLiteral("invoiceSupplier")), QStringLiteral("Großmarkt Donautal GmbH"));

        // Nothing happens in the wait until the fake clock moves; these 2 s bring the fetch that
        // finds the recognition finished.
        b->advancePoll(2s);
        b->waitForToast(QStringLiteral("Neuer Scan abgeschlossen"));
        // The toast tells that the wait is over, not that the new invoice is on the screen; that
        // takes another fetch, so the new name is waited for separately.
        waitFor([&] { return text(QStringLiteral("invoiceSupplier")) == QStringLiteral("Großmarkt Donautal GmbH & Co KG"); },
                QStringLiteral("the invoice fetched again"));
        QVERIFY(!screen->isRescanning());
        QVERIFY(screen->rescanButton()->isEnabled());
        QVERIFY(!b->f->shown(QStringLiteral("invoiceRescanSpinner")));
    }

    void aFailedRescan()
    {
        // The rescan request itself is refused, so there is no recognition to wait for.
        b->rescanAnswer = Response::error(409, "Scan läuft bereits");
        b->start();
        auto* screen = openLoaded();
        b->tap(screen->rescanButton());
        waitFor([&] { return b->toast().startsWith(QStringLiteral("Erneuter Scan fehlgeschlagen: ")); }, QStringLiteral("the error"));
        // The message must be worded for the user, without the name of the error's type.
        QVERIFY(!b->toast().contains(QStringLiteral("ApiError")));
        // The toast can appear before the run behind it has ended, and the button is free again
        // only after that.
        b->waitForRuns();
        QVERIFY(screen->rescanButton()->isEnabled());
        QCOMPARE(text(QStringLiteral("invoiceSupplier")), QStringLiteral("Großmarkt Donautal GmbH"));
    }

    // The invoice is kept: opened again it shows at once, without a fetch.
    void anInvoiceOpenedAgainShowsAtOnce()
    {
        b->start();
        openLoaded();
        b->f->router()->pop();
        b->f->waitForLocation(QStringLiteral("/map/wien"));
        b->f->router()->push(kReview);
        b->f->waitForLocation(kReview);
        // Fetched anew from the page, because the pop took the first screen away.
        auto* screen = qobject_cast<InvoiceReviewScreen*>(b->f->page());
        QVERIFY(screen);
        // Checked without waiting on purpose: a wait would also pass if the screen showed its
        // loading face first.
        QCOMPARE(screen->view()->face(), AsyncView::Face::Content);
        // Still the one fetch from the first opening, so the content came from the kept invoice.
        QCOMPARE(b->count(QStringLiteral("/api/ravik/invoices/abc")), 1);
    }
};

VPOS_TEST_MAIN(InvoiceReviewScreenTest)
#include "test_invoice_review_screen.moc"
