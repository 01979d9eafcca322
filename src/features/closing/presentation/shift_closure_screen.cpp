/*
 * Creates interim closures for chosen staff members of a branch and prints them, now or later from
 * the history. The button leads through the staff dialog and a PIN check to createShiftClosure,
 * which hands a coroutine to AppRuns; a tap on a history card starts a print run the same way. The
 * runs hold a ScreenLink and a QPointer to the providers instead of the screen itself, so they do
 * not depend on it staying open. A successful creation invalidates the history provider, and the
 * watch set up in the constructor then redraws the cards.
 */
#include "features/closing/presentation/shift_closure_screen.h"

#include "core/auth/auth_provider.h"
#include "core/error/error_handler.h"
#include "core/error/exceptions.h"
#include "core/platform/platform.h"
#include "core/providers/app_runs_provider.h"
#include "core/providers/staff_provider.h"
#include "core/routing/routes.h"
#include "core/utils/log.h"
#include "features/closing/data/closing_providers.h"
#include "features/closing/presentation/closing_widgets.h"
#include "features/closing/presentation/staff_choice_dialog.h"
#include "features/closing/services/closing_printer.h"
#include "features/closing/services/closing_service.h"
#include "shared/routing/app_router.h"
#include "shared/screen/async_view.h"
#include "shared/screen/screen_link.h"
#include "shared/theme/material_icons.h"
#include "shared/widgets/app_bar.h"
#include "shared/widgets/material_button.h"
#include "shared/widgets/pin_dialog.h"
#include "shared/widgets/snackbar_utils.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

namespace vpos {

using namespace closing_ui;

namespace {

constexpr LogCategory lcShift("ShiftClosureScreen");
constexpr auto kNoticeTime = std::chrono::milliseconds(4000);

// A closure's figures as its printout. A load that failed before is tried
// again: a closure does not stay unprintable until the till restarts.
QCoro::Task<ClosingReportData> loadShiftClosurePrint(QPointer<state::ProviderContainer> container, QString closureId)
{
    // The throw happens inside the coroutine, so it reaches whoever awaits the task and not the
    // code that called this function.
    if (!container)
        throw state::ProviderError(QStringLiteral("the application's providers are gone"));
    // A provider keeps its failed state, and awaiting it as it is would only bring back the old
    // error. Only a failure is dropped; a closure already loaded is printed from the value at
    // hand.
    if (container->read(shiftClosureDetailProvider(closureId)).hasError())
        container->invalidate(shiftClosureDetailProvider(closureId));
    co_return closing::shiftClosurePrint(co_await container->future(shiftClosureDetailProvider(closureId)), std::nullopt);
}

QCoro::Task<> printShiftClosureRun(QPointer<state::ProviderContainer> container, QString branchId, QString closureId,
                                   ScreenLink<ShiftClosureScreen> screen)
{
    // Named first: GCC 12 destroys a temporary passed straight into a coroutine twice.
    QCoro::Task<ClosingReportData> load = loadShiftClosurePrint(container, closureId);
    // Named for the same reason as the task above; it is then moved into the call.
    std::function<void(const Notice&)> tell = [screen](const Notice& notice) { screen.notify(notice); };
    co_await loadAndPrintClosing(std::move(load), QStringLiteral("Druck fehlgeschlagen: "), container, branchId, std::move(tell),
                                 lcShift);
}

// All parameters are taken by value because the coroutine outlives the call that starts it. There
// are three endings: a failure is reported and nothing else happens; a creation without an id
// cannot be printed at once; otherwise success is reported and the print follows if it was asked
// for.
QCoro::Task<> createShiftClosureRun(std::shared_ptr<ClosingService> service, QPointer<state::ProviderContainer> container,
                                    QString branchId, json::Object body, bool print, ScreenLink<ShiftClosureScreen> screen)
{
    std::optional<QString> closureId;
    try {
        closureId = co_await service->createShiftClosure(std::move(body));
    } catch (const std::exception&) {
        const std::exception_ptr error = std::current_exception();
        lcShift(QStringLiteral("❌ Error creating shift closure: ") + errorText(error));
        screen.notify({closing::formatTurnoverCreateError(error), NoticeKind::error, kNoticeTime});
        co_return;
    }
    lcShift(QStringLiteral("✅ Shift closure created: ") + closureId.value_or(QStringLiteral("(ohne Kennung)")));
    // Checked only now, since the providers may have gone while the service was working. This
    // comes before the branches below, so the new closure shows up in the history even when it
    // came back without an id.
    if (container)
        container->invalidateFamily(shiftClosureHistoryProvider);
    // The closure exists but there is no id to print it by, so the notice sends the cashier to the
    // history and stays longer than the others. Without a print request a missing id does not
    // matter and the plain success notice is shown.
    if (print && !closureId) {
        screen.notify({QStringLiteral("Zwischenabschluss erstellt. Der Bon kann unter „Bisherige Abschlüsse“ gedruckt werden."),
                       NoticeKind::warning, std::chrono::milliseconds(6000)});
        co_return;
    }
    screen.notify({QStringLiteral("Zwischenabschluss erstellt"), NoticeKind::success, kNoticeTime});
    // The print is awaited here and so belongs to the creation's run. Success has been reported by
    // then: a failed print gets its own notice and does not make the creation look failed.
    if (print)
        co_await printShiftClosureRun(container, branchId, *closureId, screen);
}
}  // namespace

// --- ShiftClosureCard ---------------------------------------------------------------------

ShiftClosureCard::ShiftClosureCard(QWidget* parent) : TapCard(parent) {}

// The content is only painted, never measured for the card's size, so a repaint is enough. Equal
// content is skipped because each history update passes through here for every card.
void ShiftClosureCard::setContent(closing::ShiftClosureCardText content)
{
    if (content == m_content)
        return;
    m_content = std::move(content);
    update();
}

// Laid out from both ends: badge on the left, print icon and amount on the right, and the date and
// detail get what remains. The amount and time are drawn in full; only the left texts are
// shortened.
void ShiftClosureCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    p.fillPath(path, theme::color(ColorRole::Card));
    p.setPen(QPen(theme::color(ColorRole::Outline), 1));
    p.drawPath(path);

