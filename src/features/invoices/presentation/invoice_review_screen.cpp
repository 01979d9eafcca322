/*
 * Builds the review page of one supplier invoice once, in the constructor, and afterwards only
 * changes texts, colours, visibility and list rows. The watch on invoiceDetailProvider hands each
 * loaded invoice to renderInvoice, which spreads it over the small widgets defined here; a failed
 * load goes to the error face instead. A rescan has two phases: rescanRun sends the request and
 * reaches the page only through a ScreenLink, then awaitRescan waits for the result. isRescanning
 * joins both phases into the one state the button shows. A wait that ends well invalidates the
 * provider, so the new recognition comes in through the same watch as the first load.
 */
#include "features/invoices/presentation/invoice_review_screen.h"

#include "core/error/exceptions.h"
#include "core/providers/app_runs_provider.h"
#include "core/utils/log.h"
#include "features/closing/presentation/closing_widgets.h"
#include "features/invoices/data/invoice_providers.h"
#include "features/invoices/models/invoice_texts.h"
#include "features/invoices/services/invoice_service.h"
#include "shared/screen/async_view.h"
#include "shared/screen/reused_tiles.h"
#include "shared/screen/screen_link.h"
#include "shared/theme/material_icons.h"
#include "shared/theme/theme.h"
#include "shared/widgets/app_bar.h"
#include "shared/widgets/error_widget.h"
#include "shared/widgets/flow_layout.h"
#include "shared/widgets/loading_indicator.h"
#include "shared/widgets/material_button.h"
#include "shared/widgets/snackbar_utils.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace vpos {

using namespace closing_ui;
namespace texts = invoice_texts;

namespace {

constexpr LogCategory lcReview("InvoiceReviewScreen");
// Width in pixels of the name column in InfoRow; one shared value keeps the diagnostics values
// aligned below each other.
constexpr int kLabelColumn = 150;

// A rounded box in a fill role; no border unless given one.
class Box : public QWidget {
public:
    explicit Box(ColorRole fill, QWidget* parent = nullptr) : QWidget(parent), m_fill(fill) {}
    // Leaving out the border removes one set earlier, because the default nullopt is stored like
    // any other value.
    void setFill(ColorRole fill, std::optional<ColorRole> border = std::nullopt)
    {
        // A repaint is requested only when fill or border really changes, so rendering the same
        // invoice again costs nothing here.
        if (fill == m_fill && border == m_border)
            return;
        m_fill = fill;
        m_border = border;
        update();
    }
    // Requests no repaint of its own; the callers here set the radius while building, before the
    // box is first painted.
    void setRadius(int radius) { m_radius = radius; }

protected:
    // The box stores roles and looks the colours up at each paint, so no resolved colour is kept
    // that could go stale.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // The half-pixel inset puts the centre of the 1px border on pixel centres: in a box 100
        // wide the path runs from 0.5 to 99.5 and the pen covers 0 to 100. Without it, half of the
        // stroke would fall outside the widget and be cut off.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
        p.fillPath(path, theme::color(m_fill));
        if (m_border) {
            p.setPen(QPen(theme::color(*m_border), 1));
            p.drawPath(path);
        }
    }

private:
    ColorRole m_fill;
    std::optional<ColorRole> m_border;
    int m_radius = 12;
};

// The icon is a character of the icon font, so the font set here must stay on the label;
// StatusBanner later swaps icons by changing the text alone. The label has no parent until the
// caller adds it to a layout.
QLabel* iconLabel(const char* icon, int px, ColorRole role, const char* objectName)
{
    auto* label = new QLabel(icons::glyph(icon));
    label->setObjectName(QString::fromLatin1(objectName));
    label->setFont(icons::font(px));
    theme::setTextRole(label, role);
    return label;
}

// A hairline across a card.
class HairLine : public QWidget {
public:
    // The height is fixed at one pixel, so filling the whole rect in paintEvent draws exactly the
    // line.
    HairLine() { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), theme::color(ColorRole::Divider));
    }
};

// Writes only a text that differs. Every delivery of an invoice runs through all labels of the
// page, and those whose text is the same are left alone.
void setText(QLabel* label, const QString& text)
{
    if (label->text() != text)
        label->setText(text);
}

