#pragma once
#include "core/services/pre_order_auto_print_controller.h"
#include "core/state/provider.h"

#include <QString>

#include <memory>

namespace vpos {

// The pre-order printers of the branches: one controller per branch, made on
// the first read and kept, so that at most one polls for a branch. "wien" and
// "/branch/wien" name the same controller. A controller belongs to one
// sign-in on one server: when the till signs out or changes its server, it is
// disposed, and the next read (the next order screen) makes a new one.
class PreOrderControllerFamily {
public:
    using Controller = std::shared_ptr<PreOrderAutoPrintController>;
    using Family = state::ProviderFamily<Controller, QString>;

    PreOrderControllerFamily(std::function<Controller(state::Ref&, const QString&)> create, QString name)
        : m_family(std::move(create), std::move(name))
    {
    }

    state::Provider<Controller> operator()(const QString& branchId) const;
    const Family::Def* def() const { return m_family.def(); }
    // Tests: `create` gets the branch key.
    state::Override overrideWith(std::function<Controller(state::Ref&, const QString&)> create) const
    {
        return m_family.overrideWith(std::move(create));
    }

private:
    Family m_family;
};

extern const PreOrderControllerFamily preOrderAutoPrintControllerProvider;

}  // namespace vpos
