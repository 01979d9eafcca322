#include "features/settings/presentation/payment_settings_tab.h"

#include "core/platform/platform.h"
#include "core/services/payment/payment_provider_registry.h"
#include "features/settings/models/settings_logic.h"
#include "features/settings/widgets/settings_widgets.h"
#include "shared/widgets/loading_indicator.h"
#include "shared/widgets/material_button.h"
#include "shared/widgets/snackbar_utils.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace vpos {

namespace {

const QStringList kZvtIds{QStringLiteral("zvt-hobex"), QStringLiteral("zvt-global"), QStringLiteral("zvt")};

QLabel* label(const QString& text, int px, ColorRole role, QWidget* parent, QFont::Weight weight = QFont::Normal)
{
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setPixelSize(px);
    f.setWeight(weight);
    l->setFont(f);
    theme::setTextRole(l, role);
    return l;
}

// "aktiv": dark green on light green, a small pill.
class StatusChip : public QWidget {
public:
    explicit StatusChip(QWidget* parent) : QWidget(parent) { setFixedSize(52, 24); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath pill;
        pill.addRoundedRect(QRectF(rect()), 12, 12);
        p.fillPath(pill, QColor(0xC8, 0xE6, 0xC9));
        QFont f = font();
        f.setPixelSize(12);
        f.setWeight(QFont::DemiBold);
        p.setFont(f);
        p.setPen(QColor(0x1B, 0x5E, 0x20));
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("aktiv"));
    }
};

// The result as the cashier reads it: "<terminal>: <what happened>", with
// the terminal named once also where the message names it already.
QString resultText(const QString& displayName, const PaymentTerminalResult& result)
{
    if (result.isSuccess())
        return displayName + QStringLiteral(": erfolgreich");
    QString message = result.message().value_or(QString());
    if (message.isEmpty())
        message = toText(result.status()).section(QLatin1Char('.'), -1);
    if (message.startsWith(displayName))
        return message;
    return displayName + QStringLiteral(": ") + message;
}

}  // namespace

PaymentSettingsTab::PaymentSettingsTab(QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    m_progress = new QWidget(this);
    auto* progress = new QHBoxLayout(m_progress);
    progress->setContentsMargins(24, 24, 24, 24);
    progress->addWidget(new LoadingIndicator(m_progress, 32), 0, Qt::AlignCenter);
    column->addWidget(m_progress);

    m_noProvider = new InfoTile(this);
    m_noProvider->setObjectName(QStringLiteral("noPaymentProvider"));
    m_noProvider->set(InfoTile::amber(), QStringLiteral("credit_card_off"), QStringLiteral("Keine Zahlungsart freigegeben"),
                      QStringLiteral("Zahlungsarten müssen im Web-Admin Panel konfiguriert und aktiviert werden, bevor sie "
                                     "in der POS-App verwendet werden können."));
    column->addWidget(m_noProvider);

    m_zvtCard = new SettingsCard(QStringLiteral("point_of_sale"), QStringLiteral("ZVT Terminal"), this);
    m_zvtCard->setObjectName(QStringLiteral("zvtCard"));
    m_zvtCard->icon()->setColor(QColor(0x39, 0x49, 0xAB));
    m_zvtRows = m_zvtCard->body();
    m_zvtRows->setSpacing(8);
    column->addWidget(m_zvtCard);
    column->addStretch(1);
    render();
}

void PaymentSettingsTab::refresh()
{
    load(m_loads.next());
}

ScreenTask PaymentSettingsTab::load(LoadTicket)
{
    m_loading = true;
    render();
    const std::shared_ptr<PaymentProviderRegistry> registry = state::container().read(paymentProviderRegistryProvider);
    // Every terminal asked at once, each afresh from the back end.
    std::vector<std::shared_ptr<ZvtTerminalService>> services;
    std::vector<QCoro::Task<ZvtSettingsSnapshot>> reads;
    for (const QString& id : kZvtIds) {
        if (auto zvt = std::dynamic_pointer_cast<ZvtTerminalService>(registry->get(id))) {
            services.push_back(zvt);
            reads.push_back(zvt->loadSettingsSnapshot(true));
        }
    }
    std::vector<Terminal> active;
    for (size_t i = 0; i < reads.size(); ++i) {
        const ZvtSettingsSnapshot snapshot = co_await std::move(reads[i]);
        if (snapshot.status == ZvtSettingsStatus::active && snapshot.settings)
            active.push_back({services[i], *snapshot.settings});
    }
    m_active = std::move(active);
    m_loading = false;
    render();
}

