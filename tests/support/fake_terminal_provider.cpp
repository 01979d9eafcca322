/*
 * Scripts a card terminal: each sale is recorded, optionally held until release(), then answered
 * from the result queue.
 */
#include "fake_terminal_provider.h"

#include <QPointer>

#include <QCoroSignal>

namespace vpos::test {

FakeTerminalProvider::FakeTerminalProvider(QString id, QString displayName, QObject* parent)
    : PaymentTerminalProvider(parent), m_id(std::move(id)), m_displayName(std::move(displayName))
{
}

QCoro::Task<bool> FakeTerminalProvider::isSupported() { co_return supported; }
QCoro::Task<bool> FakeTerminalProvider::isConfigured() { co_return configured; }

QCoro::Task<bool> FakeTerminalProvider::initialize()
{
    ++initializeCalls;
    co_return configured;
}

QCoro::Task<PaymentTerminalResult> FakeTerminalProvider::startSale(PaymentRequest request)
{
    // Recorded before any wait, so a test can inspect a sale that is still held.
    requests.append(request);
    if (hold) {
        const QPointer self(this);
        co_await qCoro(this, &FakeTerminalProvider::released);
        // The provider may be destroyed during the wait; its members must not be touched then.
        if (!self)
            co_return PaymentTerminalResult::failed(QStringLiteral("Test-Terminal entfernt"));
    }
    if (results.isEmpty())
        co_return PaymentTerminalResult::success();
    co_return results.takeFirst();
}

void FakeTerminalProvider::release()
{
    // Cleared before the signal, so sales started by resumed code are not held again.
    hold = false;
    Q_EMIT released();
}

}  // namespace vpos::test
