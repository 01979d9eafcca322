#pragma once
// The card-terminal integration for Viva: a Viva card terminal, or Tap to Pay
// on the device itself, both driven by Viva's native bridge over the platform
// channel "<application id>/viva_terminal". The bridge is not part of the
// till; on the desktop there is none, so both services report themselves as
// not supported and a sale ends at once as unsupported. Reading and
// classifying the Viva settings of the back end works everywhere (the
// settings screen shows them).
#include "core/json/json.h"
#include "core/network/api_client.h"
#include "core/services/payment/native_bridge.h"
#include "core/services/payment/payment_terminal_provider.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <QCoroTask>

#include <memory>
#include <optional>
#include <utility>

namespace vpos {

// The arguments of a channel call, in the order the bridge expects them.
using ChannelArguments = QList<std::pair<QString, QVariant>>;

// The platform channel to Viva's native bridge. Values travel as the standard
// method codec has them: maps with text keys (QVariantMap), texts, integers,
// decimals and truth values.
class VivaChannel {
public:
    virtual ~VivaChannel() = default;
    // "<application id>/viva_terminal"
    static QString channelName();
    // The platform can run the bridge at all.
    virtual bool isSupported() const = 0;
    // Throws MissingPluginError without a native side, PlatformBridgeError
    // when the bridge answers with an error.
    virtual QCoro::Task<QVariant> invokeMethod(QString method, ChannelArguments arguments) = 0;
};

// The desktop: not supported, and nobody listens on the channel.
class DesktopVivaChannel final : public VivaChannel {
public:
    bool isSupported() const override { return false; }
    QCoro::Task<QVariant> invokeMethod(QString method, ChannelArguments arguments) override;
};

struct VivaSettings {
    bool isActive = false;
    std::optional<QString> merchantId;
    std::optional<QString> terminalId;
    std::optional<QString> sourceTerminalId;
    std::optional<QString> clientTransactionPrefix;
    QString currency = QStringLiteral("EUR");
    QString mode = QStringLiteral("production");
    bool tapToPayEnabled = false;

    // A terminal id or a source terminal id, not empty.
    bool hasTerminal() const;
    // Strict: a value of another JSON type under one of the keys fails.
    static VivaSettings fromJson(const json::Value& value);
};

enum class VivaSettingsStatus { unreachable, notConfigured, inactive, active };

struct VivaSettingsSnapshot {
    VivaSettingsStatus status = VivaSettingsStatus::unreachable;
    std::optional<VivaSettings> settings;   // none when unreachable
    std::optional<QString> message;         // only when unreachable
};

class VivaTerminalService : public PaymentTerminalProvider {
    Q_OBJECT
public:
    // The brand name at the start of the service's messages.
    static constexpr const char* kBrand = "Viva";

    explicit VivaTerminalService(std::shared_ptr<ApiClient> client,
                                 std::shared_ptr<VivaChannel> channel = std::make_shared<DesktopVivaChannel>(),
                                 QObject* parent = nullptr);

    QString id() const override { return QStringLiteral("viva"); }
    QString displayName() const override { return QString::fromLatin1(kBrand); }

    // The settings with their status; without `force` cached settings are
    // used without a request. Never throws.
    QCoro::Task<VivaSettingsSnapshot> loadSettingsSnapshot(bool force = false);
    QCoro::Task<std::optional<VivaSettings>> loadSettings();

    QCoro::Task<bool> isSupported() override;
    // Active settings with a terminal (the merchant id is not looked at).
    QCoro::Task<bool> isConfigured() override;
    QCoro::Task<bool> initialize() override;
    // Never throws; a sale on the desktop ends unsupported without loading settings.
    QCoro::Task<PaymentTerminalResult> startSale(PaymentRequest request) override;

    bool isInitialized() const { return m_initialized; }
    // What the service talks through (a Tap to Pay service made beside it
    // uses the same).
    const std::shared_ptr<ApiClient>& client() const { return m_client; }
    const std::shared_ptr<VivaChannel>& channel() const { return m_channel; }

    static VivaSettingsStatus classify(const std::optional<VivaSettings>& settings);
    // The bridge's answer to "startSale"; throws std::invalid_argument for a
    // status, message or code that is not a text or a tip that is not a number.
    static PaymentTerminalResult parseResult(const QVariant& answer);
    // prefix (or "vaskorine" without one) + "-" + the order id without
    // characters other than A-Z a-z 0-9 _ - + "-" + `nowMs`.
    static QString buildClientTransactionId(const QString& orderId, const std::optional<QString>& prefix, qint64 nowMs);

protected:
    // The sale itself, for this service and its Tap to Pay form.
    QCoro::Task<PaymentTerminalResult> runSale(PaymentRequest request);

private:
    std::shared_ptr<ApiClient> m_client;
    std::shared_ptr<VivaChannel> m_channel;
    std::optional<VivaSettings> m_cached;
    bool m_initialized = false;
    bool m_saleRunning = false;
};

// Tap to Pay on the device: its own cache and flag; configured only with
// Tap to Pay enabled; every sale runs in euro with preferTapToPay set.
class VivaTapToPayService : public VivaTerminalService {
    Q_OBJECT
public:
    using VivaTerminalService::VivaTerminalService;

    QString id() const override { return QStringLiteral("viva-tap-to-pay"); }
    QString displayName() const override { return QString::fromLatin1(kBrand) + QStringLiteral(" Tap to Pay"); }

    QCoro::Task<bool> isConfigured() override;
    QCoro::Task<PaymentTerminalResult> startSale(PaymentRequest request) override;
};

}  // namespace vpos
