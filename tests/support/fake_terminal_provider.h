#pragma once
// A card-terminal integration for the tests of what uses one (the checkout's
// card flows, the registry): entered into a PaymentProviderRegistry as an
// override, it answers each sale with the next scripted result, records the
// requests, can hold a sale until the test releases it, and reports progress
// and late approvals on demand. No ZVT layer is involved.
//
//     auto terminal = std::make_shared<FakeTerminalProvider>("zvt", "ZVT Terminal");
//     terminal->results << PaymentTerminalResult::success("TX-1", 2.5);
//     PaymentProviderRegistry registry(client, {terminal});
#include "core/services/payment/payment_terminal_provider.h"

#include <QList>

namespace vpos::test {

class FakeTerminalProvider : public PaymentTerminalProvider {
    Q_OBJECT
public:
    explicit FakeTerminalProvider(QString id = QStringLiteral("fake-terminal"),
                                  QString displayName = QStringLiteral("Test-Terminal"), QObject* parent = nullptr);

    QString id() const override { return m_id; }
    QString displayName() const override { return m_displayName; }
    QCoro::Task<bool> isSupported() override;
    QCoro::Task<bool> isConfigured() override;
    QCoro::Task<bool> initialize() override;
    // The front of `results`, or a plain success when none is left.
    QCoro::Task<PaymentTerminalResult> startSale(PaymentRequest request) override;

    // Ends the sales held by `hold`.
    void release();
    void reportProgress(const QString& text) { Q_EMIT progress(text); }
    void reportLateApproval(const LateTerminalApproval& approval) { Q_EMIT lateApproval(approval); }

    bool supported = true;
    bool configured = true;
    bool hold = false;                         // a sale waits for release()
    QList<PaymentTerminalResult> results;
    QList<PaymentRequest> requests;            // every sale started, in order
    int initializeCalls = 0;

Q_SIGNALS:
    void released();

private:
    QString m_id;
    QString m_displayName;
};

}  // namespace vpos::test
