/*
 * Shows a bar and a spinner, then opens the server's base address in the system's browser. On
 * success a dialog says so, and its button leaves the page; on failure a snack bar tells of it and
 * the page closes at once. These ways out and the close button in the bar all go through
 * closePage(), which goes back or, with nothing to go back to, on to the login route.
 */
#include "features/admin/presentation/admin_webview_screen.h"

#include "core/config/api_config.h"
#include "core/error/exceptions.h"
#include "core/platform/platform.h"
#include "core/routing/routes.h"
#include "shared/routing/app_router.h"
#include "core/utils/async.h"
#include "core/utils/log.h"
#include "shared/widgets/snackbar_utils.h"
#include "shared/theme/theme.h"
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
constexpr LogCategory note("AdminWebView");
}  // namespace

AdminWebViewScreen::AdminWebViewScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("AdminWebViewScreen"));
    setAutoFillBackground(true);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // The app bar: a close button and the title.
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("adminAppBar"));
    bar->setFixedHeight(64);
    bar->setAttribute(Qt::WA_StyledBackground);  // the surface colour, from app_style.qss
    auto* h = new QHBoxLayout(bar);
    h->setContentsMargins(8, 0, 16, 0);
    h->setSpacing(8);
    auto* close = new QToolButton;
    close->setObjectName(QStringLiteral("adminClose"));
    // The visible text is only a glyph of the icon font, so assistive tools need a name in words.
    close->setAccessibleName(QStringLiteral("Schließen"));
    close->setText(icons::glyph("close"));
    close->setFont(icons::font(24));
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
    // The stretch gives the title the rest of the bar and keeps the button at the left edge.
    h->addWidget(title, 1);
    outer->addWidget(bar);
    auto* line = new QFrame;
    line->setObjectName(QStringLiteral("adminDivider"));
    line->setFixedHeight(1);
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
    theme::setTextRole(text, ColorRole::TextSecondary);
    v->addWidget(text, 0, Qt::AlignHCenter);
    // The body takes the height left below the 64 px bar and the 1 px line, and its content is
    // centred in that.
    outer->addWidget(body, 1);

    // Once, when the page starts.
    QMetaObject::invokeMethod(this, [this] { openInExternalBrowser(); }, Qt::QueuedConnection);
}

QString AdminWebViewScreen::adminAddress(const QString& baseUrl)
{
    if (baseUrl.startsWith(QLatin1String("http://")) || baseUrl.startsWith(QLatin1String("https://")))
        return baseUrl;
    // Without a scheme, QUrl would read "server:8080" as scheme "server" with the path "8080".
    return QStringLiteral("http://") + baseUrl;
}

// Queued by the constructor, so it starts from the event loop once construction is over.
ScreenTask AdminWebViewScreen::openInExternalBrowser()
{
    const QString address = adminAddress(ApiConfig::baseUrl());
    note(QStringLiteral("Opening in external browser: ") + address);
    // Strict mode makes a malformed address invalid instead of letting Qt mend it; such an address
    // then ends in the same error branch as a browser that did not open.
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || !platform::urlOpener().open(url)) {
        note(QStringLiteral("Error opening browser: Could not launch URL ") + address);
        SnackBar bar;
        bar.text = QStringLiteral("Fehler beim Öffnen des Browsers: Die Adresse der Administration konnte nicht geöffnet werden.");
        bar.background = material::red();
        bar.objectName = QStringLiteral("adminBrowserError");
        // The host is looked up from this page, so this comes before closePage() takes the page
        // away.
        SnackBarHost::of(this)->show(bar);
        closePage();
        co_return;
    }
    auto* dialog = new AlertDialog(this, QStringLiteral("Administration"),
                                   QStringLiteral("Die Administration wurde in Ihrem Browser geöffnet.\n\n"
                                                  "Sie können dieses Fenster schließen."));
    dialog->setObjectName(QStringLiteral("adminOpenedDialog"));
    // Accepted is the result the await below compares with; any other ending leaves the page and
    // its spinner in place.
    dialog->addAction(QStringLiteral("Schließen"), OverlayDialog::Accepted, true)->setObjectName(QStringLiteral("adminDialogClose"));
    // A tap beside the dialog closes only the dialog.
    if (co_await dialog->exec() == OverlayDialog::Accepted)
        closePage();
}

void AdminWebViewScreen::closePage()
{
    AppRouter* router = AppRouter::of(this);
    // Without a router there is nowhere to go, and the page stays.
    if (!router)
        return;
    // Going back leads to the page that opened this one; when there is none, go() names a target
    // instead.
    if (router->canPop())
        router->pop();
    else
        router->go(routes::login());  // the guard leads a signed-in user on to the table map
}

}  // namespace vpos
