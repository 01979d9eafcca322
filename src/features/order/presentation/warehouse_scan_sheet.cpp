/*
 * Finds a warehouse article by barcode or text and hands the pick to an awaiting caller.
 * showWarehouseScanSheet opens the sheet and waits; ScanKeys passes entered text to submit, which
 * either picks a barcode hit at once or fills m_results or m_message and calls render. A tapped
 * row and a barcode hit both end in choose, which writes the shared pick before the sheet closes.
 * The fixed widgets are built once in the constructor; render then brings them and the result rows
 * in line with the state.
 */
#include "features/order/presentation/warehouse_scan_sheet.h"

#include "core/services/warehouse_lookup_service.h"
#include "core/state/provider.h"
#include "core/utils/currency_format.h"
#include "features/order/models/warehouse_sale.h"
#include "features/order/presentation/scan_keys.h"
#include "shared/screen/reused_tiles.h"
#include "shared/theme/theme.h"
#include "shared/widgets/icon_label.h"
#include "shared/widgets/loading_indicator.h"
#include "shared/widgets/material_button.h"
#include "shared/widgets/material_text_field.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace vpos {

namespace {

// Pixel cap for the whole sheet. render caps the result list at 300 on its own, which leaves up to
// 260 for the title, field, message and cancel button.
constexpr int kMaxHeight = 560;

}  // namespace

