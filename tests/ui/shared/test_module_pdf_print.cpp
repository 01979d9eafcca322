// The PDF print module: the till starts without Qt PDF and Qt Print Support
// and loads them at the first A4 print; the module's outcomes come back as
// the till's log lines and German errors; a module that is not there makes
// every print fail with a clear error, says so once in the log, and never
// crashes.
#include "await.h"
#include "core/error/exceptions.h"
#include "core/utils/log.h"
#include "shared/printing/system_pdf_print_dialog.h"
#include "task_probe.h"

#include "test_main.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace vpos;

namespace {
// Whether the process has mapped a library whose file name contains `name`.
bool mapped(const char* name)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(name);
}

// A small A4 PDF with `pages` pages, each with a line of text.
QByteArray pdfWithPages(int pages)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        QPainter painter(&writer);
        for (int page = 0; page < pages; ++page) {
            if (page > 0)
                writer.newPage();
            painter.drawText(QPointF(200, 400), QStringLiteral("Rechnung Seite %1").arg(page + 1));
        }
    }
    return bytes;
}

platform::PdfPrintJob jobFor(QByteArray pdf)
{
    return platform::PdfPrintJob{std::move(pdf), QStringLiteral("Rechnung-2026-0042.pdf"),
                                 QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF())};
}

// The pages of a PDF file as Qt writes them (one "/Type /Page" object each).
int pageCount(const QByteArray& pdf)
{
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?!s)"));
    return int(QString::fromLatin1(pdf).count(page));
}

// The print dialog, once it is open (by class name: this program, like the
// till, does not link Qt Print Support).
QDialog* openPrintDialog()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->inherits("QPrintDialog"))
            return qobject_cast<QDialog*>(widget);
    }
    return nullptr;
}

// Chooses the dialog's "print to file (PDF)" with `file` as the output.
bool chooseFile(QDialog* dialog, const QString& file)
{
    auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers"));
    auto* fileName = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
    if (!printers || !fileName)
        return false;
    printers->setCurrentIndex(printers->count() - 1);
    fileName->setText(file);
    return true;
}
}  // namespace

class PdfPrintModuleTest : public QObject {
    Q_OBJECT
    QStringList m_lines;
    QTemporaryDir m_dir;

private Q_SLOTS:
    void init()
    {
        m_lines.clear();
        setLogSink([this](const QString& line) { m_lines << line; });
    }
    void cleanup()
    {
        setLogSink(nullptr);
        if (QDialog* dialog = openPrintDialog())
            dialog->reject();
    }

    // This test program, like the till, links neither Qt PDF nor Qt Print
    // Support: the module brings them at the first print. Every page of the
    // PDF goes to the printer (here a PDF file chosen in the dialog).
    void loadsTheModuleAndPrintsEveryPage()
    {
        QVERIFY(!mapped("libQt6Pdf"));
        QVERIFY(!mapped("libQt6PrintSupport"));
        SystemPdfPrintDialog printing(QStringLiteral(VASKORINE_PDF_PRINT_MODULE));
        QVERIFY(!printing.isLoaded());

        const QString out = m_dir.filePath(QStringLiteral("printed.pdf"));
        auto printed = test::startTask(printing.print(jobFor(pdfWithPages(2))));
        QTRY_VERIFY(openPrintDialog());
        QVERIFY(printing.isLoaded());
        QVERIFY(mapped("libQt6Pdf"));
        QVERIFY(mapped("libQt6PrintSupport"));
        QDialog* dialog = openPrintDialog();
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Rechnung-2026-0042.pdf"));
        QVERIFY(chooseFile(dialog, out));
        dialog->accept();
        QTRY_VERIFY(printed->done);
        QCOMPARE(printed->errorText(), QString());
        QVERIFY(*printed->value);

        QFile file(out);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray pdf = file.readAll();
        QVERIFY(pdf.startsWith("%PDF"));
        QCOMPARE(pageCount(pdf), 2);
        QCOMPARE(m_lines, (QStringList{QStringLiteral("[PdfPrintDialog] PDF print module loaded"),
                                       QStringLiteral("[PdfPrintDialog] ✅ Rechnung-2026-0042.pdf printed")}));
    }

