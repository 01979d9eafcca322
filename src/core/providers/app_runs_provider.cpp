/*
 * Builds one shared AppRuns that depends on no other provider, so none rebuilds it.
 */
#include "core/providers/app_runs_provider.h"

namespace vpos {

const state::Provider<std::shared_ptr<AppRuns>> appRunsProvider([](state::Ref&) { return std::make_shared<AppRuns>(); },
                                                                 "appRunsProvider");

}  // namespace vpos
