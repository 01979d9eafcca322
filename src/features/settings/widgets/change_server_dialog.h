#pragma once
// "Server-URL ändern": replaces the configured back end. A change signs the
// user out and wipes the till's stored state except the server address, the
// local printer and the lock setting.
#include "core/state/provider.h"
#include "shared/widgets/overlay_dialog.h"

#include <QCoroTask>

#include <optional>

class QLabel;

namespace vpos {

class MaterialButton;
class MaterialTextField;

class ChangeServerDialog : public OverlayDialog {
    Q_OBJECT
public:
    ChangeServerDialog(QWidget* context, const std::optional<QString>& currentUrl, state::ProviderContainer& container);

    MaterialTextField* urlField() const { return m_field; }

private:
    void save();
    QCoro::Task<> changeServer(QString typed);
    void refresh();

    QPointer<state::ProviderContainer> m_container;
    QPointer<QWidget> m_window;
    MaterialTextField* m_field;
    MaterialButton* m_cancel;
    MaterialButton* m_save;
    bool m_busy = false;
    std::optional<QString> m_error;
};

// Shows the dialog over the window of `context`, with `currentUrl` in its
// field (empty when there is none). Completes when the dialog has closed;
// never fails.
QCoro::Task<> showChangeServerDialog(QWidget* context, std::optional<QString> currentUrl, state::ProviderContainer& container);

}  // namespace vpos
