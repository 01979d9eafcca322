/*
 * Keeps one seat's cart on this till in step with the server: loads it, takes edits, writes them
 * and polls while the server asks for it. An edit changes the lines at once and raises the local
 * revision; its write then waits in a queue that runs one job at a time, and ends in acceptWrite()
 * or, when refused, in applyServerCartFromConflict(). The revisions tell whether lines are still
 * unwritten, and the sync epoch tells whether a polled answer has been overtaken. Screens share
 * the session through attach() and release(), and work still queued outlives the last of them.
 * Coroutines copy the life flag before they wait and check it afterwards, because the session may
 * be gone by then.
 */
#include "features/order/services/seat_session.h"

#include "features/order/models/cart_additions.h"
#include "features/order/models/table_moves.h"

#include "core/auth/auth_provider.h"
#include "core/error/exceptions.h"
#include "core/platform/platform.h"
#include "core/providers/app_runs_provider.h"
#include "core/providers/catalog_provider.h"
#include "core/providers/map_provider.h"
#include "core/providers/pos_settings_provider.h"
#include "core/providers/pre_order_provider.h"
#include "core/providers/staff_provider.h"
#include "core/utils/async.h"
#include "core/utils/log.h"
#include "features/order/services/order_cart_backend.h"
#include "features/order/services/order_kitchen_output.h"

#include <QCoreApplication>

#include <QCoroSignal>

#include <algorithm>

// Arguments of coroutines awaited here are named first and moved in: GCC 12
// destroys class-type temporaries inside a co_await expression twice.

