#pragma once
// The session of one seat: the seat's cart as this till knows it (lines,
// version, printed units, queued storno tickets), its load, the one queue
// that runs every piece of work on the cart (saves, sends, marking printed
// units, storno tickets, split, transfer, leaving, the pay action's
// pre-print, special bookings) one after the other, the conflict rule, the
// seat's presence report and the live re-read of the cart while other tills
// have the seat open. No widget: screens render its state (changed()) and
// hand it their intents.
//
// One session per seat and till (SeatSessions, seat_sessions.h): it lives
// while a screen shows the seat or a piece of work of it still runs, and a
// screen opened again on the seat attaches to the running session instead of
// loading the cart a second time beside it.
//
// Each piece of work reads the state as the queue leaves it, not as it was
// when the tap happened.
//
// Lines typed on one till must never vanish without that till being told:
// - nothing is changed before the seat's cart has been loaded (a failed load
//   is retried and shown), so a till never makes a second cart for a seat
//   that has one, and a late load never replaces new lines;
// - every write of the cart goes through the one chain, one at a time, each
//   with the version the write before it left;
// - a refused write (another till wrote first) shows the server's cart and
//   tells the user so;
// - the re-read of the cart takes the server's lines only while this screen
//   has nothing unwritten and no write is queued or running, and only when
//   nothing was written or adopted while the read was on its way.
//
// - a refused write drops the storno tickets that its change queued (the
//   server's cart has the units again), and a server cart that now belongs
//   to another seat is never taken over: the session reports seatMoved()
//   and refuses every further write.
//
// Lifetime: every screen that shows the seat holds the session (the one that
// made it, and each that attached()) and calls release() when it closes.
// Once the last holder has gone, timers stop, the presence report is
// withdrawn and no more signals are sent; work already queued still runs to
// its end, and the object deletes itself after it. A screen that attaches
// before that takes it over as it stands.
#include "core/error/app_exception.h"
#include "core/utils/app_runs.h"
#include "core/models/catalog_data.h"
#include "core/models/seat.h"
#include "core/services/cart_service.h"
#include "core/platform/clock.h"
#include "core/services/seat_presence_service.h"
#include "features/order/models/line_edits.h"
#include "features/order/models/order_screen_cart_item.h"
#include "features/order/models/seat_kind.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <coroutine>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace vpos {

namespace state {
class ProviderContainer;
}
class OrderCartBackend;
struct StaffMember;

enum class OrderNoticeKind { success, error, warning, info };

// A message for the user: the screen shows it as a snack bar in the kind's
// colour (green, red, orange, blue) for `duration`.
struct OrderNotice {
    QString text;
    OrderNoticeKind kind = OrderNoticeKind::info;
    std::chrono::milliseconds duration{4000};
};

// The same message for the window-level notice (core/utils/app_runs.h).
Notice windowNotice(const OrderNotice& notice);

// A write of the cart that this screen cannot make (not signed in, cart not
// loaded, screen closed). message() is German and shown as it is.
class OrderCartException : public AppException {
public:
    explicit OrderCartException(const QString& message) : AppException(message) {}
};

namespace detail {
// Wakes the coroutines that wait on it, each exactly once, through the event
// loop. (Awaiting a Qt signal instead can resume a finished waiter a second
// time when the signal fires twice before the first queued call arrives.)
// Waiters hold it by shared_ptr, so it outlives every waiter.
class Wakeup : public QObject {
public:
    struct Awaiter {
        Wakeup* wakeup;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiter) { wakeup->m_waiters.push_back(waiter); }
        void await_resume() const noexcept {}
    };
    // Awaited: resumes on the next wake().
    Awaiter next() { return Awaiter{this}; }
    void wake();

private:
    std::vector<std::coroutine_handle<>> m_waiters;
};

// One queued write: done once it has run (or can no longer run).
struct SaveTicket {
    void finish(std::exception_ptr failure);
    bool done = false;
    std::exception_ptr error;
    std::shared_ptr<Wakeup> finished = std::make_shared<Wakeup>();
};
}  // namespace detail

// A change of the working lines, applied to them as they are when its turn comes.
using LineChange = std::function<OrderLines(const OrderLines&)>;

class SeatSession : public QObject {
    Q_OBJECT
public:
    enum class CartLoad { loading, failed, loaded };

