/*
 * Shows the active card-payment providers and runs test sales and sign-ins on them. A refresh
 * clears the state, asks whether any provider is active and, if so, starts one read per card; each
 * read stores its answer in the members and calls render(). The render functions copy those
 * members into widgets, most of them built once by the constructor. The button coroutines hold
 * their own shared pointer to a service, because a refresh may reset the members while they wait.
 */
#include "features/settings/presentation/payment_settings_tab.h"

#include "core/network/api_client.h"
#include "core/platform/platform.h"
#include "core/providers/payment_provider.h"
#include "core/services/payment/payment_provider_registry.h"
#include "core/utils/log.h"
#include "features/settings/models/settings_logic.h"
#include "features/settings/widgets/settings_widgets.h"
#include "shared/widgets/error_widget.h"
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

constexpr LogCategory lcSettings("Settings");

// Dark green on light green: a terminal's "aktiv" and Viva's ready line mean
// the same in both themes.
const QColor kReadyBackground(0xC8, 0xE6, 0xC9);
const QColor kReadyText(0x1B, 0x5E, 0x20);

// "aktiv": a small pill.
class StatusChip : public QWidget {
public:
    explicit StatusChip(QWidget* parent) : QWidget(parent) { setFixedSize(52, 24); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath pill;
        // The radius is half the fixed height of 24, which makes both ends full half circles.
        pill.addRoundedRect(QRectF(rect()), 12, 12);
        p.fillPath(pill, kReadyBackground);
        QFont f = font();
        f.setPixelSize(12);
        f.setWeight(QFont::DemiBold);
        p.setFont(f);
        p.setPen(kReadyText);
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("aktiv"));
    }
};

// The result of a terminal's test sale as the cashier reads it:
// "<terminal>: <what happened>", with the terminal named once also where the
// message names it already.
QString zvtResultText(const QString& displayName, const PaymentTerminalResult& result)
{
    if (result.isSuccess())
        return displayName + QStringLiteral(": erfolgreich");
    QString message = result.message().value_or(QString());
    // A missing and an empty message are treated alike: the status name, such as "failed", stands
    // in.
    if (message.isEmpty())
        message = settings::statusName(result.status());
    // Only the start of the message is compared; a name that turns up later in the text still gets
    // the prefix.
    if (message.startsWith(displayName))
        return message;
    return displayName + QStringLiteral(": ") + message;
}

QString vivaResultText(const PaymentTerminalResult& result)
{
    if (result.isSuccess()) {
        // A sale can succeed without a transaction code; the dash then keeps the brackets from
        // being empty.
        const QString code = result.transactionCode().value_or(QString());
        return QStringLiteral("Zahlung erfolgreich (") + (code.isEmpty() ? QStringLiteral("—") : code) + QLatin1Char(')');
    }
    QString message = result.message().value_or(QString());
    if (message.isEmpty())
        message = settings::statusName(result.status());
    return QStringLiteral("Zahlung fehlgeschlagen: ") + message;
}

// The terminal Viva takes payments on: its terminal id, else the source
// terminal id, else a dash.
QString vivaTerminalText(const VivaSettings& settings)
{
    // The order in the list is the order of preference. An id that is set but empty counts as
    // missing, so the loop goes on to the next.
    for (const std::optional<QString>& id : {settings.terminalId, settings.sourceTerminalId}) {
        if (id && !id->isEmpty())
            return *id;
    }
    return QStringLiteral("—");
}

}  // namespace

