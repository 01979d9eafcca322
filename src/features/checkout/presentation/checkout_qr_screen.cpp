/*
 * Shows the receipt link of a paid invoice as a QR code and as text, with buttons to copy it,
 * share it or leave the screen. The constructor builds the link once from the hash, the invoice,
 * the server address, the tenant derived from that address and the amount; the code, the label,
 * copyLink and shareLink work from this one string. QrCodeView encodes its text while it is
 * constructed and later draws from the stored modules, so another text takes a new view. Leaving
 * goes through the router to a branch's table map or to the branch choice.
 */
#include "features/checkout/presentation/checkout_qr_screen.h"

#include "core/auth/auth_provider.h"
#include "core/auth/user.h"
#include "core/config/api_config.h"
#include "core/config/build_config.h"
#include "core/providers/pos_settings_provider.h"
#include "core/routing/routes.h"
#include "core/state/provider.h"
#include "features/checkout/services/receipt_links.h"
#include "features/checkout/services/share_sheet.h"
#include "shared/routing/app_router.h"
#include "shared/widgets/centered_scroll_view.h"
#include "shared/widgets/material_button.h"
#include "shared/widgets/snackbar_utils.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <qrencode.h>

namespace vpos {

// --- QrCodeView ------------------------------------------------------------------

QrCodeView::QrCodeView(const QString& text, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("receiptQrCode"));
    setMinimumSize(200, 200);
    const QByteArray utf8 = text.toUtf8();
    // Version 0 lets libqrencode pick the smallest symbol that holds the text, and the last
    // argument keeps upper and lower case apart. On failure it returns null; m_size then stays 0
    // and the view remains a blank white square.
    if (QRcode* code = QRcode_encodeString(utf8.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1)) {
        m_size = code->width;
        m_modules.resize(qsizetype(m_size) * m_size);
        // The library keeps the colour of a module in the lowest bit and uses the other bits for
        // its own marks, so they are masked off; dark() would otherwise take a marked light module
        // for a dark one.
        for (int i = 0; i < m_size * m_size; ++i)
            m_modules[i] = char(code->data[i] & 1);
        // The library allocated the symbol; its modules are copied by now, so it can be released
        // here.
        QRcode_free(code);
    }
}

// Coordinates outside the symbol count as light, which also covers a failed encoding with m_size
// 0. In a symbol of 25 modules, x = 3 and y = 2 read index 2 * 25 + 3 = 53.
bool QrCodeView::dark(int x, int y) const
{
    return x >= 0 && y >= 0 && x < m_size && y < m_size && m_modules[qsizetype(y) * m_size + x];
}

void QrCodeView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The code is drawn in the largest square that fits, centred, so a widget that is not square
    // does not distort it.
    const int side = std::min(width(), height());
    const QRect box((width() - side) / 2, (height() - side) / 2, side, side);
    p.fillRect(box, Qt::white);  // a QR code needs its light ground in both themes
    if (m_size == 0)
        return;
    const int quiet = 4;
    // Whole pixels keep the modules equally large. At 240 pixels and 33 modules a cell is 240 / 41
    // = 5 pixels and origin is (240 - 165) / 2 = 37. The largest symbol, 177 modules, needs 185
    // pixels with its margin, so the minimum size of 200 still gives a cell of 1.
    const int cell = side / (m_size + 2 * quiet);
    // Pixels left over by the division go into the margin, which therefore never falls below the
    // four quiet modules.
    const int origin = (side - cell * m_size) / 2;
    for (int y = 0; y < m_size; ++y) {
        for (int x = 0; x < m_size; ++x) {
            if (dark(x, y))
                p.fillRect(box.x() + origin + x * cell, box.y() + origin + y * cell, cell, cell, Qt::black);
        }
    }
}

// --- CheckoutQrScreen ------------------------------------------------------------

