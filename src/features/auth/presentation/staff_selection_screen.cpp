#include "features/auth/presentation/staff_selection_screen.h"

#include "core/auth/auth_provider.h"
#include "core/error/exceptions.h"
#include "core/platform/platform_widget.h"
#include "core/providers/company_settings_provider.h"
#include "core/providers/staff_provider.h"
#include "core/routing/app_router.h"
#include "core/utils/async.h"
#include "features/auth/presentation/selection_page_widgets.h"
#include "shared/theme/app_colors.h"
#include "shared/theme/material_colors.h"
#include "shared/theme/material_icons.h"
#include "shared/widgets/material_button.h"
#include "shared/widgets/pin_dialog.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace vpos {

int staffGridColumns(int width)
{
    if (width < 430)
        return 2;
    if (width < 640)
        return 3;
    return 4;
}

QColor staffAvatarColor(int index)
{
    switch (((index % 8) + 8) % 8) {
    case 0: return material::blue();
    case 1: return material::green();
    case 2: return material::orange();
    case 3: return material::purple();
    case 4: return material::red();
    case 5: return material::teal();
    case 6: return material::indigo();
    default: return material::pink();
    }
}

namespace {

constexpr int kGap = 12;
const char* const kChangeBranchIcon = "swap_horiz";

// One member: the avatar with the initials, first and last name, an arrow.
class StaffTile : public QAbstractButton {
public:
    StaffTile(const StaffMember& member, int index, bool dark, QWidget* parent)
        : QAbstractButton(parent), m_member(member), m_color(staffAvatarColor(index)), m_dark(dark)
    {
        setObjectName(QStringLiteral("staff-") + member.id);
        setAccessibleName(member.fullName());
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintTileFace(p, *this, m_dark, material::withOpacity(m_color.lighter(190), 100), m_color.lighter(175));

        QFont first = font();
        first.setPixelSize(17);
        first.setBold(true);
        QFont last = font();
        last.setPixelSize(14);
        const int firstH = QFontMetrics(first).height();
        const int lastH = QFontMetrics(last).height();
        const int content = 56 + 14 + firstH + 2 + lastH + 10 + 20;
        int y = std::max(8, (height() - content) / 2);

        // avatar: a gradient from 86 % to full strength, with a glow
        const QRectF avatar((width() - 56) / 2.0, y, 56, 56);
        QRadialGradient glow(avatar.center(), 44);
        glow.setColorAt(0.55, material::withOpacity(m_color, 35));
        glow.setColorAt(1.0, material::withOpacity(m_color, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(avatar.center(), 44, 44);
        QLinearGradient g(avatar.topLeft(), avatar.bottomRight());
        g.setColorAt(0, material::withOpacity(m_color, 86));
        g.setColorAt(1, m_color);
        p.setBrush(g);
        p.drawEllipse(avatar);
        QFont initials = font();
        initials.setPixelSize(20);
        initials.setBold(true);
        p.setFont(initials);
        p.setPen(Qt::white);
        p.drawText(avatar, Qt::AlignCenter, m_member.initials());
        y += 56 + 14;

        const int textWidth = width() - 20;
        p.setFont(first);
        p.setPen(primaryTextColor(m_dark));
        p.drawText(QRect(10, y, textWidth, firstH), Qt::AlignCenter,
                   QFontMetrics(first).elidedText(m_member.firstName, Qt::ElideRight, textWidth));
        y += firstH + 2;
        p.setFont(last);
        p.setPen(secondaryTextColor(m_dark));
        p.drawText(QRect(10, y, textWidth, lastH), Qt::AlignCenter,
                   QFontMetrics(last).elidedText(m_member.lastName, Qt::ElideRight, textWidth));
        y += lastH + 10;
        p.setFont(icons::font(20));
        p.setPen(material::withOpacity(m_color, m_dark ? 90 : 100));
        p.drawText(QRect(0, y, width(), 20), Qt::AlignCenter, icons::glyph("arrow_forward"));
    }

private:
    StaffMember m_member;
    QColor m_color;
    bool m_dark;
};

// The tiles in 2, 3 or 4 columns by the width; the grid is as tall as its
// rows (the page scrolls, not the grid).
class StaffGrid : public QWidget {
public:
    StaffGrid(double ratio, QWidget* parent = nullptr) : QWidget(parent), m_ratio(ratio)
    {
        setObjectName(QStringLiteral("staffGrid"));
        QSizePolicy sp(QSizePolicy::Expanding, QSizePolicy::Preferred);
        sp.setHeightForWidth(true);
        setSizePolicy(sp);
    }
    void add(QWidget* tile)
    {
        tile->setParent(this);
        m_tiles.push_back(tile);
    }
    int columns() const { return staffGridColumns(width()); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override
    {
        if (m_tiles.empty())
            return 0;
        const int cols = staffGridColumns(w);
        const int rows = (int(m_tiles.size()) + cols - 1) / cols;
        return rows * tileHeight(w) + (rows - 1) * kGap;
    }
    QSize sizeHint() const override { return {680, heightForWidth(680)}; }
    QSize minimumSizeHint() const override { return {200, heightForWidth(200)}; }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        const int cols = staffGridColumns(width());
        const int w = tileWidth(width());
        const int h = tileHeight(width());
        for (int i = 0; i < int(m_tiles.size()); ++i)
            m_tiles[i]->setGeometry((i % cols) * (w + kGap), (i / cols) * (h + kGap), w, h);
    }

private:
    static int tileWidth(int w)
    {
        const int cols = staffGridColumns(w);
        return (w - (cols - 1) * kGap) / cols;
    }
    int tileHeight(int w) const { return qRound(tileWidth(w) / m_ratio); }
    double m_ratio;
    std::vector<QWidget*> m_tiles;
};

QWidget* centred(QWidget* child)
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(24, 24, 24, 24);
    v->addWidget(child, 0, Qt::AlignCenter);
    return page;
}

}  // namespace

StaffSelectionScreen::StaffSelectionScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("StaffSelectionScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_background = new SelectionBackground(this);
    outer->addWidget(m_background);
    auto* host = new QVBoxLayout(m_background);
    host->setContentsMargins(0, 0, 0, 0);

    auto& c = state::container();
    c.watch(companySettingsProvider, this, [this](const state::AsyncValue<std::optional<CompanySettings>>& settings) {
        const std::optional<CompanySettings>* current = settings.valueOrNull();
        const std::optional<CompanySettings> s = current ? *current : std::nullopt;
        m_background->setHeroImageUrl(s ? s->heroImageUrl : std::nullopt);
        const QString name = s && s->companyName ? s->companyName->trimmed() : QString();
        const QString next = name.isEmpty() ? QStringLiteral("Vaskorine POS") : name;
        if (next != m_companyName) {
            m_companyName = next;
            if (m_content)
                rebuild();
        }
    });
    connect(m_background, &SelectionBackground::imageChanged, this, [this] {
        if (m_staff.hasValue() && m_content)
            rebuild();  // the card turns translucent or opaque with the picture
    });
    c.watch(authStateProvider, this, [this](const state::AsyncValue<AuthState>& auth) { onAuth(auth); });
}

void StaffSelectionScreen::onAuth(const state::AsyncValue<AuthState>& auth)
{
    m_auth = auth;
    std::optional<QString> branchId;
    if (auth.hasValue() && !auth.isLoading())
        branchId = auth.value().selectedBranchId;
    if (branchId != m_branchId) {
        m_staffSubscription.close();
        m_branchId = branchId;
        m_staff = {};
        if (branchId) {
            auto& c = state::container();
            const auto provider = staffProvider(*branchId);
            // A list that failed before is not kept: every visit tries again.
            if (c.exists(provider)) {
                const auto& previous = c.read(provider);
                if (previous.hasError() && !previous.isLoading())
                    c.invalidate(provider);
            }
            m_staffSubscription = c.watch(provider, this, [this](const state::AsyncValue<std::vector<StaffMember>>& staff) {
                m_staff = staff;
                rebuild();
            });
        }
    }
    rebuild();
}

bool StaffSelectionScreen::isNarrow() const { return window()->width() < 600; }

void StaffSelectionScreen::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    if (isNarrow() != m_narrow && m_content)
        rebuild();
}