// Builds every card up front and starts no read; data arrives only with refresh(). The busy
// callback uses the two SumUp buttons, which are null until buildSumUpCard() has run, so the flag
// must not be held before then.
PaymentSettingsTab::PaymentSettingsTab(QWidget* parent)
    : QWidget(parent), m_sumUpBusy([this](bool busy) {
          // Both buttons get the loading state, since which of them is visible depends on the
          // sign-in.
          m_sumUpSignIn->setLoading(busy);
          m_sumUpSignOut->setLoading(busy);
      })
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    m_progress = new QWidget(this);
    m_progress->setObjectName(QStringLiteral("paymentsProgress"));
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

    // The build function assigns m_vivaCard, so it has to run before the card is added to the
    // column. The same goes for the SumUp card below.
    buildVivaCard();
    column->addWidget(m_vivaCard);

    m_zvtCard = new SettingsCard(QStringLiteral("point_of_sale"), QStringLiteral("ZVT Terminal"), this);
    m_zvtCard->setObjectName(QStringLiteral("zvtCard"));
    m_zvtCard->icon()->setColor(QColor(0x39, 0x49, 0xAB));
    // Kept because the rows come later: renderZvtRows() adds one to this layout for each active
    // terminal.
    m_zvtRows = m_zvtCard->body();
    m_zvtRows->setSpacing(8);
    column->addWidget(m_zvtCard);

    buildSumUpCard();
    column->addWidget(m_sumUpCard);
    // Takes up the spare height, so the visible cards stay together at the top.
    column->addStretch(1);
    // Has to come last, as it writes to widgets of all the cards. With the members' initial values
    // it leaves only the progress indicator visible.
    render();
}

void PaymentSettingsTab::buildVivaCard()
{
    // Titled with the service's display name, the brand.
    m_vivaCard = new SettingsCard(QStringLiteral("contactless"), QString::fromLatin1(VivaTerminalService::kBrand), this);
    m_vivaCard->setObjectName(QStringLiteral("vivaCard"));
    m_vivaCard->icon()->setColor(InfoTile::green());

    // The settings as a bordered table of three rows.
    auto* table = new QFrame(m_vivaCard);
    table->setObjectName(QStringLiteral("vivaSettingsTable"));
    auto* rows = new QVBoxLayout(table);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    // Adds one title and value line and returns the value label, which the members keep so that
    // renderViva() can fill it in later.
    auto row = [&](const QString& title, const char* name) {
        auto* line = new QWidget(table);
        auto* layout = new QHBoxLayout(line);
        layout->setContentsMargins(12, 9, 12, 9);
        layout->setSpacing(8);
        auto* key = settingsLabel(title, 13, ColorRole::TextMuted, line, QFont::Normal, false);
        // The same width for each title lines the values up in one column.
        key->setFixedWidth(110);
        auto* value = settingsLabel(QString(), 13, ColorRole::Text, line, QFont::DemiBold, false);
        value->setObjectName(QString::fromLatin1(name));
        // Lets the user mark and copy a value, for instance the terminal id.
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(key);
        layout->addWidget(value, 1);
        // The count is zero only for the first line, so dividers stand between lines and not above
        // the first: three lines, two dividers.
        if (rows->count() > 0)
            rows->addWidget(settingsDivider(table));
        rows->addWidget(line);
        return value;
    };
    m_vivaMode = row(QStringLiteral("Modus"), "vivaMode");
    m_vivaTerminal = row(QStringLiteral("Terminal"), "vivaTerminal");
    m_vivaTapToPay = row(QStringLiteral("Tap to Pay"), "vivaTapToPay");
    m_vivaCard->body()->addWidget(table);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    m_vivaTestButton = new MaterialButton(QStringLiteral("Test 1,00 €"), m_vivaCard);
    m_vivaTestButton->setObjectName(QStringLiteral("vivaTestButton"));
    m_vivaTestButton->setIconName(QStringLiteral("payments"));
    m_vivaTapToPayButton = new MaterialButton(QStringLiteral("Tap to Pay"), m_vivaCard);
    m_vivaTapToPayButton->setObjectName(QStringLiteral("vivaTapToPayButton"));
    m_vivaTapToPayButton->setVariant(MaterialButton::Variant::Outlined);
    m_vivaTapToPayButton->setIconName(QStringLiteral("tap_and_play"));
    for (MaterialButton* b : {m_vivaTestButton, m_vivaTapToPayButton}) {
        b->setVerticalPadding(10);
        b->setFontPixelSize(14);
        buttons->addWidget(b, 1);
    }
    // Both buttons share one coroutine; the flag alone decides between the terminal and Tap to
    // Pay.
    connect(m_vivaTestButton, &QAbstractButton::clicked, this, [this] { runVivaTest(false); });
    connect(m_vivaTapToPayButton, &QAbstractButton::clicked, this, [this] { runVivaTest(true); });
    m_vivaCard->body()->addLayout(buttons);

    // Its colours are the style sheet's (#vivaHint).
    m_vivaHint = new QLabel(m_vivaCard);
    m_vivaHint->setObjectName(QStringLiteral("vivaHint"));
    m_vivaHint->setWordWrap(true);
    QFont hintFont = m_vivaHint->font();
    hintFont.setPixelSize(13);
    m_vivaHint->setFont(hintFont);
    m_vivaCard->body()->addWidget(m_vivaHint);
}

