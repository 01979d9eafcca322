/*
 * Leads the cashier through moving a seat's cart lines to another table or into a split checkout.
 * There are two chains: showTransferDialog picks a seat and starts executeTransfer, while
 * showSplitDialog collects a selection and starts either checkoutSplitAmount or selectTargetSeat,
 * which leads on to executeSplit. A dialog's choice comes back through a shared holder that its
 * signal fills and that is read once exec() has finished. The moves themselves are done by
 * transferTable and splitToSeat; the code here gathers their arguments. Session and screen are
 * QPointers because either can be gone when a step resumes after a wait.
 */
#include "features/order/presentation/table_moves_flow.h"

#include "core/auth/auth_provider.h"
#include "core/error/exceptions.h"
#include "core/network/api_client.h"
#include "core/network/api_error.h"
#include "core/platform/platform.h"
#include "core/providers/map_provider.h"
#include "core/routing/routes.h"
#include "core/services/cart_operations_service.h"
#include "core/state/provider.h"
#include "core/utils/log.h"
#include "features/map/presentation/transfer_dialog.h"
#include "features/order/services/seat_session.h"
#include "features/order/presentation/split_dialog.h"
#include "features/order/services/table_moves_work.h"
#include "shared/routing/app_router.h"
#include "shared/theme/material_colors.h"
#include "shared/widgets/error_widget.h"
#include "shared/widgets/snackbar_utils.h"

#include <memory>

