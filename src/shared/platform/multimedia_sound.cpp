// The audio module (vaskorine_sound): loaded by ModuleSound when the till
// first plays a sound.
#include "shared/platform/multimedia_sound.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

namespace vpos {

namespace {

// ":/assets/sounds/ping.wav" -> "qrc:/assets/sounds/ping.wav"; a file path as a file URL.
QUrl assetUrl(const QString& asset)
{
    if (asset.startsWith(QLatin1Char(':')))
        return QUrl(QStringLiteral("qrc") + asset);
    return QUrl::fromLocalFile(asset);
}

class MultimediaPlayer final : public platform::AudioPlayer {
public:
    MultimediaPlayer()
    {
        QObject::connect(&m_effect, &QSoundEffect::statusChanged, &m_effect, [this] {
            if (m_effect.status() == QSoundEffect::Error)
                reportError(QStringLiteral("cannot load ") + m_effect.source().toString());
        });
    }

    void play(const QString& asset) override
    {
        if (QMediaDevices::defaultAudioOutput().isNull()) {
            reportError(QStringLiteral("no audio output device"));
            return;
        }
        const QUrl url = assetUrl(asset);
        if (m_effect.source() != url)
            m_effect.setSource(url);  // loads in the background; a play before it is ready starts once it is
        else if (m_effect.status() == QSoundEffect::Error)
            reportError(QStringLiteral("cannot load ") + url.toString());
        m_effect.play();
    }

    void stop() override { m_effect.stop(); }

private:
    QSoundEffect m_effect;
};

class MultimediaSound final : public platform::Sound {
public:
    std::unique_ptr<platform::AudioPlayer> createPlayer() override { return std::make_unique<MultimediaPlayer>(); }
};

}  // namespace

}  // namespace vpos

extern "C" Q_DECL_EXPORT vpos::platform::Sound* vaskorineCreateSound()
{
    return new vpos::MultimediaSound;
}
