#include "shared/widgets/bottom_sheet.h"
#include "shared/widgets/overlay_dialog.h"
#include "shared/widgets/side_drawer.h"

#include "screen_harness.h"
#include "task_probe.h"
#include "test_main.h"
#include "test_platform.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace vpos;
using namespace vpos::test;

class OverlaysTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        m_platform = std::make_unique<TestPlatform>();
        m_window = std::make_unique<QWidget>();
        m_harness = std::make_unique<ScreenHarness>(m_window.get(), QSize(1024, 768));
    }
    void cleanup()
    {
        m_harness.reset();
        m_window.reset();
        m_platform.reset();
    }

    // An awaited overlay gives what closed it: its own result, Rejected for a
    // tap beside it or Escape (unless that is switched off), Rejected when
    // its window goes.
    void anAwaitedOverlayGivesItsResult_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("result");
        for (const char* kind : {"dialog", "sheet"}) {
            QTest::addRow("%s, done(7)", kind) << kind << "done" << 7;
            QTest::addRow("%s, tap beside", kind) << kind << "scrim" << int(Overlay::Rejected);
            QTest::addRow("%s, Escape", kind) << kind << "escape" << int(Overlay::Rejected);
            QTest::addRow("%s, tap beside, not dismissible", kind) << kind << "scrim-kept" << -1;
            QTest::addRow("%s, window gone", kind) << kind << "window" << int(Overlay::Rejected);
        }
    }
    void anAwaitedOverlayGivesItsResult()
    {
        QFETCH(QString, kind);
        QFETCH(QString, how);
        QFETCH(int, result);
        Overlay* overlay = kind == QLatin1String("dialog") ? static_cast<Overlay*>(new OverlayDialog(m_window.get()))
                                                           : static_cast<Overlay*>(new BottomSheet(m_window.get()));
        overlay->setBarrierDismissible(how != QLatin1String("scrim-kept"));
        auto outcome = startTask(overlay->exec());
        m_harness->settle(250);
        QVERIFY(overlay->isOpen());
        const QPointer<Overlay> alive(overlay);
        if (how == QLatin1String("done"))
            overlay->done(7);
        else if (how.startsWith(QLatin1String("scrim")))
            QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(5, 5));
        else if (how == QLatin1String("escape"))
            QTest::keyClick(overlay, Qt::Key_Escape);
        else
            m_harness.reset(), m_window.reset();
        processEvents(20);
        if (result < 0) {
            QVERIFY(!outcome->done);
            QVERIFY(alive && alive->isOpen());
            alive->done(Overlay::Accepted);
            QTRY_VERIFY(outcome->done);
            return;
        }
        QTRY_VERIFY(outcome->done);
        QCOMPARE(*outcome->value, result);
        QTRY_VERIFY(!alive);  // dialogs and sheets delete themselves
    }

    // The sheet sits at the bottom, centred, at most its width; a tap on it stays in it.
    void theSheetSitsAtTheBottom()
    {
        auto* sheet = new BottomSheet(m_window.get(), 640);
        auto* body = new QLabel(QStringLiteral("Zahlungsart wählen"));
        body->setMinimumHeight(200);
        sheet->body()->addWidget(body);
        sheet->open();
        m_harness->settle(300);
        const QRect r = sheet->sheet()->geometry();
        QCOMPARE(r.width(), 640);
        QCOMPARE(r.bottom(), m_window->height() - 1);
        QCOMPARE(r.left(), (m_window->width() - 640) / 2);
        QVERIFY(r.height() >= 200);
        QTest::mouseClick(sheet->sheet(), Qt::LeftButton);
        QVERIFY(sheet->isOpen());
        m_harness->save(QStringLiteral("bottom_sheet_light"));
        sheet->done(Overlay::Rejected);
    }

    // The drawer stays to be opened again; each opening can be awaited anew.
    void theDrawerOpensAgainAfterItClosed()
    {
        QWidget page(m_window.get());
        page.setGeometry(m_window->rect());
        page.show();
        auto* drawer = new SideDrawer(new QLabel(QStringLiteral("Menü")), &page);
        int closed = 0;
        connect(drawer, &SideDrawer::closed, this, [&] { ++closed; });
        for (int round = 1; round <= 2; ++round) {
            auto outcome = startTask(drawer->exec());
            m_harness->settle(250);
            QVERIFY(drawer->isOpen());
            QTest::mouseClick(drawer, Qt::LeftButton, {}, QPoint(page.width() - 5, 5));
            QTRY_VERIFY(outcome->done);
            QCOMPARE(closed, round);
            QVERIFY(!drawer->isOpen());
        }
    }

private:
    std::unique_ptr<TestPlatform> m_platform;
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<ScreenHarness> m_harness;
};

VPOS_TEST_MAIN(OverlaysTest)
#include "test_overlays.moc"