// Creates both the sign-in and the sign-out button; renderSumUp() shows one of them at a time,
// according to the sign-in state.
void PaymentSettingsTab::buildSumUpCard()
{
    m_sumUpCard = new SettingsCard(QStringLiteral("credit_card"), QStringLiteral("SumUp Integration"), this);
    m_sumUpCard->setObjectName(QStringLiteral("sumUpCard"));
    m_sumUpCard->icon()->setColor(QColor(0x1E, 0x88, 0xE5));

    auto* state = new QHBoxLayout;
    state->setSpacing(8);
    // The icon and the empty label are only starting values; renderSumUp() sets both, and the
    // constructor's render() already calls it.
    m_sumUpStateIcon = new SettingsIcon(QStringLiteral("warning_amber"), 20, m_sumUpCard);
    m_sumUpState = settingsLabel(QString(), 14, ColorRole::Text, m_sumUpCard, QFont::DemiBold, false);
    m_sumUpState->setObjectName(QStringLiteral("sumUpState"));
    state->addWidget(m_sumUpStateIcon);
    state->addWidget(m_sumUpState, 1);
    m_sumUpCard->body()->addLayout(state);

    m_sumUpSignIn = new MaterialButton(QStringLiteral("Bei SumUp anmelden"), m_sumUpCard);
    m_sumUpSignIn->setObjectName(QStringLiteral("sumUpSignIn"));
    m_sumUpSignIn->setIconName(QStringLiteral("login"));
    m_sumUpSignOut = new MaterialButton(QStringLiteral("Abmelden"), m_sumUpCard);
    m_sumUpSignOut->setObjectName(QStringLiteral("sumUpSignOut"));
    m_sumUpSignOut->setVariant(MaterialButton::Variant::Outlined);
    m_sumUpSignOut->setIconName(QStringLiteral("logout"));
    for (MaterialButton* b : {m_sumUpSignIn, m_sumUpSignOut}) {
        b->setVerticalPadding(10);
        b->setFontPixelSize(14);
        m_sumUpCard->body()->addWidget(b);
    }
    connect(m_sumUpSignIn, &QAbstractButton::clicked, this, [this] { signInToSumUp(true); });
    connect(m_sumUpSignOut, &QAbstractButton::clicked, this, [this] { signInToSumUp(false); });
}

void PaymentSettingsTab::refresh()
{
    load(m_loads.next());
}

// Runs in two stages: one common question that picks between the "no provider" tile and the cards,
// then a read per card. The state is cleared and drawn before the first co_await, so no card of an
// earlier load stays visible while the new answers are pending.
ScreenTask PaymentSettingsTab::load(LoadTicket ticket)
{
    m_checking = true;
    m_anyActive = false;
    // The service and its settings are cleared together, because renderViva() uses m_viva whenever
    // settings are present.
    m_viva.reset();
    m_vivaSettings.reset();
    // m_running is left alone on purpose: a test sale outlasts a refresh, and its terminal's row
    // must come back with the button still waiting.
    m_active.clear();
    m_sumUp.reset();
    m_sumUpActive = false;
    m_sumUpSignedIn = false;
    render();
    auto& container = state::container();
    const std::shared_ptr<ApiClient> client = container.read(apiClientProvider);
    const std::shared_ptr<PaymentProviderRegistry> registry = container.read(paymentProviderRegistryProvider);
    const bool any = co_await settings::hasActivePaymentProvider(client, registry, container.read(sumUpBridgeProvider));
    // Each card needs m_checking to be false before it shows, so it is reset ahead of the card
    // reads.
    m_checking = false;
    m_anyActive = any;
    render();
    // Without an active provider the render() above has already shown the tile, and there is
    // nothing for the cards to read.
    if (!any)
        co_return;
    // Each card reads its provider again and shows as soon as its answer is there.
    loadViva(ticket, std::dynamic_pointer_cast<VivaTerminalService>(registry->get(QStringLiteral("viva"))));
    loadZvt(ticket);
    loadSumUp(ticket, client);
}