    constexpr int pad = 16;
    const int badge = 44;
    paintBadge(p, QRect(pad, (height() - badge) / 2, badge, badge), accentColor(Accent::blue), QStringLiteral("summarize"),
               QString(), font());
    // The print icon at the right end: a tap on the card prints it.
    const QRect trailing(width() - pad - 28, 0, 28, height());
    p.setFont(icons::font(24));
    p.setPen(theme::color(ColorRole::Icon));
    p.drawText(trailing, Qt::AlignCenter, icons::glyph("print"));

    const QFont amountFont = pixelFont(font(), 17, QFont::Bold);
    const QFont smallFont = pixelFont(font(), 13);
    // Amount and time share one column as wide as the longer of the two, so both end at the same
    // right edge.
    const int amountWidth = qMax(QFontMetrics(amountFont).horizontalAdvance(m_content.amount),
                                 QFontMetrics(smallFont).horizontalAdvance(m_content.time));
    const int amountRight = trailing.left() - 12;
    p.setFont(amountFont);
    p.setPen(accentColor(Accent::green));
    p.drawText(QRect(amountRight - amountWidth, height() / 2 - 22, amountWidth, 22), Qt::AlignRight | Qt::AlignBottom,
               m_content.amount);
    p.setFont(smallFont);
    p.setPen(theme::color(ColorRole::TextMuted));
    p.drawText(QRect(amountRight - amountWidth, height() / 2 + 2, amountWidth, 18), Qt::AlignRight | Qt::AlignTop,
               m_content.time);

