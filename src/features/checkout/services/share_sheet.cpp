/*
 * Shares a text by putting it on the system clipboard, leaving the subject unused, and makes this
 * the sheet that shareSheetProvider hands out by default.
 */
#include "features/checkout/services/share_sheet.h"

#include <QClipboard>
#include <QGuiApplication>

namespace vpos {

void ClipboardShareSheet::share(const QString& text, const QString&)
{
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

const state::Provider<std::shared_ptr<ShareSheet>> shareSheetProvider(
    [](state::Ref&) -> std::shared_ptr<ShareSheet> { return std::make_shared<ClipboardShareSheet>(); },
    "shareSheetProvider");

}  // namespace vpos
