// "Rechnung scannen": pages from the file dialog and the (missing) camera,
// their order, the page limit, the upload's form, the wait for the
// recognition on the fake clock and each way it ends, and a screen that
// goes while its upload or its wait is under way.
#include "features/invoices/presentation/invoice_capture_screen.h"
#include "features/invoices/presentation/invoice_review_screen.h"

#include "core/routing/routes.h"
#include "shared/widgets/material_button.h"

#include "invoice_bed.h"
#include "ui/touch_checks.h"
#include "form_data.h"

#include "test_main.h"

#include <QToolButton>
#include <QtTest>

using namespace vpos;
using namespace vpos::test;
using namespace std::chrono_literals;

namespace {

const QString kCapture = QStringLiteral("/invoices/wien/capture");

QStringList badges(const InvoiceCaptureScreen* screen)
{
    QStringList out;
    for (const InvoicePageThumbnail* tile : screen->thumbnails())
        out << QString::number(tile->number());
    return out;
}

QStringList fileNames(const InvoiceCaptureScreen* screen)
{
    QStringList out;
    for (const auto& page : screen->pages())
        out << page.fileName;
    return out;
}

}  // namespace

class InvoiceCaptureScreenTest : public QObject {
    Q_OBJECT

    std::unique_ptr<InvoiceBed> b;

    // `count` pages chosen in the file dialog at once, under folders that name the user.
    void pick(int count, int firstNumber = 1)
    {
        std::vector<platform::PickedImage> images;
        for (int i = 0; i < count; ++i) {
            const QString name = QStringLiteral("seite-%1.png").arg(firstNumber + i);
            const QString path = QStringLiteral("C:\\Users\\anna.berger\\Bilder\\") + name;
            images.push_back({path, name});
            b->picker->files[path] = pagePng(QColor::fromHsv((firstNumber + i) * 40 % 360, 60, 240));
        }
        b->picker->picks.push_back(images);
    }
    InvoiceCaptureScreen* openWithPages(int count)
    {
        auto* screen = b->open<InvoiceCaptureScreen>(kCapture);
        if (count > 0) {
            pick(count);
            b->f->tap(QStringLiteral("invoiceCaptureGallery"));
            waitFor([&] { return int(screen->pages().size()) == count; }, QStringLiteral("the pages"));
            b->f->harness().settle(30);
        }
        return screen;
    }

private Q_SLOTS:
    void init() { b = std::make_unique<InvoiceBed>(); }
    void cleanup() { b.reset(); }

    // Chosen files keep their own names (never their folders) and their order;
    // with seven pages only one of three more fits.
    void pagesFromTheFileDialog()
    {
        b->start();
        auto* screen = openWithPages(0);
        QVERIFY(b->f->shown(QStringLiteral("invoiceCaptureEmpty")));
        QVERIFY(!screen->scanButton()->isEnabled());
        QCOMPARE(screen->scanButton()->text(), QStringLiteral("Scannen starten (0)"));
        b->f->harness().save(QStringLiteral("invoice_capture_empty_light"));

        pick(7);
        b->f->tap(QStringLiteral("invoiceCaptureGallery"));
        b->waitForToast(QStringLiteral("7 Seite(n) hinzugefügt"));
        QCOMPARE(fileNames(screen).first(), QStringLiteral("seite-1.png"));
        QCOMPARE(b->picker->pickLimits.front().maxSide, 3000);
        QCOMPARE(b->picker->pickLimits.front().jpegQuality, 90);
        QVERIFY(b->picker->pickCounts.front() == platform::PickCount::several);

        pick(3, 8);
        b->f->tap(QStringLiteral("invoiceCaptureMoreGallery"));
        b->waitForToast(QStringLiteral("Nur 1 von 3 Bildern übernommen — Limit 8"));
        QCOMPARE(fileNames(screen).size(), 8);
        QCOMPARE(fileNames(screen).last(), QStringLiteral("seite-8.png"));
        QCOMPARE(screen->scanButton()->text(), QStringLiteral("Scannen starten (8)"));

        // At the limit the add buttons stay usable and say why nothing happens.
        b->f->tap(QStringLiteral("invoiceCaptureMoreGallery"));
        b->waitForToast(QStringLiteral("Maximal 8 Seiten pro Rechnung"));
        b->f->tap(QStringLiteral("invoiceCaptureMorePhoto"));
        b->waitForToast(QStringLiteral("Maximal 8 Seiten pro Rechnung"));
        QCOMPARE(screen->pages().size(), size_t(8));
        QCOMPARE(b->picker->pickLimits.size(), size_t(2));   // no dialog at the limit
    }

