#include "shared/widgets/pos_sidebar_drawer.h"

#include "core/auth/auth_provider.h"
#include "core/error/error_widget.h"
#include "core/error/exceptions.h"
#include "core/platform/platform.h"
#include "core/providers/app_version_provider.h"
#include "core/providers/company_settings_provider.h"
#include "core/providers/staff_provider.h"
#include "core/providers/time_tracking_provider.h"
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
#include "shared/widgets/material_text_field.h"
#include "shared/widgets/pin_dialog.h"
#include "shared/widgets/side_drawer.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QVBoxLayout>

#include <chrono>

namespace vpos {

const std::vector<SpecialBookingKind>& specialBookingKinds()
{
    static const std::vector<SpecialBookingKind> kinds = {
        {QStringLiteral("Eigenverbrauch"), QStringLiteral("eigenverbrauch"), "restaurant"},
        {QStringLiteral("Personal"), QStringLiteral("personal"), "badge"},
        {QStringLiteral("Bruch/Schwund"), QStringLiteral("bruch"), "broken_image"},
        {QStringLiteral("Verkostung"), QStringLiteral("probe"), "wine_bar"},
        {QStringLiteral("Marketing"), QStringLiteral("geschenk"), "card_giftcard"},
        {QStringLiteral("Pfandretoure"), QStringLiteral("deposit-return"), "recycling"},
    };
    return kinds;
}

namespace {

constexpr auto kTick = std::chrono::seconds(30);

QColor drawerBackground(bool dark) { return dark ? QColor(0x12, 0x12, 0x12) : QColor(Qt::white); }
QColor plainText(bool dark) { return dark ? QColor(Qt::white) : material::black(87); }
QColor plainIcon(bool dark) { return material::grey(dark ? 400 : 600); }
QColor primaryColor(const QWidget* w) { return w->palette().color(QPalette::Highlight); }

}  // namespace

// One entry: an icon and a text, optionally a colour of its own, a
// highlighted look, a compact indented form and a trailing icon.
class PosSidebarDrawer::Tile : public QAbstractButton {
public:
    Tile(const char* icon, const QString& text, QWidget* parent) : QAbstractButton(parent), m_icon(icon)
    {
        setText(text);
        setAccessibleName(text);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    void setIconName(const char* icon) { m_icon = icon; update(); }
    void setColor(std::optional<QColor> c) { m_color = std::move(c); update(); }
    // Tint, foreground and weight while highlighted.
    void setSelectedLook(QColor tint, QColor foreground, bool boldOnlyWhenSelected)
    {
        m_tint = std::move(tint);
        m_selectedForeground = std::move(foreground);
        m_boldOnlyWhenSelected = boldOnlyWhenSelected;
    }
    void setSelected(bool selected)
    {
        m_selected = selected;
        setProperty("selected", selected);
        update();
    }
    bool isSelected() const { return m_selected; }
    void setCompact(bool compact) { m_compact = compact; updateGeometry(); }
    void setTrailingIcon(const char* icon) { m_trailing = icon; update(); }
    QColor foreground() const
    {
        const bool dark = isDarkTheme(this);
        if (m_selected)
            return m_selectedForeground.value_or(primaryColor(this));
        return m_color.value_or(plainText(dark));
    }
    QColor iconColor() const
    {
        if (m_selected || m_color)
            return foreground();
        return plainIcon(isDarkTheme(this));
    }
    QSize sizeHint() const override { return {240, 48}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool dark = isDarkTheme(this);
        const QRectF r = QRectF(rect()).adjusted(8, 1, -8, -1);
        QPainterPath path;
        path.addRoundedRect(r, 12, 12);
        if (m_selected)
            p.fillPath(path, m_tint.value_or(material::withOpacity(primaryColor(this), 10)));
        if (isDown())
            p.fillPath(path, dark ? material::white(12) : material::black(8));
        else if (underMouse() || hasFocus())
            p.fillPath(path, dark ? material::white(6) : material::black(4));

        const int indent = m_compact ? 40 : 24;
        const int iconPx = m_compact ? 20 : 24;
        p.setFont(icons::font(iconPx));
        p.setPen(iconColor());
        p.drawText(QRect(indent, 0, iconPx, height()), Qt::AlignCenter, icons::glyph(m_icon));

        QFont f = font();
        f.setPixelSize(m_compact ? 15 : 16);
        const bool bold = m_selected;
        f.setWeight(bold ? QFont::Bold : (m_boldOnlyWhenSelected ? QFont::Normal : QFont::Medium));
        p.setFont(f);
        p.setPen(foreground());
        const int textX = indent + iconPx + (m_compact ? 16 : 20);
        int textRight = width() - 20;
        if (m_trailing) {
            p.save();
            p.setFont(icons::font(22));
            p.setPen(plainIcon(dark));
            p.drawText(QRect(width() - 48, 0, 24, height()), Qt::AlignCenter, icons::glyph(m_trailing));
            p.restore();
            textRight = width() - 52;
        }
        const QRect textRect(textX, 0, std::max(0, textRight - textX), height());
        p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetrics(f).elidedText(text(), Qt::ElideRight, textRect.width()));
    }

private:
    const char* m_icon;
    const char* m_trailing = nullptr;
    std::optional<QColor> m_color;
    std::optional<QColor> m_tint;
    std::optional<QColor> m_selectedForeground;
    bool m_boldOnlyWhenSelected = false;
    bool m_selected = false;
    bool m_compact = false;
};

PosSidebarDrawer::PosSidebarDrawer(QString branchId, QWidget* parent) : QWidget(parent), m_branchId(std::move(branchId))
{
    setObjectName(QStringLiteral("PosSidebarDrawer"));
    const bool dark = isDarkTheme(this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    m_header = new QWidget;
    m_header->setObjectName(QStringLiteral("drawerHeader"));
    auto* headerLayout = new QVBoxLayout(m_header);
    headerLayout->setContentsMargins(20, 20, 20, 16);
    outer->addWidget(m_header);
    auto* headerLine = new QFrame;
    headerLine->setFixedHeight(1);
    headerLine->setStyleSheet(QStringLiteral("background: %1;").arg((dark ? material::white(12) : material::black(8)).name(QColor::HexArgb)));
    outer->addWidget(headerLine);

    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("drawerList"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"
                                         "QScrollBar:vertical { width: 6px; background: transparent; margin: 2px; }"
                                         "QScrollBar::handle:vertical { background: %1; border-radius: 3px; min-height: 32px; }"
                                         "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }"
                                         "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }")
                              .arg((dark ? material::white(24) : material::black(20)).name(QColor::HexArgb)));
    auto* listHost = new QWidget;
    auto* list = new QVBoxLayout(listHost);
    list->setContentsMargins(0, 6, 0, 6);
    list->setSpacing(0);

    // 1: clock in or out
    m_clock = addTile(list, QStringLiteral("drawerClock"), "punch_clock", QStringLiteral("Einstempeln"));
    connect(m_clock, &QAbstractButton::clicked, this, [this] { spawn(clockInOrOut(), "PosSidebarDrawer"); });

    // 2, 3: invoices and kitchen monitor
    auto* orders = addTile(list, QStringLiteral("drawerOrders"), "receipt_long", QStringLiteral("Rechnungen"));
    m_routeTiles.push_back({orders, QStringLiteral("/orders")});
    connect(orders, &QAbstractButton::clicked, this, [this] { go(QStringLiteral("/orders/") + m_branchId); });
    auto* monitor = addTile(list, QStringLiteral("drawerMonitor"), "kitchen", QStringLiteral("Küchen-Monitor"));
    monitor->setColor(dark ? material::orange(300) : material::orange());
    connect(monitor, &QAbstractButton::clicked, this, [this] { go(QStringLiteral("/monitor/") + m_branchId); });
    addDivider(list);

    // 5: expenses, tinted blue when on its page
    auto* expenses = addTile(list, QStringLiteral("drawerExpenses"), "payments", QStringLiteral("Ausgaben erfassen"));
    expenses->setColor(dark ? material::blue(300) : material::blue());
    expenses->setSelectedLook(material::withOpacity(material::blue(), 10), dark ? material::blue(200) : material::blue(800), true);
    m_routeTiles.push_back({expenses, QStringLiteral("/expenses")});
    connect(expenses, &QAbstractButton::clicked, this, [this] { push(QStringLiteral("/expenses/") + m_branchId); });

    // 6: the special bookings, a group that opens and closes
    m_specialToggle = addTile(list, QStringLiteral("drawerSpecialBookings"), "local_offer", QStringLiteral("Sonderbuchungen"));
    m_specialToggle->setTrailingIcon("expand_more");
    m_specialGroup = new QWidget;
    m_specialGroup->setObjectName(QStringLiteral("drawerSpecialGroup"));
    auto* group = new QVBoxLayout(m_specialGroup);
    group->setContentsMargins(0, 0, 0, 0);
    group->setSpacing(0);
    for (const SpecialBookingKind& k : specialBookingKinds()) {
        auto* entry = new Tile(k.icon, k.label, m_specialGroup);
        entry->setObjectName(QStringLiteral("drawerSpecial-") + k.kind);
        entry->setCompact(true);
        const QString kind = k.kind;
        connect(entry, &QAbstractButton::clicked, this, [this, kind] { openSpecialBooking(kind); });
        group->addWidget(entry);
    }
    m_specialGroup->hide();
    list->addWidget(m_specialGroup);
    connect(m_specialToggle, &QAbstractButton::clicked, this, [this] {
        const bool open = !m_specialGroup->isVisible();
        m_specialGroup->setVisible(open);
        m_specialToggle->setTrailingIcon(open ? "expand_less" : "expand_more");
    });

    // 7, 8: shift and day closing
    auto* shift = addTile(list, QStringLiteral("drawerShiftClosure"), "summarize", QStringLiteral("Zwischenabschluss"));
    m_routeTiles.push_back({shift, QStringLiteral("/shift-closure")});
    connect(shift, &QAbstractButton::clicked, this, [this] { push(QStringLiteral("/shift-closure/") + branchKey()); });
    auto* closing = addTile(list, QStringLiteral("drawerClosing"), "point_of_sale", QStringLiteral("Tagesabschluss"));
    m_routeTiles.push_back({closing, QStringLiteral("/closing")});
    connect(closing, &QAbstractButton::clicked, this, [this] { push(QStringLiteral("/closing/") + m_branchId); });
    addDivider(list);

    // 10, 11: administration and settings
    auto* admin = addTile(list, QStringLiteral("drawerAdmin"), "admin_panel_settings", QStringLiteral("Administration"));
    connect(admin, &QAbstractButton::clicked, this, [this] { spawn(openAdminPanel(), "PosSidebarDrawer"); });
    auto* settings = addTile(list, QStringLiteral("drawerSettings"), "settings", QStringLiteral("Einstellungen"));
    m_routeTiles.push_back({settings, QStringLiteral("/settings")});
    connect(settings, &QAbstractButton::clicked, this, [this] { push(QStringLiteral("/settings")); });
    addDivider(list);

    // 13, 14: another member or another branch
    auto* staff = addTile(list, QStringLiteral("drawerSwitchStaff"), "switch_account", QStringLiteral("Benutzer wechseln"));
    connect(staff, &QAbstractButton::clicked, this, [this] { spawn(switchStaff(), "PosSidebarDrawer"); });
    auto* branch = addTile(list, QStringLiteral("drawerSwitchBranch"), "store", QStringLiteral("Standort wechseln"));
    connect(branch, &QAbstractButton::clicked, this, [this] { spawn(switchBranch(), "PosSidebarDrawer"); });
    addDivider(list);

    // 16: sign out
    auto* logout = addTile(list, QStringLiteral("drawerLogout"), "logout", QStringLiteral("Abmelden"));
    logout->setColor(dark ? material::red(300) : material::red());
    connect(logout, &QAbstractButton::clicked, this, [this] { spawn(signOut(), "PosSidebarDrawer"); });

    list->addStretch(1);
    scroll->setWidget(listHost);
    outer->addWidget(scroll, 1);

    m_footer = new QLabel;
    m_footer->setObjectName(QStringLiteral("drawerVersion"));
    QFont ff = m_footer->font();
    ff.setPixelSize(12);
    m_footer->setFont(ff);
    m_footer->setAlignment(Qt::AlignCenter);
    m_footer->setStyleSheet(QStringLiteral("color: %1; padding: 8px;").arg(material::grey(dark ? 500 : 600).name()));
    outer->addWidget(m_footer);

    m_ticker = platform::clock().createTimer(this);
    connect(m_ticker, &platform::Timer::timeout, this, [this] { refreshClock(); });

    auto& c = state::container();
    c.watch(currentStaffProvider, this, [this](const state::AsyncValue<std::optional<StaffMember>>& staff) {
        m_staff = staff;
        refreshHeader();
    });
    c.watch(authStateProvider, this, [this](const state::AsyncValue<AuthState>& auth) {
        m_auth = auth;
        refreshClock();
    });
    c.watch(timeTrackingProvider, this, [this](const TimeTrackingState&) { refreshClock(); });
    c.watch(posAppVersionProvider, this, [this](const state::AsyncValue<QString>& version) {
        m_version = version;
        refreshFooter();
    });
}

PosSidebarDrawer::Tile* PosSidebarDrawer::addTile(QVBoxLayout* list, const QString& objectName, const char* icon,
                                                  const QString& text)
{
    auto* tile = new Tile(icon, text, this);
    tile->setObjectName(objectName);
    list->addWidget(tile);
    return tile;
}

void PosSidebarDrawer::addDivider(QVBoxLayout* list)
{
    auto* line = new QFrame;
    line->setFixedHeight(1);
    line->setStyleSheet(
        QStringLiteral("background: %1;").arg((isDarkTheme(this) ? material::white(12) : material::black(8)).name(QColor::HexArgb)));
    list->addSpacing(4);
    list->addWidget(line);
    list->addSpacing(4);
}

QString PosSidebarDrawer::branchKey() const { return idKey(m_branchId); }

std::optional<QString> PosSidebarDrawer::selectedStaffId() const
{
    if (!m_auth.hasValue())
        return std::nullopt;
    return m_auth.value().selectedStaffId;
}

bool PosSidebarDrawer::isRouteActive(const QString& path) const
{
    const AppRouter* router = AppRouter::of(this);
    return router && router->location().contains(path);
}

void PosSidebarDrawer::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    refreshHighlights();
    refreshClock();
}

