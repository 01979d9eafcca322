#pragma once
// Images that the back end serves (the hero image of the sign-in pages, the
// company logo), loaded with the headers of ApiClient::authHeaders().
#include <QImage>
#include <QString>

#include <QCoroTask>

#include <optional>

namespace vpos {

// Loads and decodes the image at `url`. The access token goes only to the
// configured server; an address elsewhere is asked without it. Throws
// SocketException or TimeoutException when the request fails and
// ServiceException ("Failed to load image: <status>", or that the answer is
// no image) otherwise. The picture is decoded off the UI thread. The images
// are kept in a small memory cache by address, as the server sent them, so
// that a page built again needs no download; the last one decoded is kept
// decoded as well while a page still shows it. Loads of one address that
// overlap share one download or decoding.
QCoro::Task<QImage> loadBackendImage(QString url);

// The image of `url` if it is at hand decoded (the one decoded last, while a
// page still shows it): a page built again shows it at once. Otherwise
// nothing, and loadBackendImage() decodes the kept bytes off the UI thread.
std::optional<QImage> cachedBackendImage(const QString& url);
void clearBackendImageCache();

// Whether `url` lies on the configured server (same scheme, host and port as
// ApiConfig::baseUrl()).
bool isOnConfiguredServer(const QString& url);

}  // namespace vpos
