#include "app/vaskorine_pos_app.h"

#include "core/auth/auth_provider.h"
#include "core/network/http_transport.h"
#include "core/platform/heap.h"
#include "core/platform/platform.h"
#include "core/providers/app_runs_provider.h"
#include "core/services/payment/payment_provider_registry.h"
#include "core/state/provider.h"
#include "features/checkout/presentation/checkout_controller.h"
#include "features/checkout/presentation/checkout_format.h"
#include "shared/screen/async_view.h"
#include "shared/screen/screen_link.h"
#include "shared/widgets/alert_dialog.h"
#include "shared/widgets/app_icon.h"
#include "shared/widgets/material_button.h"
#include "shared/theme/app_theme.h"
#include "shared/theme/material_colors.h"
#include "shared/theme/material_icons.h"

#include <QApplication>
#include <QBackingStore>
#include <QDynamicPropertyChangeEvent>
#include <QEvent>
#include <QImage>
#include <QLabel>
#include <QVBoxLayout>

namespace vpos {

VaskorinePosApp::VaskorinePosApp(QWidget* parent) : QMainWindow(parent), m_host(new QWidget(this))
{
    setObjectName(QStringLiteral("vaskorinePosApp"));
    setWindowTitle(QStringLiteral("Vaskorine POS"));
    setWindowIcon(AppIcon::windowIcon());
    setCentralWidget(m_host);
    auto* layout = new QVBoxLayout(m_host);
    layout->setContentsMargins(0, 0, 0, 0);
    applyTheme();
    // A new router for every new sign-in state and change of the server flag.
    auto& c = state::container();
    c.watch(appRouterProvider, this, [this](const std::shared_ptr<AppRouter>& router) { useRouter(router); });
    c.watch(authStateProvider, this, [this](const state::AsyncValue<AuthState>& auth) {
        if (m_signInSettled || auth.isLoading())
            return;
        m_signInSettled = true;
        // Through the event loop: the router of the settled sign-in is made
        // after this (it follows the sign-in), and its page is the first one.
        QMetaObject::invokeMethod(this, [this] { startFirstPage(); }, Qt::QueuedConnection);
    });

    // What work of the application has to tell the cashier after the screen
    // that started it has gone.
    QObject::connect(c.read(appRunsProvider).get(), &AppRuns::noticePosted, this,
                     [this](const Notice& notice) { showNotice(this, notice); });

    // A card payment a terminal approved after the till had given up on it,
    // or after its checkout closed: the checkout that started it takes it
    // over; once that checkout is gone, the cashier is told here, wherever
    // the till stands.
    QObject::connect(c.read(paymentProviderRegistryProvider).get(), &PaymentProviderRegistry::lateApproval, this,
                     [this](const LateTerminalApproval& approval) {
                         for (const CheckoutController* checkout : findChildren<CheckoutController*>()) {
                             if (checkout->ownsTerminalSale(approval.orderId))
                                 return;
                         }
                         showLateApproval(approval);
                     });
}

void VaskorinePosApp::showLateApproval(const LateTerminalApproval& approval)
{
    auto* dialog = new AlertDialog(
        this, QStringLiteral("Kartenzahlung ohne Rechnung"),
        QStringLiteral("%1 hat eine Zahlung über %2 (%3) genehmigt, die die Kasse nicht gebucht hat (Beleg %4). Der Betrag "
                       "ist abgebucht, eine Rechnung gibt es dafür nicht. Bitte die Zahlung buchen oder am Terminal stornieren.")
            .arg(approval.displayName, checkout::moneyText(centsFromEuros(approval.amount)),
                 approval.title.isEmpty() ? approval.orderId : approval.title, approval.receiptNumber.value_or(QStringLiteral("-"))));
    dialog->setObjectName(QStringLiteral("lateCardApproval"));
    dialog->addAction(QStringLiteral("Verstanden"), 1, true)->setObjectName(QStringLiteral("lateCardApprovalOk"));
    dialog->open();
}

void VaskorinePosApp::showWhenReady(std::chrono::milliseconds limit)
{
    if (m_signInSettled) {
        showLaidOut();
        return;
    }
    m_showPending = true;
    prepareBackingStore();
    platform::clock().singleShot(limit, this, [this] {
        if (!isVisible())
            showLaidOut();
    });
}

void VaskorinePosApp::prepareBackingStore()
{
    create();
    QBackingStore* store = backingStore();
    if (!store || size().isEmpty())
        return;
    // The size the first frame gives it, so that frame keeps this memory.
    if (store->size() != size())
        store->resize(size());
    QPaintDevice* device = store->paintDevice();
    if (!device || device->devType() != QInternal::Image)
        return;
    auto* image = static_cast<QImage*>(device);
    uchar* bits = image->bits();
    const auto bytes = std::size_t(image->sizeInBytes());
    // Nothing else touches the image until the show, which waits for this.
    m_backingStorePrepared = std::async(std::launch::async, [bits, bytes] { platform::prefaultLargeBlock(bits, bytes); });
}

void VaskorinePosApp::awaitBackingStore()
{
    if (m_backingStorePrepared.valid())
        m_backingStorePrepared.get();
}

void VaskorinePosApp::showLaidOut()
{
    awaitBackingStore();
    if (m_router)
        m_router->layOutTop();
    show();
    // The layouts that filling the page asked for wait as posted events, and
    // the window system's first expose is handled before posted events: the
    // first frame would show the page half laid out (the side bar missing,
    // the header squeezed) and the next one put it right. They are settled
    // here, before the first frame.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

void VaskorinePosApp::startFirstPage()
{
    if (m_startPending && m_router) {
        m_startPending = false;
        m_router->start();
    }
    showWhenPageComplete();
}

void VaskorinePosApp::showWhenPageComplete()
{
    if (!m_showPending || isVisible())
        return;
    QWidget* page = m_router ? m_router->currentPage() : nullptr;
    if (!page || !awaitsData(page)) {
        showLaidOut();
        return;
    }
    // The page's answers come while the window waits. Once all are taken
    // (their reading under way off this thread), this thread lays the page
    // out in the meantime; otherwise that is left for the show.
    if (!m_layOutAheadAsked) {
        m_layOutAheadAsked = true;
        whenHttpIdle(this, [this] {
            if (m_showPending && !isVisible() && m_router)
                m_router->layOutTop();
        });
    }
    // Asked again when a view has its data (or its failure) or the page's
    // own mark changes; the limit of showWhenReady() still holds for a slow
    // server.
    for (AsyncView* view : page->findChildren<AsyncView*>())
        connect(view, &AsyncView::faceChanged, this, &VaskorinePosApp::showWhenPageComplete,
                Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
    page->installEventFilter(this);
}

bool VaskorinePosApp::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::DynamicPropertyChange &&
        static_cast<QDynamicPropertyChangeEvent*>(event)->propertyName() == kAwaitingDataProperty) {
        if (!m_showPending || isVisible())
            watched->removeEventFilter(this);
        else
            QMetaObject::invokeMethod(this, [this] { showWhenPageComplete(); }, Qt::QueuedConnection);
    }
    return QMainWindow::eventFilter(watched, event);
}

VaskorinePosApp::~VaskorinePosApp() { awaitBackingStore(); }

void VaskorinePosApp::useRouter(std::shared_ptr<AppRouter> router)
{
    if (router == m_router)
        return;
    // The old pages go through the event loop: the change usually starts in one
    // of them. Until then the old router ignores what they ask of it.
    if (m_router)
        m_router->retire();
    if (m_view) {
        m_view->hide();
        m_host->layout()->removeWidget(m_view);
        m_view->deleteLater();
    }
    m_router = std::move(router);
    RouterView* view = m_router->view();
    m_host->layout()->addWidget(view);
    m_view = view;
    view->show();
    // Hidden while the sign-in settles: the page waits for the settled
    // sign-in (whose router usually replaces this one unstarted) or the show.
    m_startPending = !isVisible() && !m_signInSettled;
    if (m_startPending)
        return;
    m_router->start();
    // A new router while the window waits for its first page: its page is the one awaited.
    if (m_showPending && m_signInSettled)
        QMetaObject::invokeMethod(this, [this] { showWhenPageComplete(); }, Qt::QueuedConnection);
}

void VaskorinePosApp::showEvent(QShowEvent* event)
{
    awaitBackingStore();
    QMainWindow::showEvent(event);
    m_showPending = false;
    if (m_startPending && m_router) {
        m_startPending = false;
        m_router->start();
    }
}

void VaskorinePosApp::applyTheme()
{
    if (m_applyingTheme || !qApp)
        return;
    m_applyingTheme = true;
    AppTheme::apply(*qApp, platform::appearance().prefersDark());
    m_applyingTheme = false;
}

void VaskorinePosApp::changeEvent(QEvent* event)
{
    // The system switched between light and dark: follow it.
    if (event->type() == QEvent::ThemeChange)
        applyTheme();
    QMainWindow::changeEvent(event);
}

QWidget* makeStartupFailurePage(const QString& error)
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("startupFailurePage"));
    page->setWindowTitle(QStringLiteral("Vaskorine POS"));
    auto* v = new QVBoxLayout(page);
    v->setAlignment(Qt::AlignCenter);
    auto* icon = new QLabel;
    icon->setPixmap(icons::pixmap("error", material::red(), 64, 2.0));
    v->addWidget(icon, 0, Qt::AlignHCenter);
    auto* title = new QLabel(QStringLiteral("App-Startfehler"));
    QFont f = title->font();
    f.setPixelSize(24);
    f.setBold(true);
    title->setFont(f);
    v->addWidget(title, 0, Qt::AlignHCenter);
    auto* text = new QLabel(error);
    text->setObjectName(QStringLiteral("startupErrorText"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    QFont tf = text->font();
    tf.setPixelSize(14);
    text->setFont(tf);
    v->addWidget(text);
    return page;
}

}  // namespace vpos
