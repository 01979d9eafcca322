/*
 * Builds the snack bar for a new QR order and passes it to the host found for a widget, and also
 * shortens a seat id to its key. The bar carries both a plain text and a builder for its richer
 * two-line content.
 */
#include "features/map/presentation/widgets/qr_order_announcement.h"

#include "shared/theme/material_colors.h"
#include "shared/theme/material_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace vpos::tablemap {

namespace {

// Removes the first occurrence wherever it stands, not just at the start; text without it comes
// back unchanged.
QString withoutFirst(QString text, const QString& part)
{
    const qsizetype at = text.indexOf(part);
    if (at >= 0)
        text.remove(at, part.size());
    return text;
}

}  // namespace

// The longer form has to go first: "/seat/12" becomes "12", whereas removing "seat/" first would
// leave "/12".
QString qrOrderSeatKey(const QString& seatId)
{
    return withoutFirst(withoutFirst(seatId, QStringLiteral("/seat/")), QStringLiteral("seat/"));
}

SnackBar qrOrderSnackBar(const NewQrOrderInfo& order, std::function<void()> onShow)
{
    SnackBar bar;
    bar.objectName = QStringLiteral("qrOrderSnackBar");
    bar.text = QStringLiteral("Neue QR-Bestellung - ") + order.seatName;
    // The same green in both themes: it means "new order" on any background,
    // dark enough that the white text on it reads well.
    bar.background = material::green(800);
    bar.radius = 10;
    bar.actionLabel = QStringLiteral("Anzeigen");   // an action keeps the bar until it is used
    bar.actionColor = Qt::white;
    bar.onAction = std::move(onShow);
    // Seat name and count are captured as copies, since the order is only a reference and may be
    // gone when the content is built.
    bar.content = [seat = order.seatName, count = order.articleCount()]() -> QWidget* {
        auto* row = new QWidget;
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(12);
        auto* icon = new QLabel;
        icon->setPixmap(icons::pixmap("qr_code_2", Qt::white, 28, 2.0));
        h->addWidget(icon, 0, Qt::AlignVCenter);
        auto* lines = new QVBoxLayout;
        lines->setSpacing(2);
        // The title is rich text for the bold name, so the name is escaped; a "<" in it appears as
        // typed.
        auto* title = new QLabel(QStringLiteral("Neue QR-Bestellung - <b>%1</b>").arg(seat.toHtmlEscaped()));
        title->setObjectName(QStringLiteral("qrOrderTitle"));
        title->setTextFormat(Qt::RichText);
        title->setWordWrap(true);  // a long table name on a narrow till
        auto* articles = new QLabel(QString::number(count) + QStringLiteral(" Artikel"));
        articles->setObjectName(QStringLiteral("qrOrderArticles"));
        articles->setTextFormat(Qt::PlainText);
        lines->addWidget(title);
        lines->addWidget(articles);
        h->addLayout(lines, 1);
        return row;
    };
    return bar;
}

void announceQrOrder(QWidget* context, const NewQrOrderInfo& order, std::function<void()> onShow)
{
    // Without a host nothing is shown and onShow is dropped.
    if (SnackBarHost* host = SnackBarHost::of(context))
        host->show(qrOrderSnackBar(order, std::move(onShow)));
}

}  // namespace vpos::tablemap
