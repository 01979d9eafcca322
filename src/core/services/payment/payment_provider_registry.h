#pragma once
// One instance of each card-terminal integration for the whole application,
// handed out by id. The checkout's terminal flow and the settings screen's
// terminal status and test sales look them up here. "sumup" is no entry:
// SumUp payments run through their own service.
#include "core/network/api_client.h"
#include "core/services/payment/payment_terminal_provider.h"
#include "core/services/payment/zvt/zvt_terminal_service.h"
#include "core/state/provider.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <memory>

namespace vpos {

class PaymentProviderRegistry : public QObject {
    Q_OBJECT
public:
    // Creates every integration (none of them connects or reads settings
    // before it is used).
    explicit PaymentProviderRegistry(std::shared_ptr<ApiClient> client);

    // The integration entered under `id` (exact, case matters), or none.
    std::shared_ptr<PaymentTerminalProvider> get(const QString& id) const;

    const std::shared_ptr<ApiClient>& client() const { return m_client; }
    // Ids in the order the integrations were entered.
    const QStringList& ids() const { return m_ids; }

    // Where the ZVT terminals' card slips are printed (see ZvtTerminalService).
    void setCardSlipPrinter(const CardSlipPrinterLookup& lookup);

Q_SIGNALS:
    // A terminal approved a sale after the till had given up on it; the
    // checkout shows it so that the payment is booked or reversed.
    void lateApproval(const vpos::LateTerminalApproval& approval);

private:
    void enter(std::shared_ptr<PaymentTerminalProvider> provider);

    std::shared_ptr<ApiClient> m_client;
    std::shared_ptr<ZvtTerminalService> m_zvt;
    std::shared_ptr<ZvtTerminalService> m_zvtHobex;
    std::shared_ptr<ZvtTerminalService> m_zvtGlobal;
    QHash<QString, std::shared_ptr<PaymentTerminalProvider>> m_providers;
    QStringList m_ids;
};

// Built once over the application's ApiClient and never dropped, so that a
// terminal's connection and registration outlive every checkout.
extern const state::Provider<std::shared_ptr<PaymentProviderRegistry>> paymentProviderRegistryProvider;

}  // namespace vpos