void PosSidebarDrawer::hideEvent(QHideEvent* e)
{
    QWidget::hideEvent(e);
    m_ticker->stop();
}

void PosSidebarDrawer::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), drawerBackground(isDarkTheme(this)));
}

void PosSidebarDrawer::refreshHighlights()
{
    for (auto& [tile, path] : m_routeTiles)
        tile->setSelected(isRouteActive(path));
}

void PosSidebarDrawer::refreshHeader()
{
    auto* layout = static_cast<QVBoxLayout*>(m_header->layout());
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    const bool dark = isDarkTheme(this);
    if (m_staff.isLoading() && !m_staff.hasValue()) {
        auto* spinner = new LoadingIndicator;
        spinner->setObjectName(QStringLiteral("drawerStaffLoading"));
        layout->addWidget(spinner, 0, Qt::AlignCenter);
        return;
    }
    if (m_staff.hasError() && !m_staff.hasValue()) {
        auto* icon = new QLabel;
        icon->setObjectName(QStringLiteral("drawerStaffError"));
        icon->setPixmap(icons::pixmap("error_outline", material::red(dark ? 300 : 600), 40, devicePixelRatioF()));
        icon->setToolTip(errorText(m_staff.error()));
        layout->addWidget(icon, 0, Qt::AlignCenter);
        return;
    }
    const std::optional<StaffMember>* member = m_staff.valueOrNull();
    const std::optional<StaffMember> staff = member ? *member : std::nullopt;

    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(16);
    auto* icon = new QLabel;
    icon->setFixedSize(60, 60);
    const QPixmap source(QStringLiteral(":/assets/images/vaskorine-icon.png"));
    if (!source.isNull()) {
        const qreal dpr = devicePixelRatioF();
        QPixmap rounded(QSize(60, 60) * dpr);
        rounded.setDevicePixelRatio(dpr);
        rounded.fill(Qt::transparent);
        QPainter p(&rounded);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(0, 0, 60, 60), 14, 14);
        p.setClipPath(clip);
        p.drawPixmap(QRect(0, 0, 60, 60), source);
        p.end();
        icon->setPixmap(rounded);
    }
    h->addWidget(icon, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addStretch(1);
    auto* name = new QLabel(staff ? staff->fullName() : QStringLiteral("User"));
    name->setObjectName(QStringLiteral("drawerStaffName"));
    QFont nf = name->font();
    nf.setPixelSize(18);
    nf.setBold(true);
    name->setFont(nf);
    name->setWordWrap(true);
    name->setStyleSheet(QStringLiteral("color: %1;").arg(plainText(dark).name(QColor::HexArgb)));
    texts->addWidget(name);
    if (staff && !staff->emailAddress.isEmpty()) {
        auto* mail = new QLabel;
        mail->setObjectName(QStringLiteral("drawerStaffEmail"));
        QFont mf = mail->font();
        mf.setPixelSize(12);
        mail->setFont(mf);
        mail->setStyleSheet(QStringLiteral("color: %1;").arg(material::grey(dark ? 400 : 600).name()));
        mail->setText(QFontMetrics(mf).elidedText(staff->emailAddress, Qt::ElideRight, 200));
        mail->setToolTip(staff->emailAddress);
        texts->addWidget(mail);
    }
    texts->addStretch(1);
    h->addLayout(texts, 1);
    layout->addWidget(row);
}

