#include "shared/platform/multimedia_sound.h"

#include "core/utils/log.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

namespace vpos {

namespace {
constexpr LogCategory lcSound("Sound");
}  // namespace

ModuleSound::ModuleSound(QString modulePath) : m_modulePath(std::move(modulePath)) {}

std::unique_ptr<platform::AudioPlayer> ModuleSound::createPlayer()
{
    if (!m_tried) {
        m_tried = true;
        const QString path = m_modulePath.isEmpty()
                                 ? QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("vaskorine_sound"))
                                 : m_modulePath;
        // Loaded by its full path from the program's folder, never searched
        // for; it stays loaded for the rest of the run (its players' code).
        QLibrary module(path);
        const auto create = reinterpret_cast<VaskorineCreateSound>(module.resolve(kVaskorineCreateSound));
        if (create)
            m_loaded.reset(create());
        if (m_loaded)
            lcSound(QStringLiteral("Audio module loaded"));
        else
            lcSound(QStringLiteral("❌ Audio module not loaded: ") + module.errorString());
    }
    if (m_loaded)
        return m_loaded->createPlayer();
    return platform::SilentSound().createPlayer();
}

}  // namespace vpos