// A free function, not a member, because the request may outlive the page. The parameters are
// taken by value so that the coroutine owns the service, the id and the link across the
// suspension; references could dangle once the caller has returned.
QCoro::Task<> rescanRun(std::shared_ptr<InvoiceService> service, QString invoiceId, ScreenLink<InvoiceReviewScreen> screen)
{
    try {
        co_await service->rescanInvoice(invoiceId);
    } catch (const std::exception&) {
        // The exception is captured as a pointer while the handler is active, so the same error
        // can go to the log, the page or the notice.
        const std::exception_ptr error = std::current_exception();
        lcReview(QStringLiteral("❌ Rescan of ") + invoiceId + QStringLiteral(" failed: ") + errorText(error));
        // When the page can no longer be reached, the link's notice carries the message that
        // rescanFailed would have shown there as a toast.
        if (!screen.with([](InvoiceReviewScreen& s, const std::exception_ptr& e) { s.rescanFailed(e); }, error))
            screen.notify({QStringLiteral("Erneuter Scan fehlgeschlagen: ") + userMessage(error), NoticeKind::error});
        co_return;
    }
    lcReview(QStringLiteral("Rescan of ") + invoiceId + QStringLiteral(" requested"));
    // An open page gets no message at this point: it goes on to wait and reports the end itself.
    // Only when the page is gone does a notice tell the user that the request went through.
    if (!screen.with([](InvoiceReviewScreen& s) { s.rescanAccepted(); }))
        screen.notify({QStringLiteral("Neuer Scan angefordert — das Ergebnis steht beim nächsten Öffnen der Rechnung bereit"),
                       NoticeKind::info});
}

}  // namespace