    // How long a presence report, a cart re-read and the quiet time after an
    // own write last; how long a load may take and when a failed one is retried.
    static constexpr std::chrono::milliseconds kPresenceInterval{3000};
    static constexpr std::chrono::milliseconds kPollInterval{1000};
    static constexpr std::chrono::milliseconds kQuietAfterSave{3000};
    static constexpr std::chrono::milliseconds kLoadTimeout{15000};
    static constexpr std::chrono::milliseconds kLoadRetryDelay{5000};

    // `backend`: the back end of the seat's cart and presence; the till's own
    // services (from `container`) when none is given.
    SeatSession(QString branchId, QString seatId, state::ProviderContainer& container,
                          std::shared_ptr<OrderCartBackend> backend = nullptr, QObject* parent = nullptr);
    ~SeatSession() override;

    // Opening: loads the cart and the seat, starts the presence report.
    void start();
    // After the screen's first frame: the branch becomes the current one and
    // the branch's pre-order printing is started (once per branch).
    void afterFirstFrame();
    // Closing (see the top of this file).
    void release();
    // One more screen shows the seat (see the top of this file).
    void attach();
    bool isMounted() const { return m_mounted; }
    // The server's cart of this seat went to another seat (another till
    // moved the table): nothing more is written here.
    bool isSeatMoved() const { return m_seatMoved; }
    // attach() may be called: neither moved away nor on its way out.
    bool canAttach() const { return !m_seatMoved && !m_dropping; }

    // Tells the cashier: on the screens of the seat while one is shown,
    // else at window level (the work went on after its screen had gone).
    void tell(const OrderNotice& notice);

    // --- the seat ---
    const QString& branchId() const { return m_branchId; }
    const QString& seatId() const { return m_seatId; }
    QString backendSeatId() const { return order::backendSeatId(m_seatId); }
    bool isDirectSale() const { return order::isDirectSaleSeat(m_seatId); }
    bool isKioskMode() const { return order::isKioskSeat(m_seatId) || m_isKioskBranch; }
    bool isVoucherSale() const { return order::isVoucherSaleSeat(m_seatId); }
    bool isDepositReturn() const { return order::isDepositReturnSeat(m_seatId); }
    bool isSpecialBooking() const { return order::isSpecialBookingSeat(m_seatId); }
    const std::optional<Seat>& seat() const { return m_seat; }
    bool isKioskBranch() const { return m_isKioskBranch; }

    // --- the working cart ---
    const OrderLines& cartItems() const { return m_cartItems; }
    const OrderLines& cartSnapshot() const { return m_cartSnapshot; }
    const std::optional<QString>& currentCartId() const { return m_currentCartId; }
    const std::optional<QString>& cartUpdatedAt() const { return m_cartUpdatedAt; }
    bool isAcceptedByKitchen() const { return m_isAcceptedByKitchen; }
    double cartTotal() const { return cartTotalOf(m_cartItems); }
    int cartItemCount() const { return cartItemCountOf(m_cartItems); }
    bool hasCartChanged() const { return vpos::hasCartChanged(m_cartItems, m_cartSnapshot); }
    // Lines changed here that no write has taken to the server yet.
    bool hasUnsavedChanges() const { return m_localRevision != m_syncedRevision; }
    const std::vector<PendingCancellation>& pendingCancellations() const { return m_pendingCancellations; }
    void clearPendingCancellations();
    void setPendingCancellations(std::vector<PendingCancellation> entries);
    // Removes these entries (each once) after their storno tickets went out;
    // entries queued meanwhile stay.
    void removePendingCancellations(const std::vector<PendingCancellation>& printed);

    // A special booking went through but its seat is not cleared yet: the
    // lines it booked (none: nothing booked since the seat was last cleared).
    // The next "Abschließen" books only what came since, then clears the seat.
    const std::optional<OrderLines>& specialBookingBooked() const { return m_specialBookingBooked; }
    void setSpecialBookingBooked(std::optional<OrderLines> booked) { m_specialBookingBooked = std::move(booked); }
    // The seat's cart was closed on the server (a special booking): no cart
    // id, and of the lines only `kept` (typed while the booking was on its
    // way, not booked), left to be written to a new cart.
    void clearAfterSpecialBooking(OrderLines kept = {});

