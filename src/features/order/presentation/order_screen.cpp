#include "features/order/presentation/order_screen.h"

#include "core/auth/auth_provider.h"
#include "core/error/exceptions.h"
#include "core/providers/map_provider.h"
#include "core/providers/staff_provider.h"
#include "core/routing/routes.h"
#include "core/utils/currency_format.h"
#include "core/utils/log.h"
#include "shared/routing/app_router.h"
#include "shared/theme/material_colors.h"
#include "shared/theme/material_icons.h"
#include "shared/theme/theme.h"
#include "shared/widgets/alert_dialog.h"
#include "shared/widgets/loading_indicator.h"
#include "shared/widgets/material_button.h"
#include "shared/widgets/snackbar_utils.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace vpos {

namespace {

constexpr LogCategory lcOrder("OrderScreen");

QColor noticeColor(OrderNoticeKind kind)
{
    switch (kind) {
    case OrderNoticeKind::success: return material::green();
    case OrderNoticeKind::error: return material::red();
    case OrderNoticeKind::warning: return material::orange();
    case OrderNoticeKind::info: break;
    }
    return material::blue();
}

// "2 × Cola    €7,00", the sides under it.
QString lineText(const OrderScreenCartItem& line)
{
    QString text = QString::number(line.quantity) + QStringLiteral(" × ") + line.name + QStringLiteral("    ") +
                   formatCurrency(line.totalPrice());
    for (const Side& side : line.selectedSides)
        text += QStringLiteral("\n      + ") + side.name;
    if (line.notes && !line.notes->isEmpty())
        text += QStringLiteral("\n      ") + *line.notes;
    return text;
}

QLabel* label(const QString& text, const char* objectName, ColorRole role, int pixelSize, bool bold = false)
{
    auto* l = new QLabel(text);
    l->setObjectName(QLatin1String(objectName));
    QFont f = l->font();
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    l->setFont(f);
    theme::setTextRole(l, role);
    return l;
}

// A circular avatar with a person icon, in `color`.
QLabel* avatar(const QColor& color)
{
    auto* a = new QLabel;
    a->setFixedSize(40, 40);
    a->setAlignment(Qt::AlignCenter);
    a->setPixmap(icons::pixmap("person", Qt::white, 22));
    a->setStyleSheet(QStringLiteral("background: %1; border-radius: 20px;").arg(color.name()));
    return a;
}

QWidget* clientRow(const QColor& color, const QString& title, const QString& subtitle, QWidget* trailing = nullptr)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 6, 0, 6);
    layout->setSpacing(12);
    layout->addWidget(avatar(color));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(label(title, "clientTitle", ColorRole::Text, 15, true));
    QLabel* sub = label(subtitle, "clientSubtitle", ColorRole::TextMuted, 13);
    texts->addWidget(sub);
    layout->addLayout(texts, 1);
    if (trailing)
        layout->addWidget(trailing);
    return row;
}

// A hairline in the theme's divider colour.
class Rule : public QWidget {
public:
    Rule() { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), theme::color(ColorRole::Divider));
    }
};

}  // namespace

std::vector<OrderLineRow> orderLineRows(const OrderLines& lines)
{
    std::vector<OrderLineRow> rows;
    rows.reserve(lines.size());
    QHash<QString, int> seen;
    for (const OrderScreenCartItem& line : lines) {
        const QString base = line.productId + QLatin1Char('|') + line.addedAt;
        const int n = seen[base]++;
        rows.push_back({n == 0 ? base : base + QLatin1Char('#') + QString::number(n), line});
    }
    return rows;
}

OrderScreen::OrderScreen(const QString& branchId, const QString& seatId, QWidget* parent)
    : QWidget(parent), m_branchId(branchId), m_seatId(seatId),
      m_controller(new OrderScreenController(branchId, seatId, state::container())),
      m_leaving([this](bool busy) { m_back->setLoading(busy); })
{
    setObjectName(QStringLiteral("OrderScreen"));

    // 1. build
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildHeader());
    m_body = new QStackedWidget;
    m_loading = new QWidget;
    auto* loadingLayout = new QVBoxLayout(m_loading);
    loadingLayout->addStretch();
    loadingLayout->addWidget(new LoadingIndicator(m_loading), 0, Qt::AlignCenter);
    loadingLayout->addStretch();
    m_loading->setObjectName(QStringLiteral("orderCartLoading"));
    m_body->addWidget(m_loading);
    m_loadFailure = buildLoadFailure();
    m_body->addWidget(m_loadFailure);
    m_content = buildLines();
    m_body->addWidget(m_content);
    layout->addWidget(m_body, 1);

    // 2. subscribe
    connect(m_controller, &OrderScreenController::changed, this, &OrderScreen::render);
    connect(m_controller, &OrderScreenController::notice, this, &OrderScreen::showNotice);
    m_controller->start();

    // 3. render
    render();
}