namespace invoice_review_ui {

// The status of the recognition: icon and label, and the confidence at the end.
class StatusBanner : public Box {
public:
    // The label takes the stretch, which pushes the confidence to the right edge.
    StatusBanner() : Box(ColorRole::SurfaceVariant)
    {
        setObjectName(QStringLiteral("invoiceStatusBanner"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(16, 14, 16, 14);
        row->setSpacing(12);
        m_icon = iconLabel("hourglass_top", 26, ColorRole::Icon, "invoiceStatusIcon");
        row->addWidget(m_icon);
        m_label = textLabel(QString(), 17, QFont::DemiBold, ColorRole::Text, "invoiceStatusLabel");
        row->addWidget(m_label, 1);
        m_confidence = textLabel(QString(), 14, QFont::Normal, ColorRole::TextMuted, "invoiceStatusConfidence");
        row->addWidget(m_confidence);
    }
    // Each call starts again from the neutral look and lets the status override parts of it. A
    // banner that was red for a rejected invoice therefore loses its fill, border and ink when the
    // next delivery is confirmed.
    void set(InvoiceStatus status, const std::optional<double>& confidence)
    {
        const char* icon = "hourglass_top";
        ColorRole fill = ColorRole::SurfaceVariant;
        std::optional<ColorRole> border;
        ColorRole ink = ColorRole::Text;
        ColorRole iconInk = ColorRole::Icon;
        switch (status) {
        case InvoiceStatus::awaitingConfirmation:
            icon = "task_alt";   // the confirm button's icon
            fill = ColorRole::InfoContainer;
            border = ColorRole::InfoBorder;
            ink = iconInk = ColorRole::OnInfoContainer;
            break;
        case InvoiceStatus::rejected:
            icon = "error_outline";
            fill = ColorRole::DangerContainer;
            border = ColorRole::DangerBorder;
            ink = iconInk = ColorRole::OnDangerContainer;
            break;
        // Confirmed and linked share one icon and keep the neutral colours; only the label text
        // can tell them apart.
        case InvoiceStatus::confirmed:
        case InvoiceStatus::linked:
            icon = "check_circle";
            break;
        case InvoiceStatus::archived:
            icon = "inventory_2";
            break;
        case InvoiceStatus::unknown:
            icon = "help_outline";
            break;
        // A status without a case of its own keeps the hourglass and the neutral colours set
        // above.
        default:
            break;
        }
        // The border is passed even when empty, since that is what removes the one from an earlier
        // status.
        setFill(fill, border);
        m_icon->setText(icons::glyph(icon));
        theme::setTextRole(m_icon, iconInk);
        theme::setTextRole(m_label, ink);
        theme::setTextRole(m_confidence, ink);
        setText(m_label, texts::statusLabel(status));
        // Presence decides, not the value: a confidence of 0.0 is still shown, and only a missing
        // one hides the label.
        m_confidence->setVisible(confidence.has_value());
        setText(m_confidence, confidence ? QStringLiteral("RAVIK-Konfidenz: ") + texts::percent(*confidence) : QString());
    }

private:
    QLabel* m_icon;
    QLabel* m_label;
    QLabel* m_confidence;
};

// "Rechnungs-Nr.: …" as a small chip.
class Chip : public Box {
public:
    // The prefix is stored with its separator, so "Datum" becomes "Datum: " and set() only has to
    // append the value.
    Chip(const QString& label, const char* objectName) : Box(ColorRole::SurfaceVariant), m_prefix(label + QStringLiteral(": "))
    {
        setRadius(14);
        setObjectName(QString::fromLatin1(objectName));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 5, 12, 5);
        m_text = textLabel(QString(), 13, QFont::Medium, ColorRole::TextSecondary, "invoiceChipText");
        row->addWidget(m_text);
    }
    // A missing value hides the chip and clears its text, so text() returns an empty string then.
    // A value that is present but empty keeps the chip visible with the bare prefix.
    void set(const std::optional<QString>& value)
    {
        setVisible(value.has_value());
        setText(m_text, value ? m_prefix + *value : QString());
    }
    QString text() const { return m_text->text(); }

private:
    QString m_prefix;
    QLabel* m_text;
};

// A label in a fixed-width column and its value.
class InfoRow : public QWidget {
public:
    InfoRow(const QString& label, const char* objectName)
    {
        setObjectName(QString::fromLatin1(objectName));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 2, 0, 2);
        row->setSpacing(12);
        QLabel* name = textLabel(label, 14, QFont::Normal, ColorRole::TextMuted, "invoiceInfoLabel");
        name->setFixedWidth(kLabelColumn);
        // Aligned to the top so that the name stays beside the first line when a long value wraps.
        row->addWidget(name, 0, Qt::AlignTop);
        m_value = textLabel(QString(), 14, QFont::Medium, ColorRole::Text, "invoiceInfoValue");
        m_value->setWordWrap(true);
        m_value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        row->addWidget(m_value, 1);
    }
    // The row removes itself when there is no value; callers pass the optional field straight from
    // the invoice and need no check of their own.
    void set(const std::optional<QString>& value)
    {
        setVisible(value.has_value());
        setText(m_value, value.value_or(QString()));
    }
    QString value() const { return m_value->text(); }

private:
    QLabel* m_value;
};

// One recognised line: number, description over its subtitle, net total;
// below it, when a warehouse article matches, the match badge.
class PositionRow : public QWidget {
public:
    // Builds all parts, including the badge and the price delta; set() later decides which of them
    // are visible, so a row can serve a position with or without a match.
    PositionRow()
    {
        auto* v = new QVBoxLayout(this);
        v->setContentsMargins(0, 10, 0, 10);
        v->setSpacing(6);
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        m_number = textLabel(QString(), 15, QFont::DemiBold, ColorRole::TextMuted, "invoicePositionNumber");
        // The fixed width keeps the descriptions of all rows starting at the same x, whether the
        // number has one digit or three.
        m_number->setFixedWidth(32);
        row->addWidget(m_number, 0, Qt::AlignTop);
        auto* lines = new QVBoxLayout;
        lines->setSpacing(2);
        m_description = textLabel(QString(), 15, QFont::Medium, ColorRole::Text, "invoicePositionDescription");
        m_description->setWordWrap(true);
        lines->addWidget(m_description);
        m_subtitle = textLabel(QString(), 13, QFont::Normal, ColorRole::TextMuted, "invoicePositionSubtitle");
        m_subtitle->setWordWrap(true);
        lines->addWidget(m_subtitle);
        row->addLayout(lines, 1);
        m_total = textLabel(QString(), 15, QFont::DemiBold, ColorRole::Text, "invoicePositionTotal");
        m_total->setAlignment(Qt::AlignRight | Qt::AlignTop);
        row->addWidget(m_total, 0, Qt::AlignTop);
        v->addLayout(row);

        // The badge is a child of the row whose visibility hides its icon and three labels
        // together.
        m_badge = new Box(ColorRole::AccentSoft);
        m_badge->setRadius(10);
        m_badge->setObjectName(QStringLiteral("invoiceSuggestionBadge"));
        auto* b = new QHBoxLayout(m_badge);
        b->setContentsMargins(10, 4, 12, 4);
        b->setSpacing(8);
        b->addWidget(iconLabel("inventory", 16, ColorRole::OnAccentSoft, "invoiceSuggestionIcon"));
        m_reason = textLabel(QString(), 13, QFont::Medium, ColorRole::OnAccentSoft, "invoiceSuggestionReason");
        b->addWidget(m_reason);
        m_confidence = textLabel(QString(), 13, QFont::Normal, ColorRole::OnAccentSoft, "invoiceSuggestionConfidence");
        b->addWidget(m_confidence);
        m_delta = textLabel(QString(), 13, QFont::Bold, ColorRole::OnAccentSoft, "invoiceSuggestionDelta");
        b->addWidget(m_delta);
        auto* badgeRow = new QHBoxLayout;
        // The indent puts the badge under the description: 32 for the number column plus 12
        // spacing gives 44. Change the three values together.
        badgeRow->setContentsMargins(44, 0, 0, 0);
        badgeRow->addWidget(m_badge);
        // The stretch takes the spare width, so the badge is only as wide as its content.
        badgeRow->addStretch(1);
        v->addLayout(badgeRow);
    }
    // Rows are kept between deliveries, so every part must be written each time, including the
    // object name and the first-row flag; anything skipped would show the previous position.
    void set(const InvoicePosition& p, size_t index)
    {
        setObjectName(QStringLiteral("invoicePosition-") + QString::number(index));
        m_first = index == 0;
        // The number shown comes from the record, not from the index. The index only names the
        // widget and decides about the divider.
        setText(m_number, QString::number(p.n) + QLatin1Char('.'));
        setText(m_description, p.description);
        setText(m_subtitle, texts::positionSubtitle(p));
        setText(m_total, texts::money(p.lineTotalNet));
        // The warehouse id alone decides whether there is a match. Reason and confidence are
        // filled with fallbacks even without one, but stay out of sight with the badge.
        const bool match = p.suggestedWarehouseId.has_value();
        m_badge->setVisible(match);
        setText(m_reason, p.suggestionReason.value_or(QStringLiteral("Lager-Match")));
        setText(m_confidence, texts::percent(p.suggestionConfidence.value_or(0.0)));
        // A delta of zero still counts as present and is shown; only a missing one is hidden.
        m_delta->setVisible(p.priceDeltaPct.has_value());
        setText(m_delta, p.priceDeltaPct ? texts::priceDelta(*p.priceDeltaPct) : QString());
        // The divider is painted by the row itself, so a change of m_first needs an explicit
        // repaint; the labels take care of their own.
        update();
    }
    QString subtitle() const { return m_subtitle->text(); }
    // Joins what the badge shows into one string, for example reason, space, confidence, and the
    // delta only when it is shown. isHidden() asks for the widget's own state; isVisible() would
    // also be false while the page is not on screen.
    QString badgeText() const
    {
        if (m_badge->isHidden())
            return {};
        QString text = m_reason->text() + QLatin1Char(' ') + m_confidence->text();
        if (!m_delta->isHidden())
            text += QLatin1Char(' ') + m_delta->text();
        return text;
    }

protected:
    // Each row but the first draws the divider on its own top edge. With three rows that gives two
    // lines, and none above the first or below the last.
    void paintEvent(QPaintEvent*) override
    {
        if (m_first)
            return;
        QPainter p(this);
        p.setPen(theme::color(ColorRole::Divider));
        p.drawLine(0, 0, width(), 0);
    }

private:
    bool m_first = true;
    QLabel* m_number;
    QLabel* m_description;
    QLabel* m_subtitle;
    QLabel* m_total;
    Box* m_badge;
    QLabel* m_reason;
    QLabel* m_confidence;
    QLabel* m_delta;
};

// One tax line: rate, "Netto …", and "USt …" at the right.
class TaxRow : public QWidget {
public:
    // The fixed rate column aligns the net amounts of all tax rows, and the stretch on the net
    // label moves the tax to the right.
    TaxRow()
    {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 4, 0, 4);
        row->setSpacing(12);
        m_rate = textLabel(QString(), 14, QFont::DemiBold, ColorRole::Text, "invoiceTaxRate");
        m_rate->setFixedWidth(56);
        row->addWidget(m_rate);
        m_net = textLabel(QString(), 14, QFont::Normal, ColorRole::TextSecondary, "invoiceTaxNet");
        row->addWidget(m_net, 1);
        m_tax = textLabel(QString(), 14, QFont::DemiBold, ColorRole::Text, "invoiceTaxAmount");
        row->addWidget(m_tax);
    }
    // Writes all three labels and the indexed object name, so a kept row can take over another tax
    // line.
    void set(const InvoiceTaxLine& line, size_t index)
    {
        setObjectName(QStringLiteral("invoiceTax-") + QString::number(index));
        setText(m_rate, texts::percent(line.rate));
        setText(m_net, QStringLiteral("Netto ") + texts::money(line.net));
        setText(m_tax, QStringLiteral("USt ") + texts::money(line.tax));
    }
    // Joins the three labels with bars in the order rate, net, tax, including the "Netto " and
    // "USt " prefixes.
    QString text() const { return m_rate->text() + QLatin1Char('|') + m_net->text() + QLatin1Char('|') + m_tax->text(); }

private:
    QLabel* m_rate;
    QLabel* m_net;
    QLabel* m_tax;
};

}  // namespace invoice_review_ui

