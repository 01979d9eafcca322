#include "features/admin/presentation/admin_webview_screen.h"

#include "core/config/api_config.h"
#include "core/error/exceptions.h"
#include "core/platform/platform.h"
#include "core/routing/app_router.h"
#include "core/utils/async.h"
#include "core/utils/log.h"
#include "core/utils/snackbar_utils.h"
#include "shared/theme/app_colors.h"
#include "shared/theme/material_colors.h"
#include "shared/theme/material_icons.h"
#include "shared/widgets/alert_dialog.h"
#include "shared/widgets/loading_indicator.h"
#include "shared/widgets/material_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace vpos {

namespace {
void note(const QString& message) { log("AdminWebView", message); }
}  // namespace

AdminWebViewScreen::AdminWebViewScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("AdminWebViewScreen"));
    setAutoFillBackground(true);
    const bool dark = isDarkTheme(this);
    const QColor fg = dark ? QColor(Qt::white) : material::black(87);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // The app bar: a close button and the title.
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("adminAppBar"));
    bar->setFixedHeight(64);
    bar->setAutoFillBackground(true);
    QPalette barPalette = bar->palette();
    barPalette.setColor(QPalette::Window, dark ? QColor(0x21, 0x21, 0x21) : QColor(Qt::white));
    bar->setPalette(barPalette);
    auto* h = new QHBoxLayout(bar);
    h->setContentsMargins(8, 0, 16, 0);
    h->setSpacing(8);
    auto* close = new QToolButton;
    close->setObjectName(QStringLiteral("adminClose"));
    close->setAccessibleName(QStringLiteral("Schließen"));
    close->setIcon(icons::icon("close", fg, 24));
    close->setIconSize(QSize(24, 24));
    close->setFixedSize(48, 48);
    close->setAutoRaise(true);
    close->setCursor(Qt::PointingHandCursor);
    connect(close, &QToolButton::clicked, this, [this] { closePage(); });
    h->addWidget(close);
    auto* title = new QLabel(QStringLiteral("Administration"));
    title->setObjectName(QStringLiteral("adminTitle"));
    QFont tf = title->font();
    tf.setPixelSize(20);
    tf.setWeight(QFont::DemiBold);
    title->setFont(tf);
    h->addWidget(title, 1);
    outer->addWidget(bar);
    auto* line = new QFrame;
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1;").arg((dark ? material::white(12) : material::black(8)).name(QColor::HexArgb)));
    outer->addWidget(line);

    // The body: a spinner above the text.
    auto* body = new QWidget;
    auto* v = new QVBoxLayout(body);
    v->setAlignment(Qt::AlignCenter);
    v->setSpacing(20);
    auto* spinner = new LoadingIndicator;
    spinner->setObjectName(QStringLiteral("adminSpinner"));
    v->addWidget(spinner, 0, Qt::AlignHCenter);
    auto* text = new QLabel(QStringLiteral("Browser wird geöffnet..."));
    text->setObjectName(QStringLiteral("adminOpening"));
    QFont bf = text->font();
    bf.setPixelSize(16);
    text->setFont(bf);
    text->setStyleSheet(QStringLiteral("color: %1;").arg(material::grey(dark ? 400 : 700).name()));
    v->addWidget(text, 0, Qt::AlignHCenter);
    outer->addWidget(body, 1);

    // Once, when the page starts.
    QMetaObject::invokeMethod(this, [this] { spawn(openInExternalBrowser(), "AdminWebView"); }, Qt::QueuedConnection);
}

QString AdminWebViewScreen::adminAddress(const QString& baseUrl)
{
    if (baseUrl.startsWith(QLatin1String("http://")) || baseUrl.startsWith(QLatin1String("https://")))
        return baseUrl;
    return QStringLiteral("http://") + baseUrl;
}

QCoro::Task<> AdminWebViewScreen::openInExternalBrowser()
{
    const QPointer self(this);
    std::exception_ptr failure;
    try {
        const QString address = adminAddress(ApiConfig::baseUrl());
        note(QStringLiteral("Opening in external browser: ") + address);
        const QUrl url(address, QUrl::StrictMode);
        if (!url.isValid() || !platform::urlOpener().open(url))
            throw ServiceException(QStringLiteral("Could not launch URL"));
        auto* dialog = new AlertDialog(this, QStringLiteral("Administration"),
                                       QStringLiteral("Die Administration wurde in Ihrem Browser geöffnet.\n\n"
                                                      "Sie können dieses Fenster schließen."));
        dialog->setObjectName(QStringLiteral("adminOpenedDialog"));
        dialog->addAction(QStringLiteral("Schließen"), OverlayDialog::Accepted, true)->setObjectName(QStringLiteral("adminDialogClose"));
        // A tap beside the dialog closes only the dialog.
        const int result = co_await dialog->exec();
        if (self && result == OverlayDialog::Accepted)
            closePage();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    note(QStringLiteral("Error opening browser: ") + errorText(failure));
    if (!self)
        co_return;
    SnackBar bar;
    bar.text = QStringLiteral("Fehler beim Öffnen des Browsers: ") + errorText(failure);
    bar.background = material::red();
    bar.objectName = QStringLiteral("adminBrowserError");
    SnackBarHost::of(this)->show(bar);
    closePage();
}

void AdminWebViewScreen::closePage()
{
    AppRouter* router = AppRouter::of(this);
    if (!router)
        return;
    if (router->canPop())
        router->pop();
    else
        router->go(QStringLiteral("/login"));  // the guard leads a signed-in user on to the table map
}

}  // namespace vpos