    // A file that cannot be read ends the choice with an error; what was
    // read before stays. The camera is missing on the desktop.
    void failingPicksAndTheMissingCamera()
    {
        b->start();
        auto* screen = openWithPages(0);
        pick(3);
        b->picker->files.erase(QStringLiteral("C:\\Users\\anna.berger\\Bilder\\seite-2.png"));
        b->f->tap(QStringLiteral("invoiceCaptureGallery"));
        b->waitForToast(QStringLiteral("Fehler beim Auswählen: Die Datei „seite-2.png“ konnte nicht gelesen werden."));
        QCOMPARE(fileNames(screen), QStringList{QStringLiteral("seite-1.png")});

        b->picker->hasCamera = false;
        b->f->tap(QStringLiteral("invoiceCaptureMorePhoto"));
        b->waitForToast(QStringLiteral("Fehler beim Aufnehmen: Dieses Gerät hat keine Kamera."));
        QCOMPARE(screen->pages().size(), size_t(1));

        // Where a camera exists, a photo is named after its place.
        b->picker->hasCamera = true;
        b->picker->photos.push_back(pagePng(Qt::white));
        b->f->tap(QStringLiteral("invoiceCaptureMorePhoto"));
        b->waitForToast(QStringLiteral("Seite 2 hinzugefügt"));
        QCOMPARE(fileNames(screen).last(), QStringLiteral("page-2.jpg"));
        QCOMPARE(b->picker->photoLimits.back().maxSide, 3000);
    }

    void pagesMoveAndGo()
    {
        b->start();
        auto* screen = openWithPages(3);
        QCOMPARE(badges(screen), (QStringList{"1", "2", "3"}));
        QVERIFY(!b->f->find<QToolButton>(QStringLiteral("invoicePageEarlier-1"))->isEnabled());
        QVERIFY(!b->f->find<QToolButton>(QStringLiteral("invoicePageLater-3"))->isEnabled());
        b->f->harness().save(QStringLiteral("invoice_capture_pages_light"));

        // The second page one place earlier: it becomes page 1.
        b->tap(b->f->find<QToolButton>(QStringLiteral("invoicePageEarlier-2")));
        QCOMPARE(fileNames(screen), (QStringList{"seite-2.png", "seite-1.png", "seite-3.png"}));
        QCOMPARE(badges(screen), (QStringList{"1", "2", "3"}));
        b->tap(b->f->find<QToolButton>(QStringLiteral("invoicePageLater-2")));
        QCOMPARE(fileNames(screen), (QStringList{"seite-2.png", "seite-3.png", "seite-1.png"}));

        b->tap(b->f->find<QToolButton>(QStringLiteral("invoicePageRemove-1")));
        b->tap(b->f->find<QToolButton>(QStringLiteral("invoicePageRemove-1")));
        QCOMPARE(fileNames(screen), QStringList{QStringLiteral("seite-1.png")});
        b->f->harness().settle(30);
        QVERIFY(!b->f->find<QToolButton>(QStringLiteral("invoicePageEarlier-1"))->isEnabled());
        QVERIFY(!b->f->find<QToolButton>(QStringLiteral("invoicePageLater-1"))->isEnabled());
        b->tap(b->f->find<QToolButton>(QStringLiteral("invoicePageRemove-1")));
        b->f->harness().settle(30);
        QVERIFY(b->f->shown(QStringLiteral("invoiceCaptureEmpty")));
        QVERIFY(!screen->scanButton()->isEnabled());
    }

