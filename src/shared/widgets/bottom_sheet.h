#pragma once
// A sheet that slides up from the bottom of the window over the scrim, as
// wide as the window up to a maximum, as tall as its content up to 90 % of
// the window. A flow awaits it like a dialog:
//
//     auto* sheet = new BottomSheet(this);
//     sheet->body()->addWidget(...);            // a button calls sheet->done(value)
//     const int choice = co_await sheet->exec(); // the sheet deletes itself
#include "shared/widgets/overlay.h"

class QVBoxLayout;
class QVariantAnimation;

namespace vpos {

class BottomSheet : public Overlay {
    Q_OBJECT
public:
    // Covers the window of `context`.
    explicit BottomSheet(QWidget* context, int maxWidth = 640);

    QVBoxLayout* body() const { return m_body; }
    QWidget* sheet() const;

protected:
    void place() override;
    void animateIn() override;

private:
    class Sheet;
    Sheet* m_sheet;
    QVBoxLayout* m_body;
    QVariantAnimation* m_slide;
    int m_maxWidth;
};

}  // namespace vpos
