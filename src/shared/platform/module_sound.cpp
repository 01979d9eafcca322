/*
 * Hands out audio players from a separately loaded module, or silent ones when it is not
 * available. The first createPlayer() call attempts the load, and later calls reuse the outcome.
 */
#include "shared/platform/multimedia_sound.h"

#include "core/utils/log.h"
#include "shared/platform/program_module.h"

namespace vpos {

namespace {
constexpr LogCategory lcSound("Sound");
}  // namespace

ModuleSound::ModuleSound(QString modulePath) : m_modulePath(std::move(modulePath)) {}

std::unique_ptr<platform::AudioPlayer> ModuleSound::createPlayer()
{
    if (!m_tried) {
        // Set before the attempt, so that a failed load is not repeated for each further player.
        m_tried = true;
        QString error;
        const auto create = reinterpret_cast<VaskorineCreateSound>(
            programModuleEntry(m_modulePath, QStringLiteral("vaskorine_sound"), kVaskorineCreateSound, &error));
        if (create)
            m_loaded.reset(create());
        if (m_loaded)
            lcSound(QStringLiteral("Audio module loaded"));
        else
            lcSound(QStringLiteral("❌ Audio module not loaded: ") + error);
    }
    if (m_loaded)
        return m_loaded->createPlayer();
    return platform::SilentSound().createPlayer();
}

}  // namespace vpos
