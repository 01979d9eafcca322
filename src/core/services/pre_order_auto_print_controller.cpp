/*
 * Polls the back end for due pre-orders and prints their kitchen and bar tickets and order
 * receipts on a local or network printer. A timer tick starts runPoll, which fetches the due list
 * and the branch's settings; launch then starts one coroutine per ticket or receipt, which may
 * outlast the poll. m_inFlight holds the keys of jobs under way, m_printedSlots and
 * m_printedReceipts what was printed, so that overlapping or stale answers do not start a job
 * twice. A failed print is not recorded, so a later poll that still lists it tries again. Printed
 * tickets are reported back, receipts are not.
 */
#include "core/services/pre_order_auto_print_controller.h"

#include "core/config/api_config.h"
#include "core/error/exceptions.h"
#include "core/network/api_client.h"
#include "core/platform/platform.h"
#include "core/providers/pos_settings_provider.h"
#include "core/providers/printer_provider.h"
#include "core/services/bluetooth_printer_service.h"
#include "core/services/pre_order_auto_print_service.h"
#include "core/services/pre_order_prints.h"
#include "core/services/printer_selection_service.h"
#include "core/services/printer_service.h"
#include "core/services/sunmi_printer_service.h"
#include "core/services/usb_printer_service.h"
#include "core/state/provider.h"
#include "core/utils/async.h"
#include "core/utils/log.h"

#include <limits>

// Arguments of coroutines awaited here are named first and moved in: GCC 12
// destroys class-type temporaries inside a co_await expression twice.

