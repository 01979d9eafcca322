#pragma once
// The till's photo facility: the system's dialog for opening image files.
// A desktop till has no camera; asking for one fails with a German text.
// Flows take the picker from photoPickerProvider; tests override it with
// platform::ScriptedPhotoPicker.
#include "core/platform/photo_picker.h"
#include "core/state/provider.h"

#include <memory>

namespace vpos {

class SystemPhotoPicker final : public platform::PhotoPicker {
public:
    QCoro::Task<std::optional<platform::PickedPhoto>> pick(platform::PhotoSource source) override;
};

extern const state::Provider<std::shared_ptr<platform::PhotoPicker>> photoPickerProvider;

}  // namespace vpos
