/*
 * Builds the printer page of the settings screen and keeps it in step with the stored settings,
 * the selected branch and the tab's own USB and Bluetooth services. The constructor creates all
 * cards once; after that render() derives visibility, texts and button states from the member
 * fields, so handlers change a field and then call it. Most handlers are coroutines that save a
 * setting, invalidate the provider that reads it, update the field and re-render. The branch
 * printer box is fed separately by a subscription that follows the signed-in branch. start() must
 * run after construction to load settings and launch the first scans.
 */
#include "features/settings/presentation/printer_settings_tab.h"

#include "core/auth/auth_provider.h"
#include "core/error/exceptions.h"
#include "core/platform/platform.h"
#include "core/providers/printer_provider.h"
#include "core/services/printing/epos_certificate_pins.h"
#include "core/services/unified_printer_service.h"
#include "core/utils/log.h"
#include "features/settings/models/settings_logic.h"
#include "features/settings/widgets/settings_widgets.h"
#include "shared/widgets/alert_dialog.h"
#include "shared/widgets/error_widget.h"
#include "shared/widgets/loading_indicator.h"
#include "shared/widgets/material_button.h"
#include "shared/widgets/material_text_field.h"
#include "shared/widgets/snackbar_utils.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vpos {

namespace {

constexpr LogCategory lcSettings("Settings");

// Gives the wording shown to the cashier in toasts and in the notice box. Log lines in this tab
// use errorText() instead.
QString errorOf(const std::exception_ptr& error)
{
    return userMessage(error);
}

MaterialButton* button(const QString& text, const QString& name, QWidget* parent,
                       MaterialButton::Variant variant = MaterialButton::Variant::Filled)
{
    // The parent owns the button. Text, icon and enabled state set here are starting values;
    // render() overwrites them for the buttons that reflect running work.
    auto* b = new MaterialButton(text, parent);
    b->setObjectName(name);
    b->setVariant(variant);
    b->setVerticalPadding(10);
    b->setFontPixelSize(14);
    return b;
}

QComboBox* combo(const QString& name, QWidget* parent)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    c->setMinimumHeight(44);
    return c;
}

// A label 96 wide and its value in a monospace font of 13.
QLabel* kvRow(QVBoxLayout* into, const QString& key, QWidget* parent)
{
    auto* row = new QHBoxLayout;
    auto* k = settingsLabel(key, 13, ColorRole::TextMuted, parent);
    k->setFixedWidth(96);
    auto* v = settingsLabel(QString(), 13, ColorRole::Text, parent);
    QFont mono = v->font();
    mono.setFamily(QStringLiteral("DejaVu Sans Mono"));
    // The style hint lets Qt fall back to another monospace font when the named family is not
    // installed.
    mono.setStyleHint(QFont::Monospace);
    v->setFont(mono);
    v->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(k);
    row->addWidget(v, 1);
    into->addLayout(row);
    // The row keeps no reference to the value label, so a caller that wants to fill it later has
    // to store this pointer. The label itself belongs to the parent widget.
    return v;
}

// A JSON number cut towards zero to a whole number; none for anything else.
std::optional<double> wholeNumberOf(const std::optional<json::Value>& value)
{
    // A number sent as text, such as "9100", counts as no number here, so the callers fall back to
    // their default instead of parsing it.
    if (!value || !value->isNumber())
        return std::nullopt;
    // For example 9100.9 becomes 9100 and -3.7 becomes -3. Infinity and NaN survive trunc(), which
    // is why finiteness is checked afterwards.
    const double number = std::trunc(value->toDouble());
    return std::isfinite(number) ? std::optional<double>(number) : std::nullopt;
}

// The branch printer's port as the back end sends it (9100 when absent). A
// number beyond any port stays out of range instead of wrapping round into
// one: the printer job then refuses it.
int portOf(const std::optional<json::Value>& value)
{
    // Absent, null and non-numeric values all give 9100. A number is taken as it is, even if it
    // cannot be a port: 70000 stays 70000 and 1e12 ends up as 2147483647.
    const double port = wholeNumberOf(value).value_or(9100);
    // The clamp has to come before the cast, because converting a double outside the range of int
    // is undefined behaviour. Both int limits are exactly representable as a double, so the
    // comparison loses nothing.
    return int(std::clamp(port, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}

// Yields none for a missing value, JSON null or any other type, so callers can chain value_or().
// An empty string still counts as text and has to be tested separately, as testBackendPrinter()
// does for the address.
std::optional<QString> textOf(const std::optional<json::Value>& value)
{
    if (!value || !value->isString())
        return std::nullopt;
    return value->toString();
}

// Looks up a key without requiring the value to be an object first. A JSON null or a plain number
// gives none, so nested lookups on branch data need no type check of their own.
std::optional<json::Value> member(const json::Value& object, std::string_view key)
{
    if (!object.isObject())
        return std::nullopt;
    return object.find(key);
}

// These strings serve as the combo's item data, as the saved connection type and as the comparison
// values in render() and testDrawer(). All of those uses must agree, or the matching card stays
// hidden.
const QString kTypeNetwork = QString::fromLatin1(printer_connection::network);
const QString kTypeUsb = QString::fromLatin1(printer_connection::usb);
const QString kTypeBluetooth = QString::fromLatin1(printer_connection::bluetooth);

}  // namespace

PrinterSettingsTab::PrinterSettingsTab(QWidget* parent)
    : QWidget(parent)
    , m_usbService(std::make_shared<UsbPrinterService>())
    , m_bluetoothService(std::make_shared<BluetoothPrinterService>())
    , m_testing([this](bool) { render(); })
    , m_saving([this](bool) { render(); })
    , m_scanningUsb([this](bool) { render(); })
    , m_connectingUsb([this](bool) { render(); })
    , m_scanningBluetooth([this](bool) { render(); })
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    // The call order is the order of the cards from top to bottom. The network, USB and Bluetooth
    // cards share one place in practice, since render() shows at most one of them.
    buildSourceCard(column);
    buildNetworkCard(column);
    buildUsbCard(column);
    buildBluetoothCard(column);
    column->addStretch(1);

    state::container().watch(authStateProvider, this, [this](const state::AsyncValue<AuthState>& auth) {
        const AuthState* value = auth.valueOrNull();
        // While the sign-in state is loading or failed there is no value, and this counts as no
        // branch, just like a signed-in user without a selection.
        const QString branchId = value && value->selectedBranchId ? *value->selectedBranchId : QString();
        // The second condition covers the first notification when no branch is selected: both ids
        // are then empty and equal, yet watchBranch() still has to run to show the notice. It also
        // retries on later notifications for as long as no subscription is active.
        if (branchId != m_branchId || !m_branchWatch.isActive()) {
            // Stored before the call is queued, because watchBranch() reads the field when it
            // runs. If two changes arrive quickly, both queued calls subscribe to the newer branch
            // and the second replaces the first's subscription.
            m_branchId = branchId;
            // Subscribed from the event loop, not from inside this notification.
            QMetaObject::invokeMethod(this, [this] { watchBranch(); }, Qt::QueuedConnection);
        }
    });
    // Gives the widgets a consistent state from the fields' initial values until
    // loadCurrentConfig() has delivered the stored ones.
    render();
}

PrinterSettingsTab::~PrinterSettingsTab()
{
    // The tab's own services forget their printers; the application's
    // Windows-queue service and the stored settings stay as they are.
    m_usbService->disconnectPrinter();
    // Other callers co_await this call, but a destructor cannot suspend, so the result is dropped
    // here.
    m_bluetoothService->disconnectPrinter();
}

// Starts three coroutines without waiting for any of them, so they interleave on the event loop
// and finish in no fixed order. The scan ends by looking for the saved USB printer, whose name
// loadCurrentConfig() fills in; keep the load ahead of the scan.
void PrinterSettingsTab::start()
{
    loadCurrentConfig();
    checkBluetoothSupport();
    scanUsbDevices();
}

// --- building -------------------------------------------------------------------------