    // The pages go up in their order under the signed-in user's name; the
    // wait fetches at once and every 2 s; the review takes the screen's place.
    void aRecognisedInvoiceOpensTheReview()
    {
        b->serveStatuses({"uploaded", "scanning", "awaiting-confirmation"});
        b->start();
        auto* screen = openWithPages(2);
        b->tap(b->f->find<QToolButton>(QStringLiteral("invoicePageEarlier-2")));
        b->tap(screen->scanButton());
        waitFor([&] { return b->count(QStringLiteral("/api/ravik/invoices/abc")) == 1; }, QStringLiteral("the first fetch"));
        QCOMPARE(screen->statusText(), QStringLiteral("RAVIK liest die Rechnung…"));
        QCOMPARE(screen->scanButton()->text(), QStringLiteral("Wird verarbeitet…"));
        QVERIFY(!screen->scanButton()->isEnabled());
        QVERIFY(!b->f->find<QToolButton>(QStringLiteral("appBarBack"))->isEnabled());
        b->f->harness().save(QStringLiteral("invoice_capture_busy_light"));

        const auto uploads = b->f->backend.requestsTo(QStringLiteral("/api/ravik/invoices/upload"));
        QCOMPARE(uploads.size(), size_t(1));
        const auto form = backend::formParts(uploads.front().header("content-type"), uploads.front().body);
        QVERIFY(form);
        QCOMPARE(form->size(), size_t(4));
        QCOMPARE((*form)[0].bytes, QByteArray("wien"));
        QCOMPARE(QString::fromUtf8((*form)[1].bytes), QStringLiteral("Anna Berger"));
        QCOMPARE((*form)[2].fileName, std::optional<QByteArray>("seite-2.png"));
        QCOMPARE((*form)[3].fileName, std::optional<QByteArray>("seite-1.png"));
        QCOMPARE((*form)[2].contentType, QByteArray("image/png"));

        b->advancePoll(2s);
        waitFor([&] { return b->count(QStringLiteral("/api/ravik/invoices/abc")) == 2; }, QStringLiteral("the second fetch"));
        b->advancePoll(2s);
        b->f->waitForLocation(QStringLiteral("/invoices/wien/abc"));
        QVERIFY(qobject_cast<InvoiceReviewScreen*>(b->f->page()));
        // The capture screen left the history: back leads to the table map.
        QCOMPARE(b->f->router()->depth(), 2);
    }

    // A rejection and a time-out keep the pages and free the screen again.
    void rejectionAndTimeOutKeepThePages()
    {
        Json rejected = recognisedInvoice("rejected");
        b->invoices = {rejected};
        b->start();
        auto* screen = openWithPages(2);
        b->tap(screen->scanButton());
        b->waitForToast(QStringLiteral("Rechnung konnte nicht erkannt werden: Unbekannter Fehler"));
        QCOMPARE(screen->pages().size(), size_t(2));
        QVERIFY(screen->scanButton()->isEnabled());
        QVERIFY(screen->statusText().isEmpty());

        // Again: a new upload, and a recognition that takes too long. The
        // fetches of the first try are counted already.
        b->serveStatuses({"scanning"});
        const int before = b->count(QStringLiteral("/api/ravik/invoices/abc"));
        b->tap(screen->scanButton());
        waitFor([&] { return b->count(QStringLiteral("/api/ravik/invoices/abc")) == before + 1; }, QStringLiteral("the first fetch"));
        QCOMPARE(b->count(QStringLiteral("/api/ravik/invoices/upload")), 2);
        for (int i = 0; i < 46; ++i) {
            b->advancePoll(2s);
            waitFor([&] { return b->count(QStringLiteral("/api/ravik/invoices/abc")) == before + i + 2; },
                    QStringLiteral("the next fetch"));
        }
        b->waitForToast(QStringLiteral("Erkennung dauert länger als erwartet — bitte später erneut prüfen"));
        QCOMPARE(screen->pages().size(), size_t(2));
        QVERIFY(screen->scanButton()->isEnabled());
        QCOMPARE(b->f->location(), kCapture);
    }