    const int left = pad + badge + 14;
    // For a card 400 wide the icon starts at 356 and the amounts end at 344. With an amount column
    // of 80 and the text starting at 74, 344 - 80 - 16 - 74 = 174 pixels remain. On a very narrow
    // card the result would be negative, hence the floor of 0.
    const int textWidth = qMax(0, amountRight - amountWidth - 16 - left);
    const QFont dateFont = pixelFont(font(), 16, QFont::Bold);
    p.setFont(dateFont);
    p.setPen(theme::color(ColorRole::Text));
    p.drawText(QRect(left, height() / 2 - 22, textWidth, 22), Qt::AlignLeft | Qt::AlignBottom,
               QFontMetrics(dateFont).elidedText(m_content.date, Qt::ElideRight, textWidth));
    p.setFont(smallFont);
    p.setPen(theme::color(ColorRole::TextMuted));
    p.drawText(QRect(left, height() / 2 + 2, textWidth, 18), Qt::AlignLeft | Qt::AlignTop,
               QFontMetrics(smallFont).elidedText(m_content.detail, Qt::ElideRight, textWidth));
}

// --- ShiftClosureScreen -------------------------------------------------------------------

ShiftClosureScreen::ShiftClosureScreen(const QString& branchId, QWidget* parent) : QWidget(parent), m_branchId(branchId)
{
    setObjectName(QStringLiteral("ShiftClosureScreen"));
    // Has to come first: isCreating() and the connection to runningChanged below both use m_runs.
    m_runs = state::container().read(appRunsProvider);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_appBar = new AppBar(QStringLiteral("Zwischenabschluss"));
    connect(m_appBar->backButton(), &QToolButton::clicked, this, [this] { goBack(); });
    QToolButton* refresh = m_appBar->addAction("refresh", QStringLiteral("Aktualisieren"), "shiftClosureRefresh");
    connect(refresh, &QToolButton::clicked, this, [] { state::container().invalidateFamily(shiftClosureHistoryProvider); });
    outer->addWidget(m_appBar);

    // buildHeader and buildHistory set m_createButton and m_historyView, so this must stay before
    // the watch and the first renderCreateButton.
    outer->addWidget(closingPage(buildHeader(), buildHistory(), "shiftClosureHistoryHeading"), 1);

    // AppRuns reports the runs of the whole application, including this screen's prints; only the
    // creation of this branch changes the button.
    connect(m_runs.get(), &AppRuns::runningChanged, this, [this](const QString& key, bool) {
        if (key == runKey())
            renderCreateButton();
    });
    m_historyView->watch(shiftClosureHistoryProvider(m_branchId),
                         [this](const std::vector<ShiftClosureHistoryEntry>& entries) { renderHistory(entries); });
    // A creation started by an earlier screen of this branch may still be running, and no signal
    // would announce it now. The button therefore takes its first state from AppRuns directly.
    renderCreateButton();
}

// The key names the branch and not the screen, so every screen of the same branch sees the same
// creation as running.
QString ShiftClosureScreen::runKey() const { return QStringLiteral("shift-closure:") + idKey(m_branchId); }

bool ShiftClosureScreen::isCreating() const { return m_runs->isRunning(runKey()); }

QWidget* ShiftClosureScreen::buildHeader()
{
    auto* card = new CardPanel;
    card->setObjectName(QStringLiteral("shiftClosureHeader"));
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(20, 18, 20, 20);
    v->setSpacing(14);
    auto* top = new QHBoxLayout;
    top->setSpacing(14);
    auto* icon = new QLabel(icons::glyph("groups"));
    icon->setFont(icons::font(36));
    theme::setTextRole(icon, ColorRole::Accent);
    top->addWidget(icon);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(textLabel(QStringLiteral("Zwischenabschluss"), 20, QFont::Bold, ColorRole::Text, "shiftClosureTitle"));
    texts->addWidget(textLabel(QStringLiteral("Schichtabschluss für ausgewählte Mitarbeiter"), 14, QFont::Normal,
                               ColorRole::TextMuted, "shiftClosureSubtitle"));
    top->addLayout(texts, 1);
    v->addLayout(top);
    m_createButton = new MaterialButton(QStringLiteral("Zwischenabschluss erstellen"));
    m_createButton->setObjectName(QStringLiteral("shiftClosureCreate"));
    m_createButton->setIconName(QStringLiteral("summarize"));
    m_createButton->setVerticalPadding(14);
    connect(m_createButton, &QAbstractButton::clicked, this, [this] { showCreateDialog(); });
    v->addWidget(m_createButton);
    return card;
}