void PrinterSettingsTab::buildSourceCard(QVBoxLayout* column)
{
    auto* card = new SettingsCard(QStringLiteral("print"), QStringLiteral("Druckerquelle"), this);
    card->setObjectName(QStringLiteral("printerSourceCard"));
    QVBoxLayout* body = card->body();

    m_backendSwitch = new SwitchRow(QStringLiteral("Drucker aus Standort verwenden"),
                                    QStringLiteral("Standard: Backend-Drucker aus dem ausgewählten Standort verwenden"), card);
    m_backendSwitch->setObjectName(QStringLiteral("useBackendSwitch"));
    // The handler saves first, and render() then sets the switch from the stored field. The same
    // arrangement holds for the kitchen and drawer switches below.
    connect(m_backendSwitch, &SwitchRow::toggleRequested, this, [this](bool on) { setUseBackend(on); });
    body->addWidget(m_backendSwitch);

    m_backendBox = buildBackendBox();
    body->addWidget(m_backendBox);

    // Holds everything that matters only for a local printer, so render() can hide it in one step
    // when the branch printer is in use.
    m_localPart = new QWidget(card);
    auto* local = new QVBoxLayout(m_localPart);
    local->setContentsMargins(0, 0, 0, 0);
    local->setSpacing(10);
    local->addWidget(settingsLabel(QStringLiteral("Lokale Druckart"), 13, ColorRole::TextMuted, m_localPart));
    m_typeCombo = combo(QStringLiteral("connectionTypeCombo"), m_localPart);
    // The second argument is the value that gets saved and searched for; the visible text can be
    // changed without affecting stored settings.
    m_typeCombo->addItem(QStringLiteral("LAN / Netzwerk (Epson)"), kTypeNetwork);
    m_typeCombo->addItem(QStringLiteral("USB"), kTypeUsb);
    m_typeCombo->addItem(QStringLiteral("Bluetooth (Epson)"), kTypeBluetooth);
    // QComboBox emits activated for a choice by the user and not for setCurrentIndex(). render()
    // can therefore set the index freely without triggering another save.
    connect(m_typeCombo, &QComboBox::activated, this, [this](int index) {
        if (index >= 0)
            setConnectionType(m_typeCombo->itemData(index).toString());
    });
    local->addWidget(m_typeCombo);

    m_modelPart = new QWidget(m_localPart);
    auto* model = new QVBoxLayout(m_modelPart);
    model->setContentsMargins(0, 4, 0, 0);
    model->setSpacing(6);
    model->addWidget(settingsLabel(QStringLiteral("Drucker-Modell (Bonbreite)"), 13, ColorRole::TextMuted, m_modelPart));
    m_modelCombo = combo(QStringLiteral("printerModelCombo"), m_modelPart);
    // The enum is stored as an int in the item data, and render() has to search with the same int
    // conversion to find the entry again.
    for (PrinterModel m : {PrinterModel::tmM30, PrinterModel::tmM20II, PrinterModel::tmT88VII, PrinterModel::genericEscpos})
        m_modelCombo->addItem(settings::printerModelLabel(m), int(m));
    connect(m_modelCombo, &QComboBox::activated, this, [this](int index) {
        if (index >= 0)
            setModel(PrinterModel(m_modelCombo->itemData(index).toInt()));
    });
    model->addWidget(m_modelCombo);
    model->addWidget(settingsLabel(QStringLiteral("TM-M30 / 80mm Drucker: 48 Zeichen • TM-M20II / TM-T88VII: 42 Zeichen"), 12,
                           ColorRole::TextMuted, m_modelPart));
    local->addWidget(m_modelPart);

    m_kitchenBarSwitch = new SwitchRow(QStringLiteral("Lokaler Drucker druckt auch Küche & Theke"),
                                       QStringLiteral("Aus: nur Rechnungen • Küchen-/Thekenbons gehen an die Backend-Netzwerkdrucker"),
                                       m_localPart);
    m_kitchenBarSwitch->setObjectName(QStringLiteral("kitchenBarSwitch"));
    connect(m_kitchenBarSwitch, &SwitchRow::toggleRequested, this, [this](bool on) { setKitchenBar(on); });
    local->addWidget(m_kitchenBarSwitch);
    local->addWidget(settingsDivider(m_localPart));

    m_drawerSwitch = new SwitchRow(QStringLiteral("Kassenlade aktivieren"),
                                   QStringLiteral("Sendet bei Barzahlung ein ESC/POS Drawer-Kick-Signal an den Drucker.\n"
                                                  "Kassenlade muss am DK-Anschluss (RJ11) angeschlossen sein."),
                                   m_localPart);
    m_drawerSwitch->setObjectName(QStringLiteral("drawerSwitch"));
    connect(m_drawerSwitch, &SwitchRow::toggleRequested, this, [this](bool on) { setDrawerEnabled(on); });
    local->addWidget(m_drawerSwitch);

    // Pin choice and drawer test sit in their own container because they are shown only while the
    // drawer is enabled.
    m_drawerPart = new QWidget(m_localPart);
    auto* drawer = new QVBoxLayout(m_drawerPart);
    drawer->setContentsMargins(0, 0, 0, 0);
    drawer->setSpacing(10);
    auto* pins = new QHBoxLayout;
    pins->setSpacing(8);
    pins->addWidget(settingsLabel(QStringLiteral("Drawer-Pin:"), 14, ColorRole::Text, m_drawerPart));
    m_pin2 = button(QStringLiteral("Pin 2"), QStringLiteral("drawerPin2"), m_drawerPart);
    m_pin5 = button(QStringLiteral("Pin 5"), QStringLiteral("drawerPin5"), m_drawerPart);
    for (MaterialButton* b : {m_pin2, m_pin5}) {
        b->setRadius(18);
        b->setMinimumWidth(96);
        pins->addWidget(b);
    }
    pins->addStretch(1);
    // The setting holds 0 for the button labelled Pin 2 and 1 for Pin 5, not the pin number
    // itself. render() uses the same mapping to mark the chosen button.
    connect(m_pin2, &QAbstractButton::clicked, this, [this] { setDrawerPin(0); });
    connect(m_pin5, &QAbstractButton::clicked, this, [this] { setDrawerPin(1); });
    drawer->addLayout(pins);
    m_drawerTest = button(QStringLiteral("Kassenlade testen"), QStringLiteral("drawerTest"), m_drawerPart,
                          MaterialButton::Variant::Outlined);
    m_drawerTest->setIconName(QStringLiteral("point_of_sale"));
    connect(m_drawerTest, &QAbstractButton::clicked, this, [this] { testDrawer(); });
    drawer->addWidget(m_drawerTest);
    local->addWidget(m_drawerPart);
    body->addWidget(m_localPart);
    column->addWidget(card);
}

QWidget* PrinterSettingsTab::buildBackendBox()
{
    // A stack of three faces of which one shows at a time: a notice, a spinner and the printer
    // details. watchBranch() picks the face. The stack is created with the tab as parent and moves
    // under the card once buildSourceCard() adds it to the card's layout.
    m_backendFaces = new QStackedWidget(this);
    m_backendFaces->setObjectName(QStringLiteral("backendPrinterBox"));
    m_backendNotice = new InfoTile(m_backendFaces);
    m_backendNotice->setObjectName(QStringLiteral("backendNotice"));
    m_backendFaces->addWidget(m_backendNotice);

    m_backendLoading = new QWidget(m_backendFaces);
    auto* loading = new QHBoxLayout(m_backendLoading);
    loading->setContentsMargins(0, 16, 0, 16);
    loading->addWidget(new LoadingIndicator(m_backendLoading, 28), 0, Qt::AlignCenter);
    m_backendFaces->addWidget(m_backendLoading);

    m_backendPrinterFace = new QFrame(m_backendFaces);
    m_backendPrinterFace->setObjectName(QStringLiteral("backendPrinterFrame"));
    auto* box = new QVBoxLayout(m_backendPrinterFace);
    box->setContentsMargins(14, 12, 14, 12);
    box->setSpacing(6);
    auto* head = new QHBoxLayout;
    head->setSpacing(8);
    head->addWidget(new SettingsIcon(QStringLiteral("print"), 18, m_backendPrinterFace));
    // The value labels below start empty and are filled when the branch data arrives, before the
    // stack switches to this face.
    m_backendHeading = settingsLabel(QString(), 14, ColorRole::Text, m_backendPrinterFace, QFont::DemiBold);
    head->addWidget(m_backendHeading, 1);
    box->addLayout(head);
    m_backendName = kvRow(box, QStringLiteral("Name"), m_backendPrinterFace);
    m_backendIp = kvRow(box, QStringLiteral("IP-Adresse"), m_backendPrinterFace);
    m_backendPort = kvRow(box, QStringLiteral("Port"), m_backendPrinterFace);
    m_backendModel = kvRow(box, QStringLiteral("Modell"), m_backendPrinterFace);
    m_backendTest = button(QStringLiteral("Test-Druck"), QStringLiteral("backendTestPrint"), m_backendPrinterFace);
    m_backendTest->setIconName(QStringLiteral("print"));
    m_backendTest->setSpinnerDiameter(16);
    connect(m_backendTest, &QAbstractButton::clicked, this, [this] { testBackendPrinter(); });
    box->addWidget(m_backendTest, 0, Qt::AlignRight);
    m_backendFaces->addWidget(m_backendPrinterFace);
    // The spinner is the starting face, because the branch is not known until the first queued
    // watchBranch() has run.
    m_backendFaces->setCurrentWidget(m_backendLoading);
    return m_backendFaces;
}

