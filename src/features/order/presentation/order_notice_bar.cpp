/*
 * Maps the kind of an order notice to a background colour and hands the filled snack bar to the
 * host found for the given widget, with the duration the notice itself carries.
 */
#include "features/order/presentation/order_notice_bar.h"

#include "shared/theme/material_colors.h"
#include "shared/widgets/snackbar_utils.h"

namespace vpos {

void showOrderNotice(QWidget* context, const OrderNotice& notice)
{
    SnackBar bar;
    bar.text = notice.text;
    switch (notice.kind) {
    case OrderNoticeKind::success: bar.background = material::green(); break;
    case OrderNoticeKind::error: bar.background = material::red(); break;
    case OrderNoticeKind::warning: bar.background = material::orange(); break;
    case OrderNoticeKind::info: bar.background = material::blue(); break;
    }
    bar.duration = notice.duration;
    bar.objectName = QStringLiteral("orderNotice");
    SnackBarHost::of(context)->show(std::move(bar));
}

}  // namespace vpos
