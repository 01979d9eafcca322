#pragma once
// One instance of each card-terminal integration for the whole application,
// handed out by id. The checkout's terminal flow and the settings screen's
// terminal status and test sales look them up here. "sumup" is no entry:
// SumUp payments run through SumUpService.
#include "core/network/api_client.h"
#include "core/services/payment/payment_method.h"
#include "core/services/payment/payment_terminal_provider.h"
#include "core/services/payment/viva_terminal_service.h"
#include "core/services/payment/zvt/zvt_terminal_service.h"
#include "core/state/provider.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <memory>
#include <vector>

namespace vpos {

class PaymentProviderRegistry : public QObject {
    Q_OBJECT
public:
    // Creates every integration in the order viva, viva-tap-to-pay, zvt,
    // zvt-hobex, zvt-global (none of them connects or reads settings before
    // it is used). An integration in `overrides` takes the place of the one
    // with its id, or is entered after them (tests: a fake terminal).
    explicit PaymentProviderRegistry(std::shared_ptr<ApiClient> client,
                                     std::vector<std::shared_ptr<PaymentTerminalProvider>> overrides = {},
                                     std::shared_ptr<VivaChannel> vivaChannel = std::make_shared<DesktopVivaChannel>());

    // The integration entered under `id` (exact, case matters), or none.
    std::shared_ptr<PaymentTerminalProvider> get(const QString& id) const;
    // The integration that takes a payment with `method`: none for a payment
    // booked by hand, for SumUp (see SumUpService) and for an id that is not
    // entered here.
    std::shared_ptr<PaymentTerminalProvider> resolve(const PaymentMethod& method) const;

    const std::shared_ptr<ApiClient>& client() const { return m_client; }
    // Ids in the order the integrations were entered.
    const QStringList& ids() const { return m_ids; }

    // Where the ZVT terminals' card slips are printed (see ZvtTerminalService).
    void setCardSlipPrinter(const CardSlipPrinterLookup& lookup);

Q_SIGNALS:
    // A terminal approved a sale after the till had given up on it; the
    // checkout shows it so that the payment is booked or reversed.
    void lateApproval(const vpos::LateTerminalApproval& approval);
    // What a running sale is doing, for the checkout's status line.
    void saleProgress(const QString& providerId, const QString& text);

private:
    void enter(std::shared_ptr<PaymentTerminalProvider> provider);

    std::shared_ptr<ApiClient> m_client;
    QHash<QString, std::shared_ptr<PaymentTerminalProvider>> m_providers;
    QStringList m_ids;
};

// The channel to Viva's native bridge (on the desktop: none that answers).
// Tests override it with a scripted bridge.
extern const state::Provider<std::shared_ptr<VivaChannel>> vivaChannelProvider;

// Built once over the application's ApiClient and never dropped, so that a
// terminal's connection and registration outlive every checkout. Its ZVT
// terminals print their card slips on the receipt printer of the branch on
// screen (branchPrinterServiceProvider), unless the till prints on a Windows
// queue. Tests override it with a registry that holds a fake integration.
extern const state::Provider<std::shared_ptr<PaymentProviderRegistry>> paymentProviderRegistryProvider;

}  // namespace vpos
