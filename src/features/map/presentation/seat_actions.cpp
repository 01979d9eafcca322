/*
 * Builds the bottom-sheet menu of a table and carries out the chosen entry as coroutines that
 * suspend while a sheet, a dialog or a request is open. A choice travels as a number from the
 * clicked entry through the sheet's result into a switch, which starts the transfer, log, payment
 * or clearing step. Clearing and transfer first take a hold on the seat keys in a shared busy set,
 * then send their request, report the outcome as a toast and, on success, invalidate the branch's
 * map data. The hold lives in the coroutine's frame, so the keys are freed on each way out of it.
 */
#include "features/map/presentation/seat_actions.h"

#include "core/auth/auth_provider.h"
#include "core/error/exceptions.h"
#include "core/network/api_client.h"
#include "core/providers/cart_provider.h"
#include "core/providers/map_provider.h"
#include "core/routing/routes.h"
#include "core/services/cart_operations_service.h"
#include "core/services/cart_service.h"
#include "core/state/provider.h"
#include "core/utils/log.h"
#include "features/bonier_protokoll/presentation/bonier_protokoll_screen.h"
#include "features/map/models/table_map_rules.h"
#include "features/map/presentation/amount_text.h"
#include "features/map/presentation/transfer_dialog.h"
#include "shared/routing/app_router.h"
#include "shared/theme/material_colors.h"
#include "shared/theme/material_icons.h"
#include "shared/theme/theme.h"
#include "shared/widgets/alert_dialog.h"
#include "shared/widgets/bottom_sheet.h"
#include "shared/widgets/error_widget.h"
#include "shared/widgets/material_button.h"
#include "shared/widgets/snackbar_utils.h"

#include <QAbstractButton>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <optional>

