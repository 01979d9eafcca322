/*
 * Shows a centred column of icon, title, notice and back button; the button finds its router when
 * clicked, not when the screen is built.
 */
#include "shared/widgets/placeholder_screen.h"

#include "core/routing/routes.h"
#include "shared/routing/app_router.h"
#include "shared/theme/theme.h"
#include "shared/theme/material_icons.h"
#include "shared/widgets/material_button.h"

#include <QLabel>
#include <QVBoxLayout>

namespace vpos {

PlaceholderScreen::PlaceholderScreen(const QString& title, const QString& details, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("placeholderScreen"));
    // A plain child widget does not paint a background of its own, so without this the content
    // beneath would show through.
    setAutoFillBackground(true);
    auto* v = new QVBoxLayout(this);
    v->setAlignment(Qt::AlignCenter);
    auto* icon = new QLabel(icons::glyph("construction"));
    icon->setFont(icons::font(64));
    theme::setTextRole(icon, ColorRole::Secondary);
    v->addWidget(icon, 0, Qt::AlignHCenter);
    auto* t = new QLabel(title);
    t->setObjectName(QStringLiteral("placeholderTitle"));
    QFont f = t->font();
    f.setPixelSize(24);
    f.setBold(true);
    t->setFont(f);
    v->addWidget(t, 0, Qt::AlignHCenter);
    auto* d = new QLabel(QStringLiteral("In dieser Version noch nicht verfügbar.\n") + details);
    d->setAlignment(Qt::AlignCenter);
    v->addWidget(d, 0, Qt::AlignHCenter);
    v->addSpacing(16);
    auto* back = new MaterialButton(QStringLiteral("Zurück"));
    back->setObjectName(QStringLiteral("placeholderBack"));
    back->setVariant(MaterialButton::Variant::Outlined);
    back->setIconName(QStringLiteral("arrow_back"));
    back->setColorRole(ColorRole::Primary);
    connect(back, &QAbstractButton::clicked, this, [this] {
        // With no router above this widget the click does nothing.
        if (auto* router = AppRouter::of(this)) {
            // A screen reached without a page beneath it has nothing to pop, so the button leads
            // to the server setup instead of leaving the user stuck.
            if (router->canPop())
                router->pop();
            else
                router->go(routes::serverSetup());
        }
    });
    v->addWidget(back, 0, Qt::AlignHCenter);
}

}  // namespace vpos
