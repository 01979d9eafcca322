#pragma once
// SumUp card payments. The service reads the tenant's SumUp settings from the
// back end, says whether SumUp can take a payment here, and runs one through
// the SumUp payment software; it also passes login, logout and the login
// state through to that software (the settings screen offers them).
//
// The SumUp payment software runs on iOS and Android only. On this desktop
// platform it is not present: SumUp is unavailable, a payment is never
// started, never simulated and never approved, and the cashier is told why
// (availability()). SumUp is no PaymentTerminalProvider and not in the
// registry; methods with isSumUp reach it through the provider id "sumup".
#include "core/json/json.h"
#include "core/network/api_client.h"
#include "core/services/payment/native_bridge.h"

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <memory>
#include <optional>

namespace vpos {

struct SumUpSettings {
    QString id;
    bool isActive = false;

    // Strict: "id" a text and "isActive" a truth value when present;
    // "affiliateKey", "merchantCode", "createdAt", "updatedAt",
    // "accessToken" and "accessTokenExpiresAt" texts and "isOAuthConnected"
    // a truth value when present (checked, not kept).
    static SumUpSettings fromJson(const json::Value& value);
};

struct SumUpPaymentResult {
    bool success = false;
    std::optional<QString> transactionCode;
    std::optional<QString> message;
};

// Whether SumUp can take a payment now, and, when not, the German text for
// the cashier.
struct SumUpAvailability {
    bool available = false;
    QString message;
};

// The SumUp payment software. Every call throws MissingPluginError where it
// is not present, PlatformBridgeError when it fails.
class SumUpBridge {
public:
    struct LoginAnswer {
        bool success = false;
        std::optional<QString> message;
    };
    struct CheckoutAnswer {
        bool success = false;
        std::optional<QString> transactionCode;
        std::optional<QString> message;
    };

    virtual ~SumUpBridge() = default;
    // The software exists on this platform at all.
    virtual bool isPresent() const = 0;
    virtual QCoro::Task<> setUp() = 0;
    virtual QCoro::Task<LoginAnswer> login() = 0;
    virtual QCoro::Task<> logout() = 0;
    // None when the software gives no answer.
    virtual QCoro::Task<std::optional<bool>> isLoggedIn() = 0;
    virtual QCoro::Task<CheckoutAnswer> checkout(QString orderId, QString title, double amount) = 0;
};

// The desktop: no SumUp payment software.
class DesktopSumUpBridge final : public SumUpBridge {
public:
    bool isPresent() const override { return false; }
    QCoro::Task<> setUp() override;
    QCoro::Task<LoginAnswer> login() override;
    QCoro::Task<> logout() override;
    QCoro::Task<std::optional<bool>> isLoggedIn() override;
    QCoro::Task<CheckoutAnswer> checkout(QString orderId, QString title, double amount) override;
};

class SumUpService : public QObject {
    Q_OBJECT
public:
    explicit SumUpService(std::shared_ptr<ApiClient> client,
                          std::shared_ptr<SumUpBridge> bridge = std::make_shared<DesktopSumUpBridge>(),
                          QObject* parent = nullptr);

    // GET "/api/sumup/settings"; the settings of a 200 answer with a body
    // replace the cache. Anything else gives none and keeps the cache; a
    // failure is logged. Never throws.
    QCoro::Task<std::optional<SumUpSettings>> loadSettings();
    // Cached settings (loaded when none are), active, and the payment
    // software ready.
    QCoro::Task<bool> isAvailable();
    QCoro::Task<SumUpAvailability> availability();
    // Sets the payment software up once; false where it is not present.
    QCoro::Task<bool> initialize();
    // Runs one payment on the payment software; never throws. Where SumUp is
    // not available nothing is charged and the result says so.
    QCoro::Task<SumUpPaymentResult> processPayment(QString orderId, QString title, double amount);
    QCoro::Task<bool> login();
    QCoro::Task<> logout();
    QCoro::Task<bool> isLoggedIn();

    bool isInitialized() const { return m_initialized; }
    const std::optional<SumUpSettings>& cachedSettings() const { return m_settings; }

    // "SumUp ist nicht verfügbar. Bitte überprüfen Sie die Einstellungen."
    static QString settingsMissingMessage();
    // The text for the cashier where the payment software is not present.
    static QString notOnThisDeviceMessage();

private:
    std::shared_ptr<ApiClient> m_client;
    std::shared_ptr<SumUpBridge> m_bridge;
    std::optional<SumUpSettings> m_settings;
    bool m_initialized = false;
    bool m_initializeLogged = false;
};

}  // namespace vpos