using namespace invoice_review_ui;

namespace {

// A card with the page's padding and a column for its content.
std::pair<CardPanel*, QVBoxLayout*> card(const char* objectName)
{
    // The panel has no parent yet; it gets one when the caller adds it to the page's column. The
    // layout is returned beside it so that the caller can fill the card.
    auto* panel = new CardPanel;
    panel->setObjectName(QString::fromLatin1(objectName));
    auto* v = new QVBoxLayout(panel);
    v->setContentsMargins(20, 16, 20, 16);
    v->setSpacing(8);
    return {panel, v};
}

// The caller makes the value label and keeps its pointer for later updates; adding it to this
// layout hands ownership to the row's widget.
QWidget* amountRow(const QString& label, QLabel* value, int px, QFont::Weight weight)
{
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(textLabel(label, px, weight, ColorRole::TextSecondary, "invoiceAmountLabel"), 1);
    h->addWidget(value);
    return row;
}

}  // namespace

// The order matters: runs, button and content must exist before the watch starts, because an
// invoice that is already loaded may be delivered right away and renderInvoice uses the content's
// widgets without checking them.
InvoiceReviewScreen::InvoiceReviewScreen(const QString& invoiceId, const QString& branchId, QWidget* parent)
    : QWidget(parent), m_invoiceId(invoiceId), m_branchId(branchId)
{
    setObjectName(QStringLiteral("InvoiceReviewScreen"));
    // Held as a shared pointer so that the runs object stays alive for as long as the page asks it
    // about its key.
    m_runs = state::container().read(appRunsProvider);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_appBar = new AppBar(QStringLiteral("Rechnung prüfen"));
    connect(m_appBar->backButton(), &QToolButton::clicked, this, [this] { leavePage(this, m_branchId); });
    m_rescan = m_appBar->addAction("document_scanner", QStringLiteral("Erneut scannen"), "invoiceRescan");
    m_rescanSpinner = new LoadingIndicator(m_rescan, 20);
    m_rescanSpinner->setObjectName(QStringLiteral("invoiceRescanSpinner"));
    // The spinner is a child of the button without a layout, so it has to be sized by hand to
    // cover it.
    m_rescanSpinner->setGeometry(0, 0, m_rescan->width(), m_rescan->height());
    // The overlay lets mouse events through, so it does not stand between the pointer and the
    // button.
    m_rescanSpinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_rescanSpinner->hide();
    connect(m_rescan, &QToolButton::clicked, this, [this] { rescan(); });
    outer->addWidget(m_appBar);

    // buildContent sets the member pointers to the content widgets, which is why it has to run
    // before any render call.
    m_view = new AsyncView(buildContent());
    m_view->setObjectName(QStringLiteral("invoiceReviewView"));
    // The first callback builds the error face, the second fills it. m_errorText is set only by
    // buildErrorFace, so the second relies on the first having run.
    m_view->setErrorFace([this] { return buildErrorFace(); },
                         [this](const std::exception_ptr& error) {
                             lcReview(QStringLiteral("❌ Invoice ") + m_invoiceId + QStringLiteral(": ") + errorText(error));
                             m_errorText->setText(userMessage(error));
                         });
    outer->addWidget(m_view, 1);

    // The signal carries the key of whichever run changed, so other runs are filtered out. The
    // page is the connection's context, which ends the connection when the page is destroyed.
    connect(m_runs.get(), &AppRuns::runningChanged, this, [this](const QString& key, bool) {
        if (key == rescanKey())
            renderRescan();
    });
    m_view->watch(invoiceDetailProvider(m_invoiceId), [this](const Invoice& invoice) { renderInvoice(invoice); });
    // A request for this invoice may still be running from an earlier visit; this first call then
    // shows the button busy from the start.
    renderRescan();
}