void PosSidebarDrawer::refreshClock()
{
    const auto notifier = state::container().notifier(timeTrackingProvider);
    const std::optional<QString> staffId = selectedStaffId();
    const bool clockedIn = staffId && notifier->state().isClockedIn(*staffId);
    if (clockedIn) {
        m_clock->setText(QStringLiteral("Ausstempeln (") + notifier->formattedDuration(*staffId) + QLatin1Char(')'));
        m_clock->setIconName("timer");
        m_clock->setColor(isDarkTheme(this) ? material::green(400) : material::green(700));
        if (isVisible() && !m_ticker->isActive())
            m_ticker->start(kTick);
    } else {
        m_clock->setText(QStringLiteral("Einstempeln"));
        m_clock->setIconName("punch_clock");
        m_clock->setColor(std::nullopt);
        m_ticker->stop();
    }
    m_clock->setAccessibleName(m_clock->text());
}

void PosSidebarDrawer::refreshFooter()
{
    if (m_version.hasValue() && !m_version.isLoading()) {
        m_footer->setText(QStringLiteral("Version ") + m_version.value());
        m_footer->show();
    } else if (m_version.hasError() && !m_version.isLoading()) {
        m_footer->hide();
    } else {
        m_footer->setText(QStringLiteral("Version …"));
        m_footer->show();
    }
}

