#pragma once
// The settings screen's first tab, "Drucker": where this till prints (the
// branch's back-end printer, or a local one on the network, a Windows queue
// or Bluetooth), the local printer's model, kitchen and bar tickets, the
// cash drawer, test prints, and the USB and Bluetooth cards.
//
// Every choice is stored at once through the printer preferences; a control
// moves once its write has completed. The tab keeps a Windows-queue service
// and a Bluetooth service of its own (not the application's): what it saves
// is what the printer choice connects later.
#include "core/services/bluetooth_printer_service.h"
#include "core/services/printer_service.h"
#include "core/services/printing/printer_model.h"
#include "core/services/usb_printer_service.h"
#include "core/state/provider.h"
#include "shared/screen/screen_task.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace vpos {

class InfoTile;
class LoadingIndicator;
class MaterialButton;
class MaterialTextField;
class SettingsCard;
class SwitchRow;

class PrinterSettingsTab : public QWidget {
    Q_OBJECT
public:
    explicit PrinterSettingsTab(QWidget* parent = nullptr);
    ~PrinterSettingsTab() override;

    // Loads the saved settings, checks Bluetooth and scans the Windows
    // queues (reconnecting the saved one), all at once.
    void start();

    // The fields as the screen holds them (tests read them).
    bool useBackendSettings() const { return m_useBackendSettings; }
    const QString& connectionType() const { return m_connectionType; }
    PrinterModel selectedModel() const { return m_selectedModel; }
    bool isTesting() const { return m_testing.isBusy(); }
    const std::shared_ptr<UsbPrinterService>& usbService() const { return m_usbService; }

private:
    void buildSourceCard(QVBoxLayout* column);
    QWidget* buildBackendBox();
    void buildNetworkCard(QVBoxLayout* column);
    void buildUsbCard(QVBoxLayout* column);
    void buildBluetoothCard(QVBoxLayout* column);
    void watchBranch();
    void render();
    void renderBackendBox();
    void renderUsbCard();
    void renderBluetoothCard();
    void toast(const QString& text, std::optional<QColor> background, int durationMs = 4000);
    void snackBar(const QString& text, const QColor& background, int durationMs);

    ScreenTask loadCurrentConfig();
    ScreenTask setUseBackend(bool value);
    ScreenTask setConnectionType(QString type);
    ScreenTask setModel(PrinterModel model);
    ScreenTask setKitchenBar(bool value);
    ScreenTask setDrawerEnabled(bool value);
    ScreenTask setDrawerPin(int pin);
    ScreenTask testDrawer();
    ScreenTask testBackendPrinter();
    ScreenTask testPrinter();
    ScreenTask saveConfig();
    ScreenTask resetCertificate();
    ScreenTask scanUsbDevices();
    ScreenTask reconnectUsbPrinter(UsbPrinterDevice device);
    ScreenTask connectUsbPrinter(UsbPrinterDevice device);
    ScreenTask disconnectUsbPrinter();
    ScreenTask testUsbPrinter();
    ScreenTask checkBluetoothSupport();
    ScreenTask startBluetoothScan();
    ScreenTask disconnectBluetoothPrinter();
    ScreenTask testBluetoothPrinter();

    // State (defaults until the saved settings have loaded).
    PrinterModel m_selectedModel = PrinterModel::tmM30;
    bool m_useBackendSettings = true;
    QString m_connectionType = QStringLiteral("network");
    bool m_localHandlesKitchenBar = true;
    bool m_cashDrawerEnabled = false;
    int m_cashDrawerPin = 0;
    std::shared_ptr<UsbPrinterService> m_usbService;
    std::vector<UsbPrinterDevice> m_usbDevices;
    std::optional<QString> m_savedUsbDeviceName;
    std::shared_ptr<BluetoothPrinterService> m_bluetoothService;
    bool m_bluetoothChecked = false;
    bool m_bluetoothEnabled = false;
    std::optional<QString> m_bluetoothPrinterName;
    BusyFlag m_testing;
    BusyFlag m_saving;
    BusyFlag m_scanningUsb;
    BusyFlag m_connectingUsb;
    BusyFlag m_scanningBluetooth;
    // The branch whose printer the box shows, and the watch on its details.
    QString m_branchId;
    state::Subscription m_branchWatch;

    // Widgets, built once.
    SwitchRow* m_backendSwitch = nullptr;
    QWidget* m_backendBox = nullptr;
    QStackedWidget* m_backendFaces = nullptr;
    InfoTile* m_backendNotice = nullptr;
    QWidget* m_backendLoading = nullptr;
    QWidget* m_backendPrinterFace = nullptr;
    QLabel* m_backendHeading = nullptr;
    QLabel* m_backendName = nullptr;
    QLabel* m_backendIp = nullptr;
    QLabel* m_backendPort = nullptr;
    QLabel* m_backendModel = nullptr;
    MaterialButton* m_backendTest = nullptr;
    QWidget* m_localPart = nullptr;
    QComboBox* m_typeCombo = nullptr;
    QWidget* m_modelPart = nullptr;
    QComboBox* m_modelCombo = nullptr;
    SwitchRow* m_kitchenBarSwitch = nullptr;
    SwitchRow* m_drawerSwitch = nullptr;
    QWidget* m_drawerPart = nullptr;
    MaterialButton* m_pin2 = nullptr;
    MaterialButton* m_pin5 = nullptr;
    MaterialButton* m_drawerTest = nullptr;
    SettingsCard* m_networkCard = nullptr;
    MaterialTextField* m_ipField = nullptr;
    MaterialTextField* m_portField = nullptr;
    MaterialButton* m_networkTest = nullptr;
    MaterialButton* m_save = nullptr;
    MaterialButton* m_resetCertificate = nullptr;
    SettingsCard* m_usbCard = nullptr;
    QWidget* m_usbList = nullptr;
    QVBoxLayout* m_usbTiles = nullptr;
    std::vector<QWidget*> m_usbTileWidgets;
    QLabel* m_usbEmpty = nullptr;
    LoadingIndicator* m_usbScanning = nullptr;
    MaterialButton* m_usbScan = nullptr;
    QWidget* m_usbConnected = nullptr;
    QLabel* m_usbConnectedName = nullptr;
    QLabel* m_usbConnectedDriver = nullptr;
    MaterialButton* m_usbTest = nullptr;
    SettingsCard* m_bluetoothCard = nullptr;
    QLabel* m_bluetoothUnavailable = nullptr;
    MaterialButton* m_bluetoothScan = nullptr;
    QWidget* m_bluetoothSaved = nullptr;
    QLabel* m_bluetoothSavedName = nullptr;
    MaterialButton* m_bluetoothTest = nullptr;
};

}  // namespace vpos