    // What the module reports comes back as the till's answer: false for a
    // cancelled dialog, the German errors for a document or a printer that
    // fails, each with the detail in the log.
    void outcomes_data()
    {
        QTest::addColumn<QByteArray>("pdf");
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("logged");
        QTest::newRow("cancelled") << pdfWithPages(1) << false << QString() << QString()
                                   << "[PdfPrintDialog] Rechnung-2026-0042.pdf not printed: the dialog was cancelled";
        QTest::newRow("no PDF") << QByteArray("<html>Fehler</html>") << true << QString()
                                << "PDF konnte nicht gelesen werden"
                                << "[PdfPrintDialog] ❌ Rechnung-2026-0042.pdf cannot be read (";
        QTest::newRow("empty") << QByteArray() << true << QString() << "PDF konnte nicht gelesen werden"
                               << "[PdfPrintDialog] ❌ Rechnung-2026-0042.pdf cannot be read (";
        // accept() takes the choice without the dialog's own check of the
        // file, so the printer itself fails to start.
        QTest::newRow("printer does not start")
            << pdfWithPages(1) << true << QStringLiteral("no-such-folder/printed.pdf")
            << "Drucker konnte nicht gestartet werden"
            << "[PdfPrintDialog] ❌ Rechnung-2026-0042.pdf not printed: cannot start printing on \"";
    }
    void outcomes()
    {
        QFETCH(QByteArray, pdf);
        QFETCH(bool, accept);
        QFETCH(QString, file);
        QFETCH(QString, error);
        QFETCH(QString, logged);
        SystemPdfPrintDialog printing(QStringLiteral(VASKORINE_PDF_PRINT_MODULE));
        auto printed = test::startTask(printing.print(jobFor(pdf)));
        if (error != QStringLiteral("PDF konnte nicht gelesen werden")) {
            QTRY_VERIFY(openPrintDialog());
            QDialog* dialog = openPrintDialog();
            if (accept) {
                QVERIFY(chooseFile(dialog, m_dir.filePath(file)));
                dialog->accept();
            } else {
                dialog->reject();
            }
        }
        QTRY_VERIFY(printed->done);
        QVERIFY(!openPrintDialog());
        std::optional<ServiceException> failure;
        if (error.isEmpty()) {
            QCOMPARE(printed->errorText(), QString());
            QVERIFY(!*printed->value);
        } else {
            QVERIFY2(test::as<ServiceException>(printed->error, failure), qPrintable(printed->errorText()));
            QCOMPARE(failure->message(), error);
        }
        QCOMPARE(m_lines.size(), qsizetype(2));
        QCOMPARE(m_lines[0], QStringLiteral("[PdfPrintDialog] PDF print module loaded"));
        QVERIFY2(m_lines[1].startsWith(logged), qPrintable(m_lines[1]));
    }

    // Without the module every print fails with the German error; the log
    // says once why, and the till goes on.
    void aMissingModuleFailsEveryPrint()
    {
        SystemPdfPrintDialog printing(QStringLiteral(VASKORINE_PDF_PRINT_MODULE) + QStringLiteral(".missing"));
        for (int i = 0; i < 2; ++i) {
            std::optional<ServiceException> failure;
            const std::exception_ptr error = test::failureOf(printing.print(jobFor(pdfWithPages(1))));
            QVERIFY(test::as<ServiceException>(error, failure));
            QCOMPARE(failure->message(), QStringLiteral("Drucken von PDF-Dokumenten ist auf dieser Kasse nicht verfügbar"));
        }
        QVERIFY(!printing.isLoaded());
        QVERIFY(!openPrintDialog());
        QCOMPARE(m_lines.size(), qsizetype(1));
        QVERIFY2(m_lines[0].startsWith(QStringLiteral("[PdfPrintDialog] ❌ PDF print module not loaded: ")), qPrintable(m_lines[0]));
    }
};

VPOS_TEST_MAIN(PdfPrintModuleTest)
#include "test_module_pdf_print.moc"
