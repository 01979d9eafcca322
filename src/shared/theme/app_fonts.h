#pragma once

namespace vpos {

// Registers the fonts shipped in the resources (the Material Icons font, and
// DejaVu Sans for text where the system lacks it, so that umlauts and "€"
// render on every machine; builds for Windows ship it, elsewhere the system's
// own is used) and makes DejaVu Sans the application font.
// Needs a QGuiApplication; safe to call more than once.
void loadAppFonts();

}  // namespace vpos
