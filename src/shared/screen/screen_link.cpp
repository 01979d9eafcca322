/*
 * Turns a notice into a toast when its title is empty, and into a dialog with a single button
 * otherwise. The notice's kind and duration affect only the toast.
 */
#include "shared/screen/screen_link.h"

#include "shared/widgets/alert_dialog.h"
#include "shared/widgets/material_button.h"
#include "shared/widgets/snackbar_utils.h"

namespace vpos {

namespace {
ToastType toastType(NoticeKind kind)
{
    switch (kind) {
    case NoticeKind::success:
        return ToastType::success;
    case NoticeKind::error:
        return ToastType::error;
    case NoticeKind::warning:
        return ToastType::warning;
    // Info leaves the switch for the final return, which also catches a value outside the
    // enumerators.
    case NoticeKind::info:
        break;
    }
    return ToastType::info;
}
}  // namespace

void showNotice(QWidget* context, const Notice& notice)
{
    // Without a context widget the notice is dropped silently.
    if (!context)
        return;
    if (notice.title.isEmpty()) {
        showAppToast(context, notice.text, toastType(notice.kind), notice.duration);
        return;
    }
    // On the window itself: a notice that must be acknowledged stays when its screen goes.
    auto* dialog = new AlertDialog(context->window(), notice.title, notice.text);
    dialog->setObjectName(QStringLiteral("appNotice"));
    dialog->addAction(QStringLiteral("Verstanden"), 1, true)->setObjectName(QStringLiteral("appNoticeOk"));
    dialog->open();
}

}  // namespace vpos