QWidget* ShiftClosureScreen::buildHistory()
{
    m_historyList = new CardColumn(10);
    m_historyList->setObjectName(QStringLiteral("shiftClosureHistory"));
    m_historyList->setEmptyFace(makeEmptyFace("history", QStringLiteral("Noch keine Zwischenabschlüsse"), "shiftClosureEmpty"));
    // The page has no bottom margin, so the space after the last card belongs to the list.
    m_historyList->widget()->layout()->setContentsMargins(0, 0, 0, 16);
    m_historyView = failableView(m_historyList, "shiftClosureHistoryError",
                                 [] { state::container().invalidateFamily(shiftClosureHistoryProvider); }, lcShift);
    m_historyView->setObjectName(QStringLiteral("shiftClosureHistoryView"));
    return m_historyView;
}

// Cards are reused by position, so a card can stand for another closure after an update. m_history
// must be replaced together with the cards, because a tap finds its entry by the card's place in
// it.
void ShiftClosureScreen::renderHistory(const std::vector<ShiftClosureHistoryEntry>& entries)
{
    m_history = entries;
    std::vector<closing::ShiftClosureCardText> contents;
    for (const ShiftClosureHistoryEntry& e : entries)
        contents.push_back(closing::shiftClosureCardText(e));
    m_historyList->sync(
        m_cards, contents,
        [this] {
            auto* card = new ShiftClosureCard;
            // The handler captures the card and not the entry. If a new closure comes in at the
            // front, the first card shows that one from then on, and a tap prints it rather than
            // the closure the card was made for. When the list has become shorter than the card's
            // place, itemOf gives null and the tap does nothing.
            connect(card, &TapCard::tapped, this, [this, card] {
                if (const ShiftClosureHistoryEntry* entry = closing_ui::itemOf(m_cards, m_history, card))
                    printShiftClosure(entry->id);
            });
            return card;
        },
        [](ShiftClosureCard* card, const closing::ShiftClosureCardText& content, size_t i) {
            card->setObjectName(QStringLiteral("shiftClosureCard-") + QString::number(i));
            card->setContent(content);
        });
}

void ShiftClosureScreen::renderCreateButton()
{
    const bool creating = isCreating();
    m_createButton->setEnabled(!creating);
    m_createButton->setLoading(creating);
}

void ShiftClosureScreen::goBack() { leavePage(this, m_branchId); }

// Dialog, fresh staff list and PIN follow one another, and any step that fails or is cancelled
// ends the flow before something has been created. Values needed after a co_await are kept in
// locals of the coroutine.
ScreenTask ShiftClosureScreen::showCreateDialog()
{
    if (isCreating())
        co_return;
    // Held until the coroutine ends, whichever way it leaves. isCreating() covers only the run
    // itself; this hold stops a second tap while the dialog or the PIN entry is still open.
    const BusyHold busy = m_flow.hold();
    if (!busy)
        co_return;
    auto& container = state::container();
    QStringList preselected;
    if (const AuthState* auth = container.read(authStateProvider).valueOrNull(); auth && auth->selectedStaffId)
        preselected << *auth->selectedStaffId;

    auto* dialog = new StaffChoiceDialog(this, m_branchId, preselected);
    // The selection is copied out when the dialog finishes, so nothing after the co_await has to
    // ask the dialog. It is shared because the handler and this coroutine both use it.
    auto chosen = std::make_shared<QStringList>(preselected);
    connect(dialog, &Overlay::finished, dialog, [dialog, chosen] { *chosen = dialog->chosen(); });
    connect(this, &QObject::destroyed, dialog, [dialog] { dialog->done(Overlay::Rejected); });
    const int choice = co_await dialog->exec();
    // Every other result, including the rejection sent when the screen is destroyed, counts as
    // cancelled and needs no message.
    if (choice != StaffChoiceDialog::kWithoutPrint && choice != StaffChoiceDialog::kWithPrint)
        co_return;
    if (chosen->isEmpty()) {
        showAppToast(this, QStringLiteral("Bitte mindestens einen Mitarbeiter wählen"), ToastType::warning);
        co_return;
    }

    // The POS PIN of the member signed in on the till, whoever was ticked.
    const AuthState* auth = container.read(authStateProvider).valueOrNull();
    if (!auth || !auth->selectedStaffId) {
        showAppToast(this, QStringLiteral("Nicht angemeldet"), ToastType::error);
        co_return;
    }
    // Copied because `auth` points into the provider's value, which can be replaced while the
    // staff list is loading.
    const QString staffId = *auth->selectedStaffId;
    // Read afresh: a PIN set on the back end a minute ago counts.
    container.invalidate(staffProvider(m_branchId));
    std::vector<StaffMember> staff;
    try {
        staff = co_await container.future(staffProvider(m_branchId));
    } catch (const std::exception&) {
        lcShift(QStringLiteral("❌ Staff list for the PIN: ") + errorText(std::current_exception()));
        showAppToast(this, QStringLiteral("Mitarbeiter konnten nicht geladen werden."), ToastType::error);
        co_return;
    }
    const auto member = std::find_if(staff.begin(), staff.end(), [&](const StaffMember& m) { return m.id == staffId; });
    if (member == staff.end()) {
        showAppToast(this, QStringLiteral("Mitarbeiter nicht gefunden"), ToastType::error);
        co_return;
    }
    // A missing PIN and an empty one are treated alike: without a PIN to compare, the flow stops
    // here instead of asking for one.
    if (!member->posPin || member->posPin->isEmpty()) {
        showAppToast(this, QStringLiteral("Kein POS-PIN gesetzt"), ToastType::error);
        co_return;
    }
    const QString pin = *member->posPin;
    const QString name = member->fullName();
    if (!co_await StaffPinDialog::show(this, pin, name))
        co_return;
    // Hands on the list that was just loaded, so the names in the closure come from the same
    // reading as the PIN.
    createShiftClosure(choice == StaffChoiceDialog::kWithPrint, *chosen, staff);
}

