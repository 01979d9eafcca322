// The side-group picker on its own: its card takes the height its list needs
// up to its limit (700 pixels, less in a small window), a tick leaves the card
// where it is, and a side's options come and go with the side and its chevron.
#include "features/order/widgets/order_dialogs.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/overlay_dialog.h"

#include "event_counter.h"
#include "screen_harness.h"
#include "test_main.h"
#include "test_platform.h"

#include <QCheckBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

#include <memory>

using namespace vpos;
using namespace vpos::test;

namespace {

// A product with `groups` groups of `sides` sides each; the second side of
// every group has two sub-options.
struct Menu {
    Product product;
    std::vector<Side> sides;
};

Menu menuOf(int groups, int sides)
{
    Menu menu;
    menu.product.id = QStringLiteral("/product/schnitzel");
    menu.product.name = QStringLiteral("Schnitzel");
    menu.product.price = 14.5;
    menu.product.hasSides = true;
    std::vector<SideGroup> all;
    for (int g = 0; g < groups; ++g) {
        SideGroup group;
        group.id = QStringLiteral("g%1").arg(g);
        group.name = QStringLiteral("Gruppe %1").arg(g);
        group.required = g == 0;
        group.minSelect = g == 0 ? 1 : 0;
        group.maxSelect = 2;
        for (int i = 0; i < sides; ++i) {
            Side side;
            side.id = QStringLiteral("s%1-%2").arg(g).arg(i);
            side.name = QStringLiteral("Beilage %1").arg(i);
            side.price = i % 2 ? 1.5 : 0;
            if (i == 1)
                side.subOptions = std::vector<SideSubOption>{{QStringLiteral("o1"), QStringLiteral("scharf"), std::nullopt},
                                                             {QStringLiteral("o2"), QStringLiteral("mild"), std::nullopt}};
            group.sides << side.id;
            menu.sides.push_back(side);
        }
        all.push_back(group);
    }
    menu.product.sideGroups = all;
    return menu;
}

}  // namespace

class SidePickersTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        m_platform = std::make_unique<TestPlatform>();
        AppTheme::apply(*qApp, false);
        m_window = std::make_unique<QWidget>();
    }
    void cleanup()
    {
        m_harness.reset();
        m_window.reset();
        m_platform.reset();
    }

    void theCardFitsItsListAndStaysPutOnTicks_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<int>("groups");
        QTest::addColumn<int>("height");  // of the card; 0: as high as its content
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("a long list, large window") << QSize(1280, 800) << 3 << 700 << true;
        QTest::newRow("a long list, small window") << QSize(800, 600) << 3 << 568 << true;
        QTest::newRow("a short list") << QSize(1280, 800) << 1 << 0 << false;
    }
    void theCardFitsItsListAndStaysPutOnTicks()
    {
        QFETCH(QSize, window);
        QFETCH(int, groups);
        QFETCH(int, height);
        QFETCH(bool, scrolls);
        m_harness = std::make_unique<ScreenHarness>(m_window.get(), window);
        const Menu menu = menuOf(groups, groups == 1 ? 3 : 8);
        auto* picker = new SideGroupSelectionDialog(m_window.get(), menu.product, menu.sides);
        picker->open();
        m_harness->settle(50);
        QWidget* card = picker->card();
        auto* scroll = picker->findChild<QScrollArea*>(QStringLiteral("pickerScroll"));
        QCOMPARE(scroll->verticalScrollBar()->maximum() > 0, scrolls);
        QCOMPARE(card->height(), height ? height : card->sizeHint().height());
        const QRect placed = card->geometry();

        EventCounter moves({QEvent::Move, QEvent::Resize});
        card->installEventFilter(&moves);
        for (const QString& side : {QStringLiteral("side-g0|s0-0"), QStringLiteral("side-g0|s0-2"), QStringLiteral("side-g0|s0-0")}) {
            picker->findChild<QCheckBox*>(side)->click();
            m_harness->settle(20);
            QCOMPARE(card->geometry(), placed);
        }
        QCOMPARE(moves.count(), 0);
        // Placing it again, as a new size of the window would, changes nothing.
        QCoreApplication::postEvent(card, new QEvent(QEvent::LayoutRequest));
        m_harness->settle(20);
        QCOMPARE(card->geometry(), placed);
        picker->done(0);
    }

    // A side's options show when it is ticked, fold away and open again
    // with its chevron, and keep their ticks meanwhile.
    void optionsOpenWithTheirSide()
    {
        m_harness = std::make_unique<ScreenHarness>(m_window.get(), QSize(1280, 800));
        const Menu menu = menuOf(1, 3);
        auto* picker = new SideGroupSelectionDialog(m_window.get(), menu.product, menu.sides);
        picker->open();
        m_harness->settle(50);
        const auto option = [&] { return picker->findChild<QCheckBox*>(QStringLiteral("subOption-s0-1|o2")); };
        QVERIFY(!option() || !option()->isVisible());

        picker->findChild<QCheckBox*>(QStringLiteral("side-g0|s0-1"))->click();
        m_harness->settle(20);
        QVERIFY(option() && option()->isVisible());
        option()->click();
        m_harness->settle(20);
        auto* chevron = picker->findChild<QAbstractButton*>(QStringLiteral("sideOptions-g0|s0-1"));
        QVERIFY(chevron->isVisible());
        chevron->click();
        m_harness->settle(20);
        QVERIFY(!option()->isVisible());
        chevron->click();
        m_harness->settle(20);
        QVERIFY(option()->isVisible());
        QVERIFY(option()->isChecked());
        QCOMPARE(picker->selection().chosenSubOptions(QStringLiteral("g0"), QStringLiteral("s0-1")), QStringList{QStringLiteral("o2")});
        picker->done(0);
    }

private:
    std::unique_ptr<TestPlatform> m_platform;
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<ScreenHarness> m_harness;
};

VPOS_TEST_MAIN(SidePickersTest)
#include "test_side_pickers.moc"