    void failedUploadAndFailedWait()
    {
        b->uploadAnswer = Response::error(500, "Speicher voll");
        b->start();
        auto* screen = openWithPages(1);
        b->tap(screen->scanButton());
        waitFor([&] { return b->toast().startsWith(QStringLiteral("Upload fehlgeschlagen: ")); }, QStringLiteral("the upload error"));
        QVERIFY(!b->toast().contains(QStringLiteral("Exception")));
        QVERIFY(screen->scanButton()->isEnabled());

        b->uploadAnswer = Response::json({{"invoiceId", "/invoice/abc"}}, 201);
        b->fetchAnswer = Response::error(502, "Gateway");
        b->tap(screen->scanButton());
        waitFor([&] { return b->toast().startsWith(QStringLiteral("Fehler beim Prüfen: ")); }, QStringLiteral("the wait's error"));
        QVERIFY(screen->scanButton()->isEnabled());
        QCOMPARE(screen->pages().size(), size_t(1));
    }

    // The wait is the screen's: when it goes, no further request is made and
    // nothing is shown. The upload is not: it finishes and tells the window.
    void aScreenThatGoes()
    {
        b->serveStatuses({"scanning"});
        b->start();
        auto* screen = openWithPages(1);
        b->tap(screen->scanButton());
        waitFor([&] { return b->count(QStringLiteral("/api/ravik/invoices/abc")) == 1; }, QStringLiteral("the first fetch"));
        b->f->router()->pop();
        b->f->waitForLocation(QStringLiteral("/map/wien"));
        b->f->harness().settle(50);
        for (int i = 0; i < 5; ++i)
            b->advance(2s);
        QCOMPARE(b->count(QStringLiteral("/api/ravik/invoices/abc")), 1);

        // An upload under way when the screen goes: a second one on the
        // screen opened again is refused until it ends, and its failure
        // reaches the window.
        Response slow = Response::error(500, "Speicher voll");
        slow.delayMs = 1500;
        b->uploadAnswer = slow;
        screen = openWithPages(1);
        b->tap(screen->scanButton());
        b->f->router()->pop();
        b->f->waitForLocation(QStringLiteral("/map/wien"));
        screen = openWithPages(1);
        QVERIFY(screen->isBusy());
        QVERIFY(!screen->scanButton()->isEnabled());
        waitFor([&] { return b->toast().startsWith(QStringLiteral("Upload fehlgeschlagen: ")); }, QStringLiteral("the notice"));
        b->waitForRuns();
        b->f->harness().settle(30);
        QVERIFY(!screen->isBusy());
        QVERIFY(screen->scanButton()->isEnabled());
        QCOMPARE(b->count(QStringLiteral("/api/ravik/invoices/upload")), 2);
    }

    void screenshots()
    {
        b->start();
        auto* screen = openWithPages(3);
        for (const bool dark : {false, true}) {
            b->f->setDark(dark);
            for (const QSize size : {QSize(1280, 800), QSize(800, 600)}) {
                b->f->app().resize(size);
                b->f->harness().settle(60);
                QCOMPARE(smallTouchTargets(screen), QStringList());
                b->f->harness().save(QStringLiteral("invoice_capture_%1x%2_%3")
                                         .arg(size.width())
                                         .arg(size.height())
                                         .arg(dark ? QStringLiteral("dark") : QStringLiteral("light")));
            }
        }
        b->f->router()->pop();
        b->f->waitForLocation(QStringLiteral("/map/wien"));
        b->open<InvoiceCaptureScreen>(kCapture);
        for (const bool dark : {false, true}) {
            b->f->setDark(dark);
            b->f->harness().settle(60);
            b->f->harness().save(QStringLiteral("invoice_capture_empty_800x600_%1").arg(dark ? "dark" : "light"));
        }
    }
};

VPOS_TEST_MAIN(InvoiceCaptureScreenTest)
#include "test_invoice_capture_screen.moc"