void ShiftClosureScreen::createShiftClosure(bool print, const QStringList& staffIds, const std::vector<StaffMember>& staff)
{
    // Asked again because the dialog and the PIN entry take time, in which another screen of this
    // branch can have started a creation.
    if (isCreating())
        return;
    auto& container = state::container();
    const AuthState* auth = container.read(authStateProvider).valueOrNull();
    // The check before the PIN needed the selected staff member, whereas the request body needs
    // the signed-in user; one can be there without the other. The failure goes through the same
    // formatter as the service's errors, so the cashier reads the same kind of text.
    if (!auth || !auth->user) {
        const std::exception_ptr error = std::make_exception_ptr(ClosingFailure(QStringLiteral("Nicht angemeldet")));
        lcShift(QStringLiteral("❌ Error creating shift closure: ") + errorText(error));
        showAppToast(this, closing::formatTurnoverCreateError(error), ToastType::error, kNoticeTime);
        return;
    }
    // The local date at the moment of creation, not of opening the screen: with a dialog opened at
    // 23:58 and confirmed at 00:01, the new day counts.
    const QString today = platform::clock().now().toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd"));
    json::Object body = closing::shiftClosureCreateBody(today, m_branchId, staffIds, closing::staffNamesFor(staff, staffIds),
                                                         *auth->user);
    m_runs->start(runKey(),
                  [&] {
                      return createShiftClosureRun(container.read(closingServiceProvider),
                                                   QPointer<state::ProviderContainer>(&container), m_branchId,
                                                   std::move(body), print, ScreenLink<ShiftClosureScreen>(this, m_runs));
                  },
                  "ShiftClosureScreen");
}

// `closureId` may refer to an entry of m_history, which the next history update replaces; the
// coroutine takes its own copy.
void ShiftClosureScreen::printShiftClosure(const QString& closureId)
{
    auto& container = state::container();
    // The key carries the closure's id, so prints of different closures are separate runs, and
    // none of them counts as a creation for the button.
    m_runs->start(QStringLiteral("shift-closure-print:") + closureId,
                  [&] {
                      return printShiftClosureRun(QPointer<state::ProviderContainer>(&container), m_branchId, closureId,
                                                  ScreenLink<ShiftClosureScreen>(this, m_runs));
                  },
                  "ShiftClosureScreen");
}

}  // namespace vpos