void PosSidebarDrawer::closeDrawer()
{
    if (SideDrawer* drawer = SideDrawer::of(this))
        drawer->closeDrawer();
}

void PosSidebarDrawer::go(const QString& location)
{
    closeDrawer();
    if (AppRouter* router = AppRouter::of(this))
        router->go(location);
}

void PosSidebarDrawer::push(const QString& location)
{
    closeDrawer();
    if (AppRouter* router = AppRouter::of(this))
        router->push(location);
}

void PosSidebarDrawer::openSpecialBooking(const QString& kind)
{
    const QString key = branchKey();
    go(QStringLiteral("/order/") + key + QStringLiteral("/special-") + kind + QLatin1Char('-') + key);
}

QCoro::Task<> PosSidebarDrawer::clockInOrOut()
{
    closeDrawer();
    const auto notifier = state::container().notifier(timeTrackingProvider);
    if (notifier->state().isLoading)
        co_return;
    const std::optional<QString> staffId = selectedStaffId();
    if (!staffId)
        co_return;
    if (notifier->state().isClockedIn(*staffId)) {
        co_await clockOut(*staffId);
        co_return;
    }
    const QPointer self(this);
    std::exception_ptr failure;
    try {
        co_await notifier->clockIn(m_branchId, *staffId);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        // Otherwise a working time that is not recorded would look recorded.
        showAppToast(this, QStringLiteral("Einstempeln fehlgeschlagen: ") + errorText(failure), ToastType::error);
        co_return;
    }
    if (notifier->state().isClockedIn(*staffId)) {
        SnackBar bar;
        bar.text = QStringLiteral("Erfolgreich eingestempelt");
        bar.background = material::green();
        bar.duration = std::chrono::milliseconds(2000);
        showAppToastFromSnackBar(this, bar);
    }
}