void PaymentSettingsTab::render()
{
    m_progress->setVisible(m_loading);
    m_noProvider->setVisible(!m_loading && m_active.empty());
    m_zvtCard->setVisible(!m_loading && !m_active.empty());

    while (m_rowWidgets.size() > m_active.size()) {
        delete m_rowWidgets.back();
        m_rowWidgets.pop_back();
    }
    for (size_t i = 0; i < m_active.size(); ++i) {
        const Terminal& t = m_active[i];
        QWidget* row = i < m_rowWidgets.size() ? m_rowWidgets[i] : nullptr;
        if (!row) {
            row = new QFrame(m_zvtCard);
            row->setObjectName(QStringLiteral("zvtRow"));
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(12, 8, 12, 8);
            line->setSpacing(10);
            auto* texts = new QVBoxLayout;
            texts->setSpacing(2);
            auto* name = label(QString(), 14, ColorRole::Text, row, QFont::DemiBold);
            name->setObjectName(QStringLiteral("zvtName"));
            auto* address = label(QString(), 12, ColorRole::TextMuted, row);
            address->setObjectName(QStringLiteral("zvtAddress"));
            texts->addWidget(name);
            texts->addWidget(address);
            line->addLayout(texts, 1);
            line->addWidget(new StatusChip(row));
            auto* test = new MaterialButton(QStringLiteral("Test"), row);
            test->setObjectName(QStringLiteral("zvtTest"));
            test->setVariant(MaterialButton::Variant::Outlined);
            test->setVerticalPadding(6);
            test->setFontPixelSize(13);
            test->setSpinnerDiameter(14);
            connect(test, &QAbstractButton::clicked, this, [this, row] {
                const auto it = std::find(m_rowWidgets.begin(), m_rowWidgets.end(), row);
                if (it != m_rowWidgets.end())
                    runZvtTest(m_active[size_t(it - m_rowWidgets.begin())].service);
            });
            line->addWidget(test);
            m_zvtRows->addWidget(row);
            m_rowWidgets.push_back(row);
        }
        row->findChild<QLabel*>(QStringLiteral("zvtName"))->setText(t.service->displayName());
        row->findChild<QLabel*>(QStringLiteral("zvtAddress"))
            ->setText(t.settings.host + QLatin1Char(':') + QString::number(t.settings.port));
        auto* test = row->findChild<MaterialButton*>(QStringLiteral("zvtTest"));
        const bool running = m_running.count(t.service->id()) > 0;
        test->setLoading(running);
        test->setEnabled(!running);
    }
}

void PaymentSettingsTab::snackBar(const QString& text, std::optional<QColor> background, int durationMs)
{
    SnackBar bar;
    bar.text = text;
    bar.background = background;
    bar.duration = std::chrono::milliseconds(durationMs);
    bar.objectName = QStringLiteral("settingsSnackBar");
    SnackBarHost::of(this)->show(bar);
}

ScreenTask PaymentSettingsTab::runZvtTest(std::shared_ptr<ZvtTerminalService> service)
{
    const QString id = service->id();
    // One test sale per terminal at a time: a second would meet the first on
    // the same terminal.
    if (!m_running.insert(id).second)
        co_return;
    struct Release {
        QPointer<PaymentSettingsTab> tab;
        QString id;
        ~Release()
        {
            if (tab)
                tab->m_running.erase(id);
        }
    };
    const Release release{this, id};
    render();
    const QString name = service->displayName();
    snackBar(QStringLiteral("Test-Sale 1,00 € an ") + name + QStringLiteral(" ..."), std::nullopt, 2000);
    const PaymentTerminalResult result =
        co_await service->startSale(settings::testPaymentRequest(QStringLiteral("Vaskorine ZVT Test"), platform::clock().now()));
    m_running.erase(id);
    render();
    snackBar(resultText(name, result), result.isSuccess() ? InfoTile::green() : InfoTile::red(), 4000);
}

}  // namespace vpos