void PrinterSettingsTab::buildNetworkCard(QVBoxLayout* column)
{
    m_networkCard = new SettingsCard(QStringLiteral("lan"), QStringLiteral("Netzwerk-Drucker"), this);
    m_networkCard->setObjectName(QStringLiteral("networkPrinterCard"));
    QVBoxLayout* body = m_networkCard->body();
    m_ipField = new MaterialTextField(m_networkCard);
    m_ipField->setObjectName(QStringLiteral("printerIpField"));
    m_ipField->setLabel(QStringLiteral("Drucker IP-Adresse"));
    m_ipField->setHint(QStringLiteral("Drucker-IP aus Backend oder lokal eingeben"));
    // A starting value that loadCurrentConfig() replaces when a non-empty address is stored;
    // otherwise it stays in the field.
    m_ipField->setText(QStringLiteral("192.168.1.11"));
    // Input method hints guide an on-screen keyboard and do not validate. The handlers trim the
    // text and reject an empty address themselves; the port text is checked in saveConfig().
    m_ipField->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    body->addWidget(m_ipField);
    m_portField = new MaterialTextField(m_networkCard);
    m_portField->setObjectName(QStringLiteral("printerPortField"));
    m_portField->setLabel(QStringLiteral("Port"));
    m_portField->setHint(QStringLiteral("9100"));
    m_portField->setText(QStringLiteral("9100"));
    m_portField->lineEdit()->setInputMethodHints(Qt::ImhDigitsOnly);
    body->addWidget(m_portField);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    m_networkTest = button(QStringLiteral("Test-Druck"), QStringLiteral("networkTestPrint"), m_networkCard,
                           MaterialButton::Variant::Outlined);
    m_networkTest->setIconName(QStringLiteral("print"));
    m_save = button(QStringLiteral("Speichern"), QStringLiteral("networkSave"), m_networkCard);
    m_save->setIconName(QStringLiteral("save"));
    // The test uses whatever is typed in the fields at that moment, so an address can be tried
    // before it is saved.
    connect(m_networkTest, &QAbstractButton::clicked, this, [this] { testPrinter(); });
    connect(m_save, &QAbstractButton::clicked, this, [this] { saveConfig(); });
    buttons->addWidget(m_networkTest, 1);
    buttons->addWidget(m_save, 1);
    body->addLayout(buttons);
    // A TM-T88VII is reached over HTTPS with its own certificate, which the
    // till remembers; a replaced printer at the same address needs it reset.
    m_resetCertificate = button(QStringLiteral("Druckerzertifikat zurücksetzen"), QStringLiteral("resetCertificate"),
                                m_networkCard, MaterialButton::Variant::Text);
    m_resetCertificate->setIconName(QStringLiteral("restart_alt"));
    m_resetCertificate->setColorRole(ColorRole::Primary);
    connect(m_resetCertificate, &QAbstractButton::clicked, this, [this] { resetCertificate(); });
    body->addWidget(m_resetCertificate, 0, Qt::AlignLeft);
    column->addWidget(m_networkCard);
}