QCoro::Task<std::optional<int>> PosSidebarDrawer::askBreakMinutes(QWidget* context, QString workDuration)
{
    auto* dialog = new AlertDialog(context, QStringLiteral("Abmelden"));
    dialog->setObjectName(QStringLiteral("clockOutDialog"));
    const bool dark = isDarkTheme(context);
    auto* duration = new QLabel(QStringLiteral("Arbeitszeit: <b>%1</b>").arg(workDuration.toHtmlEscaped()));
    duration->setObjectName(QStringLiteral("clockOutDuration"));
    duration->setTextFormat(Qt::RichText);
    QFont df = duration->font();
    df.setPixelSize(16);
    duration->setFont(df);
    duration->setStyleSheet(QStringLiteral("color: %1;").arg(plainText(dark).name(QColor::HexArgb)));
    dialog->content()->addWidget(duration);
    dialog->content()->addSpacing(8);
    auto* prompt = new QLabel(QStringLiteral("Pausenzeit (Minuten):"));
    prompt->setFont(df);
    prompt->setStyleSheet(duration->styleSheet());
    dialog->content()->addWidget(prompt);
    auto* field = new MaterialTextField;
    field->setObjectName(QStringLiteral("breakMinutes"));
    field->setHint(QStringLiteral("0"));
    field->setLeadingIcon(QStringLiteral("free_breakfast"));
    field->setText(QStringLiteral("0"));
    field->lineEdit()->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,4}")), field));
    field->lineEdit()->selectAll();
    dialog->content()->addWidget(field);
    dialog->addAction(QStringLiteral("Abbrechen"), OverlayDialog::Rejected)->setObjectName(QStringLiteral("clockOutCancel"));
    dialog->addAction(QStringLiteral("Abmelden"), OverlayDialog::Accepted, true)->setObjectName(QStringLiteral("clockOutConfirm"));

    // The minutes are read when the dialog closes; the dialog deletes itself.
    auto minutes = std::make_shared<int>(0);
    QObject::connect(dialog, &OverlayDialog::finished, dialog, [field, minutes](int) {
        bool ok = false;
        const int value = field->text().trimmed().toInt(&ok);
        *minutes = ok && value >= 0 ? value : 0;
    });
    QObject::connect(field, &MaterialTextField::submitted, dialog, [dialog] { dialog->done(OverlayDialog::Accepted); });
    QMetaObject::invokeMethod(field->lineEdit(), qOverload<>(&QWidget::setFocus), Qt::QueuedConnection);
    const int result = co_await dialog->exec();
    if (result != OverlayDialog::Accepted)
        co_return std::nullopt;
    co_return *minutes;
}

