#pragma once
// The till's sound players: Qt Multimedia's sound effect, which suits short
// uncompressed sounds (WAV) shipped in the resources.
//
// Qt Multimedia and the audio system's libraries behind it are a dozen
// libraries that the till needs only when a screen first plays a sound (the
// kitchen monitor's chime). They live in a module of their own
// (vaskorine_sound, next to the program), which ModuleSound loads at the
// first player asked for, so the till starts without them. main() installs
// ModuleSound as the platform's Sound; tests keep the recording one and
// need no audio device.
#include "core/platform/sound.h"

#include <QString>

#include <memory>

namespace vpos {

class ModuleSound final : public platform::Sound {
public:
    // `modulePath`: the module's file without prefix and suffix; by default
    // "vaskorine_sound" in the program's own folder.
    explicit ModuleSound(QString modulePath = QString());

    // A module that cannot be loaded is logged once; its players then report
    // on each play that the till has no audio output.
    std::unique_ptr<platform::AudioPlayer> createPlayer() override;
    bool isLoaded() const { return m_loaded != nullptr; }

private:
    QString m_modulePath;
    bool m_tried = false;
    std::unique_ptr<platform::Sound> m_loaded;
};

}  // namespace vpos

// The module's one entry, extern "C" vaskorineCreateSound(): a new Sound of
// Qt Multimedia, owned by the caller.
using VaskorineCreateSound = vpos::platform::Sound* (*)();
inline constexpr const char* kVaskorineCreateSound = "vaskorineCreateSound";