namespace vpos {

namespace {

constexpr LogCategory lcMap("TableMapScreen");

// What the seat menu's steps report stays on screen for 4 seconds.
constexpr std::chrono::milliseconds kToastTime(4000);

// The numbers double as the sheet's result. No entry hands out 0, and a result that matches no
// entry leads to no action.
enum MenuChoice { kNone = 0, kTransfer, kBookingLog, kPay, kClear };

// One entry of the seat menu: an icon and its text, in one colour.
class MenuEntry : public QAbstractButton {
public:
    // The icon name is kept as a bare pointer, so it must outlive the entry; the callers here pass
    // string literals. Without a colour the theme's is looked up at each painting, not stored.
    MenuEntry(const char* icon, const QString& text, std::optional<QColor> color, QWidget* parent = nullptr)
        : QAbstractButton(parent), m_icon(icon), m_color(std::move(color))
    {
        setText(text);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return {320, 56}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Pressed wins over hover when both hold, because a pressed entry normally has the pointer
        // over it too.
        if (isDown() || underMouse())
            p.fillRect(rect(), theme::color(isDown() ? ColorRole::Pressed : ColorRole::Hover));
        const QColor color = m_color.value_or(theme::color(ColorRole::Text));
        p.setFont(icons::font(24));
        p.setPen(m_color.value_or(theme::color(ColorRole::Icon)));
        // The icon takes x 16 to 40 and the text starts at 72, which leaves a gap of 32 pixels
        // between them.
        p.drawText(QRect(16, 0, 24, height()), Qt::AlignCenter, icons::glyph(m_icon));
        QFont f = font();
        f.setPixelSize(16);
        p.setFont(f);
        p.setPen(color);
        p.drawText(rect().adjusted(72, 0, -16, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
    }
    // The painting asks underMouse(), so entering and leaving must each trigger a repaint or the
    // hover background would appear late or stay behind.
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }

private:
    const char* m_icon;
    std::optional<QColor> m_color;
};

QString seatKeyOf(const Seat& seat) { return tablemap::seatKey(seat.id); }

}  // namespace

// No lines give 0. Lines of 12.50 and 3.00 give 15.50; nothing is rounded here, that is left to
// the formatting.
double cartItemsTotal(const std::vector<CartItem>& lines)
{
    double total = 0;
    for (const CartItem& line : lines)
        total += line.total();
    return total;
}

// --- one request per seat ----------------------------------------------------------

class SeatActions::SeatHold {
public:
    // The empty hold has no set, converts to false and frees nothing. It is how holdSeats()
    // reports a refusal.
    SeatHold() = default;
    // Shares ownership of the set, so a hold in a suspended coroutine can still remove its keys
    // after the SeatActions object is gone.
    SeatHold(std::shared_ptr<QSet<QString>> busy, QStringList keys) : m_busy(std::move(busy)), m_keys(std::move(keys))
    {
        for (const QString& key : m_keys)
            m_busy->insert(key);
    }
    // Moving leaves the source's set pointer null, so its destructor skips the removal. Otherwise
    // the keys would be freed while the new hold still counts on them.
    SeatHold(SeatHold&& other) noexcept : m_busy(std::move(other.m_busy)), m_keys(std::move(other.m_keys)) {}
    // Assigning over a live hold would first have to free its old keys; forbidding it keeps one
    // hold tied to one set of keys for life.
    SeatHold& operator=(SeatHold&&) = delete;
    ~SeatHold()
    {
        if (m_busy)
            for (const QString& key : m_keys)
                m_busy->remove(key);
    }
    explicit operator bool() const { return m_busy != nullptr; }

private:
    std::shared_ptr<QSet<QString>> m_busy;
    QStringList m_keys;
};

// Checks all the seats before marking one, so a refusal leaves nothing half marked: with a free
// source and a busy target, the toast names the target and the source stays free. Nothing suspends
// between check and marking, so no other coroutine of the same thread can slip in between.
SeatActions::SeatHold SeatActions::holdSeats(const std::vector<const Seat*>& seats)
{
    QStringList keys;
    for (const Seat* seat : seats) {
        if (m_busySeats->contains(seatKeyOf(*seat))) {
            showAppToast(m_screen, QStringLiteral("Für Tisch %1 läuft bereits eine Anfrage. Bitte warten.").arg(seat->name),
                         ToastType::warning, kToastTime);
            return {};
        }
        keys << seatKeyOf(*seat);
    }
    return SeatHold(m_busySeats, keys);
}

bool SeatActions::isBusy(const QString& seatId) const { return m_busySeats->contains(tablemap::seatKey(seatId)); }

// --- the menu ------------------------------------------------------------------------

SeatActions::SeatActions(QString branchId, QWidget* screen)
    : QObject(screen), m_branchId(std::move(branchId)), m_screen(screen), m_busySeats(std::make_shared<QSet<QString>>())
{
}

// The references are only needed for the call itself: runMenu() takes both by value, and its frame
// keeps the copies while the menu is open.
void SeatActions::showSeatContextMenu(const Seat& seat, const MapData& map) { runMenu(seat, map); }

ScreenTask SeatActions::runMenu(Seat seat, MapData map)
{
    if (!m_screen)
        co_return;
    // The amount as it stands when the menu opens; a refresh meanwhile does not change it.
    const Cart* cart = tablemap::activeCartForSeat(seat.id, map);
    // A table without an active cart still gets its menu, with an amount of 0.
    const double total = cart ? cartItemsTotal(cart->items) : 0;
    const QString amount = QStringLiteral("€ ") + formatPointAmount(total);

    auto* sheet = new BottomSheet(m_screen);
    sheet->setObjectName(QStringLiteral("seatMenu"));
    sheet->body()->setContentsMargins(0, 28, 0, 8);
    sheet->body()->setSpacing(0);

    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("seatMenuHeader"));
    auto* h = new QHBoxLayout(header);
    h->setContentsMargins(16, 0, 24, 16);
    h->setSpacing(16);
    auto* icon = new QLabel(icons::glyph("table_restaurant"));
    icon->setFont(icons::font(28));
    theme::setTextRole(icon, ColorRole::Icon);
    h->addWidget(icon);
    auto* title = new QLabel(QStringLiteral("Tisch ") + seat.name);
    title->setObjectName(QStringLiteral("seatMenuTitle"));
    QFont tf = title->font();
    tf.setPixelSize(20);
    tf.setWeight(QFont::DemiBold);
    title->setFont(tf);
    theme::setTextRole(title, ColorRole::Text);
    h->addWidget(title, 1);
    auto* totalLabel = new QLabel(amount);
    totalLabel->setObjectName(QStringLiteral("seatMenuTotal"));
    QFont af = totalLabel->font();
    af.setPixelSize(18);
    af.setBold(true);
    totalLabel->setFont(af);
    theme::setTextRole(totalLabel, ColorRole::Text);
    h->addWidget(totalLabel);
    sheet->body()->addWidget(header);
    auto* line = new QFrame;
    line->setObjectName(QStringLiteral("seatMenuDivider"));
    line->setFixedHeight(1);
    sheet->body()->addWidget(line);

