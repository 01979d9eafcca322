#pragma once
// What the virtual receipt printer makes of a decoded job: a text that reads
// like the paper, and a picture of the paper.
//
// The paper is `columns` characters of 12 × 24 dots wide (48 on 80 mm paper,
// as the till's standard printers; 42 on the narrow models). Text wraps at the
// paper's edge as on a printer; double width and height take twice the room.
#include "escpos_decoder.h"

#include <QImage>
#include <QString>

namespace vpos::printout {

inline constexpr int kDefaultColumns = 48;
inline constexpr int kCharWidthDots = 12;
inline constexpr int kCharHeightDots = 24;
inline constexpr int kLinePitchDots = 30;   // a character row with its line spacing

// The paper as text: "|" marks its edges, each line sits where it prints
// (left, centred, right), the style of a line is noted to the right of the
// paper ("fett", "doppelt", "breit", "hoch"); images, QR codes and the
// drawer pulse show as bracketed notes, a cut as a scissors line. Bytes the
// printer did not understand are listed at the end.
QString renderText(const PrintedDocument& doc, int columns = kDefaultColumns);

// The paper as a picture, one pixel per printer dot: text lines in their
// styles, raster images dot for dot, QR codes with their modules as squares,
// cuts as dashed lines between the pieces of paper. A very long job is cut
// off after `maxHeight` pixels with a note.
QImage renderImage(const PrintedDocument& doc, int columns = kDefaultColumns, int maxHeight = 20000);

}  // namespace vpos::printout
