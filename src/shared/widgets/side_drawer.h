#pragma once
// A panel that slides over its host page from the left, above the scrim. A
// tap on the scrim or Escape closes it. Closing only hides it: the panel's
// content lives as long as the host page, so work that the content started
// (a clock-in, a sign-out) can still finish and report.
//
//     m_drawer = new SideDrawer(this, [branchId](QWidget* panel) { return new PosSidebarDrawer(branchId, panel); });
//     m_drawer->openDrawer();
#include "shared/widgets/overlay.h"

#include <functional>

class QVariantAnimation;

namespace vpos {

class SideDrawer : public Overlay {
    Q_OBJECT
public:
    // Covers `host`. Its content is made in its panel, `makeContent(panel)`:
    // built in its place, it is not walked again by the style sheet's style
    // (and repolished) as a content made apart and put in would be.
    SideDrawer(QWidget* host, const std::function<QWidget*(QWidget* panel)>& makeContent, int width = 320);

    QWidget* content() const { return m_content; }
    void openDrawer() { open(); }
    void closeDrawer();

    // The drawer that holds `widget`, if any.
    static SideDrawer* of(const QWidget* widget);

Q_SIGNALS:
    void closed();

protected:
    void place() override;
    void animateIn() override;

private:
    QWidget* m_panel;
    QWidget* m_content = nullptr;
    QVariantAnimation* m_slide;
    int m_width;
};

}  // namespace vpos