namespace vpos {

namespace {

constexpr LogCategory lcAutoPrint("PreOrderAutoPrint");

// A slot whose report failed: the back end may list it for ever.
constexpr std::uint64_t kReportFailed = std::numeric_limits<std::uint64_t>::max();

// Key of a ticket in m_inFlight and m_printedSlots. The slot is part of it, so the tickets of one
// pre-order print, fail and retry independently of each other.
QString slotKey(const QString& preOrderId, PreOrderPrintSlot slot)
{
    return preOrderId + QLatin1Char('#') + preOrderPrintSlotText(slot);
}

// Shares m_inFlight with the slot keys and so needs a suffix of its own: pre-order 42 gives
// "42#order-receipt". m_printedReceipts holds the bare id instead.
QString receiptKey(const QString& preOrderId)
{
    return preOrderId + QStringLiteral("#order-receipt");
}

// Where a job goes: a local printer (on a desktop till only the Windows
// queue), or the network printer at the back end's address.
struct PrinterChoice {
    // At most one of sunmi, usb, bluetooth and network is set. All four empty means that no
    // printer was found, which the callers treat as a failed print.
    std::shared_ptr<SunmiPrinterService> sunmi;
    std::shared_ptr<UsbPrinterService> usb;
    PrinterModel usbModel = PrinterModel::tmM30;
    std::shared_ptr<BluetoothPrinterService> bluetooth;
    std::optional<SelectedNetworkPrinter> network;
    // Kept for the callers, which log a different reason when an address was named but led to no
    // printer.
    bool hasAddress = false;
};

// Local printers are asked when the back end names no address for the job,
// or when the local printer takes kitchen and bar; once one is found it is
// the one (a failed local print does not pass on to the network). Otherwise
// the network printer at the address.
QCoro::Task<PrinterChoice> choosePrinter(std::shared_ptr<PrinterSelectionService> selection,
                                         QPointer<state::ProviderContainer> container, std::optional<PrinterInfo> printer)
{
    PrinterChoice choice;
    choice.hasAddress = printer && !printer->ipAddress.isEmpty();
    // Without an address the first operand decides and localHandlesKitchenAndBar() is not asked.
    // With one, a false answer skips the local printers altogether.
    if (!choice.hasAddress || co_await selection->localHandlesKitchenAndBar()) {
        choice.sunmi = co_await selection->getSunmiIfSelected();
        if (choice.sunmi)
            co_return choice;
        choice.usb = co_await selection->getUsbIfSelected();
        if (choice.usb) {
            // The container can be destroyed during the awaits above, so the QPointer is tested
            // right before its use.
            if (!container)
                throw state::ProviderError(QStringLiteral("printer model read after the container was gone"));
            choice.usbModel = co_await container->future(printerModelProvider);
            co_return choice;
        }
        choice.bluetooth = co_await selection->getBluetoothIfSelected();
        if (choice.bluetooth)
            co_return choice;
    }
    if (choice.hasAddress) {
        // hasAddress is true only when printer has a value, so the dereferences hold here.
        std::optional<QString> ip = printer->ipAddress;
        std::optional<QString> model = printer->model;
        choice.network = co_await selection->getNetworkPrinter(std::move(ip), std::move(model), printer->port);
    }
    co_return choice;
}

QString printerText(const std::optional<PrinterInfo>& printer)
{
    return QStringLiteral("(backendIp=") + (printer ? printer->ipAddress : QStringLiteral("null")) +
           QStringLiteral(", model=") + (printer ? printer->model : QStringLiteral("null")) + QLatin1Char(')');
}

// Returns what the chosen printer's call reports, or false when there was no printer. The printer
// goes to choosePrinter as a copy because the message at the end still needs it.
QCoro::Task<bool> printTicket(std::shared_ptr<PrinterSelectionService> selection, QPointer<state::ProviderContainer> container,
                              std::optional<PrinterInfo> printer, pre_order_print::SlotTicket ticket)
{
    const PrinterChoice choice = co_await choosePrinter(std::move(selection), std::move(container), printer);
    // Read after the choice, so the time spent looking for a printer does not make the printed
    // time older.
    const QDateTime now = platform::clock().now();
    // Each branch returns, so the ticket's fields are moved out at most once.
    if (choice.sunmi)
        co_return co_await choice.sunmi->printKitchenReceipt(std::move(ticket.items), std::move(ticket.staffName),
                                                             std::move(ticket.tableName), now, std::move(ticket.title));
    if (choice.usb)
        co_return co_await choice.usb->printKitchenReceipt(std::move(ticket.items), choice.usbModel, std::move(ticket.staffName),
                                                           std::move(ticket.tableName), now, std::move(ticket.title));
    if (choice.bluetooth)
        co_return co_await choice.bluetooth->printTest();  // a Bluetooth printer takes no tickets yet
    if (choice.network) {
        // A named local stays in the coroutine frame until the awaited print has finished.
        const PrinterService service(choice.network->ipAddress, choice.network->port, choice.network->model);
        co_return co_await service.printKitchenReceipt(std::move(ticket.items), std::move(ticket.staffName),
                                                       std::move(ticket.tableName), now, std::move(ticket.title));
    }
    if (choice.hasAddress)
        lcAutoPrint(QStringLiteral("Kein Netzwerk-Drucker auflösbar ") + printerText(printer) +
                    QStringLiteral(" und kein lokaler Drucker aktiv."));
    else
        lcAutoPrint(QStringLiteral("Kein lokaler Drucker verbunden und kein Netzwerk-Drucker im Backend konfiguriert — "
                                   "Slot wird im nächsten Poll erneut probiert."));
    co_return false;
}

QCoro::Task<bool> printReceipt(std::shared_ptr<PrinterSelectionService> selection, QPointer<state::ProviderContainer> container,
                               std::optional<PrinterInfo> printer, ReceiptData receipt, QString server)
{
    const PrinterChoice choice = co_await choosePrinter(std::move(selection), std::move(container), printer);
    // Set here for every kind of printer, whatever time the receipt was built with.
    receipt.dateTime = platform::clock().now();
    if (choice.sunmi)
        co_return co_await choice.sunmi->printReceipt(std::move(receipt));
    if (choice.usb) {
        // receipt is a by-value parameter and lives in the coroutine frame, so r stays valid
        // across the await.
        const ReceiptData& r = receipt;
        co_return co_await choice.usb->printReceipt(r.address, r.cityLine, r.companyName, r.phone, r.vatNumber, r.subtotal,
                                                    r.taxAmount, r.total, r.receiptNumber, r.items, r.paymentMethod,
                                                    choice.usbModel, r.options.qrCodeData, r.staffName, r.tableName,
                                                    r.dateTime, r.options);
    }
    if (choice.bluetooth)
        co_return co_await choice.bluetooth->printTest();
    if (choice.network) {
        // Set for the network printer alone, and from the server this poll recorded, which need
        // not be the one configured by now.
        receipt.options.logoUrl = server + QStringLiteral("/api/pos/company-logo");
        const ReceiptData& r = receipt;
        const PrinterService service(choice.network->ipAddress, choice.network->port, choice.network->model);
        co_return co_await service.printReceipt(r.address, r.cityLine, r.companyName, r.phone, r.vatNumber, r.subtotal,
                                                r.taxAmount, r.total, r.receiptNumber, r.items, r.paymentMethod, r.staffName,
                                                r.tableName, r.dateTime, r.options);
    }
    if (choice.hasAddress)
        lcAutoPrint(QStringLiteral("Bestellbon: kein Drucker verfügbar ") + printerText(printer));
    else
        lcAutoPrint(QStringLiteral("Bestellbon: weder lokaler noch Netzwerk-Drucker verfügbar — wird im nächsten Poll "
                                   "erneut probiert."));
    co_return false;
}

}  // namespace

// What the jobs of one poll share: the services and settings as the poll
// found them.
struct PreOrderAutoPrintController::PollContext {
    // A weak pointer: a job that outlasts the container finds null here instead of a dangling
    // address.
    QPointer<state::ProviderContainer> container;
    std::shared_ptr<ApiClient> client;
    std::shared_ptr<PrinterSelectionService> selection;
    POSSettings settings;
    QString server;  // the back end that gave the answer
};

// A job's key stays in flight for as long as the job's frame lives, however
// the job ends.
class PreOrderAutoPrintController::InFlight {
public:
    // Only counts the job. The key must already be in m_inFlight, where launch() puts it before it
    // starts the coroutine.
    InFlight(std::shared_ptr<PreOrderAutoPrintController> controller, QString key)
        : m_controller(std::move(controller)), m_key(std::move(key))
    {
        ++m_controller->m_jobs;
    }
    // Runs on a normal end, an early co_return and an exception alike, so a key cannot stay behind
    // and block its slot in later polls.
    ~InFlight() { m_controller->jobEnded(m_key); }
    // A copy would end the same job twice and throw m_jobs off.
    InFlight(const InFlight&) = delete;
    InFlight& operator=(const InFlight&) = delete;

private:
    // Owning, so that the controller still exists when the destructor calls jobEnded().
    std::shared_ptr<PreOrderAutoPrintController> m_controller;
    QString m_key;
};

PreOrderAutoPrintController::PreOrderAutoPrintController(state::ProviderContainer& container, QString branchId)
    : m_container(&container), m_branchId(std::move(branchId))
{
}

PreOrderAutoPrintController::~PreOrderAutoPrintController() = default;

// --- lifecycle ---------------------------------------------------------------

void PreOrderAutoPrintController::start()
{
    // A second start() would overwrite both timer pointers and leave the earlier timers ticking
    // with nothing to stop them. After dispose() the controller cannot be started again.
    if (m_disposed || isStarted())
        return;
    m_firstPoll = platform::clock().createTimer(this);
    m_firstPoll->setSingleShot(true);
    connect(m_firstPoll, &platform::Timer::timeout, this, [this] {
        if (m_firstPoll) {
            // The timer is still emitting timeout, so it is deleted later, not here. Clearing the
            // pointer keeps stop() from touching it afterwards.
            m_firstPoll->deleteLater();
            m_firstPoll = nullptr;
        }
        poll();
    });
    m_firstPoll->start(kFirstPollDelay);

    // Runs from start() as well, not from the end of the first poll. A tick that comes while that
    // poll is fetching is dropped by runPoll().
    m_timer = platform::clock().createTimer(this);
    connect(m_timer, &platform::Timer::timeout, this, [this] { poll(); });
    m_timer->start(kPollInterval);
}

void PreOrderAutoPrintController::stop()
{
    // Goes through the members' addresses so that the members themselves become null. Timers that
    // are already null are skipped, so stop() can be called repeatedly. A running poll and its
    // jobs are not interrupted.
    for (platform::Timer** timer : {&m_firstPoll, &m_timer}) {
        if (*timer) {
            (*timer)->stop();
            (*timer)->deleteLater();
            *timer = nullptr;
        }
    }
}

void PreOrderAutoPrintController::dispose()
{
    // A poll that is still fetching sees the flag after its next await and launches nothing. Jobs
    // already launched do not look at it and run to their end, including the report to the back
    // end.
    m_disposed = true;
    stop();
}

// --- polling -----------------------------------------------------------------

void PreOrderAutoPrintController::poll()
{
    // shared_from_this() requires the controller to be owned by a shared_ptr. The poll shares that
    // ownership and keeps the controller alive until it ends.
    spawn(runPoll(shared_from_this()), lcAutoPrint.component());
}

QCoro::Task<> PreOrderAutoPrintController::runPoll(std::shared_ptr<PreOrderAutoPrintController> self)
{
    // A tick while a poll fetches does nothing.
    if (self->m_polling || self->m_disposed)
        co_return;
    // Set before the first await, so a tick arriving during the fetch already sees it.
    self->m_polling = true;
    // Numbers the fetch before its request goes out. launch() compares this number with the one
    // stored for a printed slot to tell whether the answer may be older than the report.
    const std::uint64_t epoch = ++self->m_fetches;
    try {
        // A std::exception ends only this poll: it is logged, the flag below is reset and the next
        // tick tries again.
        co_await self->fetchAndLaunch(epoch);
    } catch (const std::exception& error) {
        lcAutoPrint(QStringLiteral("Polling fehlgeschlagen: ") + errorText(error) + QLatin1Char('\n') +
                    exceptionTypeName(std::current_exception()));
    }
    self->m_polling = false;
    // Jobs launched by this poll may still be running; while isBusy() holds, settled() is left to
    // jobEnded().
    if (!self->isBusy())
        Q_EMIT self->settled();
}

// A member coroutine that uses this after its awaits, which is valid because the awaiting
// runPoll() holds self.
QCoro::Task<> PreOrderAutoPrintController::fetchAndLaunch(std::uint64_t epoch)
{
    if (!m_container)
        throw state::ProviderError(QStringLiteral("pre-order printing after the container was gone"));
    // Everything needed from the container is read before the first await, since the container may
    // be gone once the coroutine resumes.
    auto context = std::make_shared<PollContext>();
    context->container = m_container;
    context->client = m_container->read(apiClientProvider);
    context->selection = m_container->read(printerSelectionServiceProvider);
    // Recorded before the request, so markPrinted() can later tell whether the pre-order ids still
    // belong to the configured server.
    context->server = ApiConfig::baseUrl();
    const std::shared_ptr<POSSettingsService> settingsService = m_container->read(posSettingsServiceProvider);

    const PreOrderAutoPrintService service(context->client);
    const DueResponse due = co_await service.fetchDue(m_branchId);
    for (const SkippedPreOrder& skipped : due.skipped)
        lcAutoPrint(QStringLiteral("⚠️ Vorbestellung ") + (skipped.id.isEmpty() ? QStringLiteral("ohne ID") : skipped.id) +
                    QStringLiteral(" übersprungen (fehlerhafte Daten): ") + skipped.reason);
    if (m_disposed)
        co_return;  // signed out or another server meanwhile: the pre-orders stay due
    if (due.disabled) {
        lcAutoPrint(QStringLiteral("Filiale hat Auto-Print deaktiviert — überspringe Polling."));
        co_return;
    }
    std::vector<DuePreOrder> preOrders;
    preOrders.reserve(due.items.size());
    for (const DuePreOrder& preOrder : due.items) {
        if (preOrder.id.isEmpty())   // it could never be reported printed and would print at every poll
            lcAutoPrint(QStringLiteral("⚠️ Vorbestellung ohne ID übersprungen — sie kann nicht als gedruckt gemeldet werden."));
        else
            preOrders.push_back(preOrder);
    }
    // Nothing to print also saves the request for the settings.
    if (preOrders.empty())
        co_return;

    // The settings of this controller's branch, whichever branch the till
    // shows now. A failure ends the poll: without them the tickets would go
    // to the wrong printer, or be reported for the wrong one.
    context->settings = co_await settingsService->fetchSettings(m_branchId);
    // Checked again because dispose() may have come while the settings were loading. Nothing is
    // printed or marked in flight yet, so leaving here loses nothing.
    if (m_disposed)
        co_return;

    lcAutoPrint(QString::number(preOrders.size()) + QStringLiteral(" fällige Vorbestellung(en) gefunden — beginne Druck."));
    // From here on the jobs share the context as const: none of them can change the settings
    // another one is using.
    launch(std::move(context), preOrders, due.branch, epoch);
}

// Starts the jobs without awaiting them, so one slow or failing printer does not hold up the poll
// or the other tickets. Each job gets its own copy of the pre-order, because the vector ends with
// the caller while jobs may still be running.
void PreOrderAutoPrintController::launch(std::shared_ptr<const PollContext> shared, const std::vector<DuePreOrder>& preOrders,
                                         const std::optional<DueBranch>& branch, std::uint64_t epoch)
{
    for (const DuePreOrder& preOrder : preOrders) {
        // Receipts need the branch data; when the answer has none, the tickets are still printed.
        if (branch) {
            const QString key = receiptKey(preOrder.id);
            if (!m_inFlight.contains(key) && !m_printedReceipts.contains(preOrder.id)) {
                // Inserted before spawn(): a job that ends without suspending removes its key at
                // once, and an insertion after that would leave the key in the set for good.
                m_inFlight.insert(key);
                spawn(printOrderReceipt(shared_from_this(), shared, preOrder, *branch, key), lcAutoPrint.component());
            }
        }
        for (const DueSlot& slot : preOrder.slots) {
            const QString key = slotKey(preOrder.id, slot.slot);
            if (m_inFlight.contains(key))
                continue;  // also a second slot of the same kind: it waits for a later poll
            // Example: a job of poll 5 has its report accepted while poll 6 is fetching, so 6 is
            // stored. Poll 6 skips the slot because 6 >= 6, as its answer may predate the report.
            // If poll 7 still lists the slot, 6 >= 7 is false and it prints again. kReportFailed
            // is at least as large as every epoch, so such a slot is not repeated by this
            // controller.
            if (const auto printed = m_printedSlots.constFind(key); printed != m_printedSlots.cend() && *printed >= epoch)
                continue;  // printed already; this answer may not know it yet
            m_inFlight.insert(key);
            spawn(printSlot(shared_from_this(), shared, preOrder, slot, key), lcAutoPrint.component());
        }
    }
}

// --- jobs --------------------------------------------------------------------

void PreOrderAutoPrintController::jobEnded(const QString& key)
{
    // The count and the key go first, so that isBusy() and whoever receives settled() see the job
    // as ended.
    --m_jobs;
    m_inFlight.remove(key);
    if (!isBusy())
        Q_EMIT settled();
}

QCoro::Task<> PreOrderAutoPrintController::printSlot(std::shared_ptr<PreOrderAutoPrintController> self,
                                                     std::shared_ptr<const PollContext> context, DuePreOrder preOrder,
                                                     DueSlot slot, QString key)
{
    // Declared first and so destroyed last of the locals: the result is in m_printedSlots before
    // the key leaves m_inFlight, and no poll can find the slot in neither.
    const InFlight hold(self, key);
    const QString slotText = preOrderPrintSlotText(slot.slot);
    // Every slot other than bar uses the kitchen printer. An empty value is allowed and makes
    // choosePrinter() look for a local one.
    const std::optional<PrinterInfo> printer =
        slot.slot == PreOrderPrintSlot::bar ? context->settings.barPrinter : context->settings.kitchenPrinter;
    bool printed = false;
    try {
        // Built inside the try, so a ticket that cannot be put together counts as a failed print
        // like a printer error.
        pre_order_print::SlotTicket ticket = pre_order_print::slotTicket(preOrder, slot);
        printed = co_await printTicket(context->selection, context->container, printer, std::move(ticket));
    } catch (const std::exception& error) {
        lcAutoPrint(QStringLiteral("❌ ") + slotText + QStringLiteral(" Druckerwahl fehlgeschlagen für ") + preOrder.id +
                    QStringLiteral(": ") + errorText(error));
    }
    if (!printed) {
        lcAutoPrint(QStringLiteral("❌ ") + slotText + QStringLiteral(" fehlgeschlagen für ") + preOrder.id +
                    QStringLiteral(" — wird beim nächsten Poll erneut versucht."));
        // Leaves without an entry in m_printedSlots and without a report, which is what lets a
        // later poll print the slot.
        co_return;
    }
    lcAutoPrint(QStringLiteral("✅ ") + slotText + QStringLiteral(" gedruckt für ") + preOrder.id);
    // The id comes from the branch's settings; the local id is used only when they name no printer
    // for this slot.
    QString printerId = printer ? printer->id : PreOrderAutoPrintService::kLocalPrinterId;
    const bool reported = co_await markPrinted(context, preOrder.id, std::move(printerId), slot.slot);
    // Answers fetched from now on know it; one fetched before may not.
    self->m_printedSlots.insert(key, reported ? self->m_fetches : kReportFailed);
}

// Returns whether the back end took the report. A std::exception becomes false, because the ticket
// is on paper by now and a failed report must not look like a failed print.
QCoro::Task<bool> PreOrderAutoPrintController::markPrinted(std::shared_ptr<const PollContext> context, QString preOrderId,
                                                           QString printerId, PreOrderPrintSlot slot)
{
    const QString slotText = preOrderPrintSlotText(slot);
    // The client sends to the server configured now: an id of the old one
    // means nothing there.
    if (ApiConfig::baseUrl() != context->server) {
        lcAutoPrint(QStringLiteral("mark-printed für ") + preOrderId + QStringLiteral(" (") + slotText +
                    QStringLiteral(") nicht gesendet: der Server wurde inzwischen gewechselt."));
        co_return false;
    }
    try {
        const PreOrderAutoPrintService service(context->client);
        // preOrderId is copied, not moved, since the message in the catch still needs it.
        co_await service.markPrinted(preOrderId, std::move(printerId), slot);
        co_return true;
    } catch (const std::exception& error) {
        lcAutoPrint(QStringLiteral("mark-printed Aufruf fehlgeschlagen für ") + preOrderId + QStringLiteral(" (") + slotText +
                    QStringLiteral("): ") + errorText(error));
    }
    co_return false;
}

QCoro::Task<> PreOrderAutoPrintController::printOrderReceipt(std::shared_ptr<PreOrderAutoPrintController> self,
                                                             std::shared_ptr<const PollContext> context, DuePreOrder preOrder,
                                                             DueBranch branch, QString key)
{
    const InFlight hold(self, key);
    // The receipt is printed once per pre-order, not per slot: on the kitchen printer, or on the
    // bar printer when no kitchen printer is set.
    const std::optional<PrinterInfo> printer =
        context->settings.kitchenPrinter ? context->settings.kitchenPrinter : context->settings.barPrinter;
    std::optional<ReceiptData> receipt = pre_order_print::orderReceipt(preOrder, branch, platform::clock().now());
    if (!receipt) {
        lcAutoPrint(QStringLiteral("Bestellbon übersprungen — keine druckbaren Items in ") + preOrder.id + QLatin1Char('.'));
        // Nothing is remembered for such a pre-order, so it is looked at, and logged, again at
        // each poll that lists it.
        co_return;
    }
    bool printed = false;
    try {
        // The receipt is moved out and not needed again: a retry in a later poll builds a new one
        // from that poll's answer.
        printed = co_await printReceipt(context->selection, context->container, printer, std::move(*receipt), context->server);
    } catch (const std::exception& error) {
        lcAutoPrint(QStringLiteral("❌ Bestellbon Druckerwahl fehlgeschlagen für ") + preOrder.id + QStringLiteral(": ") +
                    errorText(error));
    }
    if (!printed) {
        lcAutoPrint(QStringLiteral("❌ Bestellbon fehlgeschlagen für ") + preOrder.id +
                    QStringLiteral(" — wird beim nächsten Poll erneut versucht."));
        co_return;
    }
    lcAutoPrint(QStringLiteral("✅ Bestellbon gedruckt für ") + preOrder.id);
    // Receipts are not reported to the back end, so this entry is what stops later polls from
    // printing it again. It has no epoch and holds however often the pre-order is listed.
    self->m_printedReceipts.insert(preOrder.id);
}

}  // namespace vpos