OrderScreen::~OrderScreen()
{
    // Writes already on their way still reach the server; the controller
    // goes once they have.
    m_controller->release();
}

void OrderScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_firstFrameDone)
        return;
    m_firstFrameDone = true;
    QTimer::singleShot(0, this, [this] { m_controller->afterFirstFrame(); });
}

QWidget* OrderScreen::buildHeader()
{
    auto* header = new QFrame;
    header->setObjectName(QStringLiteral("orderHeader"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(8);

    m_units = label(QString(), "orderUnits", ColorRole::TextSecondary, 15);
    m_total = label(QString(), "orderTotal", ColorRole::Text, 17, true);
    QFont mono = m_total->font();
    mono.setFamily(QStringLiteral("DejaVu Sans Mono"));
    m_total->setFont(mono);
    m_presence = new MaterialButton;
    m_presence->setObjectName(QStringLiteral("orderPresence"));
    m_presence->setVariant(MaterialButton::Variant::Outlined);
    m_presence->setIconName(QStringLiteral("group"));
    m_presence->setColor(material::blue());
    connect(m_presence, &QAbstractButton::clicked, this, [this] { showOtherClientsDialog(); });
    m_title = label(QStringLiteral("Tisch"), "orderTitle", ColorRole::Text, 20, true);
    m_title->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_back = new MaterialButton(QStringLiteral("Zurück"));
    m_back->setObjectName(QStringLiteral("orderBack"));
    m_back->setIconName(QStringLiteral("arrow_back"));
    connect(m_back, &QAbstractButton::clicked, this, [this] { navigateBackToMap(); });

    auto* cartIcon = new QLabel;
    cartIcon->setObjectName(QStringLiteral("orderUnitsIcon"));
    cartIcon->setPixmap(icons::pixmap("shopping_cart", theme::color(ColorRole::Icon), 20));
    theme::onChange(cartIcon, [cartIcon] { cartIcon->setPixmap(icons::pixmap("shopping_cart", theme::color(ColorRole::Icon), 20)); });
    row->addWidget(cartIcon);
    row->addWidget(m_units);
    row->addSpacing(8);
    row->addWidget(m_total);
    row->addStretch(1);
    row->addWidget(m_presence);
    row->addWidget(m_title);
    row->addWidget(m_back);
    return header;
}

QWidget* OrderScreen::buildLines()
{
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(16, 16, 16, 16);
    m_empty = label(QStringLiteral("Warenkorb ist leer"), "orderEmpty", ColorRole::TextMuted, 16);
    m_empty->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_empty);

    m_lineModel = new KeyedListModel<OrderLineRow>([](const OrderLineRow& row) { return row.key; }, this);
    m_lineModel->setData([](const OrderLineRow& row, int role) -> QVariant {
        if (role == Qt::DisplayRole)
            return lineText(row.line);
        return {};
    });
    m_lineList = new QListView;
    m_lineList->setObjectName(QStringLiteral("orderLines"));
    m_lineList->setModel(m_lineModel);
    m_lineList->setSelectionMode(QAbstractItemView::NoSelection);
    m_lineList->setSpacing(6);
    m_lineList->setFrameShape(QFrame::NoFrame);
    QFont f = m_lineList->font();
    f.setPixelSize(16);
    m_lineList->setFont(f);
    layout->addWidget(m_lineList, 1);
    return content;
}

QWidget* OrderScreen::buildLoadFailure()
{
    auto* face = new QWidget;
    face->setObjectName(QStringLiteral("orderLoadFailure"));
    auto* layout = new QVBoxLayout(face);
    layout->addStretch();
    auto* icon = new QLabel;
    icon->setPixmap(icons::pixmap("cloud_off", material::red(), 48));
    icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon);
    QLabel* text = label(QStringLiteral("Warenkorb konnte nicht geladen werden"), "orderLoadFailureText", ColorRole::Text, 18,
                         true);
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(text);
    QLabel* hint = label(QStringLiteral("Der Tisch nimmt erst Änderungen an, wenn sein Warenkorb geladen ist."),
                         "orderLoadFailureHint", ColorRole::TextMuted, 14);
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    layout->addWidget(hint);
    auto* retry = new MaterialButton(QStringLiteral("Erneut versuchen"));
    retry->setObjectName(QStringLiteral("orderRetryLoad"));
    retry->setIconName(QStringLiteral("refresh"));
    connect(retry, &QAbstractButton::clicked, this, [this] { m_controller->retryLoad(); });
    layout->addWidget(retry, 0, Qt::AlignCenter);
    layout->addStretch();
    return face;
}