CheckoutQrScreen::CheckoutQrScreen(const QString& branchId, const QString& invoice, const QString& hash, double amount,
                                   QWidget* parent)
    : QWidget(parent), m_branchId(branchId), m_invoice(invoice), m_hash(hash), m_amount(amount)
{
    setObjectName(QStringLiteral("CheckoutQrScreen"));
    const QString server = ApiConfig::baseUrl();
    // The server address enters the payload twice: as itself and as the source of the tenant id.
    m_link = checkout::communityReceiptLink(
        QString::fromUtf8(build::kReceiptSiteUrl),
        checkout::encodeReceiptPayload(hash, invoice, server,
                                       checkout::tenantIdFromServer(server, QString::fromUtf8(build::kTenantDomain)), amount));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 24);
    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("qrReceiptCard"));
    // 440 pixels wide where there is room; narrower on a small window.
    card->setMaximumWidth(440);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->setSpacing(16);
    const auto centred = [card](const QString& text, const char* name) {
        auto* label = new QLabel(text, card);
        label->setObjectName(QString::fromLatin1(name));
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        return label;
    };
    layout->addWidget(centred(QStringLiteral("Zahlung abgeschlossen"), "qrReceiptTitle"));
    auto* code = new QrCodeView(m_link, card);
    code->setFixedSize(240, 240);
    layout->addWidget(code, 0, Qt::AlignCenter);
    layout->addWidget(centred(QStringLiteral("Rechnung ") + invoice, "qrReceiptInvoice"));
    layout->addWidget(centred(QStringLiteral("Scanne den QR-Code mit der VASKORINE Community App"), "qrReceiptHint"));
    QLabel* link = centred(m_link, "qrReceiptLink");
    link->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A link without blanks wraps anywhere.
    link->setText(m_link.split(QString()).join(QChar(0x200B)).mid(1));
    layout->addWidget(link);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    auto* copy = new MaterialButton(QStringLiteral("Link kopieren"), card);
    copy->setObjectName(QStringLiteral("qrCopyLink"));
    copy->setVariant(MaterialButton::Variant::Outlined);
    copy->setColorRole(ColorRole::Accent);
    copy->setIconName(QStringLiteral("content_copy"));
    auto* share = new MaterialButton(QStringLiteral("Link teilen"), card);
    share->setObjectName(QStringLiteral("qrShareLink"));
    share->setVariant(MaterialButton::Variant::Outlined);
    share->setColorRole(ColorRole::Accent);
    share->setIconName(QStringLiteral("share"));
    actions->addWidget(copy, 1);
    actions->addWidget(share, 1);
    layout->addLayout(actions);
    auto* done = new MaterialButton(QStringLiteral("Fertig"), card);
    done->setObjectName(QStringLiteral("qrDone"));
    layout->addWidget(done);
    connect(copy, &QAbstractButton::clicked, this, &CheckoutQrScreen::copyLink);
    connect(share, &QAbstractButton::clicked, this, &CheckoutQrScreen::shareLink);
    connect(done, &QAbstractButton::clicked, this, &CheckoutQrScreen::finish);

    // Centred; a window too low for the card scrolls it instead of squeezing it.
    outer->addWidget(new CenteredScrollView(card, 0, this));
}

void CheckoutQrScreen::copyLink()
{
    // The clipboard gets m_link itself, not the label's text, which carries invisible break
    // characters.
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(m_link);
    SnackBar bar;
    bar.text = QStringLiteral("Link kopiert");
    bar.background = QColor(0x4CAF50);
    bar.duration = std::chrono::milliseconds(4000);
    showAppToastFromSnackBar(this, bar);
}

void CheckoutQrScreen::shareLink()
{
    // The shared pointer is held until the end because the sheet is asked again after sharing, for
    // the wording of the toast.
    const std::shared_ptr<ShareSheet> sheet = state::ProviderContainer::current().read(shareSheetProvider);
    sheet->share(m_link, QStringLiteral("Rechnung ") + m_invoice);
    SnackBar bar;
    bar.text = QStringLiteral("Link ") + sheet->doneText();
    bar.background = QColor(0x4CAF50);
    bar.duration = std::chrono::milliseconds(4000);
    showAppToastFromSnackBar(this, bar);
}

// The target is sought in order: the branch this screen was opened with, the branch in use, the
// branch selected at sign-in, and last the page to select one. Without a router above the screen
// nothing happens.
void CheckoutQrScreen::finish()
{
    AppRouter* router = AppRouter::of(this);
    if (!router)
        return;
    if (!m_branchId.isEmpty()) {
        router->go(routes::map(m_branchId));
        return;
    }
    // Without a branch: the branch in use, else where the sign-in leads.
    state::ProviderContainer& container = state::ProviderContainer::current();
    std::optional<QString> branch = container.read(currentBranchIdProvider);
    if (!branch) {
        // The sign-in state may hold no value yet; branch then stays empty and the branch choice
        // opens.
        const state::AsyncValue<AuthState> auth = container.read(authStateProvider);
        if (auth.hasValue())
            branch = auth.value().selectedBranchId;
    }
    router->go(branch ? routes::map(idKey(*branch)) : routes::selectBranch());
}

}  // namespace vpos