// Leaves the card hidden when the registry has no Viva service, when the snapshot is not active,
// or when it is active but carries no settings.
ScreenTask PaymentSettingsTab::loadViva(LoadTicket, std::shared_ptr<VivaTerminalService> viva)
{
    if (!viva)
        co_return;
    const VivaSettingsSnapshot snapshot = co_await viva->loadSettingsSnapshot(true);
    if (snapshot.status != VivaSettingsStatus::active || !snapshot.settings)
        co_return;
    // Both members are set with no co_await in between, so no render() can find settings without
    // their service.
    m_viva = std::move(viva);
    m_vivaSettings = snapshot.settings;
    render();
}

// Asks the terminals side by side and replaces the list of active ones in a single step.
ScreenTask PaymentSettingsTab::loadZvt(LoadTicket)
{
    const std::shared_ptr<PaymentProviderRegistry> registry = state::container().read(paymentProviderRegistryProvider);
    // Every terminal asked at once, each afresh from the back end.
    std::vector<std::shared_ptr<ZvtTerminalService>> services;
    // services[i] and reads[i] belong together, so both are filled in the same branch. The index
    // is not that of the id list: if "zvt-global" is not registered, index 1 is "zvt".
    std::vector<QCoro::Task<ZvtSettingsSnapshot>> reads;
    for (const QString& id : settings::zvtTerminalIds()) {
        if (auto zvt = std::dynamic_pointer_cast<ZvtTerminalService>(registry->get(id))) {
            services.push_back(zvt);
            reads.push_back(zvt->loadSettingsSnapshot(true));
        }
    }
    std::vector<Terminal> active;
    for (size_t i = 0; i < reads.size(); ++i) {
        // The answers are taken in list order whichever comes first, so the rows keep the order of
        // the ids.
        const ZvtSettingsSnapshot snapshot = co_await std::move(reads[i]);
        if (snapshot.status == ZvtSettingsStatus::active && snapshot.settings)
            active.push_back({services[i], *snapshot.settings});
    }
    // Gathered in a local list and moved over at the end: a render() during the waits does not see
    // a half-filled list, and the rows are matched to the new one at once.
    m_active = std::move(active);
    render();
}

// Fills the card in two steps, since the settings and the sign-in state are separate answers.
ScreenTask PaymentSettingsTab::loadSumUp(LoadTicket, std::shared_ptr<ApiClient> client)
{
    auto service = std::make_shared<SumUpService>(std::move(client), state::container().read(sumUpBridgeProvider));
    const std::optional<SumUpSettings> settings = co_await service->loadSettings();
    if (!settings || !settings->isActive)
        co_return;
    // The same service object is kept for the buttons, so sign-in and sign-out work on the one
    // that was asked here.
    m_sumUp = service;
    m_sumUpActive = true;
    // Shows the card before the sign-in is known: it reads "Nicht angemeldet" at first and changes
    // once isLoggedIn() has answered yes.
    render();
    m_sumUpSignedIn = co_await service->isLoggedIn();
    render();
}

// Derives what is visible from the members alone, so it can be called after any change to them.
// The progress indicator and the tile exclude each other, and with an active provider both are
// hidden.
void PaymentSettingsTab::render()
{
    m_progress->setVisible(m_checking);
    m_noProvider->setVisible(!m_checking && !m_anyActive);
    renderViva();
    renderZvtRows();
    renderSumUp();
}

