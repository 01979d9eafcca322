#pragma once
// The till's sound players: Qt Multimedia's sound effect, which suits short
// uncompressed sounds (WAV) shipped in the resources. main() installs it as
// the platform's Sound; tests keep the recording one and need no audio device.
#include "core/platform/sound.h"

namespace vpos {

class MultimediaSound final : public platform::Sound {
public:
    std::unique_ptr<platform::AudioPlayer> createPlayer() override;
};

}  // namespace vpos
