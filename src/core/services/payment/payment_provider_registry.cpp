#include "core/services/payment/payment_provider_registry.h"

namespace vpos {

const state::Provider<std::shared_ptr<PaymentProviderRegistry>> paymentProviderRegistryProvider(
    [](state::Ref& ref) { return std::make_shared<PaymentProviderRegistry>(ref.read(apiClientProvider)); },
    "paymentProviderRegistryProvider");

PaymentProviderRegistry::PaymentProviderRegistry(std::shared_ptr<ApiClient> client,
                                                 std::vector<std::shared_ptr<PaymentTerminalProvider>> overrides,
                                                 std::shared_ptr<VivaChannel> vivaChannel)
    : m_client(std::move(client))
{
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
    const QString id = provider->id();
    if (const auto replaced = m_providers.value(id))
        replaced->disconnect(this);
    else
        m_ids.append(id);
    QObject::connect(provider.get(), &PaymentTerminalProvider::lateApproval, this, &PaymentProviderRegistry::lateApproval);
    QObject::connect(provider.get(), &PaymentTerminalProvider::progress, this,
                     [this, id](const QString& text) { Q_EMIT saleProgress(id, text); });
    m_providers.insert(id, std::move(provider));
}

std::shared_ptr<PaymentTerminalProvider> PaymentProviderRegistry::get(const QString& id) const
{
    return m_providers.value(id);
}

std::shared_ptr<PaymentTerminalProvider> PaymentProviderRegistry::resolve(const PaymentMethod& method) const
{
    const std::optional<QString> id = method.resolvedTerminalProvider();
    return id ? get(*id) : nullptr;
}

void PaymentProviderRegistry::setCardSlipPrinter(const CardSlipPrinterLookup& lookup)
{
    for (const auto& provider : std::as_const(m_providers)) {
        if (const auto zvt = std::dynamic_pointer_cast<ZvtTerminalService>(provider))
            zvt->setCardSlipPrinter(lookup);
    }
}

}  // namespace vpos
