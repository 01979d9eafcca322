#pragma once

namespace vpos {

// Registers the fonts shipped in the resources (DejaVu Sans for text, so that
// umlauts and "€" render on every machine, offscreen included, and the
// Material Icons font) and makes DejaVu Sans the application font.
// Needs a QGuiApplication; safe to call more than once.
void loadAppFonts();

}  // namespace vpos
