#include "features/settings/presentation/unified_settings_screen.h"

#include "core/error/exceptions.h"
#include "core/providers/device_settings_provider.h"
#include "core/config/api_config.h"
#include "core/routing/routes.h"
#include "core/utils/log.h"
#include "features/settings/presentation/payment_settings_tab.h"
#include "features/settings/presentation/printer_settings_tab.h"
#include "features/settings/widgets/settings_widgets.h"
#include "shared/routing/app_router.h"
#include "shared/theme/material_icons.h"
#include "shared/widgets/error_widget.h"
#include "shared/widgets/loading_indicator.h"
#include "shared/widgets/material_button.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace vpos {

namespace {

constexpr LogCategory lcSettingsScreen("Settings");

// A tab's content in a vertical scroll area with a margin of 16, at most 760 wide.
QScrollArea* scrolled(QWidget* content)
{
    auto* holder = new QWidget;
    holder->setObjectName(QStringLiteral("settingsPage"));
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(16, 16, 16, 16);
    row->addStretch(0);
    content->setMaximumWidth(760);
    row->addWidget(content, 1);
    row->addStretch(0);
    auto* area = new QScrollArea;
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidget(holder);
    return area;
}

// A device flag's row: the switch, a progress indicator while it loads, or
// the error while it cannot be read.
class DeviceFlagRow : public QWidget {
public:
    DeviceFlagRow(SwitchRow* row, QWidget* parent) : QWidget(parent), m_row(row)
    {
        auto* stack = new QVBoxLayout(this);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->addWidget(row);
        m_loading = new QWidget(this);
        m_loading->setFixedHeight(48);
        auto* l = new QHBoxLayout(m_loading);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(new LoadingIndicator(m_loading, 22), 0, Qt::AlignCenter);
        stack->addWidget(m_loading);
        m_error = settingsLabel(QString(), 13, ColorRole::Danger, this);
        stack->addWidget(m_error);
    }
    void render(const state::AsyncValue<bool>& value)
    {
        value.when(
            [this](bool on) {
                m_row->setChecked(on);
                show(m_row);
                return 0;
            },
            [this](const std::exception_ptr& error) {
                m_error->setText(QStringLiteral("Fehler beim Laden: ") + userMessage(error));
                show(m_error);
                return 0;
            },
            [this] {
                show(m_loading);
                return 0;
            });
    }

private:
    void show(QWidget* face)
    {
        for (QWidget* w : {static_cast<QWidget*>(m_row), m_loading, static_cast<QWidget*>(m_error)})
            w->setVisible(w == face);
    }
    SwitchRow* m_row;
    QWidget* m_loading;
    QLabel* m_error;
};

}  // namespace

// An icon above its text; the chosen tab is underlined in the primary colour.
class SettingsTabButton : public QAbstractButton {
public:
    SettingsTabButton(const QString& icon, const QString& text, QWidget* parent) : QAbstractButton(parent), m_icon(icon)
    {
        setText(text);
        setCheckable(true);
        setAutoExclusive(true);
        setCursor(Qt::PointingHandCursor);
        setMinimumHeight(64);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return {120, 64}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor color = isChecked() ? theme::color(ColorRole::Primary) : theme::color(ColorRole::TextMuted);
        p.setPen(color);
        p.setFont(icons::font(22));
        p.drawText(QRect(0, 8, width(), 26), Qt::AlignCenter, icons::glyph(m_icon.toStdString()));
        QFont f = font();
        f.setPixelSize(13);
        f.setWeight(isChecked() ? QFont::DemiBold : QFont::Medium);
        p.setFont(f);
        p.drawText(QRect(0, 36, width(), 20), Qt::AlignCenter, text());
        if (isChecked())
            p.fillRect(QRect(0, height() - 3, width(), 3), theme::color(ColorRole::Primary));
    }

private:
    QString m_icon;
};

UnifiedSettingsScreen::UnifiedSettingsScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("UnifiedSettingsScreen"));
    setAutoFillBackground(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // App bar: back and the title.
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("settingsAppBar"));
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 8, 16, 0);
    auto* back = new MaterialButton(QString(), bar);
    back->setObjectName(QStringLiteral("settingsBack"));
    back->setVariant(MaterialButton::Variant::Text);
    back->setColorRole(ColorRole::Text);
    back->setIconName(QStringLiteral("arrow_back"));
    back->setVerticalPadding(10);
    connect(back, &QAbstractButton::clicked, this, [this] { goBack(); });
    barRow->addWidget(back);
    barRow->addWidget(settingsLabel(QStringLiteral("Einstellungen"), 20, ColorRole::Text, bar, QFont::Bold), 1);
    column->addWidget(bar);

    auto* tabs = new QWidget(this);
    tabs->setObjectName(QStringLiteral("settingsTabBar"));
    auto* tabRow = new QHBoxLayout(tabs);
    tabRow->setContentsMargins(0, 0, 0, 0);
    tabRow->setSpacing(0);
    const std::pair<const char*, const char*> tabDefs[] = {
        {"print", "Drucker"}, {"payments", "Zahlungen"}, {"tablet", "Gerät"}};
    for (const auto& [icon, text] : tabDefs) {
        auto* b = new SettingsTabButton(QString::fromLatin1(icon), QString::fromUtf8(text), tabs);
        b->setObjectName(QStringLiteral("settingsTab-") + QString::fromUtf8(text));
        const int index = int(m_tabButtons.size());
        connect(b, &QAbstractButton::clicked, this, [this, index] { showTab(index); });
        tabRow->addWidget(b);
        m_tabButtons.push_back(b);
    }
    column->addWidget(tabs);
    column->addWidget(settingsDivider(this));

    m_pages = new QStackedWidget(this);
    m_printerTab = new PrinterSettingsTab;
    m_paymentTab = new PaymentSettingsTab;
    m_pages->addWidget(scrolled(m_printerTab));
    m_pages->addWidget(scrolled(m_paymentTab));
    m_pages->addWidget(scrolled(buildDeviceTab()));
    column->addWidget(m_pages, 1);

    m_tabButtons[0]->setChecked(true);
    // Started from the event loop, once the page sits in the window: the
    // tab's messages need the window to show in.
    QMetaObject::invokeMethod(m_printerTab, [tab = m_printerTab] { tab->start(); }, Qt::QueuedConnection);
}