    // The click handler copies the sheet pointer and the number, since this lambda's parameters
    // are gone by the time of a click. With the sheet as context, the connection ends together
    // with it.
    auto add = [sheet](const char* name, const char* iconName, const QString& text, std::optional<QColor> color, int choice) {
        auto* entry = new MenuEntry(iconName, text, std::move(color));
        entry->setObjectName(QString::fromLatin1(name));
        QObject::connect(entry, &QAbstractButton::clicked, sheet, [sheet, choice] { sheet->done(choice); });
        sheet->body()->addWidget(entry);
    };
    add("seatMenuTransfer", "swap_horiz", QStringLiteral("Tisch umbuchen"), std::nullopt, kTransfer);
    add("seatMenuBookingLog", "receipt_long", QStringLiteral("Bonier-Protokoll"), material::blue(700), kBookingLog);
    // Uses the same text as the header, so both show one amount.
    add("seatMenuPay", "payments", QStringLiteral("Bezahlen (") + amount + QLatin1Char(')'), material::green(700), kPay);
    add("seatMenuClear", "delete_outline", QStringLiteral("Warenkorb löschen"), material::red(), kClear);
    sheet->body()->addSpacing(8);

    // Suspends until the sheet closes. A click on the pay entry calls done(3), which arrives here
    // as kPay and leads to pay().
    const int choice = co_await sheet->exec();
    switch (choice) {
    case kTransfer:
        // The map may be moved away because nothing after the switch reads it.
        showTransferDialog(seat, std::move(map));
        break;
    case kBookingLog:
        openBookingLog(seat);
        break;
    case kPay:
        pay(seat);
        break;
    case kClear:
        confirmDeleteCart(seat);
        break;
    default:
        break;
    }
}

// Passes the plain seat id, unlike pay(), which passes the seat key. Without a router nothing
// happens.
void SeatActions::openBookingLog(const Seat& seat)
{
    if (auto* router = AppRouter::of(m_screen))
        router->pushPage(new BonierProtokollScreen(seat.id, seat.name, m_branchId));
}

void SeatActions::pay(const Seat& seat)
{
    if (auto* router = AppRouter::of(m_screen))
        router->go(routes::checkout(m_branchId, QStringLiteral("user"), seatKeyOf(seat), seatKeyOf(seat)));
}

// --- clearing --------------------------------------------------------------------------

ScreenTask SeatActions::confirmDeleteCart(Seat seat)
{
    if (!m_screen)
        co_return;
    auto* dialog = new AlertDialog(m_screen, QStringLiteral("Warenkorb löschen?"),
                                   QStringLiteral("Möchtest du den Warenkorb von Tisch %1 wirklich löschen?").arg(seat.name));
    dialog->setObjectName(QStringLiteral("clearSeatDialog"));
    dialog->addAction(QStringLiteral("Abbrechen"), Overlay::Rejected)->setObjectName(QStringLiteral("clearSeatCancel"));
    MaterialButton* remove = dialog->addAction(QStringLiteral("Löschen"), Overlay::Accepted);
    remove->setObjectName(QStringLiteral("clearSeatConfirm"));
    remove->setColor(material::red());
    // Any other result ends here without a request. The seat is held only once deleteCart()
    // starts, so an open question does not block it for others.
    if (co_await dialog->exec() == Overlay::Accepted)
        deleteCart(seat);
}

ScreenTask SeatActions::deleteCart(Seat seat)
{
    // Must stay a named local: a temporary would free the seat at the end of this statement,
    // before the request is even sent.
    const SeatHold hold = holdSeats({&seat});
    if (!hold)
        co_return;
    auto& container = state::container();
    try {
        co_await container.read(cartServiceProvider)->clearSeat(seat.id);
    } catch (const std::exception&) {
        showErrorToast(m_screen, QStringLiteral("Fehler beim Löschen: "), std::current_exception(), lcMap, kToastTime);
        co_return;
    }
    showAppToast(m_screen, QStringLiteral("Warenkorb von Tisch %1 wurde gelöscht").arg(seat.name), ToastType::success,
                 kToastTime);
    // Reached only after success; a failure returns earlier and leaves the map data as it was.
    container.invalidate(mapDataProvider(m_branchId));
}

// --- transfer ----------------------------------------------------------------------------

ScreenTask SeatActions::showTransferDialog(Seat seat, MapData map)
{
    if (!m_screen)
        co_return;
    TransferTargets targets = transferTargets(seat, map);
    // Checked before the targets are moved into the dialog, and it spares the user a dialog with
    // nothing to choose.
    if (targets.groupNames.empty()) {
        showAppToast(m_screen, QStringLiteral("Keine Tische verfügbar"), ToastType::warning, kToastTime);
        co_return;
    }
    const Cart* cart = tablemap::activeCartForSeat(seat.id, map);
    // A copy, handed on for the case that the back end returns no cart; without one on the map it
    // is a default Cart.
    const Cart fallback = cart ? *cart : Cart{};
    auto* dialog = new TransferDialog(m_screen, seat, std::move(targets));
    // Owned by both the handler and this coroutine, so the choice can still be read after the
    // dialog has closed, whatever becomes of the dialog.
    auto chosen = std::make_shared<std::optional<Seat>>();
    connect(dialog, &TransferDialog::seatChosen, dialog, [chosen](const Seat& target) { *chosen = target; });
    co_await dialog->exec();
    // Still empty when the dialog closed without a choice; then nothing is sent.
    if (*chosen)
        transferCart(seat, **chosen, fallback);
}

ScreenTask SeatActions::transferCart(Seat source, Seat target, Cart fallback)
{
    // Holds both ends, so neither table can be cleared or take part in another transfer until this
    // one has finished.
    const SeatHold hold = holdSeats({&source, &target});
    if (!hold)
        co_return;
    auto& container = state::container();
    try {
        // Stays empty, and is sent that way, when there is no sign-in state or no staff member is
        // selected.
        QString staffId;
        if (const AuthState* auth = container.read(authStateProvider).valueOrNull(); auth && auth->selectedStaffId)
            staffId = *auth->selectedStaffId;
        // The cart's version as the back end holds it now; the map's when it has none.
        const std::optional<Cart> current = co_await container.read(cartServiceProvider)->getCart(source.id);
        // Refers to one of two objects in this coroutine's frame, so it stays valid across the
        // await below.
        const Cart& cart = current ? *current : fallback;
        TransferTableRequest request;
        request.branchId = m_branchId;
        // An empty id or time stamp leaves its field of the request untouched instead of setting
        // it to an empty text.
        if (!cart.id.isEmpty())
            request.sourceCartId = cart.id;
        if (!cart.updatedAt.isEmpty())
            request.sourceCartUpdatedAt = cart.updatedAt;
        request.sourceSeatId = source.id;
        request.staffId = staffId;
        request.targetSeatId = target.id;
        // Built before the await: temporaries inside a co_await expression are
        // not safe with every compiler.
        CartOperationsService operations(container.read(apiClientProvider));
        co_await operations.transferTable(std::move(request));
    } catch (const std::exception&) {
        showErrorToast(m_screen, QStringLiteral("Fehler beim Umbuchen: "), std::current_exception(), lcMap, kToastTime);
        co_return;
    }
    showAppToast(m_screen, QStringLiteral("Tisch %1 wurde auf %2 umgebucht").arg(source.name, target.name),
                 ToastType::success, kToastTime);
    container.invalidate(mapDataProvider(m_branchId));
}

}  // namespace vpos