void PaymentSettingsTab::renderViva()
{
    m_vivaCard->setVisible(!m_checking && m_vivaSettings.has_value());
    // Without settings the card is hidden and its labels keep their old texts; they are written
    // again before it next shows.
    if (!m_vivaSettings)
        return;
    const VivaSettings& s = *m_vivaSettings;
    // An empty mode is shown as "production".
    m_vivaMode->setText(s.mode.isEmpty() ? QStringLiteral("production") : s.mode);
    m_vivaTerminal->setText(vivaTerminalText(s));
    m_vivaTapToPay->setText(s.tapToPayEnabled ? QStringLiteral("aktiviert") : QStringLiteral("deaktiviert"));
    // The button stays visible but disabled when Tap to Pay is off, next to the line that says
    // "deaktiviert".
    m_vivaTapToPayButton->setEnabled(s.tapToPayEnabled);
    // m_viva is set here because loadViva() stores it together with the settings checked above.
    m_vivaHint->setText(m_viva->displayName() + QStringLiteral(" ist verbunden und einsatzbereit."));
}

// Keeps m_rowWidgets[i] showing m_active[i]. Existing rows are reused, surplus ones are dropped
// from the end and missing ones are appended: going from three terminals to one deletes two rows
// and rewrites the first.
void PaymentSettingsTab::renderZvtRows()
{
    m_zvtCard->setVisible(!m_checking && !m_active.empty());
    while (m_rowWidgets.size() > m_active.size()) {
        // Deleting the row also removes its child widgets and takes it out of the card's layout;
        // the pointer must then leave the list as well, or the next pass would use it.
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
            auto* name = settingsLabel(QString(), 14, ColorRole::Text, row, QFont::DemiBold, false);
            name->setObjectName(QStringLiteral("zvtName"));
            auto* address = settingsLabel(QString(), 12, ColorRole::TextMuted, row, QFont::Normal, false);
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
            // The terminal is looked up at the click and not captured, because a reused row may
            // show another one after a refresh. The row's position gives the index into m_active,
            // which holds as long as each change of that list is followed by a render().
            connect(test, &QAbstractButton::clicked, this, [this, row] {
                const auto it = std::find(m_rowWidgets.begin(), m_rowWidgets.end(), row);
                if (it != m_rowWidgets.end())
                    runZvtTest(m_active[size_t(it - m_rowWidgets.begin())].service);
            });
            line->addWidget(test);
            m_zvtRows->addWidget(row);
            m_rowWidgets.push_back(row);
        }
        // Runs for new and reused rows alike. The labels and the button are found by the object
        // names given above, so a name must be changed in both places or the lookup returns null.
        row->findChild<QLabel*>(QStringLiteral("zvtName"))->setText(t.service->displayName());
        row->findChild<QLabel*>(QStringLiteral("zvtAddress"))
            ->setText(t.settings.host + QLatin1Char(':') + QString::number(t.settings.port));
        auto* test = row->findChild<MaterialButton*>(QStringLiteral("zvtTest"));
        // Looked up by terminal id and not by row, so the waiting state follows the terminal when
        // the rows are filled anew.
        const bool running = m_running.count(t.service->id()) > 0;
        test->setLoading(running);
        test->setEnabled(!running);
    }
}

// Also runs while the card is hidden, so its icon, text and buttons already match the state when
// it appears. Exactly one of the two buttons is set visible.
void PaymentSettingsTab::renderSumUp()
{
    m_sumUpCard->setVisible(!m_checking && m_sumUpActive);
    m_sumUpStateIcon->setIconName(m_sumUpSignedIn ? QStringLiteral("check_circle") : QStringLiteral("warning_amber"));
    m_sumUpStateIcon->setColor(m_sumUpSignedIn ? InfoTile::green() : InfoTile::orange());
    m_sumUpState->setText(m_sumUpSignedIn ? QStringLiteral("Angemeldet") : QStringLiteral("Nicht angemeldet"));
    m_sumUpSignOut->setVisible(m_sumUpSignedIn);
    m_sumUpSignIn->setVisible(!m_sumUpSignedIn);
}

