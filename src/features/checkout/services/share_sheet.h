#pragma once
// Handing a text to the guest's side. The desktop has no share sheet: the
// text goes to the clipboard, and the caller says so. Tests put a recording
// sheet in through shareSheetProvider.
#include "core/state/provider.h"

#include <QString>

#include <memory>

namespace vpos {

class ShareSheet {
public:
    virtual ~ShareSheet() = default;
    // Shares `text` (with `subject` where the target has one).
    virtual void share(const QString& text, const QString& subject) = 0;
    // The cashier's word for what share() did ("in die Zwischenablage kopiert").
    virtual QString doneText() const = 0;
};

class ClipboardShareSheet final : public ShareSheet {
public:
    void share(const QString& text, const QString& subject) override;
    QString doneText() const override { return QStringLiteral("in die Zwischenablage kopiert"); }
};

extern const state::Provider<std::shared_ptr<ShareSheet>> shareSheetProvider;

}  // namespace vpos