// Creates every card up front, including those an invoice may not need; renderInvoice hides and
// shows them. The return value is the scroll area around the column, not the column itself.
QWidget* InvoiceReviewScreen::buildContent()
{
    auto* column = new QWidget;
    auto* v = new QVBoxLayout(column);
    v->setContentsMargins(16, 16, 16, 24);
    v->setSpacing(12);

    m_banner = new StatusBanner;
    v->addWidget(m_banner);

    // Header: supplier, chips, totals.
    {
        auto [panel, c] = card("invoiceHeaderCard");
        m_supplier = textLabel(QString(), 22, QFont::Bold, ColorRole::Text, "invoiceSupplier");
        m_supplier->setWordWrap(true);
        c->addWidget(m_supplier);
        // The chips have a container of their own so that renderInvoice can hide the whole line
        // when all three values are missing.
        m_chips = new QWidget;
        auto* flow = new FlowLayout(m_chips);
        flow->setContentsMargins(0, 0, 0, 0);
        flow->setSpacing(8);
        flow->setRowSpacing(8);
        m_numberChip = new Chip(QStringLiteral("Rechnungs-Nr."), "invoiceNumberChip");
        m_dateChip = new Chip(QStringLiteral("Datum"), "invoiceDateChip");
        m_dueChip = new Chip(QStringLiteral("Fällig"), "invoiceDueChip");
        for (Chip* chip : {m_numberChip, m_dateChip, m_dueChip})
            flow->addWidget(chip);
        c->addWidget(m_chips);
        c->addSpacing(4);
        c->addWidget(new HairLine);
        m_net = textLabel(QString(), 15, QFont::Medium, ColorRole::Text, "invoiceNet");
        c->addWidget(amountRow(QStringLiteral("Netto"), m_net, 15, QFont::Normal));
        m_gross = textLabel(QString(), 20, QFont::Bold, ColorRole::Text, "invoiceGross");
        c->addWidget(amountRow(QStringLiteral("Brutto"), m_gross, 17, QFont::DemiBold));
        v->addWidget(panel);
    }

    // The proposed account group.
    {
        auto* box = new Box(ColorRole::AccentSoft);
        box->setRadius(16);
        box->setObjectName(QStringLiteral("invoiceAccountCard"));
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(20, 14, 20, 14);
        row->setSpacing(14);
        row->addWidget(iconLabel("account_tree", 28, ColorRole::OnAccentSoft, "invoiceAccountIcon"));
        auto* lines = new QVBoxLayout;
        lines->setSpacing(2);
        lines->addWidget(textLabel(QStringLiteral("RAVIK-Vorschlag: Kontengruppe"), 12, QFont::Normal, ColorRole::OnAccentSoft,
                                   "invoiceAccountHint"));
        m_accountLabel = textLabel(QString(), 18, QFont::DemiBold, ColorRole::OnAccentSoft, "invoiceAccountLabel");
        m_accountLabel->setWordWrap(true);
        lines->addWidget(m_accountLabel);
        row->addLayout(lines, 1);
        m_accountConfidence = textLabel(QString(), 16, QFont::DemiBold, ColorRole::OnAccentSoft, "invoiceAccountConfidence");
        row->addWidget(m_accountConfidence);
        // Kept as a plain widget pointer, because only the card's visibility changes later.
        m_accountCard = box;
        v->addWidget(box);
    }

    // The recognised lines.
    {
        auto [panel, c] = card("invoicePositionsCard");
        m_noPositions = textLabel(QStringLiteral("Keine Positionen erkannt."), 15, QFont::Normal, ColorRole::TextMuted,
                                  "invoiceNoPositions");
        c->addWidget(m_noPositions);
        // The heading and the "Keine Positionen erkannt." text exclude each other; renderInvoice
        // shows one of them.
        m_positionsHead = new QWidget;
        auto* head = new QHBoxLayout(m_positionsHead);
        head->setContentsMargins(0, 0, 0, 0);
        head->addWidget(textLabel(QStringLiteral("Positionen"), 17, QFont::DemiBold, ColorRole::Text, "invoicePositionsHeading"), 1);
        m_positionCount = textLabel(QString(), 14, QFont::Normal, ColorRole::TextMuted, "invoicePositionCount");
        head->addWidget(m_positionCount);
        c->addWidget(m_positionsHead);
        m_positionList = new QWidget;
        auto* list = new QVBoxLayout(m_positionList);
        list->setContentsMargins(0, 0, 0, 0);
        // No spacing between the rows: each brings its own 10px padding and draws its divider on
        // its top edge.
        list->setSpacing(0);
        c->addWidget(m_positionList);
        v->addWidget(panel);
    }

    // Taxes.
    {
        auto [panel, c] = card("invoiceTaxCard");
        c->addWidget(textLabel(QStringLiteral("Steuern"), 17, QFont::DemiBold, ColorRole::Text, "invoiceTaxHeading"));
        m_taxList = new QWidget;
        auto* list = new QVBoxLayout(m_taxList);
        list->setContentsMargins(0, 0, 0, 0);
        list->setSpacing(0);
        c->addWidget(m_taxList);
        // The whole card is remembered, not just the list, so that the heading disappears too when
        // there are no tax lines.
        m_taxCard = panel;
        v->addWidget(panel);
    }

    // Diagnostics.
    {
        auto [panel, c] = card("invoiceDiagnosticsCard");
        c->addWidget(textLabel(QStringLiteral("Diagnose"), 17, QFont::DemiBold, ColorRole::Text, "invoiceDiagnosticsHeading"));
        m_diagStatus = new InfoRow(QStringLiteral("Status"), "invoiceDiagStatus");
        m_diagUploader = new InfoRow(QStringLiteral("Hochgeladen von"), "invoiceDiagUploader");
        m_diagPages = new InfoRow(QStringLiteral("Seiten"), "invoiceDiagPages");
        m_diagModel = new InfoRow(QStringLiteral("Modell"), "invoiceDiagModel");
        m_diagDuration = new InfoRow(QStringLiteral("Scan-Dauer"), "invoiceDiagDuration");
        m_diagRejected = new InfoRow(QStringLiteral("Abgelehnt"), "invoiceDiagRejected");
        for (InfoRow* row : {m_diagStatus, m_diagUploader, m_diagPages, m_diagModel, m_diagDuration, m_diagRejected})
            c->addWidget(row);
        v->addWidget(panel);
    }

    m_confirm = new MaterialButton(QStringLiteral("Bestätigen & verbuchen (folgt)"));
    m_confirm->setObjectName(QStringLiteral("invoiceConfirm"));
    m_confirm->setIconName(QStringLiteral("task_alt"));
    // The button stays disabled: no click handler is connected here, and no render method enables
    // it.
    m_confirm->setEnabled(false);
    v->addSpacing(4);
    v->addWidget(m_confirm);
    QLabel* note = textLabel(QStringLiteral("Bestätigen wird mit dem nächsten Backend-Update aktiv."), 12, QFont::Normal,
                             ColorRole::TextMuted, "invoiceConfirmNote");
    note->setAlignment(Qt::AlignCenter);
    v->addWidget(note);
    // The stretch takes the height left over in a tall window, so the cards keep their natural
    // height at the top.
    v->addStretch(1);

    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("invoiceReviewScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width. With the horizontal bar switched off, long texts
    // have to wrap, hence the word wrap on supplier, description and account label.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QWidget* content = centred(column, 820, QMargins());
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    // Must come after setWidget, because QScrollArea switches the automatic background fill on for
    // the widget it is given. With both fills off, the page's own background shows through.
    content->setAutoFillBackground(false);
    return scroll;
}

// The stretches of 1 above and 2 below place the message somewhat above the middle: of 300 spare
// pixels, 100 go above it and 200 below.
QWidget* InvoiceReviewScreen::buildErrorFace()
{
    auto* face = new QWidget;
    face->setObjectName(QStringLiteral("invoiceReviewError"));
    auto* v = new QVBoxLayout(face);
    v->setContentsMargins(24, 24, 24, 24);
    v->setSpacing(12);
    v->addStretch(1);
    QLabel* icon = iconLabel("error_outline", 56, ColorRole::Danger, "invoiceReviewErrorIcon");
    icon->setAlignment(Qt::AlignCenter);
    v->addWidget(icon);
    QLabel* title = textLabel(QStringLiteral("Konnte Rechnung nicht laden"), 18, QFont::DemiBold, ColorRole::Text,
                              "invoiceReviewErrorTitle");
    title->setAlignment(Qt::AlignCenter);
    v->addWidget(title);
    m_errorText = textLabel(QString(), 13, QFont::Normal, ColorRole::TextMuted, "invoiceReviewErrorText");
    m_errorText->setAlignment(Qt::AlignCenter);
    m_errorText->setWordWrap(true);
    v->addWidget(m_errorText);
    auto* retryButton = new MaterialButton(QStringLiteral("Erneut versuchen"));
    retryButton->setObjectName(QStringLiteral("invoiceReviewRetry"));
    retryButton->setIconName(QStringLiteral("refresh"));
    connect(retryButton, &QAbstractButton::clicked, this, [this] { retry(); });
    v->addWidget(retryButton, 0, Qt::AlignCenter);
    v->addStretch(2);
    return face;
}

// Only drops the provider's current result; the watch from the constructor brings the new invoice
// or the next error to the page.
void InvoiceReviewScreen::retry() { state::container().invalidate(invoiceDetailProvider(m_invoiceId)); }

// Runs for each delivery on the same widgets, so every optional field must handle both cases:
// showing its value and removing what an earlier invoice left behind.
void InvoiceReviewScreen::renderInvoice(const Invoice& invoice)
{
    m_banner->set(invoice.status, invoice.rawScanConfidence);

    setText(m_supplier, invoice.supplier.value_or(QStringLiteral("Lieferant unbekannt")));
    m_numberChip->set(invoice.invoiceNumber);
    m_dateChip->set(invoice.invoiceDate);
    m_dueChip->set(invoice.dueDate);
    // Hides the container as well when no chip has a value, so that an empty line takes up no room
    // in the card.
    m_chips->setVisible(invoice.invoiceNumber || invoice.invoiceDate || invoice.dueDate);
    const QString none = QStringLiteral("—");
    setText(m_net, invoice.totalNet ? texts::money(*invoice.totalNet) : none);
    setText(m_gross, invoice.totalGross ? texts::money(*invoice.totalGross) : none);

    // Without a suggestion the label and the confidence keep their old texts, which cannot be seen
    // because the card around them is hidden.
    m_accountCard->setVisible(invoice.suggestedAccount.has_value());
    if (invoice.suggestedAccount) {
        setText(m_accountLabel, invoice.suggestedAccount->label);
        setText(m_accountConfidence, texts::percent(invoice.suggestedAccount->confidence));
    }

    const bool hasPositions = !invoice.positions.empty();
    m_noPositions->setVisible(!hasPositions);
    m_positionsHead->setVisible(hasPositions);
    m_positionList->setVisible(hasPositions);
    setText(m_positionCount, QString::number(invoice.positions.size()));
    // Existing rows are kept in m_positionRows across deliveries. The first callback makes a row
    // and adds it to the list's layout, the second writes a position into a row, new or kept.
    syncTiles(
        m_positionRows, invoice.positions,
        [this] {
            auto* row = new PositionRow;
            m_positionList->layout()->addWidget(row);
            return row;
        },
        [](PositionRow* row, const InvoicePosition& p, size_t i) { row->set(p, i); });

    m_taxCard->setVisible(!invoice.taxLines.empty());
    syncTiles(
        m_taxRows, invoice.taxLines,
        [this] {
            auto* row = new TaxRow;
            m_taxList->layout()->addWidget(row);
            return row;
        },
        [](TaxRow* row, const InvoiceTaxLine& line, size_t i) { row->set(line, i); });

    m_diagStatus->set(texts::statusLabel(invoice.status));
    m_diagUploader->set(invoice.uploadedBy);
    // The page count is always present, so this row stays visible and shows 0 for an invoice
    // without images.
    m_diagPages->set(QString::number(invoice.imageResourceIds.size()));
    m_diagModel->set(invoice.scanModel);
    // The explicit optional type gives both branches of the conditional a common type. A duration
    // of 0 is still shown, as only a missing one hides the row.
    m_diagDuration->set(invoice.scanDurationMs ? std::optional<QString>(texts::scanDuration(*invoice.scanDurationMs))
                                               : std::nullopt);
    m_diagRejected->set(invoice.rejectedReason);

    // Cards and rows that come or go change the column's height; the scroll
    // area sizes its page anew once the column's layout has settled.
    if (auto* scroll = m_view->findChild<QScrollArea*>(QStringLiteral("invoiceReviewScroll")))
        QTimer::singleShot(0, scroll, [scroll] { scroll->setWidgetResizable(true); });
}

// The one place that forms the key: starting the run, asking about it and filtering its signal
// must agree on it exactly, or the button would miss its own run.
QString InvoiceReviewScreen::rescanKey() const { return QStringLiteral("invoice-rescan:") + invoiceShortId(m_invoiceId); }

// The run covers the request and the flag covers the wait that follows. Either alone would free
// the button halfway through.
bool InvoiceReviewScreen::isRescanning() const { return m_rescanPolling || m_runs->isRunning(rescanKey()); }

// Reads the state anew instead of taking it as an argument, so it can be called after any change
// and as often as needed.
void InvoiceReviewScreen::renderRescan()
{
    const bool busy = isRescanning();
    m_rescan->setEnabled(!busy);
    // The glyph is cleared while busy, otherwise it would show beneath the spinner.
    m_rescan->setText(busy ? QString() : icons::glyph("document_scanner"));
    // The button may have been laid out at another size since the constructor, so the overlay is
    // fitted again.
    m_rescanSpinner->setGeometry(0, 0, m_rescan->width(), m_rescan->height());
    m_rescanSpinner->setVisible(busy);
}

void InvoiceReviewScreen::rescan()
{
    // Covers the wait as well, during which the run itself may already have ended and would not
    // block a second request.
    if (isRescanning())
        return;
    // The lambda is no coroutine itself: it copies the service, the id and a link into rescanRun's
    // parameters, so the run holds no reference to the page's members. When start declines,
    // nothing has changed and the button needs no redraw.
    if (!m_runs->start(rescanKey(),
                       [&] {
                           return rescanRun(state::container().read(invoiceServiceProvider), m_invoiceId,
                                            ScreenLink<InvoiceReviewScreen>(this, m_runs));
                       },
                       "InvoiceReviewScreen"))
        return;
    renderRescan();
}

// Called from within rescanRun before it returns, so the key may still count as running here; the
// runningChanged handler draws the button again when that changes.
void InvoiceReviewScreen::rescanFailed(const std::exception_ptr& error)
{
    renderRescan();
    showAppToast(this, QStringLiteral("Erneuter Scan fehlgeschlagen: ") + userMessage(error), ToastType::error);
}

void InvoiceReviewScreen::rescanAccepted()
{
    // Set while the request's run has not yet returned, so the two phases overlap and the button
    // is not enabled for a moment between them.
    m_rescanPolling = true;
    renderRescan();
    awaitRescan();
}

// Waits for the new recognition as a member coroutine that uses the page after the suspension.
// Both ways out clear the flag before drawing, because renderRescan reads it.
ScreenTask InvoiceReviewScreen::awaitRescan()
{
    // The local shared pointer lives in the coroutine's frame and keeps the service alive for the
    // whole wait.
    const std::shared_ptr<InvoiceService> service = state::container().read(invoiceServiceProvider);
    try {
        co_await service->pollInvoiceUntilReady(m_invoiceId, this);
    } catch (const std::exception&) {
        // On failure the provider is not invalidated, so the invoice shown before the rescan stays
        // on the page and the button can be used again.
        m_rescanPolling = false;
        renderRescan();
        showErrorToast(this, QStringLiteral("Erneuter Scan fehlgeschlagen: "), std::current_exception(), lcReview);
        co_return;
    }
    m_rescanPolling = false;
    renderRescan();
    // Same provider and id as the watch in the constructor, so the fresh result arrives through
    // renderInvoice without a separate path.
    state::container().invalidate(invoiceDetailProvider(m_invoiceId));
    showAppToast(this, QStringLiteral("Neuer Scan abgeschlossen"), ToastType::success);
}

}  // namespace vpos