void StaffSelectionScreen::rebuild()
{
    m_narrow = isNarrow();
    QWidget* next = nullptr;
    bool plain = true;
    if (m_auth.hasError() && !m_auth.isLoading()) {
        next = buildMessage(QStringLiteral("Fehler: ") + errorText(m_auth.error()), false);
    } else if (m_auth.isLoading() || !m_auth.hasValue()) {
        next = buildPlainLoading();
    } else if (!m_auth.value().selectedBranchId) {
        next = buildPlainLoading();
        if (!m_redirectScheduled) {
            m_redirectScheduled = true;
            QTimer::singleShot(0, this, [this] {
                if (auto* router = AppRouter::of(this))
                    router->go(QStringLiteral("/select-branch"));
            });
        }
    } else {
        plain = false;
        next = m_staff.when(
            [this](const std::vector<StaffMember>& staff) { return staff.empty() ? buildNoStaff() : buildStaffSelection(staff); },
            [this](const std::exception_ptr& error) { return buildStaffFailure(errorText(error)); },
            [this] {
                auto* indicator = new PlatformLoadingIndicator;
                indicator->setObjectName(QStringLiteral("staffLoading"));
                indicator->setColor(m_background->hasHeroImage() || isDarkTheme(this) ? QColor(Qt::white)
                                                                                       : material::blue(700));
                return centred(indicator);
            });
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

QWidget* StaffSelectionScreen::buildPlainLoading()
{
    auto* indicator = new PlatformLoadingIndicator;
    indicator->setObjectName(QStringLiteral("signInLoading"));
    return centred(indicator);
}

QWidget* StaffSelectionScreen::buildMessage(const QString& text, bool onBackground)
{
    const bool light = onBackground && m_background->hasHeroImage();
    auto* label = makeLabel(text, 16, QFont::Normal, light ? QColor(Qt::white) : palette().color(QPalette::WindowText));
    label->setObjectName(QStringLiteral("staffMessage"));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    return centred(label);
}

QWidget* StaffSelectionScreen::buildStaffFailure(const QString& error)
{
    const bool dark = isDarkTheme(this);
    auto* card = new SelectionCard(m_background, 16);
    card->setOpaque(true);
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(32, 32, 32, 32);
    v->setSpacing(12);
    auto* icon = new QLabel;
    icon->setPixmap(icons::pixmap("error_outline", material::red(dark ? 300 : 600), 56, devicePixelRatioF()));
    v->addWidget(icon, 0, Qt::AlignHCenter);
    auto* text = makeLabel(QStringLiteral("Fehler: ") + error, 15, QFont::Normal, primaryTextColor(dark));
    text->setObjectName(QStringLiteral("staffError"));
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    v->addWidget(text);
    v->addSpacing(8);
    auto* retryButton = new MaterialButton(QStringLiteral("Erneut versuchen"));
    retryButton->setObjectName(QStringLiteral("staffRetry"));
    retryButton->setIconName(QStringLiteral("refresh"));
    retryButton->setColor(dark ? material::blue(300) : material::blue(700));
    retryButton->setForeground(dark ? QColor(Qt::black) : QColor(Qt::white));
    retryButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(retryButton, &QAbstractButton::clicked, this, [this] { retry(); });
    v->addWidget(retryButton);
    v->addWidget(makeLeaveButton(false));
    return centredInScrollView(card, 500);
}

void StaffSelectionScreen::retry()
{
    if (m_branchId)
        state::container().invalidate(staffProvider(*m_branchId));
}

QWidget* StaffSelectionScreen::makeLeaveButton(bool filledChangeBranch)
{
    const bool dark = isDarkTheme(this);
    const AuthState& s = m_auth.value();
    const bool multipleBranches = s.user && s.user->branches && s.user->branches->size() > 1;
    const bool change = filledChangeBranch || multipleBranches;
    auto* button = new MaterialButton(filledChangeBranch ? QStringLiteral("Anderen Standort wählen")
                                                         : change ? QStringLiteral("Standort wechseln")
                                                                  : QStringLiteral("Abmelden"));
    button->setObjectName(change ? QStringLiteral("changeBranchButton") : QStringLiteral("logoutButton"));
    button->setIconName(change ? QString::fromLatin1(kChangeBranchIcon) : QStringLiteral("logout"));
    if (filledChangeBranch) {
        button->setColor(dark ? material::blue(300) : material::blue(700));
        button->setForeground(dark ? QColor(Qt::black) : QColor(Qt::white));
    } else {
        button->setVariant(MaterialButton::Variant::Outlined);
        button->setColor(primaryTextColor(dark));
    }
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    if (change)
        connect(button, &QAbstractButton::clicked, this, [this] { spawn(changeBranch(), "StaffSelectionScreen"); });
    else
        connect(button, &QAbstractButton::clicked, this, [this] { spawn(signOut(), "StaffSelectionScreen"); });
    return button;
}

QWidget* StaffSelectionScreen::buildStaffSelection(const std::vector<StaffMember>& staff)
{
    const bool dark = isDarkTheme(this);
    const bool narrow = m_narrow;
    auto* card = new SelectionCard(m_background, 28);
    card->setOpaque(!m_background->hasHeroImage());
    auto* v = new QVBoxLayout(card);
    const int inset = narrow ? 24 : 40;
    v->setContentsMargins(inset, inset, inset, inset);
    v->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setSpacing(16);
    header->addWidget(makeAppIconTile(narrow ? 52 : 60, dark), 0, Qt::AlignVCenter);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    auto* company = new ElidedLabel(m_companyName, narrow ? 20 : 26, QFont::Bold, primaryTextColor(dark));
    company->setObjectName(QStringLiteral("companyName"));
    titles->addWidget(company);
    titles->addWidget(makeLabel(QStringLiteral("Wer bedient heute?"), narrow ? 14 : 15, QFont::Normal, secondaryTextColor(dark)));
    header->addLayout(titles, 1);
    header->addWidget(makeCountBadge(QStringLiteral("groups"), int(staff.size()), dark), 0, Qt::AlignVCenter);
    v->addLayout(header);
    v->addSpacing(narrow ? 22 : 30);

    auto* grid = new StaffGrid(narrow ? 0.82 : 0.92);
    for (int i = 0; i < int(staff.size()); ++i) {
        auto* tile = new StaffTile(staff[i], i, dark, grid);
        const StaffMember member = staff[i];
        connect(tile, &QAbstractButton::clicked, this, [this, member] { spawn(selectMember(member), "StaffSelectionScreen"); });
        grid->add(tile);
    }
    v->addWidget(grid);
    v->addSpacing(24);
    v->addWidget(makeLeaveButton(false));

    return centredInScrollView(card, 760);
}

QWidget* StaffSelectionScreen::buildNoStaff()
{
    const bool dark = isDarkTheme(this);
    auto* card = new SelectionCard(m_background, 16);
    card->setOpaque(true);
    card->setObjectName(QStringLiteral("noStaffCard"));
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(32, 32, 32, 32);
    v->setSpacing(12);
    auto* icon = new QLabel;
    icon->setPixmap(icons::pixmap("person_off", secondaryTextColor(dark), 72, devicePixelRatioF()));
    v->addWidget(icon, 0, Qt::AlignHCenter);
    auto* title = makeLabel(QStringLiteral("Keine Mitarbeiter gefunden"), 22, QFont::Bold, primaryTextColor(dark));
    title->setAlignment(Qt::AlignCenter);
    v->addWidget(title);
    auto* text = makeLabel(QStringLiteral("Für diesen Standort sind keine Mitarbeiter konfiguriert."), 15, QFont::Normal,
                           secondaryTextColor(dark));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    v->addWidget(text);
    v->addSpacing(12);
    v->addWidget(makeLeaveButton(true));
    auto* logout = new MaterialButton(QStringLiteral("Abmelden"));
    logout->setObjectName(QStringLiteral("logoutButton"));
    logout->setVariant(MaterialButton::Variant::Outlined);
    logout->setIconName(QStringLiteral("logout"));
    logout->setColor(primaryTextColor(dark));
    logout->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(logout, &QAbstractButton::clicked, this, [this] { spawn(signOut(), "StaffSelectionScreen"); });
    v->addWidget(logout);
    return centredInScrollView(card, 500);
}

QCoro::Task<> StaffSelectionScreen::selectMember(StaffMember member)
{
    if (m_busy)
        co_return;
    m_busy = true;
    const QPointer self(this);
    const QString pin = member.posPin.value_or(QString()).trimmed();
    if (!pin.isEmpty()) {
        const bool ok = co_await StaffPinDialog::show(this, pin, member.fullName());
        if (!self)
            co_return;
        if (!ok) {
            m_busy = false;
            co_return;
        }
    }
    const std::optional<QString> branchId = m_branchId;
    co_await state::container().notifier(authStateProvider)->selectStaff(member.id);
    if (!self)
        co_return;
    m_busy = false;
    if (auto* router = AppRouter::of(this); router && branchId)
        router->go(QStringLiteral("/map/") + idKey(*branchId));
}

QCoro::Task<> StaffSelectionScreen::changeBranch()
{
    return runStepThenGo(
        this, m_busy, [auth = state::container().notifier(authStateProvider)] { return auth->clearBranchAndStaffSelection(); },
        QStringLiteral("/select-branch"));
}

QCoro::Task<> StaffSelectionScreen::signOut()
{
    return runStepThenGo(
        this, m_busy, [auth = state::container().notifier(authStateProvider)] { return auth->logout(); },
        QStringLiteral("/login"));
}

}  // namespace vpos
