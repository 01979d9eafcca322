#pragma once
// "/admin-webview": opens the back end's web administration, at the
// server's base address, in the system's browser and tells the user so.
#include "shared/screen/screen_task.h"

#include <QWidget>

namespace vpos {

class AdminWebViewScreen : public QWidget {
    Q_OBJECT
public:
    explicit AdminWebViewScreen(QWidget* parent = nullptr);

    // The address the administration opens at: the base address, with
    // "http://" in front when it names no scheme.
    static QString adminAddress(const QString& baseUrl);

private:
    ScreenTask openInExternalBrowser();
    void closePage();
};

}  // namespace vpos
