#pragma once
// The page at "/login": user name and password go to the sign-in notifier;
// the page shows what the sign-in state reports (a spinner while the request
// runs, its error text when it failed). It never navigates on success: the
// router is rebuilt and its guard takes the user on. "Betrieb wechseln"
// forgets the configured server and returns to server set-up.
#include "core/auth/auth_state.h"
#include "core/models/company_settings.h"
#include "core/providers/server_config_provider.h"
#include "core/state/async_value.h"
#include "core/state/provider.h"
#include "shared/screen/screen_task.h"

#include <QCoroTask>

#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;

namespace vpos {

class AppIcon;
class FrostedCard;
class HeroBackdrop;
class MaterialButton;
class PlatformButton;
class PlatformTextField;

class LoginScreen : public QWidget {
    Q_OBJECT
public:
    explicit LoginScreen(QWidget* parent = nullptr);

    // The greeting for an hour of the day (0-23).
    static QString greeting(int hour);
    // What the pill shows of a server address: the host alone when the
    // address has one, else the address without its scheme; none for none.
    static std::optional<QString> serverHost(const std::optional<QString>& url);

private:
    void build();
    void followCompanySettings(bool configured);
    void showHero(const std::optional<QString>& url);
    ScreenTask loadHero(QString url);
    void handleLogin();
    ScreenTask changeCompany();

    // Watched state.
    state::AsyncValue<AuthState> m_auth;
    ServerConfigState m_server;
    std::optional<CompanySettings> m_company;
    state::Subscription m_companySubscription;
    bool m_obscurePassword = true;
    std::optional<QString> m_heroUrl;  // the image shown or being loaded

    QWidget* m_scaffold = nullptr;
    HeroBackdrop* m_backdrop = nullptr;
    FrostedCard* m_card = nullptr;
    QLabel* m_greeting = nullptr;
    QLabel* m_companyName = nullptr;
    QLabel* m_product = nullptr;
    QWidget* m_hostPill = nullptr;
    QLabel* m_hostDot = nullptr;
    QLabel* m_hostText = nullptr;
    QWidget* m_errorBox = nullptr;
    QLabel* m_errorIcon = nullptr;
    QLabel* m_errorText = nullptr;
    PlatformTextField* m_username = nullptr;
    PlatformTextField* m_password = nullptr;
    PlatformButton* m_signIn = nullptr;
    MaterialButton* m_changeCompany = nullptr;
};

}  // namespace vpos
