#pragma once
// A sheet that slides up from the bottom of the window over the scrim, as
// wide as the window up to a maximum, as tall as its content up to 90 % of
// the window, or, once given a drag range, as tall as the user drags its
// handle. A flow awaits it like a dialog:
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
    // Covers the window of `context`; closes when the screen of `context` goes.
    explicit BottomSheet(QWidget* context, int maxWidth = 640);

    QVBoxLayout* body() const { return m_body; }
    QWidget* sheet() const;

    // The handle drags the sheet between `minFraction` and `maxFraction` of
    // the window's height; it opens at `startFraction`. Dragged well below
    // the least height, it closes (Rejected). Its height no longer follows
    // its content.
    void setDragRange(double minFraction, double startFraction, double maxFraction);
    // The sheet's height as a part of the window's (with a drag range).
    double heightFraction() const { return m_fraction; }
    // How far below the least height a drag closes the sheet.
    static constexpr int kCloseDragDistance = 64;

protected:
    void place() override;
    void animateIn() override;

private:
    class Sheet;
    void dragTo(int height, bool released);

    Sheet* m_sheet;
    QVBoxLayout* m_body;
    QVariantAnimation* m_slide;
    int m_maxWidth;
    double m_minFraction = 0;
    double m_maxFraction = 0;
    double m_fraction = 0;  // 0: as tall as the content
};

}  // namespace vpos
