#pragma once
// The settings screen's second tab, "Zahlungen": the card terminals the back
// end has switched on, each with a test sale of 1,00 €. It stores nothing and
// asks the back end afresh every time it comes into view.
#include "core/services/payment/zvt/zvt_terminal_service.h"
#include "shared/screen/screen_task.h"

#include <QWidget>

#include <memory>
#include <set>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace vpos {

class InfoTile;
class MaterialButton;
class SettingsCard;

class PaymentSettingsTab : public QWidget {
    Q_OBJECT
public:
    explicit PaymentSettingsTab(QWidget* parent = nullptr);

    // Reads the terminals' settings again (the screen calls it whenever the
    // tab comes into view).
    void refresh();

private:
    struct Terminal {
        std::shared_ptr<ZvtTerminalService> service;
        ZvtSettings settings;
    };
    ScreenTask load(LoadTicket ticket);
    ScreenTask runZvtTest(std::shared_ptr<ZvtTerminalService> service);
    void render();
    void snackBar(const QString& text, std::optional<QColor> background, int durationMs);

    LoadSlot m_loads;
    bool m_loading = true;
    std::vector<Terminal> m_active;
    // Terminals whose test sale runs: their button waits.
    std::set<QString> m_running;

    QWidget* m_progress = nullptr;
    InfoTile* m_noProvider = nullptr;
    SettingsCard* m_zvtCard = nullptr;
    QVBoxLayout* m_zvtRows = nullptr;
    std::vector<QWidget*> m_rowWidgets;
};

}  // namespace vpos
