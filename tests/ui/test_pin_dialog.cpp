/*
 * Drives the staff and admin PIN dialogs with mouse and key events and checks the dots, the error
 * text, the haptics and the awaited answer. A test starts show() as a detached coroutine through
 * spawn and run, picks the dialog up as the topmost overlay of the host, and reads the answer from
 * a shared Outcome. The wait after a wrong PIN runs on the test platform's clock, which the tests
 * advance by hand. Answers that come through the event loop are polled with the QTRY macros.
 */
#include "shared/theme/app_theme.h"
#include "shared/widgets/pin_dialog.h"
#include "core/utils/async.h"

#include "screen_harness.h"
#include "test_platform.h"

#include <QLabel>
#include <QtTest>
#include "test_main.h"

using namespace vpos;
using namespace vpos::test;

namespace {
using platform::HapticKind;

// Runs a dialog's show() and keeps what it returns.
struct Outcome {
    // Tells a dialog that is still open from one that ended with false, which result alone cannot
    // show.
    bool finished = false;
    bool result = false;
};

// The outcome is shared and taken by value, so the coroutine can still write to it after a failed
// check has made the test return early.
QCoro::Task<> run(QCoro::Task<bool> task, std::shared_ptr<Outcome> outcome)
{
    outcome->result = co_await std::move(task);
    // Set last, so result is valid as soon as a test sees finished.
    outcome->finished = true;
}

// Clicks one key per character, found by object name: "4712" clicks pinKey4, pinKey7, pinKey1 and
// pinKey2 in turn.
void tap(QWidget* dialog, const QString& keys)
{
    for (QChar c : keys) {
        auto* key = dialog->findChild<QAbstractButton*>(QStringLiteral("pinKey") + c);
        // A failure here returns from this helper only; the calling test runs on with the failure
        // recorded.
        QVERIFY2(key, qPrintable(QStringLiteral("no key ") + c));
        QTest::mouseClick(key, Qt::LeftButton);
    }
}

int filled(PinDialog* d) { return d->enteredDigits(); }
}  // namespace

class PinDialogTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        m_platform = std::make_unique<TestPlatform>();
        m_host = std::make_unique<QWidget>();
        m_harness = std::make_unique<ScreenHarness>(m_host.get(), QSize(1024, 768));
    }
    void cleanup()
    {
        // The reverse of init: the harness holds the raw host pointer and goes first, the platform
        // stays until the widgets are gone. After windowClosedWhileWaiting the first two are
        // already null and reset() does nothing.
        m_harness.reset();
        m_host.reset();
        m_platform.reset();
        // The theme belongs to the whole application, so a dark run would otherwise carry over
        // into the next test.
        AppTheme::apply(*qApp, false);
    }

    void wrongThenRightPinOpens()
    {
        auto outcome = std::make_shared<Outcome>();
        spawn(run(StaffPinDialog::show(m_host.get(), QStringLiteral("4711"), QStringLiteral("Anna Berger")), outcome));
        // Looked up without polling: show() has to put the dialog up before its first suspension.
        auto* dialog = qobject_cast<PinDialog*>(OverlayDialog::topmost(m_host.get()));
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("pinTitle"))->text(), QStringLiteral("Anna Berger"));
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("pinPrompt"))->text(), QStringLiteral("Bitte PIN eingeben"));

        tap(dialog, QStringLiteral("4712"));
        QVERIFY(!outcome->finished);  // a miss never closes the dialog
        QCOMPARE(dialog->error(), std::optional<QString>(QStringLiteral("Falsche PIN")));
        QCOMPARE(filled(dialog), 4);  // all dots stay filled with the red text
        QVERIFY(dialog->findChild<QLabel*>(QStringLiteral("pinError"))->isVisible());
        // Only the latest call counts here, whatever the key taps before it have added.
        QCOMPARE(m_platform->haptics().calls.back(), HapticKind::Heavy);
        m_harness->save(QStringLiteral("staff_pin_dialog_wrong"));

        tap(dialog, QStringLiteral("5"));  // a fifth digit is ignored, also during the wait
        QCOMPARE(filled(dialog), 4);
        // 499 ms leave the four dots in place and one more makes 500, which empties the pad and
        // clears the error. The two steps pin the edge exactly.
        m_platform->clock().advance(std::chrono::milliseconds(499));
        QCOMPARE(filled(dialog), 4);
        m_platform->clock().advance(std::chrono::milliseconds(1));
        QCOMPARE(filled(dialog), 0);
        QVERIFY(!dialog->error());

        tap(dialog, QStringLiteral("4711"));
        QTRY_VERIFY(outcome->finished);
        QVERIFY(outcome->result);
        // Polled, because the caller can resume before the overlay has left the host.
        QTRY_VERIFY(!OverlayDialog::topmost(m_host.get()));
    }

    // During the wait backspace takes back a digit and the error, but not the pending reset: four
    // digits become three at once, then none after 500 ms.
    void backspaceDuringTheWaitAndOnAnEmptyPad()
    {
        auto outcome = std::make_shared<Outcome>();
        spawn(run(AdminPinDialog::show(m_host.get(), QStringLiteral("0042")), outcome));
        auto* dialog = qobject_cast<PinDialog*>(OverlayDialog::topmost(m_host.get()));
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("pinTitle"))->text(), QStringLiteral("Admin-Zugang"));

        QTest::mouseClick(dialog->findChild<QAbstractButton*>(QStringLiteral("pinBackspace")), Qt::LeftButton);
        QVERIFY(m_platform->haptics().calls.empty());  // nothing to remove, no tap

        tap(dialog, QStringLiteral("4200"));  // leading zeros count: "42" twice is not "0042"
        QVERIFY(dialog->error());
        // Earlier taps may have left calls behind, so the backspace is measured as a difference of
        // one.
        const size_t hapticsBefore = m_platform->haptics().calls.size();
        QTest::mouseClick(dialog->findChild<QAbstractButton*>(QStringLiteral("pinBackspace")), Qt::LeftButton);
        QCOMPARE(filled(dialog), 3);
        QVERIFY(!dialog->error());  // cleared at once
        QCOMPARE(m_platform->haptics().calls.size(), hapticsBefore + 1);
        QCOMPARE(m_platform->haptics().calls.back(), HapticKind::Light);
        m_platform->clock().advance(std::chrono::milliseconds(500));
        QCOMPARE(filled(dialog), 0);  // the pad is emptied when the wait is over

        tap(dialog, QStringLiteral("0042"));
        QTRY_VERIFY(outcome->finished);
        QVERIFY(outcome->result);
    }

    // The keys go to the dialog itself, not to its buttons. 1 and 9 are typed, backspace leaves 1,
    // A and Escape change nothing, and 3, 5, 7 complete 1357.
    void keyboardDigitsAndBackspace()
    {
        auto outcome = std::make_shared<Outcome>();
        spawn(run(StaffPinDialog::show(m_host.get(), QStringLiteral("1357"), QStringLiteral("Max Muster")), outcome));
        auto* dialog = qobject_cast<PinDialog*>(OverlayDialog::topmost(m_host.get()));
        QVERIFY(dialog);
        QTest::keyClick(dialog, Qt::Key_1);
        QTest::keyClick(dialog, Qt::Key_9);
        QCOMPARE(filled(dialog), 2);
        QTest::keyClick(dialog, Qt::Key_Backspace);
        QCOMPARE(filled(dialog), 1);
        QTest::keyClick(dialog, Qt::Key_A);
        QTest::keyClick(dialog, Qt::Key_Escape);  // no way out but "Abbrechen"
        QVERIFY(!outcome->finished);
        QCOMPARE(filled(dialog), 1);
        // Digits from the number pad carry this modifier and must count like those of the top row.
        QTest::keyClick(dialog, Qt::Key_3, Qt::KeypadModifier);
        QTest::keyClick(dialog, Qt::Key_5);
        QTest::keyClick(dialog, Qt::Key_7);
        QTRY_VERIFY(outcome->finished);
        QVERIFY(outcome->result);
    }

    // A tap beside the card neither closes the dialog nor ends the call; the cancel button then
    // ends it with false.
    void cancelAndTapsBesideGiveFalse()
    {
        auto outcome = std::make_shared<Outcome>();
        spawn(run(StaffPinDialog::show(m_host.get(), QStringLiteral("1234"), QStringLiteral("Max Muster")), outcome));
        auto* dialog = OverlayDialog::topmost(m_host.get());
        QVERIFY(dialog);
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5));  // beside the card
        QVERIFY(!outcome->finished);
        QVERIFY(OverlayDialog::topmost(m_host.get()));
        QTest::mouseClick(dialog->findChild<QAbstractButton*>(QStringLiteral("pinCancel")), Qt::LeftButton);
        QTRY_VERIFY(outcome->finished);
        QVERIFY(!outcome->result);
    }

    // A PIN that is not four characters can never be entered.
    void pinsOfAnotherLengthNeverMatch_data()
    {
        QTest::addColumn<QString>("expected");
        // 123 is the beginning of the typed 1234, and 1234 the beginning of 12345, so a comparison
        // of prefixes in either direction would show up here.
        QTest::newRow("three digits") << "123";
        QTest::newRow("five digits") << "12345";
        QTest::newRow("empty") << "";
    }
    void pinsOfAnotherLengthNeverMatch()
    {
        QFETCH(QString, expected);
        auto outcome = std::make_shared<Outcome>();
        spawn(run(AdminPinDialog::show(m_host.get(), expected), outcome));
        auto* dialog = qobject_cast<PinDialog*>(OverlayDialog::topmost(m_host.get()));
        tap(dialog, QStringLiteral("1234"));
        QVERIFY(!outcome->finished);
        QVERIFY(dialog->error());
        // The miss leaves the dialog open, so cancelling is what lets the waiting coroutine end
        // before cleanup.
        QTest::mouseClick(dialog->findChild<QAbstractButton*>(QStringLiteral("pinCancel")), Qt::LeftButton);
        QTRY_VERIFY(outcome->finished);
        QVERIFY(!outcome->result);
    }

    // The waiting caller hears of the end when the window goes away, and the
    // pending reset does not touch the deleted dialog.
    void windowClosedWhileWaiting()
    {
        auto outcome = std::make_shared<Outcome>();
        spawn(run(StaffPinDialog::show(m_host.get(), QStringLiteral("1111"), QStringLiteral("Max")), outcome));
        tap(OverlayDialog::topmost(m_host.get()), QStringLiteral("2222"));
        // Same order as in cleanup, but with the miss still waiting for its reset. The platform
        // stays, as its clock is needed below.
        m_harness.reset();
        m_host.reset();
        QTRY_VERIFY(outcome->finished);
        QVERIFY(!outcome->result);
        // 600 ms is past the 500 ms at which the reset was due, so a callback still bound to the
        // dialog would run now.
        m_platform->clock().advance(std::chrono::milliseconds(600));
    }

    void looksRightInBothThemes_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void looksRightInBothThemes()
    {
        QFETCH(bool, dark);
        AppTheme::apply(*qApp, dark);
        // The host was created in init under the light theme, so it needs the new palette as well
        // as the application and the platform setting.
        m_platform->appearance().dark = dark;
        m_host->setPalette(qApp->palette());
        auto staff = std::make_shared<Outcome>();
        spawn(run(StaffPinDialog::show(m_host.get(), QStringLiteral("1234"), QStringLiteral("Anna Berger")), staff));
        auto* dialog = qobject_cast<PinDialog*>(OverlayDialog::topmost(m_host.get()));
        // Two of four digits show filled and empty dots in one picture and do not yet set off the
        // check.
        tap(dialog, QStringLiteral("12"));
        const auto* card = dialog->card();
        QVERIFY(card->width() <= 400);
        // Covers cancel and backspace too, since it walks all buttons of the dialog, not just the
        // digits.
        for (auto* key : dialog->findChildren<QAbstractButton*>())
            QVERIFY2(key->height() >= 48, qPrintable(key->objectName()));
        m_harness->save(dark ? QStringLiteral("staff_pin_dialog_dark") : QStringLiteral("staff_pin_dialog_light"));
        QTest::mouseClick(dialog->findChild<QAbstractButton*>(QStringLiteral("pinCancel")), Qt::LeftButton);
        QTRY_VERIFY(staff->finished);

        auto admin = std::make_shared<Outcome>();
        spawn(run(AdminPinDialog::show(m_host.get(), QStringLiteral("1234")), admin));
        m_harness->save(dark ? QStringLiteral("admin_pin_dialog_dark") : QStringLiteral("admin_pin_dialog_light"));
        QTest::mouseClick(OverlayDialog::topmost(m_host.get())->findChild<QAbstractButton*>(QStringLiteral("pinCancel")),
                          Qt::LeftButton);
        QTRY_VERIFY(admin->finished);
    }

private:
    // Declared in order of creation, so that plain destruction also runs harness, host, platform.
    std::unique_ptr<TestPlatform> m_platform;
    std::unique_ptr<QWidget> m_host;
    std::unique_ptr<ScreenHarness> m_harness;
};

VPOS_TEST_MAIN(PinDialogTest)
#include "test_pin_dialog.moc"
