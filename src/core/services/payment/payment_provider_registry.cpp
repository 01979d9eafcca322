#include "core/services/payment/payment_provider_registry.h"

namespace vpos {

const state::Provider<std::shared_ptr<PaymentProviderRegistry>> paymentProviderRegistryProvider(
    [](state::Ref& ref) { return std::make_shared<PaymentProviderRegistry>(ref.read(apiClientProvider)); },
    "paymentProviderRegistryProvider");

PaymentProviderRegistry::PaymentProviderRegistry(std::shared_ptr<ApiClient> client) : m_client(std::move(client))
{
    m_zvt = std::make_shared<ZvtTerminalService>(m_client, QStringLiteral("zvt"), QStringLiteral("ZVT Terminal"),
                                                 QStringLiteral("/api/zvt/settings"));
    m_zvtHobex = ZvtTerminalService::hobex(m_client);
    m_zvtGlobal = ZvtTerminalService::globalPayments(m_client);
    enter(m_zvt);
    enter(m_zvtHobex);
    enter(m_zvtGlobal);
}

void PaymentProviderRegistry::enter(std::shared_ptr<PaymentTerminalProvider> provider)
{
    const QString id = provider->id();
    QObject::connect(provider.get(), &PaymentTerminalProvider::lateApproval, this, &PaymentProviderRegistry::lateApproval);
    m_ids.append(id);
    m_providers.insert(id, std::move(provider));
}

void PaymentProviderRegistry::setCardSlipPrinter(const CardSlipPrinterLookup& lookup)
{
    for (const auto& zvt : {m_zvt, m_zvtHobex, m_zvtGlobal})
        zvt->setCardSlipPrinter(lookup);
}

std::shared_ptr<PaymentTerminalProvider> PaymentProviderRegistry::get(const QString& id) const
{
    return m_providers.value(id);
}

}  // namespace vpos
