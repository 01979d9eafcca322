/*
 * Checks the colours of the light and the dark theme, the names and style sheet built on them, and
 * how widgets on screen take up a switch. The first two tests only read theme values, while the
 * last applies themes to the running application and looks at palettes and at a painted pixel. The
 * applied theme is state that all tests share, so the light one is put back after each.
 */
#include "shared/theme/app_theme.h"
#include "shared/theme/theme.h"
#include "shared/widgets/snackbar_utils.h"

#include "screen_harness.h"
#include "test_main.h"
#include "test_platform.h"

#include <QApplication>
#include <QLabel>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

using namespace vpos;
using namespace vpos::test;

class ThemeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { m_platform = std::make_unique<TestPlatform>(); }
    void cleanup()
    {
        // The application object outlives the single test, and a dark theme left on it would reach
        // the next one.
        AppTheme::apply(*qApp, false);
        m_platform.reset();
    }

    // The scheme of both themes, as the till's theme asks for it.
    void theSchemeOfBothThemes()
    {
        const ThemeData light = AppTheme::lightTheme();
        const ThemeData dark = AppTheme::darkTheme();
        QCOMPARE(light.primary, QColor(Qt::black));
        QCOMPARE(dark.primary, QColor(Qt::white));
        // Qt ignores the alpha part of a colour given as a plain number, so these are all opaque.
        QCOMPARE(light.secondary, QColor(0x6B7280));
        QCOMPARE(dark.secondary, QColor(0x6B7280));
        QCOMPARE(light.error, QColor(0xEF4444));
        QCOMPARE(dark.onError, QColor(Qt::black));
        QCOMPARE(light.onError, QColor(Qt::white));
        QCOMPARE(dark.surface, QColor(0x212121));
        QCOMPARE(dark.background, QColor(0x121212));
        QCOMPARE(light.background, QColor(Qt::white));
        // In the dark theme the page takes the colour of the surface, not the darker background.
        QCOMPARE(dark.pageBackground, QColor(0x212121));
        QCOMPARE(light.divider, QColor(0xE0E0E0));
        QCOMPARE(dark.divider, QColor(0x616161));
        QCOMPARE(dark.cardColor, QColor(0x303030));
        // The snack bar is dark in both themes, only a shade lighter in the dark one.
        QCOMPARE(light.snackBar, QColor(0x212121));
        QCOMPARE(dark.snackBar, QColor(0x424242));
    }

    // Every role has its own name, and the style sheet of both themes has
    // every "@role" filled in.
    void everyRoleIsNamedAndTheStyleSheetIsComplete()
    {
        // A set drops duplicates, so two roles with one name would leave it smaller than the
        // number of roles. The loop relies on the roles running from 0 to Count without a gap.
        QSet<QString> names;
        for (int i = 0; i < int(ColorRole::Count); ++i)
            names.insert(QString::fromLatin1(theme::roleName(ColorRole(i))));
        QCOMPARE(names.size(), int(ColorRole::Count));
        for (bool dark : {false, true}) {
            const QString sheet = AppTheme::styleSheet(dark);
            // An empty sheet would have no leftover role either, so a known selector must be there
            // first.
            QVERIFY(sheet.contains(QStringLiteral("#drawerVersion")));
            const auto leftover = QRegularExpression(QStringLiteral("@[A-Za-z]+")).match(sheet);
            QVERIFY2(!leftover.hasMatch(), qPrintable(leftover.captured(0)));
        }
    }

    // Labels with a role (a label of a class of its own too) and a snack bar
    // follow a switch of the theme without being told.
    void widgetsFollowASwitchOfTheTheme()
    {
        class Caption : public QLabel {
        public:
            using QLabel::QLabel;
        };
        QWidget window;
        auto* label = new QLabel(QStringLiteral("Tisch 4"), &window);
        theme::setTextRole(label, ColorRole::TextMuted);
        auto* caption = new Caption(QStringLiteral("Storniert"), &window);
        theme::setTextRole(caption, ColorRole::Danger);
        ScreenHarness h(&window, QSize(600, 400));
        SnackBarHost::of(&window)->show(SnackBar{QStringLiteral("Gespeichert")});
        h.settle();
        // Reads the painted result, not the palette, and fetches the bar anew each time, so the
        // same host must still have a current bar after every switch.
        auto barColour = [&] {
            SnackBarWidget* bar = SnackBarHost::of(&window)->current();
            return bar->grab().toImage().pixelColor(bar->width() / 2, 3);
        };
        // Light, dark and light again: the last step tests the way back and leaves the light theme
        // on, which the check after the loop expects.
        for (bool dark : {false, true, false}) {
            AppTheme::apply(*qApp, dark);
            h.settle();
            QCOMPARE(label->palette().color(QPalette::WindowText), theme::color(ColorRole::TextMuted, dark));
            QCOMPARE(caption->palette().color(QPalette::WindowText), theme::color(ColorRole::Danger, dark));
            QCOMPARE(barColour(), theme::color(ColorRole::SnackBar, dark));
        }
        // A role given to a label on screen shows at once.
        theme::setTextRole(caption, ColorRole::Success);
        // Nothing is settled in between, so the palette must already be right when setTextRole
        // returns.
        QCOMPARE(caption->palette().color(QPalette::WindowText), theme::color(ColorRole::Success, false));
    }

private:
    std::unique_ptr<TestPlatform> m_platform;
};

VPOS_TEST_MAIN(ThemeTest)
#include "test_theme.moc"