void PaymentSettingsTab::snackBar(const QString& text, std::optional<QColor> background, int durationMs)
{
    showSettingsSnackBar(this, text, background, durationMs);
}

// Needs the service that loadViva() stored; while a refresh has it cleared, a call ends without a
// message.
ScreenTask PaymentSettingsTab::runVivaTest(bool tapToPay)
{
    if (!m_viva)
        co_return;
    snackBar(tapToPay ? QStringLiteral("Tap to Pay Testzahlung wird gestartet ...")
                      : QStringLiteral("Viva Testzahlung wird gestartet ..."),
             std::nullopt, 2000);
    // The flag goes into the request as well as into the choice of service below, so the two
    // agree.
    const PaymentRequest request =
        settings::testPaymentRequest(QStringLiteral("Vaskorine Testzahlung"), platform::clock().now(), tapToPay);
    // Tap to Pay runs on a service of its own beside the terminal's, over the
    // same back end and bridge; both live until their sale has answered.
    std::shared_ptr<VivaTerminalService> service = m_viva;
    if (tapToPay)
        service = std::make_shared<VivaTapToPayService>(m_viva->client(), m_viva->channel());
    // The local pointer keeps the service alive during the sale, even if a refresh resets m_viva
    // meanwhile.
    const PaymentTerminalResult result = co_await service->startSale(request);
    snackBar(vivaResultText(result), result.isSuccess() ? InfoTile::green() : InfoTile::red(), 4000);
}

// The service comes by value, so the sale can finish although a refresh empties m_active while it
// runs.
ScreenTask PaymentSettingsTab::runZvtTest(std::shared_ptr<ZvtTerminalService> service)
{
    const QString id = service->id();
    // One test sale per terminal at a time: a second would meet the first on
    // the same terminal.
    if (!m_running.insert(id).second)
        co_return;
    // Frees the terminal however the coroutine ends, also when startSale throws or the waiting
    // coroutine is destroyed. The QPointer turns null once the tab is gone, so the destructor does
    // not touch a deleted m_running.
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
    // Draws the id just inserted: the terminal's button shows its spinner and is disabled until
    // the sale has answered.
    render();
    const QString name = service->displayName();
    snackBar(QStringLiteral("Test-Sale 1,00 € an ") + name + QStringLiteral(" ..."), std::nullopt, 2000);
    const PaymentTerminalResult result =
        co_await service->startSale(settings::testPaymentRequest(QStringLiteral("Vaskorine ZVT Test"), platform::clock().now()));
    // Erased by hand although Release would do it, because render() has to see the terminal as
    // free to enable its button again. The later erase in the destructor then finds nothing and
    // does no harm.
    m_running.erase(id);
    render();
    snackBar(zvtResultText(name, result), result.isSuccess() ? InfoTile::green() : InfoTile::red(), 4000);
}

// One coroutine for both directions, under one busy flag, so a sign-in and a sign-out cannot
// overlap. The hold lasts until the coroutine ends, on the error path too.
ScreenTask PaymentSettingsTab::signInToSumUp(bool signIn)
{
    const BusyHold busy = m_sumUpBusy.hold();
    if (!busy || !m_sumUp)
        co_return;
    // A copy of its own, since a refresh during the wait resets m_sumUp.
    const std::shared_ptr<SumUpService> service = m_sumUp;
    try {
        if (signIn)
            co_await service->login();
        else
            co_await service->logout();
    } catch (const std::exception&) {
        // std::current_exception() has to be called inside the handler; after it there would be no
        // exception to report.
        showErrorToast(this, signIn ? QStringLiteral("SumUp Login fehlgeschlagen: ") : QStringLiteral("SumUp Logout fehlgeschlagen: "),
                       std::current_exception(), lcSettings);
        // After a failure the card is left as it was, without a reload.
        co_return;
    }
    // Loads everything again instead of flipping m_sumUpSignedIn, so the card shows what
    // isLoggedIn() answers.
    refresh();
}

}  // namespace vpos