namespace vpos {

namespace {

constexpr LogCategory lcTransfer("Transfer");
constexpr LogCategory lcOrder("OrderScreen");

// The picker's groups: the offered seats by their section's name.
TransferTargets targetsOf(const std::vector<Seat>& offered, const MapData& map)
{
    // Keyed by seat id, so a seat offered twice gives one entry and the later answer counts.
    QHash<QString, bool> occupied;
    for (const Seat& seat : offered)
        occupied.insert(seat.id, order::isOccupiedTarget(seat, map));
    return groupTransferTargets(offered, std::move(occupied), map);
}

}  // namespace

TableMovesFlow::TableMovesFlow(SeatSession* controller, QWidget* screen)
    : QObject(screen), m_controller(controller), m_screen(screen)
{
}

// A coroutine may report after its dialog has closed and the screen has gone; the text is then
// dropped.
void TableMovesFlow::notify(const QString& text, const QColor& color)
{
    if (!m_screen)
        return;
    SnackBar bar;
    bar.text = text;
    bar.background = color;
    bar.objectName = QStringLiteral("orderNotice");
    SnackBarHost::of(m_screen)->show(std::move(bar));
}

QString TableMovesFlow::staffId() const
{
    // A missing auth value and a signed-out state end alike, in the fixed path below, so callers
    // get a non-null id in both cases.
    const AuthState* auth = state::container().read(authStateProvider).valueOrNull();
    return auth && auth->user ? auth->user->id : QStringLiteral("/staff/unknown");
}

// --- the whole cart --------------------------------------------------------------------------

ScreenTask TableMovesFlow::showTransferDialog()
{
    // Checked before the picker opens and once more in executeTransfer, because another move can
    // begin while the cashier is still choosing.
    if (!m_controller || m_controller->isMovingItems())
        co_return;
    try {
        // This points into the provider's own value, so it is read before the first co_await and
        // not after it. showSplitDialog needs the map after a wait and takes a copy instead.
        const MapData* map = state::container().read(mapDataProvider(m_controller->branchId())).valueOrNull();
        if (!map) {
            notify(QStringLiteral("Tischdaten konnten nicht geladen werden."), material::orange());
            co_return;
        }
        auto* picker = new TransferDialog(m_screen, QStringLiteral("Tisch umbuchen"),
                                          targetsOf(order::offeredTargets(m_controller->seatId(), *map), *map));
        // Stays empty when the picker closes without seatChosen, and then nothing is moved. The
        // lambda and the coroutine share ownership, so neither depends on the other's lifetime.
        auto chosen = std::make_shared<std::optional<Seat>>();
        connect(picker, &TransferDialog::seatChosen, picker, [chosen](const Seat& seat) { *chosen = seat; });
        co_await picker->exec();
        if (*chosen)
            executeTransfer((*chosen)->id, (*chosen)->name);
    } catch (const std::exception&) {
        lcTransfer(QStringLiteral("Error: ") + errorText(std::current_exception()));
        notify(QStringLiteral("Fehler: ") + userMessage(std::current_exception()), material::red());
    }
}

// The strings are taken by value: a coroutine keeps its parameters in its frame, while a reference
// could dangle after the first wait.
ScreenTask TableMovesFlow::executeTransfer(QString targetId, QString targetName)
{
    if (!m_controller || m_controller->isMovingItems())
        co_return;
    // The move is a piece of the seat's work: it runs at its turn, on the
    // lines as the work before it left them, also when this screen goes.
    QPointer<SeatSession> session = m_controller;
    // On false the order screen stays open. On success it leaves for the branch's map, provided
    // the session and a router still exist.
    const bool moved = co_await transferTable(session, state::container().read(apiClientProvider), staffId(),
                                              std::move(targetId), std::move(targetName));
    if (moved && session)
        if (auto* router = AppRouter::of(m_screen))
            router->go(routes::map(session->branchId()));
}

// --- a part of it --------------------------------------------------------------------------

ScreenTask TableMovesFlow::showSplitDialog()
{
    if (!m_controller || m_controller->isMovingItems())
        co_return;
    try {
        const MapData* current = state::container().read(mapDataProvider(m_controller->branchId())).valueOrNull();
        if (!current) {
            notify(QStringLiteral("Tischdaten konnten nicht geladen werden. Bitte warten Sie einen Moment und versuchen Sie "
                                  "es erneut."),
                   material::orange());
            co_return;
        }
        // The provider may replace its value while the dialog is open. The copy also means that
        // the seats offered next rest on the map as it was when the split began.
        const MapData map = *current;
        auto* dialog = new SplitDialog(m_screen, m_controller);
        // Starts as Cancelled, so a dialog closed without a choice takes neither branch below.
        auto outcome = std::make_shared<std::pair<int, order::SplitSelection>>(SplitDialog::Cancelled, order::SplitSelection{});
        connect(dialog, &SplitDialog::chosen, dialog, [outcome](int choice, const order::SplitSelection& selection) {
            *outcome = {choice, selection};
        });
        co_await dialog->exec();
        if (outcome->first == SplitDialog::Pay)
            checkoutSplitAmount(std::move(outcome->second));
        else if (outcome->first == SplitDialog::Move)
            selectTargetSeat(std::move(outcome->second), map);
    } catch (const std::exception&) {
        notify(QStringLiteral("Fehler: ") + userMessage(std::current_exception()), material::red());
    }
}

ScreenTask TableMovesFlow::checkoutSplitAmount(order::SplitSelection selection)
{
    if (!m_controller)
        co_return;
    // Nothing in this body waits, so the session is checked once, at the top.
    SeatSession* controller = m_controller;
    try {
        const AuthState* auth = state::container().read(authStateProvider).valueOrNull();
        // The route takes the last segment of the id: "/staff/abc" gives "abc", and an id without
        // a slash stays whole.
        const QString user = (auth && auth->user ? auth->user->id : QStringLiteral("unknown")).section(QLatin1Char('/'), -1);
        const std::optional<QString> section = controller->seat() ? std::optional<QString>(controller->seat()->section)
                                                                  : std::nullopt;
        const QString sectionKey = order::splitSectionKey(controller->isKioskMode(), section);
        const QString seatKey = order::splitSeatKey(controller->seatId());
        const QString record = order::splitHandOverJson(controller->currentCartId(), controller->cartItems(), selection);
        // Stored before the route is pushed, because the route carries just the keys and the split
        // flag; the chosen units travel in this record. The key is built from branch and seat.
        platform::preferences().setString(order::splitHandOverKey(controller->branchId(), controller->seatId()), record);
        if (auto* router = AppRouter::of(m_screen))
            router->push(routes::checkout(controller->branchId(), user, sectionKey, seatKey, /*split*/ true));
    } catch (const std::exception&) {
        lcOrder(QStringLiteral("Error preparing split checkout: ") + errorText(std::current_exception()));
        notify(QStringLiteral("Fehler beim Vorbereiten der Zahlung"), material::red());
    }
}

// The moving flag is not asked here but in executeSplit, after the picker has closed, when its
// answer counts.
ScreenTask TableMovesFlow::selectTargetSeat(order::SplitSelection selection, MapData map)
{
    if (!m_controller)
        co_return;
    auto* picker = new TransferDialog(m_screen, QStringLiteral("Ziel-Tisch für Split wählen"),
                                      targetsOf(order::offeredTargets(m_controller->seatId(), map), map));
    auto chosen = std::make_shared<std::optional<Seat>>();
    connect(picker, &TransferDialog::seatChosen, picker, [chosen](const Seat& seat) { *chosen = seat; });
    co_await picker->exec();
    if (*chosen)
        executeSplit(std::move(selection), (*chosen)->id, (*chosen)->name);
}

ScreenTask TableMovesFlow::executeSplit(order::SplitSelection selection, QString targetId, QString targetName)
{
    if (!m_controller || m_controller->isMovingItems())
        co_return;
    // Unlike executeTransfer this does not navigate afterwards, so the order screen stays open on
    // the seat that was split.
    QPointer<SeatSession> session = m_controller;
    co_await splitToSeat(session, state::container().read(apiClientProvider), staffId(), std::move(selection),
                         std::move(targetId), std::move(targetName));
}

}  // namespace vpos
