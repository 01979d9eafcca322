#pragma once

namespace vpos {

// Registers the fonts shipped in the resources (the Material Icons font, and
// DejaVu Sans for text where the system lacks it, so that umlauts and "€"
// render on every machine; builds for Windows ship it, elsewhere the system's
// own is used) and makes DejaVu Sans the application font.
// Needs a QGuiApplication; safe to call more than once.
void loadAppFonts();

// Reads the system's font configuration on a worker thread while the
// application starts (on Linux, fontconfig parses its files and caches: a few
// milliseconds the first use of a font would otherwise wait for). main()
// calls it before it makes the application; loadAppFonts() waits for it.
void readFontConfigurationAhead();

}  // namespace vpos
