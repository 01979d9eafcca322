#pragma once
// The demo restaurant's pictures, drawn at start-up: the company logo (a stag
// in a round badge, as it appears on the sign-in pages and receipts) and the
// hero image behind the staff selection (the garden at dusk). Both are PNG.
// Lettering is added when a GUI application (and with it the fonts) exists.
// Each picture is drawn once per process, on first use.
#include <QByteArray>

namespace vpos::demo {

QByteArray demoLogoPng();
QByteArray demoHeroPng();

}  // namespace vpos::demo