void OrderScreen::render()
{
    const OrderScreenController& c = *m_controller;
    if (c.isDirectSale())
        m_title->setText(QStringLiteral("Direktverkauf"));
    else
        m_title->setText(c.seat() ? c.seat()->name : QStringLiteral("Tisch"));
    m_units->setText(QString::number(c.cartItemCount()));
    m_total->setText(formatCurrency(c.cartTotal()));

    const auto& others = c.otherClients();
    m_presence->setVisible(!others.empty());
    m_presence->setText(QStringLiteral("+") + QString::number(others.size()));
    QStringList names;
    for (const SeatPresenceClient& client : others)
        names << client.staffName;
    m_presence->setToolTip(names.join(QStringLiteral(", ")));

    switch (c.cartLoad()) {
    case OrderScreenController::CartLoad::loading: m_body->setCurrentWidget(m_loading); break;
    case OrderScreenController::CartLoad::failed: m_body->setCurrentWidget(m_loadFailure); break;
    case OrderScreenController::CartLoad::loaded: m_body->setCurrentWidget(m_content); break;
    }
    m_lineModel->setItems(orderLineRows(c.cartItems()));
    m_empty->setVisible(c.cartItems().empty());
    m_lineList->setVisible(!c.cartItems().empty());
}

void OrderScreen::showNotice(const OrderNotice& notice)
{
    SnackBar bar;
    bar.text = notice.text;
    bar.background = noticeColor(notice.kind);
    bar.duration = notice.duration;
    bar.objectName = QStringLiteral("orderNotice");
    SnackBarHost::of(this)->show(std::move(bar));
}

ScreenTask OrderScreen::showOtherClientsDialog()
{
    const auto& others = m_controller->otherClients();
    auto* dialog = new AlertDialog(this, QString());
    dialog->setObjectName(QStringLiteral("otherClientsDialog"));
    dialog->setCardWidth(348);
    if (auto* emptyTitle = dialog->findChild<QLabel*>(QStringLiteral("alertTitle")))
        emptyTitle->hide();  // the title row below carries an icon

    auto* title = new QWidget;
    auto* titleRow = new QHBoxLayout(title);
    titleRow->setContentsMargins(0, 0, 0, 0);
    auto* groupIcon = new QLabel;
    groupIcon->setPixmap(icons::pixmap("group", material::blue(), 26));
    titleRow->addWidget(groupIcon);
    titleRow->addWidget(label(QStringLiteral("Aktive Mitarbeiter (") + QString::number(others.size() + 1) + QLatin1Char(')'),
                              "otherClientsTitle", ColorRole::Text, 19, true),
                        1);
    dialog->content()->addWidget(title);

    auto* chip = label(QStringLiteral("Dieses Gerät"), "thisDeviceChip", ColorRole::Text, 11, true);
    chip->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 8px; padding: 2px 8px;")
                            .arg(material::green(100).name(), material::green(800).name()));
    QWidget* me = clientRow(material::green(), QStringLiteral("Du"), m_controller->ownDisplayName(), chip);
    auto* myName = me->findChild<QLabel*>(QStringLiteral("clientSubtitle"));
    // The dialog follows the serving staff member while it is open.
    state::container().watch(currentStaffProvider, dialog, [this, myName](const auto&) {
        myName->setText(m_controller->ownDisplayName());
    }, false);
    dialog->content()->addWidget(me);
    auto* divider = new Rule;
    divider->setObjectName(QStringLiteral("otherClientsDivider"));
    dialog->content()->addWidget(divider);
    for (const SeatPresenceClient& client : others)
        dialog->content()->addWidget(clientRow(material::blue(), client.staffName, QStringLiteral("Anderes Gerät")));
    dialog->addAction(QStringLiteral("OK"), Overlay::Accepted);
    co_await dialog->exec();
}

ScreenTask OrderScreen::navigateBackToMap()
{
    const BusyHold busy = m_leaving.hold();
    if (!busy)
        co_return;
    if (m_controller->hasCartChanged() || !m_controller->pendingCancellations().empty()) {
        try {
            co_await m_controller->saveCart();
        } catch (const CartConflictException&) {
            lcOrder(QStringLiteral("🔒 Navigation abgebrochen wegen Cart-Conflict"));
            co_return;  // the server's cart is shown, with its message
        } catch (const std::exception& e) {
            lcOrder(QStringLiteral("❌ Save schlug fehl, Navigation abgebrochen: ") + errorText(e));
            showNotice({QStringLiteral("Speichern fehlgeschlagen — bitte erneut versuchen."), OrderNoticeKind::error,
                        std::chrono::milliseconds(4000)});
            co_return;
        }
    }
    state::container().invalidate(mapDataProvider(m_branchId));
    if (auto* router = AppRouter::of(this))
        router->go(routes::map(m_branchId));
}

}  // namespace vpos
