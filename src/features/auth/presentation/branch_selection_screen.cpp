#include "features/auth/presentation/branch_selection_screen.h"

#include "core/auth/auth_provider.h"
#include "core/error/exceptions.h"
#include "core/platform/platform_widget.h"
#include "core/providers/company_settings_provider.h"
#include "core/routing/app_router.h"
#include "core/utils/async.h"
#include "features/auth/presentation/selection_page_widgets.h"
#include "shared/theme/app_colors.h"
#include "shared/theme/material_colors.h"
#include "shared/theme/material_icons.h"
#include "shared/widgets/material_button.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace vpos {

namespace {

const char* const kBranchIcon = "storefront";

// One branch: a blue square with the branch icon, the name (two lines at
// most) and an arrow.
class BranchTile : public QAbstractButton {
public:
    BranchTile(const UserBranch& branch, bool dark, QWidget* parent = nullptr) : QAbstractButton(parent), m_dark(dark)
    {
        setObjectName(QStringLiteral("branch-") + branch.id);
        setText(branch.name);
        setAccessibleName(branch.name);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(86);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return {320, 86}; }

protected:
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintTileFace(p, *this, m_dark, material::blue(50), material::blue(100));

        // the icon square
        const QRectF square(16, (height() - 54) / 2.0, 54, 54);
        QLinearGradient g(square.topLeft(), square.bottomRight());
        g.setColorAt(0, material::blue(300));
        g.setColorAt(1, material::blue(800));
        QPainterPath sq;
        sq.addRoundedRect(square, 14, 14);
        p.fillPath(sq, g);
        p.setPen(Qt::white);
        p.setFont(icons::font(28));
        p.drawText(square, Qt::AlignCenter, icons::glyph(kBranchIcon));

        // the arrow
        const QRectF arrow(width() - 16 - 28, 0, 28, height());
        p.setPen(secondaryTextColor(m_dark));
        p.setFont(icons::font(28));
        p.drawText(arrow, Qt::AlignCenter, icons::glyph("chevron_right"));

        // the name, two lines at most
        QFont f = font();
        f.setPixelSize(18);
        f.setBold(true);
        p.setFont(f);
        p.setPen(primaryTextColor(m_dark));
        const int left = int(square.right()) + 16;
        const int textWidth = int(arrow.left()) - 12 - left;
        const QStringList lines = elidedLines(text(), f, textWidth, 2);
        const int lineHeight = QFontMetrics(f).height();
        int y = (height() - lineHeight * int(lines.size())) / 2;
        for (const QString& line : lines) {
            p.drawText(QRect(left, y, textWidth, lineHeight), Qt::AlignLeft | Qt::AlignVCenter, line);
            y += lineHeight;
        }
    }

private:
    bool m_dark;
};

}  // namespace

BranchSelectionScreen::BranchSelectionScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("BranchSelectionScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_background = new SelectionBackground(this);
    outer->addWidget(m_background);
    auto* host = new QVBoxLayout(m_background);
    host->setContentsMargins(0, 0, 0, 0);

    auto& c = state::container();
    c.watch(companySettingsProvider, this, [this](const state::AsyncValue<std::optional<CompanySettings>>& settings) {
        const std::optional<CompanySettings>* current = settings.valueOrNull();
        m_background->setHeroImageUrl(current && *current ? (*current)->heroImageUrl : std::nullopt);
        if (m_content)
            m_content->update();
    });
    c.watch(authStateProvider, this, [this](const state::AsyncValue<AuthState>& auth) {
        m_auth = auth;
        rebuild();
    });
    connect(m_background, &SelectionBackground::imageChanged, this, [this] {
        if (m_content)
            m_content->update();
    });
}

void BranchSelectionScreen::rebuild()
{
    QWidget* next = nullptr;
    bool plain = true;
    if (m_auth.hasError() && !m_auth.isLoading()) {
        next = buildFailure(errorText(m_auth.error()));
    } else if (m_auth.isLoading() || !m_auth.hasValue()) {
        next = buildLoading();
    } else {
        const AuthState& s = m_auth.value();
        std::vector<UserBranch> branches;
        if (s.user && s.user->branches)
            branches = *s.user->branches;
        if (branches.size() == 1) {
            next = buildLoading();
            scheduleAutomaticChoice(branches.front().id);
        } else {
            next = buildBranchCard(branches);
            plain = false;
        }
    }
    m_background->setPlain(plain);
    if (m_content) {
        // The old content may be the sender of the tap that led here.
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = next;
    m_background->layout()->addWidget(next);
}

QWidget* BranchSelectionScreen::buildLoading()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("branchLoading"));
    auto* v = new QVBoxLayout(page);
    v->addWidget(new PlatformLoadingIndicator(page), 0, Qt::AlignCenter);
    return page;
}

