/*
 * Gives the process one replaceable source of audio players. A lookup returns the object in the
 * shared slot or, while the slot is empty, a silent fallback whose players report an error on each
 * play. The slot is read afresh at every lookup, and the reference handed out does not keep the
 * installed object alive.
 */
#include "core/platform/sound.h"

namespace vpos::platform {

namespace {

class SilentPlayer final : public AudioPlayer {
public:
    void play(const QString&) override { reportError(QStringLiteral("no audio output in this build")); }
    void stop() override {}
};

class RecordingPlayer final : public AudioPlayer {
public:
    explicit RecordingPlayer(std::shared_ptr<RecordingSound::Log> log) : m_log(std::move(log))
    {
        ++m_log->playersCreated;
        ++m_log->playersAlive;
    }
    ~RecordingPlayer() override { --m_log->playersAlive; }

    void play(const QString& asset) override
    {
        // A failing play goes to the error handler and stays out of the played list, so plays()
        // does not count it.
        if (!m_log->failWith.isEmpty()) {
            reportError(m_log->failWith);
            return;
        }
        m_log->played.push_back(asset);
    }
    void stop() override { ++m_log->stops; }

private:
    std::shared_ptr<RecordingSound::Log> m_log;
};

std::shared_ptr<Sound>& slot()
{
    // Built at the first call, so it is ready even for code that runs during static
    // initialisation.
    static std::shared_ptr<Sound> installed;
    return installed;
}

}  // namespace

std::unique_ptr<AudioPlayer> SilentSound::createPlayer() { return std::make_unique<SilentPlayer>(); }

std::unique_ptr<AudioPlayer> RecordingSound::createPlayer() { return std::make_unique<RecordingPlayer>(log); }

Sound& sound()
{
    static SilentSound silent;
    return slot() ? *slot() : silent;
}

void installSound(std::shared_ptr<Sound> sound) { slot() = std::move(sound); }

std::shared_ptr<Sound> detail::exchangeSound(std::shared_ptr<Sound> sound)
{
    std::shared_ptr<Sound> previous = std::move(slot());
    slot() = std::move(sound);
    return previous;
}

}  // namespace vpos::platform