QWidget* UnifiedSettingsScreen::buildDeviceTab()
{
    auto* tab = new QWidget;
    auto* column = new QVBoxLayout(tab);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    auto* device = new SettingsCard(QStringLiteral("tablet"), QStringLiteral("Geräteeinstellungen"), tab);
    device->setObjectName(QStringLiteral("deviceCard"));
    m_lockSwitch = new SwitchRow(QStringLiteral("Nach Bestellung sperren"),
                                 QStringLiteral("Nach jedem Absenden erneut PIN/Benutzer wählen."), device);
    m_lockSwitch->setObjectName(QStringLiteral("lockAfterCheckoutSwitch"));
    m_categoriesSwitch = new SwitchRow(QStringLiteral("Alle Kategorien anzeigen"),
                                       QStringLiteral("Zeigt alle Produkte einer Meta-Kategorie mit Kategorie-Überschriften an."),
                                       device);
    m_categoriesSwitch->setObjectName(QStringLiteral("showAllCategoriesSwitch"));
    auto* lockRow = new DeviceFlagRow(m_lockSwitch, device);
    auto* categoriesRow = new DeviceFlagRow(m_categoriesSwitch, device);
    device->body()->addWidget(lockRow);
    device->body()->addWidget(settingsDivider(device));
    device->body()->addWidget(categoriesRow);
    column->addWidget(device);

    auto& c = state::container();
    c.watch(deviceLockAfterCheckoutProvider, this, [lockRow](const state::AsyncValue<bool>& v) { lockRow->render(v); });
    c.watch(deviceShowAllCategoriesProvider, this, [categoriesRow](const state::AsyncValue<bool>& v) { categoriesRow->render(v); });
    const auto store = [this](auto apply) {
        try {
            apply();
        } catch (const std::exception& e) {
            lcSettingsScreen(QStringLiteral("❌ Device setting not stored: ") + errorText(e));
            showErrorToast(this, QStringLiteral("Fehler beim Speichern: "), std::current_exception(), lcSettingsScreen);
        }
    };
    connect(m_lockSwitch, &SwitchRow::toggleRequested, this, [store](bool on) {
        store([on] { state::container().notifier(deviceLockAfterCheckoutProvider)->setLockAfterCheckout(on); });
    });
    connect(m_categoriesSwitch, &SwitchRow::toggleRequested, this, [store](bool on) {
        store([on] { state::container().notifier(deviceShowAllCategoriesProvider)->setShowAllCategories(on); });
    });

    auto* server = new SettingsCard(QStringLiteral("dns"), QStringLiteral("Server-Konfiguration"), tab);
    server->setObjectName(QStringLiteral("serverCard"));
    server->body()->addWidget(settingsLabel(QStringLiteral("Server:"), 12, ColorRole::TextMuted, server));
    m_server = settingsLabel(QString(), 14, ColorRole::Text, server, QFont::Medium);
    m_server->setObjectName(QStringLiteral("serverAddress"));
    m_server->setTextInteractionFlags(Qt::TextSelectableByMouse);
    server->body()->addWidget(m_server);
    column->addWidget(server);
    column->addStretch(1);
    // The address as ApiConfig holds it (its one home), followed while shown.
    const auto showServer = [this] {
        const std::optional<QString> url = ApiConfig::configuredAddress();
        m_server->setText(url && !url->isEmpty() ? *url : QStringLiteral("Nicht konfiguriert"));
    };
    showServer();
    ApiConfig::onChange(this, showServer);
    return tab;
}

void UnifiedSettingsScreen::showTab(int index)
{
    if (index < 0 || index >= int(m_tabButtons.size()))
        return;
    m_tabButtons[size_t(index)]->setChecked(true);
    m_pages->setCurrentIndex(index);
    // The terminals are asked afresh each time their tab comes into view.
    if (index == 1)
        m_paymentTab->refresh();
}

int UnifiedSettingsScreen::currentTab() const
{
    return m_pages->currentIndex();
}

void UnifiedSettingsScreen::goBack()
{
    if (auto* router = AppRouter::of(this)) {
        if (router->canPop())
            router->pop();
        else
            router->go(routes::serverSetup());
    }
}

}  // namespace vpos