QCoro::Task<> PosSidebarDrawer::clockOut(QString staffId)
{
    const QPointer self(this);
    const auto notifier = state::container().notifier(timeTrackingProvider);
    const std::optional<int> breakMinutes = co_await askBreakMinutes(this, notifier->formattedDuration(staffId));
    if (!breakMinutes)
        co_return;
    std::exception_ptr failure;
    try {
        co_await notifier->clockOut(*breakMinutes, staffId);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        showAppToast(this, QStringLiteral("Ausstempeln fehlgeschlagen: ") + errorText(failure), ToastType::error);
        co_return;
    }
    if (!notifier->state().isClockedIn(staffId))
        showAppToast(this, QStringLiteral("Erfolgreich abgemeldet"), ToastType::info);
}

QCoro::Task<> PosSidebarDrawer::openAdminPanel()
{
    closeDrawer();
    const QPointer self(this);
    std::exception_ptr failure;
    try {
        auto& c = state::container();
        // A load that failed before is tried again; while it fails the
        // administration stays closed.
        if (c.exists(companySettingsProvider)) {
            const auto previous = c.read(companySettingsProvider);
            if (previous.hasError() && !previous.isLoading())
                c.invalidate(companySettingsProvider);
        }
        const std::optional<CompanySettings> settings = co_await c.future(companySettingsProvider);
        const QString pin = settings && settings->posAdminPin ? settings->posAdminPin->trimmed() : QString();
        if (!pin.isEmpty()) {
            if (!self)
                co_return;
            const bool granted = co_await AdminPinDialog::show(this, pin);
            if (!self || !granted)
                co_return;
        }
        if (self)
            push(QStringLiteral("/admin-webview"));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && self)
        showErrorSnackBar(this, failure);
}

QCoro::Task<> PosSidebarDrawer::switchStaff()
{
    closeDrawer();
    const QPointer self(this);
    co_await state::container().notifier(authStateProvider)->clearStaffSelection();
    if (self)
        go(QStringLiteral("/select-staff"));
}

QCoro::Task<> PosSidebarDrawer::switchBranch()
{
    closeDrawer();
    const QPointer self(this);
    co_await state::container().notifier(authStateProvider)->clearBranchAndStaffSelection();
    if (self)
        go(QStringLiteral("/select-branch"));
}

QCoro::Task<> PosSidebarDrawer::signOut()
{
    closeDrawer();
    const QPointer self(this);
    co_await state::container().notifier(authStateProvider)->logout();
    if (self)
        go(QStringLiteral("/login"));
}

}  // namespace vpos
