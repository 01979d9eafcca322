/*
 * Builds the card-terminal integrations, keeps one per id and passes their signals on as its own.
 * The constructor enters the built-in ones and then the overrides through enter, which also wires
 * the signals; get and resolve only look up what was entered. The application's registry comes
 * from paymentProviderRegistryProvider, which afterwards hands the ZVT terminals a lookup for the
 * receipt printer. That lookup runs anew for each call, so it follows the branch current at that
 * moment.
 */
#include "core/services/payment/payment_provider_registry.h"

#include "core/providers/pos_settings_provider.h"
#include "core/providers/printer_provider.h"
#include "core/services/printer_selection_service.h"
#include "core/services/usb_printer_service.h"

#include <QPointer>

namespace vpos {

namespace {

// The receipt printer of the branch on screen, the one the checkout's
// receipt goes to: none without a branch, while the till prints on a Windows
// queue (card slips are raw lines for a network printer) and when the branch
// has no network printer.
CardSlipPrinterLookup branchReceiptPrinter(state::ProviderContainer& container)
{
    // The QPointer turns null when the container is destroyed, so a lookup that runs later ends
    // with no printer instead of touching a dead object. The capture lives in the lambda, not in
    // the coroutine frame, so the lambda must outlive the task it returns.
    return [c = QPointer<state::ProviderContainer>(&container)]() -> QCoro::Task<std::optional<PrinterService>> {
        if (!c)
            co_return std::nullopt;
        const std::optional<QString> branch = c->read(currentBranchIdProvider);
        if (!branch)
            co_return std::nullopt;
        const std::shared_ptr<PrinterSelectionService> selection = c->read(printerSelectionServiceProvider);
        if (co_await selection->getUsbIfSelected())
            co_return std::nullopt;
        // The container may have gone during the wait above, so it is checked again before its
        // next use. The branch stays the one read at the start.
        if (!c)
            co_return std::nullopt;
        co_return co_await c->future(branchPrinterServiceProvider(*branch));
    };
}

}  // namespace

const state::Provider<std::shared_ptr<VivaChannel>> vivaChannelProvider(
    [](state::Ref&) -> std::shared_ptr<VivaChannel> { return std::make_shared<DesktopVivaChannel>(); },
    "vivaChannelProvider");

const state::Provider<std::shared_ptr<PaymentProviderRegistry>> paymentProviderRegistryProvider(
    [](state::Ref& ref) {
        auto registry = std::make_shared<PaymentProviderRegistry>(ref.read(apiClientProvider),
                                                                  std::vector<std::shared_ptr<PaymentTerminalProvider>>{},
                                                                  ref.read(vivaChannelProvider));
        // Must follow construction, because setCardSlipPrinter reaches only integrations that are
        // already entered.
        registry->setCardSlipPrinter(branchReceiptPrinter(ref.container()));
        return registry;
    },
    "paymentProviderRegistryProvider");

PaymentProviderRegistry::PaymentProviderRegistry(std::shared_ptr<ApiClient> client,
                                                 std::vector<std::shared_ptr<PaymentTerminalProvider>> overrides,
                                                 std::shared_ptr<VivaChannel> vivaChannel)
    : m_client(std::move(client))
{
    // The built-in integrations go in first, so that an override with the same id finds an entry
    // to replace.
    enter(std::make_shared<VivaTerminalService>(m_client, vivaChannel));
    enter(std::make_shared<VivaTapToPayService>(m_client, vivaChannel));
    enter(std::make_shared<ZvtTerminalService>(m_client));
    enter(ZvtTerminalService::hobex(m_client));
    enter(ZvtTerminalService::globalPayments(m_client));
    for (auto& provider : overrides)
        enter(std::move(provider));
}

void PaymentProviderRegistry::enter(std::shared_ptr<PaymentTerminalProvider> provider)
{
    // Read before the pointer is moved into the map at the end.
    const QString id = provider->id();
    // A replaced integration may live on elsewhere, so its signals to this registry are cut. Its
    // id keeps its old place in m_ids: an override for "zvt" stays third instead of being listed
    // twice.
    if (const auto replaced = m_providers.value(id))
        replaced->disconnect(this);
    else
        m_ids.append(id);
    QObject::connect(provider.get(), &PaymentTerminalProvider::lateApproval, this, &PaymentProviderRegistry::lateApproval);
    // The provider's signal carries no id, so the lambda adds it. Passing this as context ends the
    // connection with the registry and lets the disconnect above find it.
    QObject::connect(provider.get(), &PaymentTerminalProvider::progress, this,
                     [this, id](const QString& text) { Q_EMIT saleProgress(id, text); });
    m_providers.insert(id, std::move(provider));
}

std::shared_ptr<PaymentTerminalProvider> PaymentProviderRegistry::get(const QString& id) const
{
    // An unknown id yields a null pointer, the default value of the map's type.
    return m_providers.value(id);
}

std::shared_ptr<PaymentTerminalProvider> PaymentProviderRegistry::resolve(const PaymentMethod& method) const
{
    const std::optional<QString> id = method.resolvedTerminalProvider();
    return id ? get(*id) : nullptr;
}

void PaymentProviderRegistry::setCardSlipPrinter(const CardSlipPrinterLookup& lookup)
{
    // as_const keeps the loop from detaching the shared hash. Integrations of another class,
    // overrides included, fail the cast and are skipped.
    for (const auto& provider : std::as_const(m_providers)) {
        if (const auto zvt = std::dynamic_pointer_cast<ZvtTerminalService>(provider))
            zvt->setCardSlipPrinter(lookup);
    }
}

}  // namespace vpos
