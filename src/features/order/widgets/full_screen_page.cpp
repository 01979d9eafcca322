/*
 * Shows a given page over the whole window of the widget that opened it. The constructor builds an
 * opaque panel with a close bar, setPage() puts the page under the bar, and place() keeps the
 * panel at the overlay's full size. The bar's button ends the overlay with Rejected.
 */
#include "features/order/widgets/full_screen_page.h"

#include "shared/theme/theme.h"
#include "shared/widgets/material_button.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace vpos {

namespace {

class Panel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), theme::color(ColorRole::PageBackground)); }
    void mousePressEvent(QMouseEvent*) override {}  // never reaches the scrim
};

}  // namespace

FullScreenPage::FullScreenPage(QWidget* context) : Overlay(context ? context->window() : nullptr)
{
    setObjectName(QStringLiteral("fullScreenPage"));
    setBarrierDismissible(false);
    m_panel = new Panel(this);
    m_layout = new QVBoxLayout(m_panel);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("fullScreenPageBar"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 8, 8, 8);
    auto* close = new MaterialButton;
    close->setObjectName(QStringLiteral("fullScreenPageClose"));
    close->setVariant(MaterialButton::Variant::Text);
    close->setIconName(QStringLiteral("close"));
    close->setColorRole(ColorRole::Text);
    close->setFixedSize(48, 48);
    connect(close, &QAbstractButton::clicked, this, [this] { done(Rejected); });
    row->addWidget(close);
    row->addStretch();
    m_layout->addWidget(bar);
    watchPanel(m_panel);
}

// The page must not be null. The layout moves it into the panel, which then owns it, and the
// stretch gives it the height under the bar. Nothing is taken out again, so a second call would
// stack another page below the first.
void FullScreenPage::setPage(QWidget* page)
{
    // The search covers all descendants, so the button is found however deep it sits in the page.
    if (auto* back = page->findChild<QWidget*>(QStringLiteral("placeholderBack")))
        back->hide();
    m_layout->addWidget(page, 1);
}

void FullScreenPage::place()
{
    m_panel->setGeometry(rect());
}

}  // namespace vpos