void PrinterSettingsTab::buildUsbCard(QVBoxLayout* column)
{
    m_usbCard = new SettingsCard(QStringLiteral("usb"), QStringLiteral("USB-Drucker"), this);
    m_usbCard->setObjectName(QStringLiteral("usbPrinterCard"));
    QVBoxLayout* body = m_usbCard->body();

    // The card has two alternative bodies, this search list and the connected box further down.
    // renderUsbCard() shows one or the other depending on whether the service reports a connected
    // device.
    m_usbList = new QWidget(m_usbCard);
    auto* list = new QVBoxLayout(m_usbList);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(8);
    m_usbScanning = new LoadingIndicator(m_usbList, 28);
    list->addWidget(m_usbScanning, 0, Qt::AlignCenter);
    m_usbEmpty = settingsLabel(QStringLiteral("Keine USB-Geräte gefunden.\nStelle sicher, dass der Drucker per USB angeschlossen ist."), 13,
                       ColorRole::TextMuted, m_usbList);
    m_usbEmpty->setObjectName(QStringLiteral("usbEmpty"));
    m_usbEmpty->setAlignment(Qt::AlignCenter);
    list->addWidget(m_usbEmpty);
    // An empty layout that reserves the place between the hint text and the search button.
    // renderUsbCard() adds and removes the device tiles in it.
    m_usbTiles = new QVBoxLayout;
    m_usbTiles->setSpacing(8);
    list->addLayout(m_usbTiles);
    m_usbScan = button(QStringLiteral("Nach USB-Geräten suchen"), QStringLiteral("usbScan"), m_usbList,
                       MaterialButton::Variant::Outlined);
    m_usbScan->setIconName(QStringLiteral("search"));
    connect(m_usbScan, &QAbstractButton::clicked, this, [this] { scanUsbDevices(); });
    list->addWidget(m_usbScan);
    body->addWidget(m_usbList);

    m_usbConnected = new QWidget(m_usbCard);
    auto* connected = new QVBoxLayout(m_usbConnected);
    connected->setContentsMargins(0, 0, 0, 0);
    connected->setSpacing(10);
    auto* box = new QFrame(m_usbConnected);
    box->setObjectName(QStringLiteral("connectedBox"));
    auto* boxRow = new QHBoxLayout(box);
    boxRow->setContentsMargins(14, 12, 14, 12);
    boxRow->setSpacing(12);
    auto* check = new SettingsIcon(QStringLiteral("check_circle"), 24, box);
    check->setColor(InfoTile::green());
    boxRow->addWidget(check, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(settingsLabel(QStringLiteral("Verbunden"), 14, ColorRole::Text, box, QFont::Bold));
    m_usbConnectedName = settingsLabel(QString(), 14, ColorRole::Text, box);
    m_usbConnectedName->setObjectName(QStringLiteral("usbConnectedName"));
    m_usbConnectedDriver = settingsLabel(QString(), 12, ColorRole::TextMuted, box);
    texts->addWidget(m_usbConnectedName);
    texts->addWidget(m_usbConnectedDriver);
    boxRow->addLayout(texts, 1);
    connected->addWidget(box);
    auto* actions = new QHBoxLayout;
    actions->setSpacing(12);
    m_usbTest = button(QStringLiteral("Test-Druck"), QStringLiteral("usbTestPrint"), m_usbConnected);
    m_usbTest->setIconName(QStringLiteral("print"));
    // Kept as a local variable because render() never changes this button. The name hides
    // QObject::disconnect within this function, so a call to that would need qualification here.
    auto* disconnect = button(QStringLiteral("Trennen"), QStringLiteral("usbDisconnect"), m_usbConnected,
                              MaterialButton::Variant::Outlined);
    disconnect->setColor(InfoTile::red());
    disconnect->setIconName(QStringLiteral("link_off"));
    connect(m_usbTest, &QAbstractButton::clicked, this, [this] { testUsbPrinter(); });
    connect(disconnect, &QAbstractButton::clicked, this, [this] { disconnectUsbPrinter(); });
    actions->addWidget(m_usbTest, 1);
    actions->addWidget(disconnect, 1);
    connected->addLayout(actions);
    body->addWidget(m_usbConnected);
    column->addWidget(m_usbCard);
}

void PrinterSettingsTab::buildBluetoothCard(QVBoxLayout* column)
{
    m_bluetoothCard = new SettingsCard(QStringLiteral("bluetooth"), QStringLiteral("Bluetooth-Drucker (Epson)"), this);
    m_bluetoothCard->setObjectName(QStringLiteral("bluetoothPrinterCard"));
    QVBoxLayout* body = m_bluetoothCard->body();
    // The card has three alternative contents: this notice, the search button and the box for the
    // saved printer. renderBluetoothCard() shows exactly one of them.
    m_bluetoothUnavailable = settingsLabel(QStringLiteral("Bluetooth auf diesem Gerät nicht verfügbar."), 14, ColorRole::TextMuted,
                                   m_bluetoothCard);
    m_bluetoothUnavailable->setObjectName(QStringLiteral("bluetoothUnavailable"));
    body->addWidget(m_bluetoothUnavailable);
    m_bluetoothScan = button(QStringLiteral("Nach Bluetooth-Geräten suchen"), QStringLiteral("bluetoothScan"), m_bluetoothCard,
                             MaterialButton::Variant::Outlined);
    m_bluetoothScan->setIconName(QStringLiteral("bluetooth_searching"));
    connect(m_bluetoothScan, &QAbstractButton::clicked, this, [this] { startBluetoothScan(); });
    body->addWidget(m_bluetoothScan);

    m_bluetoothSaved = new QWidget(m_bluetoothCard);
    auto* saved = new QVBoxLayout(m_bluetoothSaved);
    saved->setContentsMargins(0, 0, 0, 0);
    saved->setSpacing(10);
    auto* box = new QFrame(m_bluetoothSaved);
    box->setObjectName(QStringLiteral("connectedBox"));
    auto* boxRow = new QHBoxLayout(box);
    boxRow->setContentsMargins(14, 12, 14, 12);
    auto* check = new SettingsIcon(QStringLiteral("check_circle"), 24, box);
    check->setColor(InfoTile::green());
    boxRow->addWidget(check);
    // Shows the stored printer name, not a live connection state; the box appears as soon as a
    // name is saved and Bluetooth could be queried.
    m_bluetoothSavedName = settingsLabel(QString(), 14, ColorRole::Text, box, QFont::Bold);
    m_bluetoothSavedName->setObjectName(QStringLiteral("bluetoothSavedName"));
    boxRow->addWidget(m_bluetoothSavedName, 1);
    saved->addWidget(box);
    auto* actions = new QHBoxLayout;
    actions->setSpacing(12);
    m_bluetoothTest = button(QStringLiteral("Test-Druck"), QStringLiteral("bluetoothTestPrint"), m_bluetoothSaved);
    auto* disconnect = button(QStringLiteral("Trennen"), QStringLiteral("bluetoothDisconnect"), m_bluetoothSaved,
                              MaterialButton::Variant::Outlined);
    disconnect->setColor(InfoTile::red());
    connect(m_bluetoothTest, &QAbstractButton::clicked, this, [this] { testBluetoothPrinter(); });
    connect(disconnect, &QAbstractButton::clicked, this, [this] { disconnectBluetoothPrinter(); });
    actions->addWidget(m_bluetoothTest, 1);
    actions->addWidget(disconnect, 1);
    saved->addLayout(actions);
    body->addWidget(m_bluetoothSaved);
    column->addWidget(m_bluetoothCard);
}

// --- rendering ------------------------------------------------------------------------

void PrinterSettingsTab::render()
{
    // Pure output: the function reads fields, busy flags and service state and writes only to
    // widgets. That makes it fit to be called from any handler and from the busy callbacks, as
    // often as needed.
    m_backendSwitch->setChecked(m_useBackendSettings);
    m_backendBox->setVisible(m_useBackendSettings);
    m_localPart->setVisible(!m_useBackendSettings);
    // findData() gives -1 for a type that is not in the list. The combo then shows no selection,
    // the model choice is hidden and none of the three printer cards appears.
    const int typeIndex = m_typeCombo->findData(m_connectionType);
    m_typeCombo->setCurrentIndex(typeIndex);
    m_modelPart->setVisible(typeIndex >= 0);
    m_modelCombo->setCurrentIndex(m_modelCombo->findData(int(m_selectedModel)));
    m_kitchenBarSwitch->setChecked(m_localHandlesKitchenBar);
    m_drawerSwitch->setChecked(m_cashDrawerEnabled);
    m_drawerPart->setVisible(m_cashDrawerEnabled);
    for (auto [b, pin] : {std::pair{m_pin2, 0}, std::pair{m_pin5, 1}}) {
        // Compares by zero or non-zero instead of by equality, so exactly one button is always
        // marked. A stored pin of 0 marks Pin 2; 1, or any other value such as 7, marks Pin 5.
        const bool chosen = (m_cashDrawerPin == 0) == (pin == 0);
        b->setVariant(chosen ? MaterialButton::Variant::Filled : MaterialButton::Variant::Outlined);
        b->setIconName(chosen ? QStringLiteral("check") : QString());
    }

    // One flag covers the test prints of all connection types, so a running test disables the test
    // buttons of every card.
    const bool testing = m_testing.isBusy();
    m_backendTest->setText(testing ? QStringLiteral("Drucke…") : QStringLiteral("Test-Druck"));
    m_backendTest->setEnabled(!testing);
    m_backendTest->setWorking(testing);
    m_networkTest->setText(testing ? QStringLiteral("Drucke...") : QStringLiteral("Test-Druck"));
    m_networkTest->setEnabled(!testing);
    m_networkTest->setWorking(testing);
    m_save->setText(m_saving.isBusy() ? QStringLiteral("Speichere...") : QStringLiteral("Speichern"));
    m_save->setEnabled(!m_saving.isBusy());
    m_save->setWorking(m_saving.isBusy());

    // The printer cards exclude each other because each needs a different connection type, and all
    // of them disappear while the branch printer is used.
    m_networkCard->setVisible(!m_useBackendSettings && m_connectionType == kTypeNetwork);
    // The button belongs to the network card, so it is seen only when that card is visible and
    // this model is selected.
    m_resetCertificate->setVisible(m_selectedModel == PrinterModel::tmT88VII);
    m_usbCard->setVisible(!m_useBackendSettings && m_connectionType == kTypeUsb);
    m_bluetoothCard->setVisible(!m_useBackendSettings && m_connectionType == kTypeBluetooth);
    renderUsbCard();
    renderBluetoothCard();
}

void PrinterSettingsTab::renderUsbCard()
{
    const bool testing = m_testing.isBusy();
    // The connection is read from the service on each render instead of being mirrored in a field.
    // Handlers therefore have to call render() after connecting or disconnecting to bring the card
    // up to date.
    const std::optional<UsbPrinterDevice>& device = m_usbService->connectedDevice();
    m_usbCard->icon()->setColor(device ? InfoTile::green() : theme::color(ColorRole::Text));
    if (!device)
        m_usbCard->icon()->setColorRole(ColorRole::Text);
    m_usbList->setVisible(!device);
    m_usbConnected->setVisible(device.has_value());
    if (device) {
        // The name falls back in steps: the name reported by the device, then the saved name, then
        // a generic text.
        m_usbConnectedName->setText(!device->name.isEmpty() ? device->name : m_savedUsbDeviceName.value_or(QStringLiteral("USB Drucker")));
        m_usbConnectedDriver->setText(device->driverName);
        m_usbConnectedDriver->setVisible(!device->driverName.isEmpty());
    }
    m_usbTest->setText(testing ? QStringLiteral("Drucke...") : QStringLiteral("Test-Druck"));
    m_usbTest->setEnabled(!testing);
    m_usbTest->setWorking(testing);

    const bool scanning = m_scanningUsb.isBusy();
    m_usbScanning->setVisible(scanning);
    // The hint is held back during a scan, so the spinner and the "nothing found" text never show
    // together.
    m_usbEmpty->setVisible(!scanning && m_usbDevices.empty());
    m_usbScan->setText(scanning ? QStringLiteral("Suche...") : QStringLiteral("Nach USB-Geräten suchen"));
    m_usbScan->setEnabled(!scanning);
    m_usbScan->setWorking(scanning);

    // One tile per queue of the last scan, remade only when the list changed.
    while (m_usbTileWidgets.size() > m_usbDevices.size()) {
        // Tiles are trimmed from the end, which keeps tile i paired with device i. With three
        // tiles and one device, the last two are deleted and the first is reused with new texts.
        // Deleting a widget also takes it out of its layout.
        delete m_usbTileWidgets.back();
        m_usbTileWidgets.pop_back();
    }
    for (size_t i = 0; i < m_usbDevices.size(); ++i) {
        const UsbPrinterDevice& d = m_usbDevices[i];
        // An existing tile is reused and only its texts are rewritten below; a new one is built
        // when there are more devices than tiles.
        QWidget* tile = i < m_usbTileWidgets.size() ? m_usbTileWidgets[i] : nullptr;
        if (!tile) {
            tile = new QFrame(m_usbList);
            tile->setObjectName(QStringLiteral("usbDeviceTile"));
            auto* row = new QHBoxLayout(tile);
            row->setContentsMargins(12, 10, 12, 10);
            row->setSpacing(12);
            row->addWidget(new SettingsIcon(QStringLiteral("print"), 22, tile));
            auto* texts = new QVBoxLayout;
            texts->setSpacing(1);
            auto* name = settingsLabel(QString(), 14, ColorRole::Text, tile, QFont::DemiBold);
            name->setObjectName(QStringLiteral("usbDeviceName"));
            auto* driver = settingsLabel(QString(), 12, ColorRole::TextSecondary, tile);
            driver->setObjectName(QStringLiteral("usbDeviceDriver"));
            auto* port = settingsLabel(QString(), 11, ColorRole::TextMuted, tile);
            port->setObjectName(QStringLiteral("usbDevicePort"));
            texts->addWidget(name);
            texts->addWidget(driver);
            texts->addWidget(port);
            row->addLayout(texts, 1);
            auto* connectButton = button(QStringLiteral("Verbinden"), QStringLiteral("usbConnect"), tile);
            connectButton->setSpinnerDiameter(16);
            row->addWidget(connectButton);
            // The click looks up the tile's current position instead of capturing an index or a
            // device. A reused tile may stand for a different device after a later scan, and the
            // lookup finds the one it shows now. connectUsbPrinter() takes the device by value, so
            // its copy outlives a replaced list.
            connect(connectButton, &QAbstractButton::clicked, this, [this, tile] {
                const auto it = std::find(m_usbTileWidgets.begin(), m_usbTileWidgets.end(), tile);
                if (it != m_usbTileWidgets.end())
                    connectUsbPrinter(m_usbDevices[size_t(it - m_usbTileWidgets.begin())]);
            });
            m_usbTiles->addWidget(tile);
            m_usbTileWidgets.push_back(tile);
        }
        // The children are found by the object names given at creation, so a name changed there
        // must be changed here as well; otherwise findChild() returns null and is dereferenced.
        tile->findChild<QLabel*>(QStringLiteral("usbDeviceName"))->setText(d.name);
        tile->findChild<QLabel*>(QStringLiteral("usbDeviceDriver"))->setText(d.driverName);
        tile->findChild<QLabel*>(QStringLiteral("usbDevicePort"))->setText(QStringLiteral("Port: ") + d.portName);
        auto* connectButton = tile->findChild<MaterialButton*>(QStringLiteral("usbConnect"));
        // A single flag covers all tiles, so every connect button shows the loading state and is
        // disabled while one connection is being made.
        connectButton->setLoading(m_connectingUsb.isBusy());
        connectButton->setEnabled(!m_connectingUsb.isBusy());
        // Tiles of the previous scan are hidden, not removed, while a new scan runs; if that scan
        // fails they come back unchanged.
        tile->setVisible(!scanning);
    }
}

void PrinterSettingsTab::renderBluetoothCard()
{
    m_bluetoothUnavailable->setVisible(!m_bluetoothChecked);
    // A saved name alone is not enough: without a successful Bluetooth query the card shows the
    // notice and hides both other parts. With the query done, the name decides between the saved
    // box and the search button.
    const bool saved = m_bluetoothChecked && m_bluetoothPrinterName.has_value();
    m_bluetoothScan->setVisible(m_bluetoothChecked && !saved);
    m_bluetoothSaved->setVisible(saved);
    m_bluetoothSavedName->setText(m_bluetoothPrinterName.value_or(QString()));
    const bool scanning = m_scanningBluetooth.isBusy();
    m_bluetoothScan->setText(scanning ? QStringLiteral("Suche...") : QStringLiteral("Nach Bluetooth-Geräten suchen"));
    m_bluetoothScan->setEnabled(!scanning);
    m_bluetoothScan->setWorking(scanning);
    m_bluetoothTest->setEnabled(!m_testing.isBusy());
}

void PrinterSettingsTab::watchBranch()
{
    // The old subscription is ended first, so late data of the previous branch cannot overwrite
    // the box of the new one.
    m_branchWatch.close();
    if (m_branchId.isEmpty()) {
        m_backendNotice->set(InfoTile::orange(), QStringLiteral("location_off"), QStringLiteral("Kein Standort ausgewählt"),
                             QStringLiteral("Bitte zuerst einen Standort wählen, damit die Backend-Drucker-Konfiguration "
                                            "geladen werden kann."));
        m_backendFaces->setCurrentWidget(m_backendNotice);
        // Returning here leaves no subscription open. The next sign-in notification therefore
        // queues this function again, which just sets the same notice if there is still no branch.
        return;
    }
    m_branchWatch = state::container().watch(
        branchDetailsProvider(m_branchId), this, [this](const state::AsyncValue<std::optional<json::Value>>& details) {
            // Each handler ends with the same dummy return 0, which gives all of them one common
            // return type; the value is not used.
            details.when(
                [this](const std::optional<json::Value>& branch) {
                    // A missing branch, a branch without the key and an explicit JSON null all end
                    // in the same notice. If the printer entry is present but not an object, the
                    // details face appears with dashes and port 9100.
                    const std::optional<json::Value> printer = branch ? member(*branch, "printer") : std::nullopt;
                    if (!printer || printer->isNull()) {
                        m_backendNotice->set(InfoTile::orange(), QStringLiteral("print_disabled"),
                                             QStringLiteral("Im Standort ist kein Drucker hinterlegt"),
                                             QStringLiteral("Bitte im Backoffice einen Default-Drucker für diesen Standort zuweisen."));
                        m_backendFaces->setCurrentWidget(m_backendNotice);
                        return 0;
                    }
                    // All labels are filled before the stack switches, so the details of an
                    // earlier branch are not shown. A branch without a name is headed
                    // "Backend-Drucker (Standort)".
                    m_backendHeading->setText(QStringLiteral("Backend-Drucker (") +
                                              textOf(member(*branch, "name")).value_or(QStringLiteral("Standort")) +
                                              QLatin1Char(')'));
                    m_backendName->setText(textOf(member(*printer, "name")).value_or(QStringLiteral("—")));
                    m_backendIp->setText(textOf(member(*printer, "ipAddress")).value_or(QStringLiteral("—")));
                    // Shows the number without clamping it: 1e12 appears here as 1000000000000,
                    // while the test print receives the value limited by portOf(). The default of
                    // 9100 is the same in both places.
                    m_backendPort->setText(QString::number(wholeNumberOf(member(*printer, "port")).value_or(9100), 'f', 0));
                    m_backendModel->setText(settings::backendModelLabel(textOf(member(*printer, "model"))));
                    m_backendFaces->setCurrentWidget(m_backendPrinterFace);
                    return 0;
                },
                [this](const std::exception_ptr& error) {
                    m_backendNotice->set(InfoTile::red(), QStringLiteral("error_outline"),
                                         QStringLiteral("Standort-Daten konnten nicht geladen werden"), errorOf(error));
                    m_backendFaces->setCurrentWidget(m_backendNotice);
                    return 0;
                },
                [this] {
                    m_backendFaces->setCurrentWidget(m_backendLoading);
                    return 0;
                });
        });
}

// --- messages -------------------------------------------------------------------------

void PrinterSettingsTab::toast(const QString& text, std::optional<QColor> background, int durationMs)
{
    // Without a background the field stays empty and the choice of colour is left to the toast
    // helper. This path serves most messages of the tab; testDrawer() uses snackBar() instead.
    SnackBar bar;
    bar.text = text;
    bar.background = background;
    bar.duration = std::chrono::milliseconds(durationMs);
    showAppToastFromSnackBar(this, bar);
}

void PrinterSettingsTab::snackBar(const QString& text, const QColor& background, int durationMs)
{
    showSettingsSnackBar(this, text, background, durationMs);
}

// --- loading and the source card ---------------------------------------------------------

ScreenTask PrinterSettingsTab::loadCurrentConfig()
{
    auto& c = state::container();
    try {
        // All ten asked at once.
        auto ipTask = c.future(printerIpProvider);
        // Each future is requested before the first co_await, so the wait is set by the slowest
        // answer and not by the sum of all of them.
        auto portTask = c.future(printerPortProvider);
        auto modelTask = c.future(printerModelProvider);
        auto typeTask = c.future(savedPrinterConnectionTypeProvider);
        auto backendTask = c.future(useBackendPrinterSettingsProvider);
        auto usbTask = c.future(savedUsbPrinterDeviceProvider);
        auto bluetoothTask = c.future(savedBluetoothPrinterNameProvider);
        auto kitchenTask = c.future(localPrinterHandlesKitchenBarProvider);
        auto drawerTask = c.future(cashDrawerEnabledProvider);
        auto pinTask = c.future(cashDrawerPinProvider);
        const std::optional<QString> ip = co_await std::move(ipTask);
        const int port = co_await std::move(portTask);
        const PrinterModel model = co_await std::move(modelTask);
        const QString type = co_await std::move(typeTask);
        const bool useBackend = co_await std::move(backendTask);
        const std::optional<QString> usb = co_await std::move(usbTask);
        const std::optional<QString> bluetooth = co_await std::move(bluetoothTask);
        const bool kitchen = co_await std::move(kitchenTask);
        const bool drawer = co_await std::move(drawerTask);
        const int pin = co_await std::move(pinTask);
        // Fields and widgets are touched only after every value has arrived. If one request
        // throws, nothing has been changed and the tab keeps its previous state as a whole. An
        // empty stored address leaves the text already in the field.
        if (ip && !ip->isEmpty())
            m_ipField->setText(*ip);
        // Unlike the address, the port always replaces the field's text.
        m_portField->setText(QString::number(port));
        m_selectedModel = model;
        m_connectionType = type;
        m_useBackendSettings = useBackend;
        m_savedUsbDeviceName = usb;
        m_bluetoothPrinterName = bluetooth;
        m_localHandlesKitchenBar = kitchen;
        m_cashDrawerEnabled = drawer;
        m_cashDrawerPin = pin;
        render();
    } catch (const std::exception& e) {
        // A failed load is logged and not shown as a toast, since nobody pressed anything to cause
        // it.
        lcSettings(QStringLiteral("Error loading printer config: ") + errorText(e));
    }
}

ScreenTask PrinterSettingsTab::setUseBackend(bool value)
{
    try {
        // The pattern shared by the setters below: save first, then invalidate, then update the
        // field and render. If saving throws, the field still holds the old value and matches what
        // is stored.
        co_await saveUseBackendPrinterSettings(value);
        // Makes other readers of this provider fetch the newly saved value instead of a cached
        // one. Without it the tab and the rest of the application could disagree.
        state::container().invalidate(useBackendPrinterSettingsProvider);
        m_useBackendSettings = value;
        render();
    } catch (const std::exception&) {
        // errorOf() needs an exception_ptr, so the exception being handled is fetched again rather
        // than passed by its reference.
        toast(QStringLiteral("Fehler beim Speichern: ") + errorOf(std::current_exception()), InfoTile::red());
    }
}

// The text is taken by value because the coroutine continues after the caller's temporary is gone.
ScreenTask PrinterSettingsTab::setConnectionType(QString type)
{
    try {
        co_await savePrinterConnectionType(type);
        state::container().invalidate(savedPrinterConnectionTypeProvider);
        m_connectionType = type;
        render();
    } catch (const std::exception&) {
        // The user's click has already moved the combo to the new entry. Rendering from the
        // unchanged field puts it back to the type that is still stored.
        render();
        toast(QStringLiteral("Fehler beim Speichern: ") + errorOf(std::current_exception()), InfoTile::red());
    }
}

ScreenTask PrinterSettingsTab::setModel(PrinterModel model)
{
    try {
        co_await savePrinterModel(model);
        state::container().invalidate(printerModelProvider);
        m_selectedModel = model;
        render();
        // The one setter in this group that confirms success with a message, for two seconds and
        // without a colour of its own.
        toast(QStringLiteral("Drucker-Modell: ") + settings::printerModelLabel(model), std::nullopt, 2000);
    } catch (const std::exception&) {
        // Returns the model combo to the previous entry, for the same reason as in
        // setConnectionType().
        render();
        toast(QStringLiteral("Fehler beim Speichern: ") + errorOf(std::current_exception()), InfoTile::red());
    }
}

ScreenTask PrinterSettingsTab::setKitchenBar(bool value)
{
    try {
        co_await saveLocalPrinterHandlesKitchenBar(value);
        state::container().invalidate(localPrinterHandlesKitchenBarProvider);
        m_localHandlesKitchenBar = value;
        render();
    } catch (const std::exception&) {
        toast(QStringLiteral("Fehler beim Speichern: ") + errorOf(std::current_exception()), InfoTile::red());
    }
}

ScreenTask PrinterSettingsTab::setDrawerEnabled(bool value)
{
    try {
        co_await saveCashDrawerEnabled(value);
        state::container().invalidate(cashDrawerEnabledProvider);
        // The new value also decides whether the pin buttons and the drawer test are visible,
        // which the following render() applies.
        m_cashDrawerEnabled = value;
        render();
    } catch (const std::exception&) {
        toast(QStringLiteral("Fehler beim Speichern: ") + errorOf(std::current_exception()), InfoTile::red());
    }
}

ScreenTask PrinterSettingsTab::setDrawerPin(int pin)
{
    try {
        co_await saveCashDrawerPin(pin);
        state::container().invalidate(cashDrawerPinProvider);
        // Only 0 and 1 arrive from the two buttons. The value is handed to openCashDrawer()
        // unchanged when the drawer is tested.
        m_cashDrawerPin = pin;
        render();
    } catch (const std::exception&) {
        toast(QStringLiteral("Fehler beim Speichern: ") + errorOf(std::current_exception()), InfoTile::red());
    }
}

ScreenTask PrinterSettingsTab::testDrawer()
{
    // Starts as false, so a connection type without a branch below ends in the failure message.
    bool opened = false;
    if (m_connectionType == kTypeNetwork) {
        // A separate service object set up from the text in the fields, so the drawer can be tried
        // before the address is saved. It lives in the coroutine's frame and therefore lasts
        // across the co_await.
        UnifiedPrinterService drawer;
        const QString ip = m_ipField->text().trimmed();
        if (!ip.isEmpty())
            drawer.initNetworkPrinter(ip, settings::portOrDefault(m_portField->text()));
        opened = co_await drawer.openCashDrawer(m_cashDrawerPin);
    } else if (m_connectionType == kTypeUsb) {
        // The local shared pointer keeps the service alive for as long as this coroutine's frame
        // exists, even if the tab gives up its own reference while the call is suspended. The
        // other USB and Bluetooth handlers do the same.
        const std::shared_ptr<UsbPrinterService> usb = m_usbService;
        opened = co_await usb->openCashDrawer(m_cashDrawerPin);
    }
    if (opened)
        snackBar(QStringLiteral("✅ Kassenlade geöffnet"), InfoTile::green(), 2000);
    else
        snackBar(QStringLiteral("❌ Kassenlade konnte nicht geöffnet werden"), InfoTile::red(), 2000);
}

// --- test prints and saving ---------------------------------------------------------------

namespace {

// Shared by the branch and the network test. The printer is taken by value, so the coroutine owns
// it while printing is suspended and callers can pass a temporary.
QCoro::Task<bool> printDemoReceipt(PrinterService printer)
{
    const std::vector<ReceiptItem> items = settings::demoReceiptItems();
    const settings::DemoTotals totals = settings::demoTotals(items);
    co_return co_await printer.printReceipt(
        QStringLiteral("Test-Straße 1"), QStringLiteral("1010 Wien"), QStringLiteral("VASKORINE POS"),
        QStringLiteral("+43 1 234 56 78"), QStringLiteral("ATU12345678"), totals.total, totals.tax, totals.total,
        QStringLiteral("0000-TEST"), items, QStringLiteral("Bar"), QStringLiteral("VASKORINE"), QStringLiteral("Testdruck"),
        platform::clock().now(),
        ReceiptOptions{.receiptFooterText = QStringLiteral("Dies ist ein Testdruck — keine gültige Rechnung."),
                       .showTableName = true});
}

}  // namespace

ScreenTask PrinterSettingsTab::testBackendPrinter()
{
    // Copied once, because the selected branch can change while the coroutine waits; check and
    // request then refer to the same branch.
    const QString branchId = m_branchId;
    if (branchId.isEmpty()) {
        toast(QStringLiteral("Kein Standort ausgewählt"), InfoTile::red());
        co_return;
    }
    // The hold marks a test as running until the coroutine ends, whichever way it leaves. It comes
    // back empty if another test already holds the flag, and the click is then ignored.
    const BusyHold testing = m_testing.hold();
    if (!testing)
        co_return;
    try {
        // Asks the provider for the same branch entry the box displays, so the test goes to the
        // printer configured for the branch and not to the fields of the network card.
        const std::optional<json::Value> branch = co_await state::container().future(branchDetailsProvider(branchId));
        const std::optional<json::Value> printer = branch ? member(*branch, "printer") : std::nullopt;
        // A JSON null printer passes the check for presence, but member() then returns none for
        // it, so it is reported as not configured along with a missing or empty address.
        const std::optional<QString> ip = printer ? textOf(member(*printer, "ipAddress")) : std::nullopt;
        if (!ip || ip->isEmpty()) {
            toast(QStringLiteral("Im ausgewählten Standort ist kein Drucker konfiguriert"), InfoTile::red());
            co_return;
        }
        // The printer is known to exist at this point, because an address could be read from it.
        const int port = portOf(member(*printer, "port"));
        // A missing model is passed on as empty text. The model chosen in the local combo plays no
        // part in the branch test.
        const PrinterModel model = printerModelFromText(textOf(member(*printer, "model")).value_or(QString()));
        const bool printed = co_await printDemoReceipt(PrinterService(*ip, port, model));
        // A false result means the printer did not confirm the job and suggests checking the
        // connection; exceptions take the path below and show their own message.
        if (printed)
            toast(QStringLiteral("✅ Test-Druck erfolgreich (Standort)"), InfoTile::green());
        else
            toast(QStringLiteral("❌ Druckfehler (Standort) — Verbindung prüfen"), InfoTile::red());
    } catch (const std::exception&) {
        toast(QStringLiteral("Test-Fehler (Standort): ") + errorOf(std::current_exception()), InfoTile::red());
    }
}

ScreenTask PrinterSettingsTab::testPrinter()
{
    const QString ip = m_ipField->text().trimmed();
    if (ip.isEmpty()) {
        toast(QStringLiteral("Bitte Drucker-IP eingeben"), InfoTile::red());
        co_return;
    }
    const BusyHold testing = m_testing.hold();
    if (!testing)
        co_return;
    try {
        // portOrDefault() always yields a port, so a test can run with a port text that
        // saveConfig() would refuse. The model is the one selected in the combo.
        const bool printed =
            co_await printDemoReceipt(PrinterService(ip, settings::portOrDefault(m_portField->text()), m_selectedModel));
        if (printed)
            toast(QStringLiteral("✅ Test-Druck erfolgreich (Lokal)"), InfoTile::green());
        else
            toast(QStringLiteral("❌ Druckfehler (Lokal) — Verbindung prüfen"), InfoTile::red());
    } catch (const std::exception&) {
        toast(QStringLiteral("Test-Fehler (Lokal): ") + errorOf(std::current_exception()), InfoTile::red());
    }
}

ScreenTask PrinterSettingsTab::saveConfig()
{
    const QString ip = m_ipField->text().trimmed();
    if (ip.isEmpty()) {
        toast(QStringLiteral("Bitte Drucker-IP eingeben"), InfoTile::red());
        co_return;
    }
    // Saving is stricter than testing: portToSave() returns nothing for text it does not accept,
    // and nothing is stored in that case.
    const std::optional<int> port = settings::portToSave(m_portField->text());
    if (!port) {
        toast(QStringLiteral("Ungültiger Port (1-65535)"), InfoTile::red());
        co_return;
    }
    // Taken after the input checks, so a rejected entry does not make the button flicker into its
    // saving state.
    const BusyHold saving = m_saving.hold();
    if (!saving)
        co_return;
    try {
        // The three saves run one after the other, and the providers are invalidated only once all
        // have succeeded. Address and port were read before the first suspension, so typing during
        // the save does not change what is stored.
        co_await savePrinterConfig(ip, *port);
        co_await savePrinterModel(m_selectedModel);
        // The type is stored explicitly together with the address, so pressing save also settles
        // the choice of a network printer.
        co_await savePrinterConnectionType(kTypeNetwork);
        auto& c = state::container();
        c.invalidate(printerIpProvider);
        c.invalidate(printerPortProvider);
        c.invalidate(printerModelProvider);
        c.invalidate(savedPrinterConnectionTypeProvider);
        toast(QStringLiteral("✅ Drucker-Konfiguration gespeichert"), InfoTile::green());
    } catch (const std::exception&) {
        toast(QStringLiteral("Fehler beim Speichern: ") + errorOf(std::current_exception()), InfoTile::red());
    }
}

ScreenTask PrinterSettingsTab::resetCertificate()
{
    const QString ip = m_ipField->text().trimmed();
    if (ip.isEmpty()) {
        toast(QStringLiteral("Bitte Drucker-IP eingeben"), InfoTile::red());
        co_return;
    }
    // Checked before the dialog opens, so the user is not asked to confirm a reset that would have
    // nothing to remove.
    if (!printing::EposCertificatePins::pinned(ip)) {
        toast(QStringLiteral("Für ") + ip + QStringLiteral(" ist kein Zertifikat gespeichert."), std::nullopt);
        co_return;
    }
    auto* dialog = new AlertDialog(this, QStringLiteral("Druckerzertifikat zurücksetzen?"),
                                   QStringLiteral("Das gespeicherte Zertifikat des Druckers ") + ip +
                                       QStringLiteral(" wird vergessen; beim nächsten Druck wird das Zertifikat übernommen, "
                                                      "das der Drucker dann zeigt. Nur nach einem Druckertausch verwenden."));
    dialog->setObjectName(QStringLiteral("resetCertificateDialog"));
    dialog->addAction(QStringLiteral("Abbrechen"), OverlayDialog::Rejected)->setObjectName(QStringLiteral("resetCertificateCancel"));
    dialog->addAction(QStringLiteral("Zurücksetzen"), OverlayDialog::Accepted, true)
        ->setObjectName(QStringLiteral("resetCertificateConfirm"));
    // The coroutine suspends while the dialog is open and the event loop keeps running. Any result
    // other than Accepted leaves the certificate in place.
    if (co_await dialog->exec() != OverlayDialog::Accepted)
        co_return;
    // Uses the address read at the start, which is also the one named in the question, even if the
    // field has been edited in the meantime.
    printing::EposCertificatePins::forget(ip);
    lcSettings(QStringLiteral("ePOS certificate of ") + ip + QStringLiteral(" forgotten"));
    toast(QStringLiteral("✅ Druckerzertifikat zurückgesetzt"), InfoTile::green());
}

// --- the USB card -------------------------------------------------------------------------

ScreenTask PrinterSettingsTab::scanUsbDevices()
{
    // Wrapped in an optional so the hold can be released in the middle of the function. A plain
    // local would keep the card in its searching state until the reconnect had been started.
    std::optional<BusyHold> scanning(m_scanningUsb.hold());
    if (!*scanning)
        co_return;
    try {
        const std::shared_ptr<UsbPrinterService> usb = m_usbService;
        // The list is replaced only when the scan succeeds; if it throws, the previous devices
        // stay listed.
        m_usbDevices = co_await usb->scanForPrinters();
        // The release has to come before render(), because tiles stay hidden for as long as the
        // scan flag is busy.
        scanning.reset();
        render();
        // This also runs after a search started with the button, so a saved printer that was
        // switched off earlier is picked up again by the next search.
        if (m_savedUsbDeviceName && !m_savedUsbDeviceName->isEmpty()) {
            const QString saved = *m_savedUsbDeviceName;
            lcSettings(QStringLiteral("Attempting to reconnect to saved USB printer: ") + saved);
            // An empty result is treated as an error, separate from the case below in which
            // printers were found but the saved one is not among them.
            if (m_usbDevices.empty())
                throw ServiceException(QStringLiteral("No devices"));
            // The match is by exact name, and with several queues of the same name the first one
            // is used.
            const auto it = std::find_if(m_usbDevices.begin(), m_usbDevices.end(),
                                         [&](const UsbPrinterDevice& d) { return d.name == saved; });
            if (it != m_usbDevices.end()) {
                lcSettings(QStringLiteral("Found saved USB printer, reconnecting..."));
                // Started without waiting for it. The device is copied into the new coroutine, so
                // a later scan may replace the list while the connection is being made.
                reconnectUsbPrinter(*it);
            } else {
                lcSettings(QStringLiteral("Saved USB printer \"") + saved + QStringLiteral("\" not found in scan results"));
            }
        }
    } catch (const std::exception& e) {
        lcSettings(QStringLiteral("USB scan error: ") + errorText(e));
    }
}

ScreenTask PrinterSettingsTab::reconnectUsbPrinter(UsbPrinterDevice device)
{
    try {
        const std::shared_ptr<UsbPrinterService> usb = m_usbService;
        // Remembered now because the field is set to false further down; it decides at the end
        // whether the cashier has to be told about the change.
        const bool wasBackend = m_useBackendSettings;
        if (!co_await usb->connectToPrinter(device)) {
            // The user did not ask for this attempt, so a failure is logged and shown by the card
            // staying on its search list, without a toast.
            lcSettings(QStringLiteral("❌ Auto-reconnect failed for USB printer: ") + device.name);
            render();
            co_return;
        }
        auto& c = state::container();
        // These two states are application-wide and tell code outside the tab that a USB printer
        // is connected and what it is called.
        c.setState(usbPrinterConnectedProvider, true);
        c.setState(usbPrinterDeviceNameProvider, std::optional<QString>(device.name));
        // A connected USB printer takes over from the branch printer. The device name is not saved
        // again here, since it was the saved name that led to this connection.
        co_await saveUseBackendPrinterSettings(false);
        c.invalidate(useBackendPrinterSettingsProvider);
        m_useBackendSettings = false;
        render();
        lcSettings(QStringLiteral("✅ Auto-reconnected to USB printer: ") + device.name);
        // Printing moved off the back-end printer: the cashier is told, not surprised.
        if (wasBackend)
            toast(QStringLiteral("USB-Drucker „") + device.name +
                      QStringLiteral("“ verbunden: Es wird nicht mehr auf dem Standort-Drucker gedruckt."),
                  InfoTile::orange());
    } catch (const std::exception& e) {
        lcSettings(QStringLiteral("Auto-reconnect error: ") + errorText(e));
    }
}

ScreenTask PrinterSettingsTab::connectUsbPrinter(UsbPrinterDevice device)
{
    // One connection attempt at a time; the flag also disables the buttons of all tiles until the
    // coroutine ends.
    const BusyHold connecting = m_connectingUsb.hold();
    if (!connecting)
        co_return;
    try {
        const std::shared_ptr<UsbPrinterService> usb = m_usbService;
        const bool connected = co_await usb->connectToPrinter(device);
        if (!connected) {
            render();
            toast(QStringLiteral("Verbindung fehlgeschlagen"), InfoTile::red());
            co_return;
        }
        auto& c = state::container();
        c.setState(usbPrinterConnectedProvider, true);
        c.setState(usbPrinterDeviceNameProvider, std::optional<QString>(device.name));
        // Stores the name that scanUsbDevices() later compares with the scan results to reconnect.
        co_await saveUsbPrinterConfig(device.name);
        co_await saveUseBackendPrinterSettings(false);
        c.invalidate(savedUsbPrinterDeviceProvider);
        c.invalidate(savedPrinterConnectionTypeProvider);
        c.invalidate(useBackendPrinterSettingsProvider);
        // The fields follow after both saves. The connection type field is left alone, because the
        // tiles can be clicked only while it is already USB.
        m_savedUsbDeviceName = device.name;
        m_useBackendSettings = false;
        render();
        toast(QStringLiteral("✅ Verbunden mit ") + device.name, InfoTile::green());
    } catch (const std::exception&) {
        // The service may already be connected when one of the saves throws. Rendering shows the
        // connection it really has, next to the error message.
        render();
        toast(QStringLiteral("USB Verbindungsfehler: ") + errorOf(std::current_exception()), InfoTile::red());
    }
}

ScreenTask PrinterSettingsTab::disconnectUsbPrinter()
{
    const std::shared_ptr<UsbPrinterService> usb = m_usbService;
    // The connection is dropped before the stored name is cleared, and the application-wide states
    // follow at once, so they do not depend on whether clearing succeeds.
    co_await usb->disconnectPrinter();
    auto& c = state::container();
    c.setState(usbPrinterConnectedProvider, false);
    c.setState(usbPrinterDeviceNameProvider, std::optional<QString>());
    try {
        co_await clearUsbPrinterConfig();
        c.invalidate(savedUsbPrinterDeviceProvider);
    } catch (const std::exception& e) {
        // A failed clear is only logged: the printer is already disconnected, and the card still
        // has to show that.
        lcSettings(QStringLiteral("Error clearing USB printer: ") + errorText(e));
    }
    // Also reached after a failed clear. Without the reset the next search in this tab would find
    // the name and connect again.
    m_savedUsbDeviceName.reset();
    render();
    toast(QStringLiteral("USB Drucker getrennt"), InfoTile::orange());
}

ScreenTask PrinterSettingsTab::testUsbPrinter()
{
    const BusyHold testing = m_testing.hold();
    if (!testing)
        co_return;
    try {
        const std::shared_ptr<UsbPrinterService> usb = m_usbService;
        // Prints the service's own test page, not the demo receipt used for the branch and network
        // tests.
        if (co_await usb->printTest())
            toast(QStringLiteral("✅ USB Test-Druck erfolgreich!"), InfoTile::green());
        else
            toast(QStringLiteral("❌ USB Druckfehler"), InfoTile::red());
    } catch (const std::exception&) {
        toast(QStringLiteral("USB Test-Fehler: ") + errorOf(std::current_exception()), InfoTile::red());
    }
}

// --- the Bluetooth card ---------------------------------------------------------------------

ScreenTask PrinterSettingsTab::checkBluetoothSupport()
{
    try {
        const std::shared_ptr<BluetoothPrinterService> bluetooth = m_bluetoothService;
        m_bluetoothEnabled = co_await bluetooth->isBluetoothEnabled();
        // Records that the query was answered, not that Bluetooth is switched on; the answer
        // itself is in m_bluetoothEnabled. With Bluetooth off the card therefore still offers the
        // search button.
        m_bluetoothChecked = true;
    } catch (const std::exception&) {
        // An exception means Bluetooth cannot be used here, and the card shows its notice instead
        // of the search button.
        m_bluetoothChecked = false;
        m_bluetoothEnabled = false;
    }
    render();
}

ScreenTask PrinterSettingsTab::startBluetoothScan()
{
    std::optional<BusyHold> scanning(m_scanningBluetooth.hold());
    if (!*scanning)
        co_return;
    const std::shared_ptr<BluetoothPrinterService> bluetooth = m_bluetoothService;
    try {
        if (!m_bluetoothEnabled) {
            co_await bluetooth->requestBluetoothEnable();
            // Asked again after the request, because the request itself returns no answer that is
            // used here. The fresh value also spares the next search this step if Bluetooth is now
            // on.
            m_bluetoothEnabled = co_await bluetooth->isBluetoothEnabled();
        }
        co_await bluetooth->startScan();
        // The search window lasts ten seconds without blocking the interface. The hold spans the
        // whole time, so the button stays disabled and a second search cannot start in between.
        co_await platform::clock().delay(std::chrono::seconds(10));
        co_await bluetooth->stopScan();
    } catch (const std::exception& e) {
        // Frees the button before the error is logged; on the normal path the hold is released
        // when the coroutine ends.
        scanning.reset();
        lcSettings(QStringLiteral("Bluetooth scan error: ") + errorText(e));
    }
}

ScreenTask PrinterSettingsTab::disconnectBluetoothPrinter()
{
    const std::shared_ptr<BluetoothPrinterService> bluetooth = m_bluetoothService;
    co_await bluetooth->disconnectPrinter();
    auto& c = state::container();
    // Same order as for USB: disconnect, reset the application-wide states, then clear the stored
    // name.
    c.setState(bluetoothPrinterConnectedProvider, false);
    c.setState(bluetoothPrinterDeviceNameProvider, std::optional<QString>());
    try {
        co_await clearBluetoothPrinterConfig();
        c.invalidate(savedBluetoothPrinterNameProvider);
    } catch (const std::exception& e) {
        // The error does not stop the function, so the card still changes to its disconnected
        // look.
        lcSettings(QStringLiteral("Error clearing Bluetooth printer: ") + errorText(e));
    }
    // Without a name renderBluetoothCard() hides the saved box and offers the search button again.
    m_bluetoothPrinterName.reset();
    render();
    toast(QStringLiteral("Bluetooth Drucker getrennt"), InfoTile::orange());
}

ScreenTask PrinterSettingsTab::testBluetoothPrinter()
{
    // Shares the flag with the other test prints, so a click is ignored while any of them is still
    // running.
    const BusyHold testing = m_testing.hold();
    if (!testing)
        co_return;
    try {
        const std::shared_ptr<BluetoothPrinterService> bluetooth = m_bluetoothService;
        if (co_await bluetooth->printTest())
            toast(QStringLiteral("✅ Bluetooth Test-Druck erfolgreich!"), InfoTile::green());
        else
            toast(QStringLiteral("❌ Bluetooth Druckfehler"), InfoTile::red());
    } catch (const std::exception&) {
        toast(QStringLiteral("Bluetooth Test-Fehler: ") + errorOf(std::current_exception()), InfoTile::red());
    }
}

}  // namespace vpos
