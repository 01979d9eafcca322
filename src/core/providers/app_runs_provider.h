#pragma once
#include "core/state/provider.h"
#include "core/utils/app_runs.h"

#include <memory>

namespace vpos {

// The application's runs (core/utils/app_runs.h): one for the life of the container.
extern const state::Provider<std::shared_ptr<AppRuns>> appRunsProvider;

}  // namespace vpos
