#pragma once
// Printing of a branch's pre-orders when the back end says they are due.
//
// One controller per branch (preOrderAutoPrintControllerProvider), owned by
// the application: the first order screen of the branch starts it, and from
// then on it asks the back end every 30 seconds (the first time 5 seconds
// after the start) for the due pre-orders. Each print slot of a due
// pre-order becomes a kitchen or bar ticket on the branch's printer of that
// station, each pre-order one order receipt; each slot that printed is
// reported back, so that the back end stops listing it. It ends when the
// till signs out or changes its server (the provider disposes it).
//
// Jobs run side by side and outlive the poll that started them; each keeps
// the controller alive until it has ended. Nothing prints twice from one
// controller while it runs:
//   - a job's key ("<id>#kitchen", "<id>#bar", "<id>#order-receipt") is in
//     flight from its start to its end, and a poll skips keys in flight;
//   - an order receipt prints once per pre-order;
//   - a slot that printed is not printed again on an answer that may have
//     been made before the back end learnt of it; when the report failed, it
//     is not printed again at all.
// A failed print is reported nowhere and prints at a later poll.
#include "core/models/pos_settings.h"
#include "core/models/pre_order_due.h"
#include "core/platform/clock.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace vpos {

namespace state {
class ProviderContainer;
}

class PreOrderAutoPrintController : public QObject, public std::enable_shared_from_this<PreOrderAutoPrintController> {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kFirstPollDelay{5000};
    static constexpr std::chrono::milliseconds kPollInterval{30000};

    // Reads the back-end client, the till settings of `branchId` and the
    // printer choice from `container` whenever it polls. Not started yet.
    PreOrderAutoPrintController(state::ProviderContainer& container, QString branchId);
    ~PreOrderAutoPrintController() override;

    // Polls 5 s from now and every 30 s from now on. Does nothing while
    // started or once disposed: every order screen of the branch may call it.
    void start();
    // Cancels both timers; a later start() starts afresh. Jobs that run go on.
    void stop();
    // For good: stops, and neither polls nor starts any more.
    void dispose();

    const QString& branchId() const { return m_branchId; }
    bool isStarted() const { return m_firstPoll || m_timer; }
    bool isDisposed() const { return m_disposed; }
    // A poll fetches or a job prints (tests wait until this is false).
    bool isBusy() const { return m_polling || m_jobs > 0; }

Q_SIGNALS:
    // The last poll and the last job have ended.
    void settled();

private:
    struct PollContext;
    class InFlight;

    void poll();
    static QCoro::Task<> runPoll(std::shared_ptr<PreOrderAutoPrintController> self);
    QCoro::Task<> fetchAndLaunch(std::uint64_t epoch);
    void launch(std::shared_ptr<const PollContext> context, const std::vector<DuePreOrder>& preOrders,
                const std::optional<DueBranch>& branch, std::uint64_t epoch);

    static QCoro::Task<> printSlot(std::shared_ptr<PreOrderAutoPrintController> self, std::shared_ptr<const PollContext> context,
                                   DuePreOrder preOrder, DueSlot slot, QString key);
    static QCoro::Task<> printOrderReceipt(std::shared_ptr<PreOrderAutoPrintController> self,
                                           std::shared_ptr<const PollContext> context, DuePreOrder preOrder, DueBranch branch,
                                           QString key);
    static QCoro::Task<bool> markPrinted(std::shared_ptr<const PollContext> context, QString preOrderId, QString printerId,
                                         PreOrderPrintSlot slot);
    void jobEnded(const QString& key);

    QPointer<state::ProviderContainer> m_container;
    QString m_branchId;
    platform::Timer* m_firstPoll = nullptr;
    platform::Timer* m_timer = nullptr;
    bool m_disposed = false;
    bool m_polling = false;
    QSet<QString> m_inFlight;
    int m_jobs = 0;  // jobs started and not ended
    QSet<QString> m_printedReceipts;  // pre-order ids
    // Slot key -> the fetch during which it was printed and reported; answers
    // of that fetch or an earlier one may still list it. kReportFailed: the
    // back end never heard of it.
    QHash<QString, std::uint64_t> m_printedSlots;
    std::uint64_t m_fetches = 0;
};

}  // namespace vpos
