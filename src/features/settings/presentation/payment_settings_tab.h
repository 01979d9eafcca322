#pragma once
// The settings screen's second tab, "Zahlungen": the card-payment providers
// the back end has switched on, each checked from the till: Viva with a test
// payment of 1,00 € (on its terminal or with Tap to Pay), each ZVT terminal
// with a test sale of 1,00 €, and SumUp with its sign-in. It stores nothing
// and asks the back end afresh every time it comes into view.
#include "core/network/api_client.h"
#include "core/services/payment/sumup_service.h"
#include "core/services/payment/viva_terminal_service.h"
#include "core/services/payment/zvt/zvt_terminal_service.h"
#include "shared/screen/screen_task.h"

#include <QWidget>

#include <memory>
#include <optional>
#include <set>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace vpos {

class InfoTile;
class MaterialButton;
class SettingsCard;
class SettingsIcon;

class PaymentSettingsTab : public QWidget {
    Q_OBJECT
public:
    explicit PaymentSettingsTab(QWidget* parent = nullptr);

    // Builds the tab anew from the back end (the screen calls it whenever
    // the tab comes into view).
    void refresh();

private:
    struct Terminal {
        std::shared_ptr<ZvtTerminalService> service;
        ZvtSettings settings;
    };
    // The activity check, then each card's own read.
    ScreenTask load(LoadTicket ticket);
    ScreenTask loadViva(LoadTicket ticket, std::shared_ptr<VivaTerminalService> viva);
    ScreenTask loadZvt(LoadTicket ticket);
    ScreenTask loadSumUp(LoadTicket ticket, std::shared_ptr<ApiClient> client);

    ScreenTask runVivaTest(bool tapToPay);
    ScreenTask runZvtTest(std::shared_ptr<ZvtTerminalService> service);
    ScreenTask signInToSumUp(bool signIn);

    void buildVivaCard();
    void buildSumUpCard();
    void render();
    void renderViva();
    void renderZvtRows();
    void renderSumUp();
    void snackBar(const QString& text, std::optional<QColor> background, int durationMs);

    LoadSlot m_loads;
    bool m_checking = true;
    bool m_anyActive = false;

    std::shared_ptr<VivaTerminalService> m_viva;
    std::optional<VivaSettings> m_vivaSettings;   // only active settings
    std::vector<Terminal> m_active;
    // Terminals whose test sale runs: their button waits.
    std::set<QString> m_running;
    std::shared_ptr<SumUpService> m_sumUp;
    bool m_sumUpActive = false;
    bool m_sumUpSignedIn = false;
    BusyFlag m_sumUpBusy;

    QWidget* m_progress = nullptr;
    InfoTile* m_noProvider = nullptr;

    SettingsCard* m_vivaCard = nullptr;
    QLabel* m_vivaMode = nullptr;
    QLabel* m_vivaTerminal = nullptr;
    QLabel* m_vivaTapToPay = nullptr;
    MaterialButton* m_vivaTestButton = nullptr;
    MaterialButton* m_vivaTapToPayButton = nullptr;
    QLabel* m_vivaHint = nullptr;

    SettingsCard* m_zvtCard = nullptr;
    QVBoxLayout* m_zvtRows = nullptr;
    std::vector<QWidget*> m_rowWidgets;

    SettingsCard* m_sumUpCard = nullptr;
    SettingsIcon* m_sumUpStateIcon = nullptr;
    QLabel* m_sumUpState = nullptr;
    MaterialButton* m_sumUpSignIn = nullptr;
    MaterialButton* m_sumUpSignOut = nullptr;
};

}  // namespace vpos
