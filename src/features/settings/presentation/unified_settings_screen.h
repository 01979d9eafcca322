#pragma once
// The till's device settings ("/settings"): three tabs, "Drucker" (where
// receipts and tickets print, the cash drawer), "Zahlungen" (the card
// terminals the back end switched on, with test sales) and "Gerät" (two
// behaviours of order entry and checkout, the server address).
#include <QWidget>

#include <vector>

class QLabel;
class QStackedWidget;

namespace vpos {

class PaymentSettingsTab;
class PrinterSettingsTab;
class SettingsTabButton;
class SwitchRow;

class UnifiedSettingsScreen : public QWidget {
    Q_OBJECT
public:
    explicit UnifiedSettingsScreen(QWidget* parent = nullptr);

    // 0 "Drucker", 1 "Zahlungen", 2 "Gerät".
    void showTab(int index);
    int currentTab() const;
    PrinterSettingsTab* printerTab() const { return m_printerTab; }

private:
    QWidget* buildDeviceTab();
    void goBack();

    std::vector<SettingsTabButton*> m_tabButtons;
    QStackedWidget* m_pages = nullptr;
    PrinterSettingsTab* m_printerTab = nullptr;
    PaymentSettingsTab* m_paymentTab = nullptr;
    SwitchRow* m_lockSwitch = nullptr;
    SwitchRow* m_categoriesSwitch = nullptr;
    QLabel* m_server = nullptr;
};

}  // namespace vpos