namespace vpos {

namespace {

constexpr LogCategory lcOrder("OrderScreen");

using namespace std::chrono_literals;

const QString kConflictNotice =
    QStringLiteral("Der Tisch wurde inzwischen aktualisiert. Aktueller Stand wurde geladen — bitte prüfen.");
const QString kNoUserText = QStringLiteral("Nicht angemeldet – der Warenkorb wurde nicht gespeichert.");
const QString kNotLoadedText =
    QStringLiteral("Der Warenkorb konnte nicht geladen werden – Änderungen werden erst nach dem Laden gespeichert.");
const QString kStillLoadingText = QStringLiteral("Der Warenkorb wird noch geladen – bitte einen Moment warten.");
const QString kClosedText = QStringLiteral("Der Tisch wurde geschlossen – der Warenkorb wurde nicht gespeichert.");
const QString kSeatMovedNotice = QStringLiteral("Der Tisch wurde an einer anderen Kasse verschoben.");
const QString kSeatMovedText =
    QStringLiteral("Der Tisch wurde an einer anderen Kasse verschoben – hier wurde nichts mehr gespeichert.");

QString joinedName(const QString& first, const QString& last)
{
    return first + QLatin1Char(' ') + last;
}

// Keeps the automatic-deposit links of `before` on the lines of `after` that
// are the same lines (product and time of the last addition).
void keepDepositLinks(OrderLines& after, const OrderLines& before)
{
    for (OrderScreenCartItem& line : after) {
        const auto same = std::find_if(before.begin(), before.end(), [&](const OrderScreenCartItem& old) {
            return old.productId == line.productId && old.addedAt == line.addedAt;
        });
        // A line without a counterpart keeps the links it came with.
        if (same != before.end()) {
            line.isAutoAddedDeposit = same->isAutoAddedDeposit;
            line.triggeredByProductId = same->triggeredByProductId;
        }
    }
}

}  // namespace

// Waiters resume from the event loop, not inside this call, so the code that wakes them finishes
// its own step first. The list is emptied beforehand: a waiter that waits again joins the next
// round. The queued call is bound to this object, so whoever waits must hold a shared handle to
// it.
void detail::Wakeup::wake()
{
    for (std::coroutine_handle<> waiter : std::exchange(m_waiters, {}))
        QMetaObject::invokeMethod(this, [waiter] { waiter.resume(); }, Qt::QueuedConnection);
}

// The first result stands and later calls are ignored. The error is stored before the wake,
// because the waiter reads it as soon as it resumes.
void detail::SaveTicket::finish(std::exception_ptr failure)
{
    if (done)
        return;
    done = true;
    error = std::move(failure);
    finished->wake();
}

// A backend passed in is used as it is; without one the session builds its own from the container.
SeatSession::SeatSession(QString branchId, QString seatId, state::ProviderContainer& container,
                                             std::shared_ptr<OrderCartBackend> backend, QObject* parent)
    : QObject(parent), m_branchId(std::move(branchId)), m_seatId(std::move(seatId)), m_container(&container),
      m_backend(backend ? std::move(backend) : ServiceCartBackend::fromContainer(container))
{
}

SeatSession::~SeatSession()
{
    *m_life = false;
    m_mounted = false;
    if (!m_released && m_presenceReported && !isKioskMode())
        m_backend->leavePresence(backendSeatId());  // deleted without release(): still withdraw the report
    // Writes that can no longer run end with an error; a write waiting for
    // the load wakes up and sees that the screen is gone.
    const auto queued = std::move(m_chain->queue);
    // The chain object is shared with a runChain() that may still be waiting in a write. It must
    // find the queue empty when it comes back, as these jobs refer to the session.
    m_chain->queue.clear();
    for (const SaveJob& job : queued)
        job.ticket->finish(std::make_exception_ptr(OrderCartException(kClosedText)));
    m_loadEnded->wake();
}

// --- opening and closing ---------------------------------------------------

void SeatSession::start()
{
    // A second call does nothing. The cart and the seat's details load independently of each
    // other, so edits can be possible before the seat's name is known, and the other way round.
    if (m_started)
        return;
    m_started = true;
    if (m_container)  // the serving staff member for presence and new carts, loaded from now on
        m_container->watch(currentStaffProvider, this, [](const auto&) {}, false);
    spawn(loadExistingCart(), "OrderScreen");
    spawn(loadSeatInfo(), "OrderScreen");
    startPresenceTimer();
}

void SeatSession::afterFirstFrame()
{
    // The frame may come after the screen has closed again or the container has gone; nothing is
    // set or started then.
    if (!m_mounted || !m_container)
        return;
    m_container->setState(currentBranchIdProvider, std::optional<QString>(m_branchId));
    m_container->read(preOrderAutoPrintControllerProvider(m_branchId))->start();
}

void SeatSession::release()
{
    if (m_released)
        return;
    // With two screens on the seat the first release counts 2 down to 1 and ends here; the second
    // reaches 0 and goes on to close the session.
    if (--m_holders > 0)
        return;  // another screen still shows the seat
    m_released = true;
    stopPresence(!isKioskMode());
    // Storno tickets still queued print before the session ends: the screen
    // went without leaving the table (the kitchen must not cook them).
    if (!m_pendingCancellations.empty() && m_container) {
        lcOrder(QStringLiteral("Storno-Bons vor dem Schließen drucken"));
        // Has to be queued before the busy check below. The print makes the save chain busy, which
        // puts off the deletion until the tickets have had their turn; queued later, the session
        // could be deleted first.
        spawn(printPendingCancellations(OrderOutput::of(*this, *m_container)), "OrderScreen");
    }
    if (m_loadRetryTimer)
        m_loadRetryTimer->stop();
    // From here on tell() sends messages to the window-level notice, as no screen listens any
    // more.
    m_mounted = false;
    // A session without a parent gets the application as its owner, so it is deleted with the
    // application at the latest if its queue never becomes idle.
    if (!parent())
        setParent(QCoreApplication::instance());
    const auto drop = [this] {
        m_dropping = true;
        deleteLater();
    };
    // An idle session is deleted at once. A busy one waits for saveChainIdle, and the connection
    // is kept so that attach() can call the deletion off.
    if (!isSaveChainBusy())
        drop();
    else
        m_dropWhenIdle = connect(this, &SeatSession::saveChainIdle, this, drop, Qt::SingleShotConnection);
}

void SeatSession::attach()
{
    // The caller must have checked canAttach(); in a build without assertions nothing here stops a
    // wrong call.
    Q_ASSERT(canAttach());
    // The pending deletion has to be disconnected first, or the end of the running work would
    // delete the session under the new screen. The holder count starts again at 1, and presence is
    // reported anew because release() withdrew it.
    if (m_released) {
        // Released, but work of it still runs: the new screen takes it over.
        disconnect(m_dropWhenIdle);
        m_released = false;
        m_mounted = true;
        m_holders = 1;
        // The busy marks were the closed screen's: the new one may post again
        // (its work queues behind what still runs).
        m_isSending = false;
        m_isCheckingOut = false;
        startPresenceTimer();
    } else {
        ++m_holders;
    }
    // A screen opened on the seat shows the server's cart as it is now
    // (another till, or the checkout of a split part, may have changed it),
    // unless work of this till is still on its way: that work leaves the
    // cart as it has to be.
    if (!isSaveChainBusy() && !hasUnsavedChanges() && m_cartLoad != CartLoad::loading) {
        // A retry still pending from a failed load would otherwise start a second load on top of
        // this one.
        if (m_loadRetryTimer)
            m_loadRetryTimer->stop();
        spawn(loadExistingCart(), "OrderScreen");
    }
    emitChanged();
}

Notice windowNotice(const OrderNotice& notice)
{
    // Indexed by the numeric value of the notice's kind, so the order and length of this table
    // must follow OrderNoticeKind. A kind added there needs its entry here at the same position.
    static constexpr NoticeKind kinds[] = {NoticeKind::success, NoticeKind::error, NoticeKind::warning, NoticeKind::info};
    return Notice{notice.text, kinds[int(notice.kind)], notice.duration};
}

void SeatSession::tell(const OrderNotice& notice)
{
    if (m_mounted) {
        Q_EMIT this->notice(notice);
        return;
    }
    if (!m_container)
        return;
    m_container->read(appRunsProvider)->post(windowNotice(notice));
}

// --- state helpers -----------------------------------------------------------

void SeatSession::emitChanged()
{
    if (m_mounted)
        Q_EMIT changed();
}

// Unlike tell(), this drops the message when no screen is shown. It suits messages that matter
// just to someone looking at the seat.
void SeatSession::emitNotice(QString text, OrderNoticeKind kind, std::chrono::milliseconds duration)
{
    if (m_mounted)
        Q_EMIT notice(OrderNotice{std::move(text), kind, duration});
}

void SeatSession::setSaving(bool saving)
{
    m_isSaving = saving;
    emitChanged();
}

void SeatSession::setSending(bool sending)
{
    m_isSending = sending;
    emitChanged();
}

void SeatSession::setCheckingOut(bool checkingOut)
{
    m_isCheckingOut = checkingOut;
    emitChanged();
}

void SeatSession::setMovingItems(bool moving)
{
    m_isMovingItems = moving;
    emitChanged();
}

void SeatSession::setPendingCancellations(std::vector<PendingCancellation> entries)
{
    m_pendingCancellations = std::move(entries);
    trimUnwrittenCancellations();
    emitChanged();
}

void SeatSession::clearPendingCancellations()
{
    m_pendingCancellations.clear();
    m_unwrittenCancellations.clear();
    emitChanged();
}

// The unwritten list holds revisions for the newest pending entries: with 3 pending and 2
// unwritten, the last two pending ones are not on the server yet. When the pending list shrinks to
// 1, the oldest revision goes, so the rest still lines up with the end of the list and its size
// can be subtracted without going below zero.
void SeatSession::trimUnwrittenCancellations()
{
    while (m_unwrittenCancellations.size() > m_pendingCancellations.size())
        m_unwrittenCancellations.pop_front();
}

// Entries are found by value, because others may have been queued while the tickets printed. Each
// printed entry takes out one match: of two equal entries with one printed, one stays queued.
void SeatSession::removePendingCancellations(const std::vector<PendingCancellation>& printed)
{
    for (const PendingCancellation& entry : printed) {
        const auto found = std::find(m_pendingCancellations.begin(), m_pendingCancellations.end(), entry);
        if (found != m_pendingCancellations.end())
            m_pendingCancellations.erase(found);
    }
    trimUnwrittenCancellations();
    emitChanged();
}

// The kept lines no longer belong to a cart on the server. With the id gone, the next save creates
// a new cart for them; with nothing kept, the next save finds neither lines nor cart and writes
// nothing.
void SeatSession::clearAfterSpecialBooking(OrderLines kept)
{
    m_cartItems = std::move(kept);
    m_cartSnapshot.clear();
    m_currentCartId.reset();
    m_cartUpdatedAt.reset();
    markSynced();
    if (!m_cartItems.empty())
        ++m_localRevision;  // still to be written
    emitChanged();
}

// Declares the lines held now to be the server's. Local 7 and synced 5 both become 8, so nothing
// counts as unwritten, and a write that took revision 7 cannot set the synced one back. The new
// epoch makes applyPolledCart() drop an answer requested earlier.
void SeatSession::markSynced()
{
    ++m_localRevision;
    m_syncedRevision = m_localRevision;
    ++m_syncEpoch;
}

bool SeatSession::isSaveChainBusy() const
{
    // A job leaves the queue before it runs, so an empty queue alone does not mean that the work
    // is done.
    return m_chain->running || !m_chain->queue.empty();
}

bool SeatSession::isPolling() const
{
    return m_cartPollTimer && m_cartPollTimer->isActive();
}

// False, with elapsedMs untouched, before the first write. The time is stamped when a write is
// sent and again when it is accepted, so the quiet period covers the write itself and then counts
// from its answer.
bool SeatSession::recentlySaved(qint64* elapsedMs) const
{
    if (!m_lastLocalSaveAt)
        return false;
    const qint64 elapsed = m_lastLocalSaveAt->msecsTo(platform::clock().now());
    if (elapsedMs)
        *elapsedMs = elapsed;
    return elapsed < kQuietAfterSave.count();
}

// Asked before a poll goes out and again when its answer arrives, since an edit, a write or a move
// of items can begin in between. Each of them would be lost if the server's older lines were put
// in place.
bool SeatSession::canAdoptServerCart() const
{
    return m_cartLoad == CartLoad::loaded && !isSaveChainBusy() && !hasUnsavedChanges() && !m_isMovingItems;
}

const CatalogData* SeatSession::currentCatalog() const
{
    // Checked for existence first, so that asking for the catalogue does not set off its loading.
    // Callers must cope with null, for example while it still loads.
    if (!m_container || !m_container->exists(catalogDataProvider))
        return nullptr;
    return m_container->read(catalogDataProvider).valueOrNull();
}

bool SeatSession::hasSignedInUser() const
{
    if (!m_container)
        return false;
    const state::AsyncValue<AuthState> auth = m_container->read(authStateProvider);
    // A sign-in that is being loaded again or has failed does not count, even if an earlier value
    // is still held. saveCartUnlocked() refuses to write in that case.
    return !auth.isLoading() && !auth.hasError() && auth.hasValue() && auth.value().user.has_value();
}

std::optional<StaffMember> SeatSession::currentStaff() const
{
    // The value the provider holds now (the controller keeps it loaded from
    // the start); none while it loads or after it failed.
    if (!m_container || !m_container->exists(currentStaffProvider))
        return std::nullopt;
    const auto staff = m_container->read(currentStaffProvider);
    if (const auto* member = staff.valueOrNull(); member && *member)
        return **member;
    return std::nullopt;
}

// Id and name fall back separately. With no staff member loaded, a staff id selected at sign-in is
// used as the id, while the name comes from the signed-in user. The placeholders stay when neither
// is known.
SeatSession::Identity SeatSession::presenceIdentity() const
{
    const std::optional<StaffMember> staff = currentStaff();
    Identity who{QStringLiteral("unknown"), QStringLiteral("Unbekannt")};
    if (!m_container)
        return who;
    const state::AsyncValue<AuthState> auth = m_container->read(authStateProvider);
    const AuthState* state = auth.valueOrNull();
    const std::optional<User> user = state ? state->user : std::nullopt;
    if (staff)
        who.staffId = staff->id;
    else if (state && state->selectedStaffId)
        who.staffId = *state->selectedStaffId;
    else if (user)
        who.staffId = user->id;
    if (staff)
        who.staffName = joinedName(staff->firstName, staff->lastName);
    else if (user)
        who.staffName = joinedName(user->firstName, user->lastName);
    return who;
}

// Differs from the presence identity: the name comes from the loaded staff member or stays "POS
// User", and the id is empty when no one is known.
SeatSession::Identity SeatSession::cartCreatorIdentity() const
{
    const std::optional<StaffMember> staff = currentStaff();
    Identity who{QString(), QStringLiteral("POS User")};
    if (!m_container)
        return who;
    const state::AsyncValue<AuthState> auth = m_container->read(authStateProvider);
    const AuthState* state = auth.valueOrNull();
    if (staff)
        who.staffId = staff->id;
    else if (state && state->selectedStaffId)
        who.staffId = *state->selectedStaffId;
    else if (state && state->user)
        who.staffId = state->user->id;
    if (staff)
        who.staffName = staff->fullName();
    return who;
}

QString SeatSession::ownDisplayName() const
{
    if (!m_container)
        return QStringLiteral("Aktueller Benutzer");
    if (const std::optional<StaffMember> staff = currentStaff())
        return joinedName(staff->firstName, staff->lastName);
    const state::AsyncValue<AuthState> auth = m_container->read(authStateProvider);
    if (const AuthState* state = auth.valueOrNull(); state && state->user)
        return joinedName(state->user->firstName, state->user->lastName);
    return QStringLiteral("Aktueller Benutzer");
}

// --- loading -----------------------------------------------------------------

QCoro::Task<> SeatSession::loadExistingCart()
{
    auto life = m_life;
    // Each load takes the next number and compares it after the wait. If load 3 is still out when
    // load 4 starts, the answer to 3 finds 4 here and is dropped.
    const int generation = ++m_loadGeneration;
    m_cartLoad = CartLoad::loading;
    emitChanged();
    const CatalogData* catalogNow = currentCatalog();
    // A copy, because the provider may replace its catalogue while the cart is being fetched.
    // Without a catalogue the lines are built from the cart's own data.
    const std::optional<CatalogData> catalog = catalogNow ? std::optional<CatalogData>(*catalogNow) : std::nullopt;
    auto backend = m_backend;

    // A load that does not answer in time counts as failed; its answer, when
    // it comes after all, belongs to an old generation and is dropped.
    if (!m_loadTimeoutTimer) {
        // Made once and restarted by each load. It reads the generation when it fires, so it
        // applies to the load running then.
        m_loadTimeoutTimer = platform::clock().createTimer(this);
        m_loadTimeoutTimer->setSingleShot(true);
        connect(m_loadTimeoutTimer, &platform::Timer::timeout, this, [this] { loadTimedOut(m_loadGeneration); });
    }
    m_loadTimeoutTimer->start(kLoadTimeout);

    std::exception_ptr failure;
    std::optional<Cart> answer;
    try {
        const QString seat = backendSeatId();
        answer = co_await backend->getCart(seat);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*life || generation != m_loadGeneration)
        co_return;  // gone, timed out, or a newer load took over
    // Stopped after the generation check: an overtaken load must not switch off the timeout of the
    // newer one.
    m_loadTimeoutTimer->stop();

    if (failure) {
        lcOrder(QStringLiteral("❌ Error loading cart: ") + errorText(failure));
        lcOrder(QStringLiteral("Stack trace: ") + errorText(failure));
        m_cartLoad = CartLoad::failed;
        emitChanged();
        scheduleLoadRetry();
        // Ended on failure too. Writes waiting for the load wake up, find it failed and end with
        // an error instead of waiting for the retry.
        endLoad();
        co_return;
    }

    const std::optional<Cart>& cart = answer;
    if (!cart) {
        m_isAcceptedByKitchen = false;
        m_cartLoad = CartLoad::loaded;
        markSynced();
        lcOrder(QStringLiteral("_loadExistingCart: No cart found for this seat"));
        emitChanged();
        endLoad();
        co_return;
    }

    m_currentCartId = cart->id;
    m_cartUpdatedAt = cart->updatedAt;
    m_isAcceptedByKitchen = cart->isAcceptedByKitchen.value_or(false);
    m_cartItems = linesFromCart(cart->items, catalog ? &*catalog : nullptr);
    m_cartSnapshot = m_cartItems;
    m_cartLoad = CartLoad::loaded;
    markSynced();
    emitChanged();
    // Comes after the lines, the id and the revisions are set, because the writes and listeners it
    // wakes read them.
    endLoad();

    // An empty cart left open would keep the seat among the active ones. Carts with another status
    // are left as they are.
    if (cart->items.empty() && (cart->status == QLatin1String("active") || cart->status == QLatin1String("checkout"))) {
        lcOrder(QStringLiteral("_loadExistingCart: Cart is empty but still active - marking as completed"));
        spawn(closeEmptyCart(), "OrderScreen");
    }
}

void SeatSession::adoptClearedSeat()
{
    m_cartItems.clear();
    m_cartSnapshot.clear();
    m_currentCartId.reset();
    m_cartUpdatedAt.reset();
    m_isAcceptedByKitchen = false;
    m_pendingCancellations.clear();
    markSynced();
    emitChanged();
}

// Shared by loads that worked, failed or timed out: the wake serves queued writes, the signal
// serves outside listeners.
void SeatSession::endLoad()
{
    m_loadEnded->wake();
    Q_EMIT cartLoadFinished();
}

void SeatSession::loadTimedOut(int generation)
{
    if (generation != m_loadGeneration || m_cartLoad != CartLoad::loading)
        return;
    // Makes the load that is still out an old one, so loadExistingCart() drops its answer if it
    // comes after all.
    ++m_loadGeneration;
    lcOrder(QStringLiteral("❌ Error loading cart: TimeoutException: Cart load timed out"));
    m_cartLoad = CartLoad::failed;
    emitChanged();
    scheduleLoadRetry();
    endLoad();
}

// Each failed load schedules the next one, so the attempts go on until one works or the last
// screen closes. The state is checked again when the timer fires, as another load may have started
// or finished by then.
void SeatSession::scheduleLoadRetry()
{
    if (!m_mounted)
        return;
    if (!m_loadRetryTimer) {
        m_loadRetryTimer = platform::clock().createTimer(this);
        m_loadRetryTimer->setSingleShot(true);
        connect(m_loadRetryTimer, &platform::Timer::timeout, this, [this] {
            if (m_mounted && m_cartLoad == CartLoad::failed)
                spawn(loadExistingCart(), "OrderScreen");
        });
    }
    m_loadRetryTimer->start(kLoadRetryDelay);
}

// Does nothing unless the last load failed, so repeated presses do not stack up loads. The waiting
// automatic retry is stopped, as this load replaces it.
void SeatSession::retryLoad()
{
    if (!m_mounted || m_cartLoad != CartLoad::failed)
        return;
    if (m_loadRetryTimer)
        m_loadRetryTimer->stop();
    spawn(loadExistingCart(), "OrderScreen");
}

QCoro::Task<> SeatSession::loadSeatInfo()
{
    auto life = m_life;
    QPointer<state::ProviderContainer> container = m_container;
    try {
        if (!container)
            co_return;
        auto service = container->read(mapServiceProvider);
        const MapData map = co_await service->getMapData(m_branchId);
        if (!*life || !m_mounted)
            co_return;
        const QString withPrefix = QStringLiteral("/seat/") + m_seatId;
        // The plain id is looked for first, then the prefixed one: for "12" first "12", then
        // "/seat/12".
        auto found = std::find_if(map.seats.begin(), map.seats.end(), [&](const Seat& s) { return s.id == m_seatId; });
        if (found == map.seats.end())
            found = std::find_if(map.seats.begin(), map.seats.end(), [&](const Seat& s) { return s.id == withPrefix; });
        Seat seat;
        if (found != map.seats.end()) {
            seat = *found;
        } else {
            seat.id = m_seatId;
            seat.name = isDirectSale() ? QStringLiteral("Direktverkauf") : QStringLiteral("Tisch");
            seat.active = true;
            seat.section = isDirectSale() ? QStringLiteral("/section/kiosk") : QString();
        }
        // Read before the seat and the branch flag change, to notice the switch into kiosk mode
        // below.
        const bool wasKiosk = isKioskMode();
        m_seat = std::move(seat);
        m_isKioskBranch = map.branch.isKioskMode;
        // A seat of a kiosk branch takes no part in presence: stop what the
        // opening started before the branch's flag was known.
        if (!wasKiosk && isKioskMode())
            stopPresence(true);
        emitChanged();
    } catch (const std::exception& e) {
        if (*life)
            lcOrder(QStringLiteral("Error loading seat info: ") + errorText(e));
    }
}

// --- editing -----------------------------------------------------------------

bool SeatSession::setCartItems(OrderLines lines)
{
    // Refused until the cart has been loaded: lines typed on an unknown cart could overwrite what
    // the server holds. An accepted edit raises the revision and so counts as unwritten; it does
    // not save, which is why the callers go on with saveCart().
    if (!canEdit()) {
        emitNotice(m_cartLoad == CartLoad::failed ? kNotLoadedText : kStillLoadingText, OrderNoticeKind::warning, 4000ms);
        return false;
    }
    m_cartItems = std::move(lines);
    ++m_localRevision;
    emitChanged();
    return true;
}

// `before` is the cart when the move began and `after` is what the server holds once it is done.
// If the lines still equal `before`, `after` simply replaces them. Otherwise the edits made
// meanwhile are carried over onto `after`, and the revision is raised without being marked as
// synced, so they still get written.
void SeatSession::adoptMovedLines(const OrderLines& before, OrderLines after, std::optional<QString> version, bool cartGone)
{
    const bool typedMeanwhile = m_cartItems != before;
    if (cartGone) {
        m_currentCartId.reset();
        m_cartUpdatedAt.reset();
        m_isAcceptedByKitchen = false;
        // Units taken away while the cart was on its way went with it: their
        // storno tickets go as well.
        trimUnwrittenCancellations();
        // Cuts the unwritten entries off the end: 3 pending with 1 unwritten leaves the first 2,
        // whose units the server already knew to be gone. The trim above keeps the subtraction
        // from going below zero.
        m_pendingCancellations.resize(m_pendingCancellations.size() - m_unwrittenCancellations.size());
        m_unwrittenCancellations.clear();
    }
    // Without a new version the one held so far stays, and the next write is checked against it.
    if (version)
        m_cartUpdatedAt = std::move(version);
    m_cartSnapshot = after;
    if (!typedMeanwhile) {
        m_cartItems = std::move(after);
        markSynced();
    } else {
        m_cartItems = order::keepChangesSince(before, m_cartItems, std::move(after));
        ++m_localRevision;  // the lines typed meanwhile still have to be written
        ++m_syncEpoch;
    }
    emitChanged();
}

// Prefers the cart as the server holds it after the split over the lines worked out here, and uses
// those when it cannot be read.
QCoro::Task<> SeatSession::adoptCartAfterSplit(OrderLines before, OrderLines expected, std::optional<QString> version)
{
    auto life = m_life;
    auto backend = m_backend;
    std::optional<Cart> cart;
    bool read = false;
    try {
        cart = co_await backend->getCart(backendSeatId());
        read = true;
    } catch (...) {
        lcOrder(QStringLiteral("Cart nach dem Split nicht gelesen: ") + errorText(std::current_exception()));
    }
    if (!*life)
        co_return;
    // No answer, no cart or a cart with another id: the expected lines and the version passed in
    // are taken instead.
    if (!read || !cart || cart->id != m_currentCartId) {
        adoptMovedLines(before, std::move(expected), std::move(version));
        co_return;
    }
    const CatalogData* catalog = currentCatalog();
    m_isAcceptedByKitchen = cart->isAcceptedByKitchen.value_or(false);
    adoptMovedLines(before, linesFromCart(cart->items, catalog), cart->updatedAt);
}

// How many units one press adds or removes: a product with 6 deposit units moves in steps of 6,
// while one with 0, or one missing from the catalogue, moves in steps of 1. The index must be
// valid; the callers check it.
int SeatSession::depositStepOf(int index) const
{
    const Product* product = order::productOf(currentCatalog(), m_cartItems[size_t(index)].productId);
    return product ? std::max(1, order::depositUnits(*product, 1)) : 1;
}

QCoro::Task<> SeatSession::increaseCartItem(int index)
{
    if (index < 0 || index >= int(m_cartItems.size()))
        co_return;
    // A refused edit ends here, so no write is queued for it.
    if (!setCartItems(increaseLine(m_cartItems, index, localNowIso(), depositStepOf(index))))
        co_return;
    co_await saveCart();
}

QCoro::Task<> SeatSession::removeFromCart(int index)
{
    // Editing is checked here although setCartItems() checks it as well: the storno entry is
    // queued before that call, and a refused edit would leave a ticket for a unit still in the
    // cart.
    if (index < 0 || index >= int(m_cartItems.size()) || !canEdit())
        co_return;
    LineRemoval removal = removeLineUnit(m_cartItems, index, depositStepOf(index));
    if (removal.cancellation)
        m_pendingCancellations.push_back(std::move(*removal.cancellation));
    setCartItems(std::move(removal.lines));
    // Taken after setCartItems() has raised the revision, so the entry carries the revision whose
    // write takes the unit off the server. With revision 4 before the edit it records 5, and
    // acceptWrite() strikes it once 5 or later has been written.
    if (removal.cancellation)
        m_unwrittenCancellations.push_back(m_localRevision);
    co_await saveCart();
}

// --- the save chain ----------------------------------------------------------

QCoro::Task<> SeatSession::saveCart(std::optional<QString> status)
{
    // The job reads the lines when its turn comes, not now. After quick edits the first write may
    // already carry all of them, and the later ones write the then current state again.
    std::function<QCoro::Task<>()> write = [this, status]() { return saveCartUnlocked(status); };
    co_await runInSaveChain(std::move(write));
}

// A step for use inside a queued job. The revision is raised just when the change alters
// something, but the save follows either way, because the status may still have to be written.
QCoro::Task<> SeatSession::applyChangeAndSave(LineChange change, std::optional<QString> status)
{
    if (m_cartLoad == CartLoad::loaded) {
        OrderLines changed = change(m_cartItems);
        if (changed != m_cartItems) {
            m_cartItems = std::move(changed);
            ++m_localRevision;
            emitChanged();
        }
    }
    return saveCartUnlocked(status);
}

// Gives true when the first attempt went through and false when the change had to be made again on
// the server's cart. Without `reapply` the first conflict goes to the caller; with it, up to 4
// attempts are made and the fourth conflict is thrown. `change` can therefore run several times
// and must work from the lines it is given, not from ones remembered earlier.
QCoro::Task<bool> SeatSession::writeInTurn(LineChange change, std::optional<QString> status, bool reapply)
{
    auto life = m_life;
    constexpr int kAttempts = 4;
    for (int attempt = 1;; ++attempt) {
        try {
            co_await applyChangeAndSave(change, status);
            co_return attempt == 1;
        } catch (const CartConflictException&) {
            // The server's cart has been taken over (or the seat moved):
            // the change is made again on it.
            if (!reapply || !*life || m_seatMoved || attempt == kAttempts)
                throw;
            lcOrder(QStringLiteral("🔁 Schreiben auf dem aktuellen Stand des Servers wiederholt"));
        }
    }
}

// Queues a job and returns when it has ended, passing its error on. A job must not await this
// function itself: it would wait for a turn that comes after its own end. Steps inside a job call
// saveCartUnlocked() or writeInTurn() directly.
QCoro::Task<> SeatSession::runInSaveChain(std::function<QCoro::Task<>()> write)
{
    auto ticket = std::make_shared<detail::SaveTicket>();
    m_chain->queue.push_back(SaveJob{std::move(write), ticket});
    if (!m_chain->running) {
        // Set before the chain starts, so that a job queued from within that start does not set
        // off a second chain.
        m_chain->running = true;
        spawn(runChain(), "OrderScreen");
    }
    // The chain may have run the job to its end inside the call above. Its wake has then already
    // passed, and waiting for it would never end.
    if (!ticket->done) {
        // An own handle keeps the wake-up object alive until the queued resume arrives, even if
        // the session is deleted in the meantime.
        auto finished = ticket->finished;
        co_await finished->next();
    }
    if (ticket->error)
        std::rethrow_exception(ticket->error);
}

QCoro::Task<> SeatSession::runChain()
{
    auto life = m_life;
    auto chain = m_chain;
    // Both conditions are checked after each job, as the session can be deleted while a write is
    // out.
    while (*life && !chain->queue.empty()) {
        // Moved into a local that lives until the job has ended: a coroutine lambda reads its
        // captures from the function object, which must not go away while it waits.
        SaveJob job = std::move(chain->queue.front());
        chain->queue.pop_front();
        setSaving(true);
        std::exception_ptr error;
        try {
            co_await job.write();
        } catch (...) {
            // Kept for this job's own caller. The next job runs all the same, so one failed write
            // does not block the queue.
            error = std::current_exception();
        }
        if (*life)
            setSaving(false);
        // Wakes the caller, which may queue the next write at once.
        job.ticket->finish(error);
    }
    // Cleared before the signal, so listeners see an idle chain and can queue new work, which then
    // starts a chain of its own.
    chain->running = false;
    if (*life)
        Q_EMIT saveChainIdle();
}

QCoro::Task<> SeatSession::closeEmptyCart()
{
    // Closes the cart only if it is still empty when the write's turn comes:
    // lines typed or taken over meanwhile must not go out as "completed".
    std::function<QCoro::Task<>()> write = [this]() -> QCoro::Task<> {
        // Answers with a task that ends at once, as the job has to return one even with nothing to
        // do.
        if (!m_cartItems.empty())
            return []() -> QCoro::Task<> { co_return; }();
        return saveCartUnlocked(QStringLiteral("completed"));
    };
    try {
        co_await runInSaveChain(std::move(write));
    } catch (...) {
        // already logged and shown by the write
    }
}

// `revision` is the one that was sent, not the current one. If 5 was sent and an edit made it 6
// meanwhile, 5 becomes the synced one and the edit still counts as unwritten; a storno entry
// recorded for 5 is struck, one for 6 stays. The maximum keeps a late answer from setting the
// synced revision back.
void SeatSession::acceptWrite(const std::optional<QString>& version, quint64 revision)
{
    // The server holds the lines without the units these were queued for.
    while (!m_unwrittenCancellations.empty() && m_unwrittenCancellations.front() <= revision)
        m_unwrittenCancellations.pop_front();
    m_cartUpdatedAt = version ? *version : utcNowIso();
    m_lastLocalSaveAt = platform::clock().now();
    m_syncedRevision = std::max(m_syncedRevision, revision);
    ++m_syncEpoch;
}

QCoro::Task<> SeatSession::saveCartUnlocked(std::optional<QString> status)
{
    // Writes directly, without queueing, so it must run inside a job of the chain: two writes at a
    // time would send the same expected version, and one would be refused.
    auto life = m_life;
    auto backend = m_backend;

    // The lines are only the seat's once its cart has been loaded.
    auto loadEnded = m_loadEnded;
    // A loop, because a new load can have begun by the time the wake of the previous one arrives.
    while (*life && m_cartLoad == CartLoad::loading)
        co_await loadEnded->next();
    if (!*life)
        throw OrderCartException(kClosedText);
    // After a failed load the server's lines are unknown, so nothing is written over them.
    if (m_cartLoad != CartLoad::loaded)
        throw OrderCartException(kNotLoadedText);
    // Stays in force for later writes as well: once the cart has moved, this seat's lines must not
    // be written to it.
    if (m_seatMoved)
        throw OrderCartException(kSeatMovedText);

    if (!hasSignedInUser()) {
        lcOrder(QStringLiteral("ERROR: User is null, cannot save cart"));
        emitNotice(kNoUserText, OrderNoticeKind::error, 4000ms);
        throw OrderCartException(kNoUserText);
    }

    // Keeps a seat that was opened and left empty from getting a cart. It counts as a success, not
    // as an error. Beyond this point empty lines mean that there is a cart id.
    if (m_cartItems.empty() && !m_currentCartId) {
        lcOrder(QStringLiteral("No items and no cart - nothing to save"));
        co_return;
    }

    try {
        if (m_cartItems.empty()) {
            lcOrder(QStringLiteral("Cart is empty - saving empty cart (removes from active carts)"));
            const quint64 revision = m_localRevision;
            ++m_syncEpoch;
            m_lastLocalSaveAt = platform::clock().now();
            // Emptying the lines closes the cart as "completed" unless the caller asks for another
            // status.
            UpdateCartRequest request{
                .cartId = *m_currentCartId,
                .items = {},
                .status = status.value_or(QStringLiteral("completed")),
                .expectedUpdatedAt = m_cartUpdatedAt,
            };
            const auto version = co_await backend->updateCart(std::move(request));
            if (*life)
                acceptWrite(version, revision);
            co_return;
        }

        if (!m_currentCartId) {
            const Identity creator = cartCreatorIdentity();
            CreateCartRequest request{
                .seatId = backendSeatId(),
                .branchId = m_branchId,
                .staffId = creator.staffId,
                .staffName = creator.staffName,
            };
            const QString cartId = co_await backend->createCart(std::move(request));
            if (!*life)
                throw OrderCartException(kClosedText);
            // Remembered before the lines are written. If that write fails, the next save updates
            // this cart instead of creating a second one for the seat.
            m_currentCartId = cartId;
        }

        // Taken together with the lines and after the cart has been created: units typed while the
        // creation was out are in this request and count as written with it.
        const quint64 revision = m_localRevision;
        // A poll requested before this write may answer with the older lines; the new epoch makes
        // applyPolledCart() drop it.
        ++m_syncEpoch;
        m_lastLocalSaveAt = platform::clock().now();
        UpdateCartRequest request{
            .cartId = *m_currentCartId,
            .items = cartItemsOf(m_cartItems),
            .status = status,
            .expectedUpdatedAt = m_cartUpdatedAt,
        };
        const auto version = co_await backend->updateCart(std::move(request));
        if (*life)
            acceptWrite(version, revision);
    } catch (const CartConflictException& conflict) {
        lcOrder(QStringLiteral("🔒 Cart-Conflict beim Save: ") + conflict.message());
        // The server's cart is taken over first and the conflict is thrown afterwards, so that
        // writeInTurn() can repeat its change on the new lines.
        if (*life)
            applyServerCartFromConflict(conflict);
        throw;
    } catch (const OrderCartException&) {
        throw;
    } catch (const std::exception& e) {
        lcOrder(QStringLiteral("❌ ERROR saving cart: ") + errorText(e));
        lcOrder(QStringLiteral("Stack trace: ") + QString::fromUtf8(typeid(e).name()));
        // The write may have reached the server although its answer did not come, so a poll
        // already under way is ignored.
        if (*life)
            ++m_syncEpoch;
        throw;
    }
}

void SeatSession::applyServerCartFromConflict(const CartConflictException& conflict)
{
    ++m_syncEpoch;
    // The server has the lines without the units a change queued a storno
    // ticket for: the ticket goes with the change.
    trimUnwrittenCancellations();
    m_pendingCancellations.resize(m_pendingCancellations.size() - m_unwrittenCancellations.size());
    m_unwrittenCancellations.clear();
    if (conflict.currentCart()) {
        try {
            const json::Value& cart = *conflict.currentCart();
            const json::RecordReader r(cart, "Cart");
            const std::optional<QString> seat = r.optionalString("seatId");
            if (seat && !seat->isEmpty() && order::backendSeatId(*seat) != backendSeatId()) {
                // Another till moved this cart to another seat: its lines are
                // not this seat's. Nothing of it is taken over, nothing more is
                // written here.
                lcOrder(QStringLiteral("🔒 Cart gehört jetzt zu ") + *seat + QStringLiteral(", nicht übernommen"));
                // Blocks later writes and stops the repeats in writeInTurn(). The id goes too, as
                // that cart now belongs to the other seat.
                m_seatMoved = true;
                m_currentCartId.reset();
                emitChanged();
                tell({kSeatMovedNotice, OrderNoticeKind::warning, 5000ms});
                Q_EMIT seatMoved();
                return;
            }
            // This and the two fields below are read before anything is assigned, so a cart that
            // cannot be parsed leaves the lines, the id and the version as they were.
            OrderLines lines = relinkDeposits(linesFromServerCartJson(cart, localNowIso()), currentCatalog());
            const std::optional<QString> version = r.optionalString("updatedAt");
            const std::optional<QString> cartId = r.optionalString("id");
            m_cartItems = std::move(lines);
            m_cartSnapshot = m_cartItems;
            // The cart's own version comes first, then the one the conflict names; with neither,
            // the old one stays.
            if (version)
                m_cartUpdatedAt = version;
            else if (conflict.currentUpdatedAt())
                m_cartUpdatedAt = conflict.currentUpdatedAt();
            // The seat's open cart may be another one than the one written
            // to (this one was closed and another till opened a new one).
            if (cartId && !cartId->isEmpty())
                m_currentCartId = cartId;
            // Edits not yet written are given up here: the server's lines count as the current
            // state, and a caller that needs its change makes it again.
            markSynced();
            emitChanged();
        } catch (const json::FormatError& e) {
            lcOrder(QStringLiteral("Konnte Server-Cart aus Conflict nicht parsen: ") + e.message());
        }
    }
    emitNotice(kConflictNotice, OrderNoticeKind::warning, 5000ms);
}

// --- presence and the live cart ----------------------------------------------

void SeatSession::startPresenceTimer()
{
    if (isKioskMode())
        return;
    // Reports once right away; the timer brings the repeats after that.
    spawn(updatePresence(), "OrderScreen");
    if (!m_presenceTimer) {
        m_presenceTimer = platform::clock().createTimer(this);
        connect(m_presenceTimer, &platform::Timer::timeout, this, [this] { spawn(updatePresence(), "OrderScreen"); });
    }
    m_presenceTimer->start(kPresenceInterval);
}

// Polling ends with presence, as the answers to the reports decide whether to poll. The report is
// withdrawn just once: the flag is cleared, so a later call or the destructor does not do it
// again.
void SeatSession::stopPresence(bool withdraw)
{
    if (m_cartPollTimer)
        m_cartPollTimer->stop();
    if (m_presenceTimer)
        m_presenceTimer->stop();
    if (!withdraw || !m_presenceReported)
        return;
    m_presenceReported = false;
    m_backend->leavePresence(backendSeatId());
}

QCoro::Task<> SeatSession::updatePresence()
{
    if (isKioskMode() || !m_mounted)
        co_return;
    auto life = m_life;
    auto backend = m_backend;
    try {
        const Identity who = presenceIdentity();
        // Set before the answer is in: the request may reach the server even if the answer is lost
        // or the screen closes meanwhile, and the report then has to be withdrawn.
        m_presenceReported = true;
        const QString seat = backendSeatId();
        const SeatPresenceResponse answer = co_await backend->registerPresence(seat, who.staffId, who.staffName);
        if (!*life || !m_mounted)
            co_return;
        applyPresence(answer);
    } catch (...) {
        // the next tick tries again
    }
}

void SeatSession::applyPresence(const SeatPresenceResponse& answer)
{
    const std::vector<SeatPresenceClient> previous = m_otherClients;
    m_shouldPoll = answer.shouldPoll;
    m_otherClients = answer.otherClients();
    if (m_shouldPoll) {
        // A running timer is left alone, since starting it again with each answer would keep
        // putting off the next poll.
        if (!isPolling()) {
            if (!m_cartPollTimer) {
                m_cartPollTimer = platform::clock().createTimer(this);
                connect(m_cartPollTimer, &platform::Timer::timeout, this,
                        [this] { spawn(syncCartFromBackend(), "OrderScreen"); });
            }
            m_cartPollTimer->start(kPollInterval);
        }
    } else if (m_cartPollTimer) {
        m_cartPollTimer->stop();
    }
    emitChanged();

    // Announced when the list grows from at least one: from 1 to 2 the new one is named, while
    // from 0 to 1 nothing is shown. The first answer therefore does not announce those who were
    // there already.
    if (m_otherClients.size() > previous.size() && !previous.empty()) {
        auto known = [&](const SeatPresenceClient& c) {
            return std::any_of(previous.begin(), previous.end(),
                               [&](const SeatPresenceClient& p) { return p.clientId == c.clientId; });
        };
        // The newcomer is the first client whose id was not listed before. The fallback to the
        // front entry is valid because the list is longer than a non-empty one.
        const auto fresh = std::find_if_not(m_otherClients.begin(), m_otherClients.end(), known);
        const SeatPresenceClient& newcomer = fresh != m_otherClients.end() ? *fresh : m_otherClients.front();
        emitNotice(newcomer.staffName + QStringLiteral(" hat diesen Tisch geöffnet"), OrderNoticeKind::info, 2000ms);
    }
}

QCoro::Task<> SeatSession::syncCartFromBackend()
{
    // One poll at a time: a slow answer makes the next tick pass instead of sending a second
    // request.
    if (m_isSyncing || m_cartLoad != CartLoad::loaded || m_isMovingItems || !m_mounted)
        co_return;
    qint64 elapsed = 0;
    if (recentlySaved(&elapsed)) {
        lcOrder(QStringLiteral("🔄 Skipping sync - recently saved ") + QString::number(elapsed) + QStringLiteral("ms ago"));
        co_return;
    }
    // Lines not yet on the server, or a write on its way: the chain brings
    // them there first (a refused write then shows the server's cart).
    if (!canAdoptServerCart())
        co_return;

    auto life = m_life;
    auto backend = m_backend;
    // Taken before the request, so that applyPolledCart() can tell whether something was written
    // or adopted while the answer was on its way.
    const quint64 epoch = m_syncEpoch;
    m_isSyncing = true;
    try {
        const QString seat = backendSeatId();
        const std::optional<Cart> cart = co_await backend->getCart(seat);
        if (*life && cart && m_mounted)
            applyPolledCart(*cart, epoch);
    } catch (...) {
        // the next tick tries again
    }
    if (*life && m_mounted)
        m_isSyncing = false;
}

void SeatSession::applyPolledCart(const Cart& cart, quint64 epoch)
{
    // The id is compared as well as the version, since the seat may have a new cart after the old
    // one was closed.
    const bool sameCart = m_currentCartId == cart.id;
    if (sameCart && m_cartUpdatedAt == cart.updatedAt)
        return;
    // Written or adopted meanwhile: the answer may be older than what we hold.
    if (epoch != m_syncEpoch || !canAdoptServerCart() || recentlySaved())
        return;

    const bool accepted = cart.isAcceptedByKitchen.value_or(false);
    OrderLines lines = linesFromCart(cart.items, currentCatalog());
    if (sameCart && cartItemsKey(m_cartItems) == remoteCartItemsKey(cart.items)) {
        // The same products and quantities: take the server's version and its
        // printed and accepted units (another till sent them to the kitchen),
        // so that the next write does not set them back.
        keepDepositLinks(lines, m_cartItems);
        m_cartItems = std::move(lines);
        m_cartUpdatedAt = cart.updatedAt;
        m_isAcceptedByKitchen = accepted;
        markSynced();
        emitChanged();
        return;
    }

    // Counted before the lines are moved away. It is the number of lines, not of units: one line
    // of 3 counts as 1 in the notice.
    const int count = int(lines.size());
    m_cartItems = std::move(lines);
    m_cartSnapshot = m_cartItems;
    // The id is taken over along with the lines, so that the next write goes to the cart they came
    // from.
    m_currentCartId = cart.id;
    m_cartUpdatedAt = cart.updatedAt;
    m_isAcceptedByKitchen = accepted;
    markSynced();
    emitChanged();
    emitNotice(QStringLiteral("Warenkorb wurde aktualisiert (") + QString::number(count) + QStringLiteral(" Artikel)"),
               OrderNoticeKind::info, 2000ms);
}

}  // namespace vpos
