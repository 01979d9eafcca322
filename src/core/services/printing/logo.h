#pragma once
// The receipt logo: fetched (or taken from the till's own assets), then
// prepared for the printer's raster command.
#include <QImage>
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <optional>

namespace vpos::printing {

// Dots across the paper that a logo may take.
inline constexpr int kMaxLogoWidth = 384;
// A logo that has not arrived by then is left out: the receipt never waits
// on a slow back end for its decoration.
inline constexpr std::chrono::milliseconds kLogoDownloadLimit{5000};
// The logo shipped with the till, used for the logo address "dev".
inline constexpr const char* kBundledLogoPath = ":/assets/bon-logo.png";

// Transparent areas on white, at most kMaxLogoWidth wide (height in
// proportion), 8-bit grey. A null image stays null.
QImage prepareLogo(const QImage& source);

// Loads the logo from `url` ("dev": the bundled asset) and prepares it. None,
// with a log line, when it cannot be had in time or cannot be decoded. Never
// throws. The access token goes only to the configured server. A prepared
// logo is kept by address for the run (receipts that overlap share one
// download); one that could not be had is asked for again next time.
QCoro::Task<std::optional<QImage>> loadAndPrepareLogoImage(QString url);

}  // namespace vpos::printing