    CartLoad cartLoad() const { return m_cartLoad; }
    bool isLoadingCart() const { return m_cartLoad == CartLoad::loading; }
    // Lines can be changed: the seat's cart has been loaded.
    bool canEdit() const { return m_cartLoad == CartLoad::loaded; }
    // Loads the cart again after a failed load (the screen's retry button).
    void retryLoad();
    // The seat's carts were cleared on the back end (the voucher seat's
    // reset): no lines, no cart id, no version, nothing left to write.
    void adoptClearedSeat();

    // Replaces the working lines in one update. Refused (false, with a
    // message) before the cart has been loaded.
    bool setCartItems(OrderLines lines);
    // The lines as the back end holds them after a move of the cart or of
    // some of its units (`before`: the lines the move was sent with), with
    // the cart's new version when the answer gave one; `cartGone`: the whole
    // cart went (no cart of this seat is left). Nothing of them is left to
    // write; lines typed while the move was on its way are kept on them and
    // written next (see keepChangesSince).
    void adoptMovedLines(const OrderLines& before, OrderLines after, std::optional<QString> version, bool cartGone = false);
    // After a split: the back end's cart as it is now. Another till's write
    // may have reached it between this till's last read and the split (units
    // it handed to the kitchen, lines it added), so its lines are read again
    // and adopted as adoptMovedLines does; the next write then carries them.
    // When they cannot be read, `expected` (the lines as this till reckons
    // them) and the split's `version` stand.
    QCoro::Task<> adoptCartAfterSplit(OrderLines before, OrderLines expected, std::optional<QString> version);
    // "+" and "-" of a line, each followed by a save (see line_edits.h).
    QCoro::Task<> increaseCartItem(int index);
    QCoro::Task<> removeFromCart(int index);

    // --- writing ---
    // Queues one write of the whole cart behind all earlier ones; completes
    // when it has run: with CartConflictException after the server's cart has
    // been shown, or with the write's error. `status`: none for an ordinary
    // change, "checkout", "completed" (the default for an empty cart).
    QCoro::Task<> saveCart(std::optional<QString> status = std::nullopt);
    // Runs another write of the cart (marking printed lines, moving lines) in
    // the same chain, so that no two writes of this screen overlap.
    QCoro::Task<> runInSaveChain(std::function<QCoro::Task<>()> write);
    // Inside a piece of work of the chain only (it must not queue behind
    // itself): changes the working lines as they are now and writes the
    // whole cart like saveCart. With `reapply`, a refused write is made again
    // on the server's cart it brought back (the change applied to it), up to
    // a few times: for writes that must never be dropped (printed units).
    // True when the first write went through; false when it was made again
    // on the server's cart (which replaced the working lines, user told).
    QCoro::Task<bool> writeInTurn(LineChange change, std::optional<QString> status, bool reapply = false);
    bool isSaving() const { return m_isSaving; }
    // A write is queued or running.
    bool isSaveChainBusy() const;
    const std::optional<QDateTime>& lastLocalSaveAt() const { return m_lastLocalSaveAt; }

    // --- presence and the live cart ---
    const std::vector<SeatPresenceClient>& otherClients() const { return m_otherClients; }
    bool shouldPoll() const { return m_shouldPoll; }
    bool isPolling() const;
    bool isSyncing() const { return m_isSyncing; }
    QCoro::Task<> updatePresence();
    QCoro::Task<> syncCartFromBackend();
    // The name the other-devices dialog shows for this device: the serving
    // staff member, else the signed-in user, else "Aktueller Benutzer".
    QString ownDisplayName() const;

    // --- busy flags of the screen's actions ---
    bool isSending() const { return m_isSending; }
    void setSending(bool sending);
    bool isCheckingOut() const { return m_isCheckingOut; }
    void setCheckingOut(bool checkingOut);
    bool isMovingItems() const { return m_isMovingItems; }
    void setMovingItems(bool moving);