QWidget* BranchSelectionScreen::buildFailure(const QString& error)
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    auto* label = makeLabel(QStringLiteral("Fehler: ") + error, 16, QFont::Normal, palette().color(QPalette::WindowText));
    label->setObjectName(QStringLiteral("branchError"));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    v->addWidget(label, 0, Qt::AlignCenter);
    return page;
}

QWidget* BranchSelectionScreen::buildBranchCard(const std::vector<UserBranch>& branches)
{
    const bool dark = isDarkTheme(this);
    auto* card = new SelectionCard(m_background, 28);
    card->setOpaque(!m_background->hasHeroImage());
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(32, 32, 32, 32);
    v->setSpacing(12);

    auto* header = new QHBoxLayout;
    header->setSpacing(16);
    header->addWidget(makeAppIconTile(60, dark), 0, Qt::AlignVCenter);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    auto* title = makeLabel(QStringLiteral("Standort wählen"), 26, QFont::Bold, primaryTextColor(dark));
    title->setObjectName(QStringLiteral("branchTitle"));
    titles->addWidget(title);
    titles->addWidget(makeLabel(QStringLiteral("Wo wird heute gearbeitet?"), 15, QFont::Normal, secondaryTextColor(dark)));
    header->addLayout(titles, 1);
    header->addWidget(makeCountBadge(QString::fromLatin1(kBranchIcon), int(branches.size()), dark), 0, Qt::AlignVCenter);
    v->addLayout(header);
    v->addSpacing(16);

    if (branches.empty()) {
        // An account without a branch has no way on but signing out: say why.
        auto* none = makeLabel(QStringLiteral("Für dieses Konto ist kein Standort verfügbar. Bitte wenden Sie sich an die "
                                              "Verwaltung oder melden Sie sich mit einem anderen Konto an."),
                               15, QFont::Normal, secondaryTextColor(dark));
        none->setObjectName(QStringLiteral("noBranchText"));
        none->setWordWrap(true);
        v->addWidget(none);
        v->addSpacing(8);
    }
    for (const UserBranch& branch : branches) {
        auto* tile = new BranchTile(branch, dark);
        const QString id = branch.id;
        connect(tile, &QAbstractButton::clicked, this, [this, id] { spawn(chooseBranch(id), "BranchSelectionScreen"); });
        v->addWidget(tile);
    }
    v->addSpacing(12);

    auto* logout = new MaterialButton(QStringLiteral("Abmelden"));
    logout->setObjectName(QStringLiteral("logoutButton"));
    logout->setVariant(MaterialButton::Variant::Outlined);
    logout->setIconName(QStringLiteral("logout"));
    logout->setColor(primaryTextColor(dark));
    logout->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(logout, &QAbstractButton::clicked, this, [this] { spawn(signOut(), "BranchSelectionScreen"); });
    v->addWidget(logout);

    return centredInScrollView(card, 720);
}

void BranchSelectionScreen::scheduleAutomaticChoice(const QString& branchId)
{
    if (m_autoChoiceScheduled)
        return;
    m_autoChoiceScheduled = true;
    QTimer::singleShot(0, this, [this, branchId] { spawn(chooseBranch(branchId), "BranchSelectionScreen"); });
}

QCoro::Task<> BranchSelectionScreen::chooseBranch(QString branchId)
{
    return runStepThenGo(
        this, m_busy, [auth = state::container().notifier(authStateProvider), branchId] { return auth->selectBranch(branchId); },
        QStringLiteral("/select-staff"));
}

QCoro::Task<> BranchSelectionScreen::signOut()
{
    return runStepThenGo(
        this, m_busy, [auth = state::container().notifier(authStateProvider)] { return auth->logout(); },
        QStringLiteral("/login"));
}

}  // namespace vpos