// One found article: name, subtitle and price; a tap picks it.
class WarehouseResultRow : public QAbstractButton {
public:
    explicit WarehouseResultRow(QWidget* parent) : QAbstractButton(parent)
    {
        setFocusPolicy(Qt::NoFocus);  // a tap leaves the focus in the scan field
        setCursor(Qt::PointingHandCursor);
        setMinimumHeight(60);
    }
    // Runs for each row on every render, so an unchanged row returns early and is not repainted.
    // `last` belongs to the comparison because it decides whether the divider is drawn. The object
    // name moves with the article, so a reused row never keeps the id of an earlier one.
    void setArticle(const WarehouseLookupItem& article, bool last)
    {
        if (m_article == article && m_last == last)
            return;
        m_article = article;
        m_last = last;
        setObjectName(QStringLiteral("warehouseResult-") + article.id);
        update();
    }
    const WarehouseLookupItem& article() const { return m_article; }
    QSize sizeHint() const override { return {320, 60}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (isDown())
            p.fillRect(rect(), theme::color(ColorRole::Pressed));
        QFont name = font();
        name.setPixelSize(15);
        name.setWeight(QFont::DemiBold);
        QFont small = font();
        small.setPixelSize(12);
        QFont price = name;
        price.setWeight(QFont::Bold);

        const QString priceText = formatCurrency(m_article.sellPrice);
        const int priceWidth = QFontMetrics(price).horizontalAdvance(priceText);
        // Keeps name and subtitle clear of the price, which is drawn 4 pixels from the right edge.
        // With a row 320 wide and a price 50 wide, the text runs from 4 to 250 and the price
        // starts at 266, a gap of 16.
        const QRect text = rect().adjusted(4, 8, -(priceWidth + 20), -8);
        p.setFont(name);
        p.setPen(theme::color(ColorRole::Text));
        // Name and subtitle share the text area half and half: in a row 60 high it is 44 high, so
        // each gets 22.
        p.drawText(text.adjusted(0, 0, 0, -text.height() / 2), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(name).elidedText(m_article.name, Qt::ElideRight, text.width()));
        p.setFont(small);
        p.setPen(theme::color(ColorRole::TextMuted));
        p.drawText(text.adjusted(0, text.height() / 2, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(small).elidedText(order::warehouseSubtitle(m_article), Qt::ElideRight, text.width()));
        p.setFont(price);
        p.setPen(theme::color(ColorRole::Text));
        p.drawText(rect().adjusted(0, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter, priceText);
        if (!m_last) {
            p.setPen(QPen(theme::color(ColorRole::Divider), 1));
            // The half pixel centres the one-pixel pen on the row's last pixel line; on a whole
            // coordinate antialiasing would smear it over two lines.
            p.drawLine(QPointF(0, height() - 0.5), QPointF(width(), height() - 0.5));
        }
    }

private:
    WarehouseLookupItem m_article;
    bool m_last = true;
};

WarehouseScanSheet::WarehouseScanSheet(QWidget* context, QString branchId)
    : BottomSheet(context), m_branchId(std::move(branchId)),
      m_service(state::ProviderContainer::current().read(warehouseLookupServiceProvider))
{
    setObjectName(QStringLiteral("warehouseScanSheet"));
    sheet()->setMaximumHeight(kMaxHeight);
    body()->setContentsMargins(16, 24, 16, 16);
    body()->setSpacing(12);

    auto* title = new QWidget(sheet());
    auto* titleRow = new QHBoxLayout(title);
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(10);
    titleRow->addWidget(iconLabel("qr_code_scanner", ColorRole::Accent, 26, title), 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto* heading = new QLabel(QStringLiteral("Lagerartikel scannen"), title);
    heading->setObjectName(QStringLiteral("warehouseScanTitle"));
    auto* hint = new QLabel(QStringLiteral("Barcode mit dem Scanner einlesen oder Bezeichnung eingeben."), title);
    hint->setObjectName(QStringLiteral("warehouseScanHint"));
    hint->setWordWrap(true);
    titles->addWidget(heading);
    titles->addWidget(hint);
    titleRow->addLayout(titles, 1);
    body()->addWidget(title);

    m_field = new MaterialTextField(sheet());
    m_field->setObjectName(QStringLiteral("warehouseScanField"));
    m_field->setHint(QStringLiteral("Barcode oder Suchbegriff"));
    m_field->setLeadingIcon(QStringLiteral("search"));
    // A child of the field outside any layout, so render has to place it by hand.
    m_spinner = new LoadingIndicator(m_field, 18);
    m_spinner->hide();
    body()->addWidget(m_field);
    auto* keys = new ScanKeys(m_field->lineEdit());
    connect(keys, &ScanKeys::submitted, this, [this](const QString& text) { submit(text); });

    m_messageBox = new QWidget(sheet());
    m_messageBox->setObjectName(QStringLiteral("warehouseScanMessage"));
    auto* message = new QHBoxLayout(m_messageBox);
    message->setContentsMargins(12, 10, 12, 10);
    message->setSpacing(10);
    message->addWidget(iconLabel("info_outline", ColorRole::Danger, 20, m_messageBox));
    m_messageText = new QLabel(m_messageBox);
    m_messageText->setObjectName(QStringLiteral("warehouseScanMessageText"));
    m_messageText->setWordWrap(true);
    message->addWidget(m_messageText, 1);
    body()->addWidget(m_messageBox);

    m_resultBox = new QWidget;
    m_resultBox->setObjectName(QStringLiteral("warehouseScanResults"));
    m_resultList = new QVBoxLayout(m_resultBox);
    m_resultList->setContentsMargins(0, 0, 0, 0);
    m_resultList->setSpacing(0);
    auto* scroll = new QScrollArea(sheet());
    scroll->setObjectName(QStringLiteral("warehouseScanScroll"));
    // The scroll area takes ownership of the box, which was created without a parent.
    scroll->setWidget(m_resultBox);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFocusPolicy(Qt::NoFocus);
    body()->addWidget(scroll, 1);
    // setWidget puts the box under the scroll area's viewport, so its direct parent is not the
    // scroll area. The property lets render get back to it.
    m_resultBox->setProperty("scroll", QVariant::fromValue<QObject*>(scroll));

    auto* cancel = new MaterialButton(QStringLiteral("Abbrechen"), sheet());
    cancel->setObjectName(QStringLiteral("warehouseScanCancel"));
    cancel->setVariant(MaterialButton::Variant::Text);
    cancel->setColorRole(ColorRole::Accent);
    cancel->setFocusPolicy(Qt::NoFocus);
    // m_pick stays empty on this path, and showWarehouseScanSheet answers with no article.
    connect(cancel, &QAbstractButton::clicked, this, [this] { done(Rejected); });
    body()->addWidget(cancel, 0, Qt::AlignRight);

    // There is no message and no result yet, so this hides the message box and the list before the
    // first show.
    render();
}

void WarehouseScanSheet::showEvent(QShowEvent* event)
{
    BottomSheet::showEvent(event);
    m_field->lineEdit()->setFocus();
    // Once more after the first frame: the sheet's slide may take it away.
    QTimer::singleShot(0, this, [this] {
        // A search may already have started and disabled the field; submit then sets the focus
        // itself when it ends.
        if (m_field->isEnabled())
            m_field->lineEdit()->setFocus();
    });
}

// Runs one search at a time: blank text and a submit during a running search are dropped. A
// barcode without a hit falls through to the text search with the same query, so it still ends in
// a list or in the "not found" message.
ScreenTask WarehouseScanSheet::submit(QString text)
{
    if (m_searching)
        co_return;
    const QString query = text.trimmed();
    if (query.isEmpty())
        co_return;
    m_searching = true;
    m_message.reset();
    m_results.clear();
    render();

    if (order::looksLikeBarcode(query)) {
        const std::optional<WarehouseLookupItem> hit = co_await m_service->findByBarcode(query, m_branchId);
        if (hit) {
            // m_searching stays set here, so the field remains disabled and further submits are
            // dropped while the sheet closes.
            choose(*hit);  // available or not: the order screen decides
            co_return;
        }
    }
    std::vector<WarehouseLookupItem> found = co_await m_service->search(query, m_branchId);
    m_searching = false;
    m_results = std::move(found);
    if (m_results.empty())
        m_message = QStringLiteral("Kein Artikel gefunden für „") + query + QLatin1Char('"');
    // Emptied so that the next scan does not append to the old query.
    m_field->setText(QString());
    render();
    // Has to follow render, which enables the field again: a disabled widget does not take the
    // focus.
    m_field->lineEdit()->setFocus();
}

// Copies the article into the shared optional first and closes second, because the waiting caller
// reads the optional once the sheet has finished.
void WarehouseScanSheet::choose(const WarehouseLookupItem& article)
{
    *m_pick = article;
    done(Accepted);
}

void WarehouseScanSheet::render()
{
    m_field->setEnabled(!m_searching);
    m_spinner->setVisible(m_searching);
    // Sits 12 pixels from the field's right edge, centred in a band 56 high that starts at 8: a
    // size hint 18 high gives y = 8 + 19 = 27.
    m_spinner->move(m_field->width() - m_spinner->sizeHint().width() - 12,
                    8 + (56 - m_spinner->sizeHint().height()) / 2);
    m_messageBox->setVisible(m_message.has_value());
    m_messageText->setText(m_message.value_or(QString()));

    syncTiles(m_rows, m_results,
              [this] {
                  auto* row = new WarehouseResultRow(m_resultBox);
                  // Asks the row for its article at the time of the tap, so a reused row picks
                  // what it shows now and not what it was created for.
                  connect(row, &QAbstractButton::clicked, this, [this, row] { choose(row->article()); });
                  m_resultList->addWidget(row);
                  return row;
              },
              [this](WarehouseResultRow* row, const WarehouseLookupItem& article, size_t i) {
                  // With three results, index 2 is the last one and goes without a divider.
                  row->setArticle(article, i + 1 == m_results.size());
              });
    auto* scroll = qobject_cast<QScrollArea*>(m_resultBox->property("scroll").value<QObject*>());
    if (scroll) {
        scroll->setVisible(!m_results.empty());
        // As tall as the rows, the sheet keeps within its height.
        scroll->setFixedHeight(std::min(int(m_results.size()) * 60, 300));
    }
    // The sheet takes the height of what it shows now.
    body()->invalidate();
    // Lays the body out at once instead of on the next layout event, so that place() follows the
    // new sizes.
    body()->activate();
    place();
}

QCoro::Task<std::optional<WarehouseLookupItem>> showWarehouseScanSheet(QWidget* context, QString branchId)
{
    auto* sheet = new WarehouseScanSheet(context, std::move(branchId));
    // Fetched before the wait: the sheet is gone afterwards, and this shared pointer keeps the
    // result alive.
    const std::shared_ptr<std::optional<WarehouseLookupItem>> pick = sheet->pick();
    const int result = co_await sheet->exec();  // the sheet deletes itself
    if (result != Overlay::Accepted)
        co_return std::nullopt;
    co_return *pick;
}

}  // namespace vpos