    QCoro::Task<> loadExistingCart();
    QCoro::Task<> loadSeatInfo();

Q_SIGNALS:
    // Something shown changed.
    void changed();
    void notice(const vpos::OrderNotice& notice);
    // A cart load ended (loaded or failed).
    void cartLoadFinished();
    // The last queued write has run.
    void saveChainIdle();
    // The seat's cart went to another seat (see isSeatMoved()).
    void seatMoved();

private:
    struct Identity {
        QString staffId;
        QString staffName;
    };
    struct SaveJob {
        std::function<QCoro::Task<>()> write;
        std::shared_ptr<detail::SaveTicket> ticket;
    };
    struct SaveChain {
        std::deque<SaveJob> queue;
        bool running = false;
    };

    QCoro::Task<> runChain();
    QCoro::Task<> saveCartUnlocked(std::optional<QString> status);
    QCoro::Task<> closeEmptyCart();
    void applyServerCartFromConflict(const CartConflictException& conflict);
    void applyPolledCart(const Cart& cart, quint64 epoch);
    void acceptWrite(const std::optional<QString>& version, quint64 revision);
    void markSynced();
    bool recentlySaved(qint64* elapsedMs = nullptr) const;
    bool canAdoptServerCart() const;
    void startPresenceTimer();
    void stopPresence(bool withdraw);
    void applyPresence(const SeatPresenceResponse& answer);
    void scheduleLoadRetry();
    void endLoad();
    void setSaving(bool saving);
    void emitNotice(QString text, OrderNoticeKind kind, std::chrono::milliseconds duration);
    void emitChanged();
    const CatalogData* currentCatalog() const;
    std::optional<StaffMember> currentStaff() const;
    Identity presenceIdentity() const;
    Identity cartCreatorIdentity() const;
    void loadTimedOut(int generation);
    bool hasSignedInUser() const;
    QCoro::Task<> applyChangeAndSave(LineChange change, std::optional<QString> status);
    // The deposit units one unit of the line's product brings (1 without a catalogue).
    int depositStepOf(int index) const;

    QString m_branchId;
    QString m_seatId;
    QPointer<state::ProviderContainer> m_container;
    std::shared_ptr<OrderCartBackend> m_backend;
    std::shared_ptr<bool> m_life = std::make_shared<bool>(true);
    bool m_mounted = true;
    bool m_released = false;
    bool m_started = false;
    bool m_seatMoved = false;
    bool m_dropping = false;
    int m_holders = 1;
    QMetaObject::Connection m_dropWhenIdle;
    // Storno tickets queued by changes that no write has taken to the server
    // yet (the last ones of m_pendingCancellations), by the revision of the
    // lines that left their units out. A refused write drops them.
    std::deque<quint64> m_unwrittenCancellations;
    void trimUnwrittenCancellations();

    OrderLines m_cartItems;
    OrderLines m_cartSnapshot;
    std::optional<QString> m_currentCartId;
    std::optional<QString> m_cartUpdatedAt;
    CartLoad m_cartLoad = CartLoad::loading;
    int m_loadGeneration = 0;
    std::optional<Seat> m_seat;
    bool m_isKioskBranch = false;
    bool m_isSending = false;
    bool m_isSaving = false;
    bool m_isCheckingOut = false;
    bool m_isMovingItems = false;
    bool m_isAcceptedByKitchen = false;
    std::optional<OrderLines> m_specialBookingBooked;
    std::vector<PendingCancellation> m_pendingCancellations;
    std::shared_ptr<SaveChain> m_chain = std::make_shared<SaveChain>();
    std::shared_ptr<detail::Wakeup> m_loadEnded = std::make_shared<detail::Wakeup>();
    std::optional<QDateTime> m_lastLocalSaveAt;

    // Change tracking: every local change of the lines raises the revision;
    // a write that succeeded, a load and an adoption mark a revision synced.
    // The epoch moves on with every write and adoption, so that a re-read
    // that was on its way meanwhile is not applied.
    quint64 m_localRevision = 0;
    quint64 m_syncedRevision = 0;
    quint64 m_syncEpoch = 0;

    platform::Timer* m_presenceTimer = nullptr;
    platform::Timer* m_cartPollTimer = nullptr;
    platform::Timer* m_loadRetryTimer = nullptr;
    platform::Timer* m_loadTimeoutTimer = nullptr;
    bool m_isSyncing = false;
    bool m_shouldPoll = false;
    bool m_presenceReported = false;
    std::vector<SeatPresenceClient> m_otherClients;
};

}  // namespace vpos
