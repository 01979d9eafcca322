#include "shared/routing/app_router.h"
#include "shared/widgets/bottom_sheet.h"
#include "shared/widgets/overlay_dialog.h"
#include "shared/widgets/side_drawer.h"

#include "event_counter.h"
#include "screen_harness.h"
#include "task_probe.h"
#include "test_main.h"
#include "test_platform.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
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

    // A sheet with a drag range opens at its start height; its handle drags
    // it within the range, and far enough below the least height it closes.
    void theSheetIsDraggedByItsHandle_data()
    {
        QTest::addColumn<int>("drag");        // pixels down (negative: up)
        QTest::addColumn<double>("fraction");  // of the window's height; 0: closed
        QTest::newRow("up, held at the most") << -400 << 0.95;
        QTest::newRow("up a little") << -77 << 0.8;
        QTest::newRow("down a little") << 77 << 0.6;
        QTest::newRow("below the least, held there") << 200 << 0.5;
        QTest::newRow("far below the least: closed") << 400 << 0.0;
        QTest::newRow("a drag beside the handle does nothing") << 0 << 0.7;
    }
    void theSheetIsDraggedByItsHandle()
    {
        QFETCH(int, drag);
        QFETCH(double, fraction);
        auto* sheet = new BottomSheet(m_window.get(), 640);
        sheet->body()->addWidget(new QLabel(QStringLiteral("Warenkorb")));
        sheet->setDragRange(0.5, 0.7, 0.95);
        auto outcome = startTask(sheet->exec());
        m_harness->settle(300);
        QWidget* panel = sheet->sheet();
        QCOMPARE(panel->height(), int(768 * 0.7));
        QCOMPARE(panel->geometry().bottom(), 767);

        // pressed on the handle's strip (or, with no drag, lower down: not the handle)
        const QPointF local(panel->width() / 2.0, drag == 0 ? 60 : 10);
        const QPointF from = panel->mapToGlobal(local);
        const QPointF to = from + QPointF(0, drag == 0 ? 150 : drag);
        QMouseEvent press(QEvent::MouseButtonPress, local, from, Qt::LeftButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(panel, &press);
        QMouseEvent move(QEvent::MouseMove, panel->mapFromGlobal(to), to, Qt::NoButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(panel, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, panel->mapFromGlobal(to), to, Qt::LeftButton, Qt::NoButton, {});
        QCoreApplication::sendEvent(panel, &release);
        processEvents(20);
        if (fraction == 0) {
            QTRY_VERIFY(outcome->done);
            QCOMPARE(*outcome->value, int(Overlay::Rejected));
            return;
        }
        QVERIFY(sheet->isOpen());
        QCOMPARE(panel->height(), int(768 * fraction));
        QCOMPARE(panel->geometry().bottom(), 767);
        sheet->done(Overlay::Rejected);
        QTRY_VERIFY(outcome->done);
    }

    // A dialog or sheet belongs to the screen that opened it: it closes
    // (Rejected, at once out of sight) when that screen's page goes or is
    // covered by a page pushed over it, or when its opener is deleted. It
    // stays when only a part of the page hides (a drawer that closes after
    // opening it), when it was opened on the window itself, and when it asked
    // to stay. Opened for a page that is covered already, it never shows.
    void anOverlayClosesWithTheScreenThatOpenedIt_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("closes");
        for (const char* kind : {"dialog", "sheet"}) {
            QTest::addRow("%s, its page popped", kind) << kind << "pop" << true;
            QTest::addRow("%s, a page pushed over its page", kind) << kind << "push" << true;
        }
        QTest::newRow("dialog, its opener deleted (no router)") << "dialog" << "delete" << true;
        QTest::newRow("dialog, its opener hides on the page") << "dialog" << "hide part" << false;
        QTest::newRow("dialog on the window, a page pushed") << "dialog" << "window" << false;
        QTest::newRow("dialog that stays with its work, its page popped") << "dialog" << "stays" << false;
        QTest::newRow("dialog opened for a covered page") << "dialog" << "covered" << true;
    }
    void anOverlayClosesWithTheScreenThatOpenedIt()
    {
        QFETCH(QString, kind);
        QFETCH(QString, how);
        QFETCH(bool, closes);
        auto router = std::make_unique<AppRouter>(GuardInput{});
        RouterView* view = router->view();
        view->setParent(m_window.get());
        view->setGeometry(m_window->rect());
        view->show();
        router->pushPage(new QWidget);
        auto* page = new QWidget;
        auto* button = new QPushButton(QStringLiteral("Öffnen"), page);
        router->pushPage(page);
        auto* loose = new QWidget(m_window.get());   // a widget outside the router's pages
        m_harness->settle(50);

        QWidget* opener = how == QLatin1String("delete") ? loose : how == QLatin1String("window") ? m_window.get() : button;
        Overlay* overlay = kind == QLatin1String("dialog") ? static_cast<Overlay*>(new OverlayDialog(opener))
                                                           : static_cast<Overlay*>(new BottomSheet(opener));
        if (how == QLatin1String("stays"))
            overlay->setClosesWithScreen(false);
        const QPointer<Overlay> alive(overlay);
        if (how == QLatin1String("covered"))
            router->pushPage(new QWidget);
        auto outcome = startTask(overlay->exec());
        m_harness->settle(50);
        if (how == QLatin1String("covered")) {
            QVERIFY(!alive || !alive->isVisible());
        } else {
            QVERIFY(overlay->isVisible());
            if (how == QLatin1String("pop") || how == QLatin1String("stays"))
                router->pop();
            else if (how == QLatin1String("push") || how == QLatin1String("window"))
                router->pushPage(new QWidget);
            else if (how == QLatin1String("delete"))
                delete loose;
            else
                button->hide();
            QCOMPARE(overlay->isVisible(), !closes);   // out of sight at once
        }
        m_harness->settle(50);
        if (!closes) {
            QVERIFY(alive && alive->isOpen() && !outcome->done);
            alive->done(7);
            QTRY_VERIFY(outcome->done);
            QCOMPARE(*outcome->value, 7);
            return;
        }
        QTRY_VERIFY(outcome->done);
        QCOMPARE(*outcome->value, int(Overlay::Rejected));
        QTRY_VERIFY(!alive);
    }

    // The drawer stays to be opened again; each opening can be awaited anew.
    void theDrawerOpensAgainAfterItClosed()
    {
        QWidget page(m_window.get());
        page.setGeometry(m_window->rect());
        page.show();
        auto* drawer = new SideDrawer(&page, [](QWidget* panel) { return new QLabel(QStringLiteral("Menü"), panel); });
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

    // A dialog's card casts a shadow below it, and the shadow goes along when
    // the card changes size and place: none is left where the card was.
    void theCardsShadowFollowsTheCard()
    {
        auto* dialog = new OverlayDialog(m_window.get());
        auto* content = new QWidget;
        content->setFixedHeight(400);
        dialog->body()->addWidget(content);
        dialog->open();
        m_harness->settle(250);
        // What the window shows (its backing store), not a fresh rendering of it.
        const auto shade = [&](QPoint at) {
            return qGray(m_window->screen()->grabWindow(m_window->winId()).toImage().pixel(at));
        };
        const QPoint scrim(5, 5);  // far from the card: the scrim alone
        const QRect before = dialog->card()->geometry();
        const QPoint belowBefore(before.center().x(), before.bottom() + 10);
        QVERIFY2(shade(belowBefore) < shade(scrim) - 10, "a shadow below the card");

        content->setFixedHeight(10);  // the card shrinks about its middle, to less than its shadow's corners
        m_harness->settle(250);
        const QRect after = dialog->card()->geometry();
        QVERIFY(after.bottom() < before.bottom() - 100);
        QCOMPARE(shade(belowBefore), shade(scrim));  // nothing left behind
        QVERIFY2(shade({after.center().x(), after.bottom() + 10}) < shade(scrim) - 10, "the shadow below the card's new place");
        dialog->done(Overlay::Rejected);
    }

    // A change inside a dialog places its card anew; a card that fits as it
    // is stays put (each resize would repaint all of it), also when the window
    // is too low for it or its text wraps.
    void aCardThatFitsStaysPut_data()
    {
        QTest::addColumn<int>("contentHeight");
        QTest::addColumn<bool>("wrapped");
        QTest::newRow("fits the window") << 300 << false;
        QTest::newRow("taller than the window") << 900 << false;
        QTest::newRow("wrapped text") << 100 << true;
    }
    void aCardThatFitsStaysPut()
    {
        QFETCH(int, contentHeight);
        QFETCH(bool, wrapped);
        auto* dialog = new OverlayDialog(m_window.get());
        auto* content = new QWidget;
        content->setMinimumHeight(contentHeight);
        dialog->body()->addWidget(content);
        auto* display = new QLabel(QStringLiteral("1"));
        display->setWordWrap(wrapped);
        if (wrapped)
            display->setText(QString(40, QLatin1Char('x')).replace(QLatin1Char('x'), QStringLiteral("Wort ")));
        dialog->body()->addWidget(display);
        dialog->open();
        m_harness->settle(50);
        QWidget* card = dialog->card();
        QVERIFY(card->height() <= m_window->height() - 32);
        const QRect placed = card->geometry();

        EventCounter moves({QEvent::Move, QEvent::Resize});
        card->installEventFilter(&moves);
        for (int i = 0; i < 3; ++i) {
            display->setText(display->text() + QLatin1Char('2'));  // as a keypad's display does
            m_harness->settle(20);
        }
        QCOMPARE(card->geometry(), placed);
        QCOMPARE(moves.count(), 0);
        dialog->done(Overlay::Rejected);
    }

private:
    std::unique_ptr<TestPlatform> m_platform;
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<ScreenHarness> m_harness;
};

VPOS_TEST_MAIN(OverlaysTest)
#include "test_overlays.moc"
